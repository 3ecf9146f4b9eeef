/*
 * Fades from one scene to another through a solid colour. update() raises the cover over the
 * outgoing scene for half the duration, ends that scene at the midpoint, then lowers the cover
 * over the incoming one and hands it to the Director. The incoming scene is entered at the start,
 * so it already runs while hidden.
 */
#include "engine/scene/TransitionFade.h"

#include <algorithm>

#include "engine/base/Refuse.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"

namespace engine {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
  return createRef<TransitionFade>(
      [&](TransitionFade& t) { return t.initWithDuration(duration, scene, color); });
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
  if (!scene) {
    ENGINE_REFUSE("no scene to bring in");
    return false;
  }
  if (!Scene::init()) return false;
  _duration = std::max(0.0f, duration);
  _inScene = scene;
  _color = color;
  return true;
}

Scene* TransitionFade::getShownScene() const {
  return _midpointPassed ? _inScene.get() : _outScene.get();
}

void TransitionFade::onEnter() {
  Scene::onEnter();
  // No input while the screen fades: a second tap on the button that started it would start
  // another change of scene.
  Director::getInstance()->getEventDispatcher()->setEnabled(false);
  _inScene->onEnter();
  scheduleUpdate();
}

void TransitionFade::endOutScene() {
  // The local reference keeps the scene alive through both calls.
  RefPtr<Scene> out = std::move(_outScene);
  if (!out) return;
  out->onExit();
  out->cleanup();
}

void TransitionFade::update(float dt) {
  if (_finished) return;
  _elapsed += dt;
  const double half = _duration / 2.0;
  if (!_midpointPassed && _elapsed + kTimeEpsilon >= half) {
    _midpointPassed = true;
    endOutScene();
  }
  // With a duration of 2, both 0.5 and 1.5 elapsed give a cover of 0.5 and an opacity of 128. A
  // zero duration passes the midpoint and finishes in the first update.
  const double progress =
      half <= 0 ? 1.0 : std::min(1.0, _midpointPassed ? (_elapsed - half) / half : _elapsed / half);
  const double cover = _midpointPassed ? 1.0 - progress : progress;
  _coverOpacity = static_cast<uint8_t>(std::clamp(cover, 0.0, 1.0) * 255.0 + 0.5);
  if (_midpointPassed && _elapsed + kTimeEpsilon >= _duration) {
    // Set before the handover so that onExit() leaves the incoming scene running.
    _finished = true;
    _coverOpacity = 0;
    _inScene->onEnterTransitionDidFinish();
    Director::getInstance()->finishTransition(this, _inScene.get());
  }
}

void TransitionFade::onExit() {
  Scene::onExit();
  Director::getInstance()->getEventDispatcher()->setEnabled(true);
  // Cut short (another scene replaced the transition): whatever it still runs exits too.
  endOutScene();
  if (!_finished && _inScene && _inScene->isRunning()) {
    _inScene->onExit();
    _inScene->cleanup();
  }
}

void TransitionFade::visit(DrawList& list, const AffineTransform& parentTransform,
                           bool parentDirty) {
  if (Scene* shown = getShownScene()) shown->visit(list, parentTransform, parentDirty);
  // Drawn after the scene so that the colour lies on top.
  if (_coverOpacity > 0) {
    LayerColor::drawSolidRect(list, parentTransform, _contentSize,
                              premultiplied(_color, _coverOpacity));
  }
}

}  // namespace engine
