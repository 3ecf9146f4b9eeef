/*
 * Plays the game by touch: it asks the first child of the running scene for a gesture, carries it
 * out as touch 0 over the following frames, then waits a random pause before asking again.
 * beforeFrame handles one gesture at a time and does nothing until start has been called. Pauses,
 * mistakes and chances all come from one seeded generator.
 */
#include "desktop/Autoplay.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/Input.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionFade.h"

namespace desktop {

void Autoplayer::start(double mistakes, unsigned seed) {
  _active = true;
  _mistakes = std::clamp(mistakes, 0.0, 1.0);
  _random.seed(seed);
}

AutoplaySource* Autoplayer::source() const {
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  // Nothing to press while one screen fades into the next.
  if (!scene || dynamic_cast<engine::TransitionFade*>(scene)) return nullptr;
  if (scene->getChildrenCount() == 0) return nullptr;
  return dynamic_cast<AutoplaySource*>(scene->getChildren().at(0));
}

double Autoplayer::pause() {
  return std::uniform_real_distribution<double>(kMinPause, kMaxPause)(_random);
}

void Autoplayer::beforeFrame(double time) {
  if (!_active) return;
  if (_finished) {
    // With --until the run goes on: a new screen (the home screen after the exit question)
    // is played again.
    if (engine::Director::getInstance()->getRunningScene() == _scene) return;
    _finished = false;
  }
  if (_down) {
    const double elapsed = time - _gestureStart;
    if (_gesture.kind == AutoplayGesture::Kind::Tap) {
      if (elapsed < kTapHold) return;
      engine::Input::touchUp(_gesture.path.front(), 0);
    } else {
      const engine::Vec2 at = dragPoint(elapsed);
      engine::Input::touchMove(at, 0);
      if (elapsed < _gesture.duration) return;
      engine::Input::touchUp(at, 0);
    }
    _down = false;
    _nextAsk = time + pause();
    return;
  }
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  if (scene != _scene) {
    _scene = scene;
    // The later time wins, so a new screen never cuts short a pause still running.
    _nextAsk = std::max(_nextAsk, time + kLookAtNewScreen);
  }
  if (time < _nextAsk) return;
  AutoplaySource* screen = source();
  if (screen && screen->autoplayFinished()) {
    _finished = true;
    engine::log("autoplay: done");
    return;
  }
  // Both values are drawn on each ask, even when no screen is there to use them.
  AutoplayTurn turn;
  turn.mistake = std::bernoulli_distribution(_mistakes)(_random);
  turn.chance = std::uniform_real_distribution<float>(0.0f, 1.0f)(_random);
  const AutoplayGesture gesture = screen ? screen->autoplayGesture(turn) : AutoplayGesture::wait();
  // begin() reads path.front(), so an empty path has to count as a wait.
  if (gesture.kind == AutoplayGesture::Kind::Wait || gesture.path.empty()) {
    _nextAsk = time + pause();
    return;
  }
  begin(gesture, time);
}

void Autoplayer::begin(const AutoplayGesture& gesture, double time) {
  _gesture = gesture;
  _gestureStart = time;
  _down = true;
  engine::Input::touchDown(gesture.path.front(), 0);
}

// For the path (0,0), (30,0), (30,10) lasting 2 s, 35 of 40 units are covered at 1.75 s: 30 on the
// first piece and 5 of 10 on the second, giving (30,5).
engine::Vec2 Autoplayer::dragPoint(double elapsed) const {
  const std::vector<engine::Vec2>& path = _gesture.path;
  if (path.size() == 1 || _gesture.duration <= 0 || elapsed >= _gesture.duration) {
    return path.back();
  }
  // Even speed along the whole path.
  float total = 0;
  for (size_t i = 1; i < path.size(); ++i) total += path[i - 1].distance(path[i]);
  float left = total * static_cast<float>(elapsed / _gesture.duration);
  for (size_t i = 1; i < path.size(); ++i) {
    const float piece = path[i - 1].distance(path[i]);
    // Repeated points make pieces of length 0, which are passed over to avoid dividing by zero.
    if (left <= piece && piece > 0) return path[i - 1] + (path[i] - path[i - 1]) * (left / piece);
    left -= piece;
  }
  // Reached when rounding leaves a remainder or all the points coincide.
  return path.back();
}

}  // namespace desktop
