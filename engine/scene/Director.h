#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/base/Geometry.h"
#include "engine/base/Observers.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Only named here: a file that calls into one of them includes its header, so a change to the
// renderer or the dispatcher does not rebuild everything that knows the Director.
class ActionManager;
class DrawList;
class EventDispatcher;
class GlyphAtlas;
class NullRenderer;
class Renderer;
class Scene;
class Scheduler;
class TransitionFade;

// Drives the frame: the game clock, the running scene, the scheduler with its actions, the
// event dispatcher and the renderer. One per process; main thread only.
class Director {
 public:
  static Director* getInstance();
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;

  // Exact fit: the window, the visible area and the design area are the same size, origin 0,0.
  // The game's 1024 x 614 until set.
  void setDesignResolutionSize(float width, float height);
  const Size& getWinSize() const { return _winSize; }
  const Size& getVisibleSize() const { return _winSize; }
  Vec2 getVisibleOrigin() const { return Vec2(); }
  void setAnimationInterval(double seconds);
  double getAnimationInterval() const { return _animationInterval; }

  // The first scene becomes the running one at once (entered now). With a scene already
  // running it is a replaceScene.
  void runWithScene(Scene* scene);
  // Takes effect at the end of the current frame's update, before drawing (between frames:
  // in the next one). The old scene exits and is cleaned up, then the new one enters. The last
  // request of a frame wins. A TransitionFade is passed here like any scene.
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const { return _runningScene.get(); }
  // The scene whose tree is drawn now: the running one, or inside a fade the one the fade
  // shows (null in a fade from nothing). For tree dumps and tests.
  Scene* getShownScene() const;

  // Freezes the scheduler, timers and actions; drawing continues.
  void pause();
  void resume();
  bool isPaused() const { return _paused; }
  // With the frame loop stopped a frame step only advances the clock, runs the frame
  // listeners and the main-thread queue, and drains the pool: no update, no scene change, no
  // drawing.
  void stopAnimation() { _animating = false; }
  void startAnimation() { _animating = true; }
  bool isAnimating() const { return _animating; }
  // The program ends; frame steps do nothing from now on.
  void end() { _ended = true; }
  bool isEnded() const { return _ended; }
  // Back to a fresh state, for tests: scenes dropped (exited and cleaned up), timers, actions
  // and event listeners removed, input on, clock at zero, not paused, animating, not ended, the
  // game's design size, 1/60 s. Frame and scene listeners and the renderer stay: their owners
  // remove them.
  void purge();

  Scheduler* getScheduler() { return _scheduler.get(); }
  ActionManager* getActionManager() { return _actionManager.get(); }
  EventDispatcher* getEventDispatcher() { return _eventDispatcher.get(); }
  // The backend that executes each frame the Director records. Not owned; null restores the
  // Director's own NullRenderer.
  void setRenderer(Renderer* renderer);
  Renderer* getRenderer() const { return _renderer; }
  // The last frame recorded (what the renderer executed), and the glyph atlas every frame
  // draws its text from.
  const DrawList& getFrame() const { return *_frame; }
  GlyphAtlas& getGlyphAtlas() { return *_glyphAtlas; }

  // Sum of every dt stepped, and the number of steps.
  double getTotalTime() const { return _totalTime; }
  uint64_t getTotalFrames() const { return _totalFrames; }

  // Called at the start of every frame step, after the clock advanced.
  ObserverToken addFrameListener(std::function<void(float dt)> listener);
  void removeFrameListener(ObserverToken token);
  // Called when a scene becomes the running one. A transition is not reported: the scene it
  // brings in is, when the transition ends.
  ObserverToken addSceneListener(std::function<void(Scene*)> listener);
  void removeSceneListener(ObserverToken token);

  // One frame: queued input, clock += dt, the audio players' update, frame listeners,
  // main-thread queue, scheduler (timers, updates, actions), a pending scene change, drawing
  // (preloaded pictures first taken into the texture cache and sent to the renderer under a
  // budget), pool drain.
  void mainLoopStep(float dt);
  // Draws the running scene as it stands, without a step: no clock, no update, no scene
  // change. A window shows its first scene as it was built, at game time 0, before the first
  // step.
  void drawFrame();

 private:
  friend class TransitionFade;
  Director();
  ~Director();
  void applyPendingScene();
  // The transition's incoming scene takes its place without entering again.
  void finishTransition(TransitionFade* transition, Scene* incoming);
  void setRunningScene(Scene* scene, bool enter);
  void drawScene();

  Size _winSize{1024, 614};
  double _animationInterval = 1.0 / 60;
  RefPtr<Scene> _runningScene;
  RefPtr<Scene> _nextScene;
  bool _nextAlreadyEntered = false;
  bool _paused = false;
  bool _animating = true;
  bool _ended = false;
  double _totalTime = 0;
  uint64_t _totalFrames = 0;

  std::unique_ptr<Scheduler> _scheduler;
  std::unique_ptr<ActionManager> _actionManager;
  std::unique_ptr<EventDispatcher> _eventDispatcher;
  std::unique_ptr<NullRenderer> _nullRenderer;
  Renderer* _renderer = nullptr;
  // Frames are recorded once, here, into one list while the other keeps the frame before it;
  // both keep their storage.
  std::unique_ptr<GlyphAtlas> _glyphAtlas;
  std::unique_ptr<DrawList> _frame, _previous;

  ObserverList<float> _frameListeners;
  ObserverList<Scene*> _sceneListeners;
};

}  // namespace engine
