#pragma once

#include "engine/base/Color.h"
#include "engine/scene/Scene.h"

namespace engine {

// Fades the running scene out to a colour over the first half of the duration and the new
// scene in over the second half. The new scene enters when the fade starts, so what it timed
// while it was built (a fade-in, a delayed call) runs on the clock it was built on, though it
// is drawn only from the midpoint, where the old scene exits. The new one hears
// onEnterTransitionDidFinish at the end, when it becomes the running scene. Input is off while
// it runs. Passed to Director::replaceScene.
class TransitionFade : public Scene {
 public:
  static TransitionFade* create(float duration, Scene* scene,
                                const Color3B& color = Color3B::black());
  bool initWithDuration(float duration, Scene* scene, const Color3B& color);
  const char* getTypeName() const override { return "TransitionFade"; }

  float getDuration() const { return _duration; }
  Scene* getInScene() const { return _inScene.get(); }
  Scene* getOutScene() const { return _outScene.get(); }
  // The scene drawn now: the old one before the midpoint, the new one after.
  Scene* getShownScene() const;
  // Opacity of the colour drawn over it, 0..255.
  uint8_t getCoverOpacity() const { return _coverOpacity; }

  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  void visit(DrawList& list, const AffineTransform& parentTransform, bool parentDirty) override;

 private:
  friend class Director;
  void setOutScene(Scene* scene) { _outScene = scene; }
  void endOutScene();

  float _duration = 0;
  Color3B _color;
  RefPtr<Scene> _inScene;
  RefPtr<Scene> _outScene;
  double _elapsed = 0;
  uint8_t _coverOpacity = 0;
  bool _midpointPassed = false;
  bool _finished = false;
};

}  // namespace engine
