/*
 * Advances the game by one frame at a time and moves it from scene to scene. Once a scene runs, a
 * request for another is only stored in _nextScene; applyPendingScene carries it out after the
 * scheduler update and before drawing, so a scene is not torn down inside the callback that asked
 * for the change. A fade hands over its incoming scene along the same path, marked as already
 * entered. Drawing records the scene into one of two lists that swap roles, and the renderer
 * receives both.
 */
#include "engine/scene/Director.h"

#include <algorithm>

#include "engine/action/ActionManager.h"
#include "engine/asset/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Ref.h"
#include "engine/base/Refuse.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionFade.h"
#include "engine/schedule/Scheduler.h"

namespace engine {
Director* Director::getInstance() {
  // Never destroyed: node destructors run at exit may still reach it.
  static Director* instance = new Director();
  return instance;
}

// Members are built in the order the header declares them: _nullRenderer has to precede _renderer,
// and _glyphAtlas the two lists that take its pointer.
Director::Director()
    : _scheduler(std::make_unique<Scheduler>()),
      _actionManager(std::make_unique<ActionManager>()),
      _eventDispatcher(std::make_unique<EventDispatcher>()),
      _nullRenderer(std::make_unique<NullRenderer>()),
      _renderer(_nullRenderer.get()),
      _glyphAtlas(std::make_unique<GlyphAtlas>()),
      _frame(std::make_unique<DrawList>(_glyphAtlas.get())),
      _previous(std::make_unique<DrawList>(_glyphAtlas.get())) {
  _scheduler->setActionManager(_actionManager.get());
}

Director::~Director() = default;

void Director::setDesignResolutionSize(float width, float height) {
  // Written as a negated comparison so that NaN is refused too, along with zero and negative
  // sizes.
  if (!(width > 0) || !(height > 0)) {
    ENGINE_REFUSE("design resolution %gx%g ignored", width, height);
    return;
  }
  _winSize = Size(width, height);
}

void Director::setAnimationInterval(double seconds) {
  if (!(seconds > 0)) {
    ENGINE_REFUSE("animation interval %g ignored", seconds);
    return;
  }
  _animationInterval = seconds;
}

void Director::runWithScene(Scene* scene) {
  if (!scene) {
    ENGINE_REFUSE("null scene ignored");
    return;
  }
  if (_runningScene) {
    replaceScene(scene);
    return;
  }
  setRunningScene(scene, true);
}

void Director::replaceScene(Scene* scene) {
  if (!scene) {
    ENGINE_REFUSE("null scene ignored");
    return;
  }
  if (scene == _runningScene.get()) {
    ENGINE_REFUSE("the scene is already running");
    return;
  }
  _nextScene = scene;
  // Clears what a finishing transition may have set earlier in the frame; otherwise this scene
  // would take over without its enter calls.
  _nextAlreadyEntered = false;
}

Scene* Director::getShownScene() const {
  if (auto* transition = dynamic_cast<TransitionFade*>(_runningScene.get())) {
    return transition->getShownScene();
  }
  return _runningScene.get();
}

void Director::finishTransition(TransitionFade* transition, Scene* incoming) {
  // A fade that has itself been replaced must not bring its scene in over the newer one.
  if (transition != _runningScene.get()) return;
  _nextScene = incoming;
  _nextAlreadyEntered = true;
}

void Director::setRunningScene(Scene* scene, bool enter) {
  _runningScene = scene;
  if (!scene) return;
  const bool transition = dynamic_cast<TransitionFade*>(scene) != nullptr;
  if (enter) {
    scene->onEnter();
    if (!transition) scene->onEnterTransitionDidFinish();
  }
  // Outside the enter branch on purpose: a scene brought in by a fade has entered already, and
  // this is where listeners hear of it.
  if (!transition) _sceneListeners.notify(scene);
}

void Director::applyPendingScene() {
  if (!_nextScene) return;
  // The request is moved out before any callback runs, so a replaceScene made while scenes exit or
  // enter stays pending for the next step instead of being lost.
  RefPtr<Scene> next = std::move(_nextScene);
  const bool entered = _nextAlreadyEntered;
  _nextAlreadyEntered = false;
  RefPtr<Scene> old = std::move(_runningScene);
  auto* transition = dynamic_cast<TransitionFade*>(next.get());
  if (old) {
    old->onExitTransitionDidStart();
    if (transition && !dynamic_cast<TransitionFade*>(old.get())) {
      // The transition keeps showing the old scene and ends it at its midpoint.
      transition->setOutScene(old.get());
    } else {
      // A fade as the old scene ends here too, whether its incoming scene or another fade follows
      // it.
      old->onExit();
      old->cleanup();
    }
  }
  // Let go before the next scene enters and before releaseUnused, which can then find the pictures
  // that only the old scene was holding.
  old = nullptr;
  setRunningScene(next.get(), !entered);
  // The scene that ended is gone (a transition's too): its pictures need not stay on the GPU.
  if (!transition) TextureCache::getInstance().releaseUnused();
}

void Director::pause() {
  _paused = true;
}

void Director::resume() {
  _paused = false;
}

void Director::purge() {
  _nextScene = nullptr;
  _nextAlreadyEntered = false;
  // The scene exits while the scheduler, actions and dispatcher still hold their entries; they are
  // emptied only afterwards.
  if (RefPtr<Scene> old = std::move(_runningScene)) {
    old->onExitTransitionDidStart();
    old->onExit();
    old->cleanup();
  }
  _scheduler->unscheduleAll();
  _actionManager->removeAllActions();
  _eventDispatcher->removeAllEventListeners();
  _eventDispatcher->dropQueuedEvents();
  _eventDispatcher->setEnabled(true);
  AutoreleasePool::getInstance().drain();
  _winSize = Size(1024, 614);
  _animationInterval = 1.0 / 60;
  _paused = false;
  _animating = true;
  _ended = false;
  _totalTime = 0;
  _totalFrames = 0;
}

void Director::setRenderer(Renderer* renderer) {
  // _renderer is therefore never null, and drawScene calls it without a check.
  _renderer = renderer ? renderer : _nullRenderer.get();
}

ObserverToken Director::addFrameListener(std::function<void(float dt)> listener) {
  return _frameListeners.add(std::move(listener));
}

void Director::removeFrameListener(ObserverToken token) {
  _frameListeners.remove(token);
}

ObserverToken Director::addSceneListener(std::function<void(Scene*)> listener) {
  return _sceneListeners.add(std::move(listener));
}

void Director::removeSceneListener(ObserverToken token) {
  _sceneListeners.remove(token);
}

void Director::drawScene() {
  // After the swap _previous holds the frame recorded last, and the older list is recorded anew.
  std::swap(_frame, _previous);
  _frame->begin(_winSize);
  // Pictures decoded ahead reach the GPU a few per frame, before anything draws them; not in
  // the first frame, which shows only what its scene needs as soon as it can.
  if (_totalFrames > 1) {
    // mainLoopStep counts before it draws, so its first frame sees _totalFrames at 1 and a
    // drawFrame before that sees 0; uploads begin with the second step.
    TextureCache::getInstance().takePreloaded(
        TextureCache::kUploadBytesPerFrame,
        [this](Texture& texture) { _renderer->prepareTexture(texture); });
  }
  if (_runningScene) _runningScene->visit(*_frame, AffineTransform::identity(), false);
  _frame->end();
  _renderer->draw(*_frame, *_previous);
}

void Director::drawFrame() {
  if (_ended) return;
  drawScene();
  AutoreleasePool::getInstance().drain();
}

void Director::mainLoopStep(float dt) {
  if (_ended) return;
  // Input handlers run before the clock moves, so they read the total time of the previous step. A
  // scene they request is still applied in this one.
  _eventDispatcher->dispatchQueuedEvents();
  _totalTime += dt;
  ++_totalFrames;
  // Timers and actions started from here on (frame listeners, queued completions) take their
  // first step in the next frame, as the clock has already reached this one.
  if (_animating && !_paused) _scheduler->beginFrame();
  // From here to the main-thread queue everything runs even when paused or stopped.
  Audio::getInstance().update(dt);
  _frameListeners.notify(dt);
  _scheduler->runMainThreadFunctions();
  if (_animating) {
    // A pause holds back only the scheduler: scene changes and drawing go on. With animation
    // stopped, a requested scene stays pending until it starts again.
    if (!_paused) _scheduler->update(dt);
    applyPendingScene();
    drawScene();
  }
  // Drained last, so autoreleased objects survive the whole step, including its drawing.
  AutoreleasePool::getInstance().drain();
}

}  // namespace engine
