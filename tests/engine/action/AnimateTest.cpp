/*
 * Steps a running scene one frame at a time and checks which picture Animate has put on a sprite,
 * and in which step the action ends. Tests start a Sequence of the animation and a callback, then
 * call shown(), which drives the harness and notes the sprite's frame after each step. The
 * callback reads the counter that shown() advances, so the counter must be 0 when the action
 * starts.
 */
#include "engine/action/Animate.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/asset/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"

namespace engine {
namespace {

class AnimateOnSprite : public ::testing::Test {
 protected:
  void SetUp() override {
    // 4 x 1 texels of 4 bytes make the 16. All four frames look alike, so shown() tells them apart
    // by pointer.
    texture = Texture::create(Image{4, 1, std::vector<uint8_t>(16, 255)}, "strip");
    for (int i = 0; i < 4; ++i)
      frames.emplace_back(SpriteFrame::create(texture.get(), {float(i), 0, 1, 1}));
    sprite = Sprite::createWithSpriteFrame(frames[3].get());  // the picture before animating
    Scene* scene = Scene::create();
    h.run(scene);
    scene->addChild(sprite.get());
  }
  // The frame on show after each of `count` frames (-1: none of ours).
  std::vector<int> shown(int count) {
    std::vector<int> result;
    for (int i = 0; i < count; ++i) {
      // Counted before the step, so a callback fired inside h.step() sees that step's number, from
      // 1.
      ++frame;
      h.step();
      int index = -1;
      for (size_t f = 0; f < frames.size(); ++f) {
        if (sprite->getSpriteFrame() == frames[f].get()) index = static_cast<int>(f);
      }
      result.push_back(index);
    }
    return result;
  }

  testing::Harness h;
  RefPtr<Texture> texture;
  std::vector<RefPtr<SpriteFrame>> frames;
  RefPtr<Sprite> sprite;
  int frame = 0;
};

TEST_F(AnimateOnSprite, ShowsEachFrameForItsDelayOverItsLoops) {
  // Frames 0, 1 (two units), 2 at 0.05 s a unit, twice: 0.2 s a loop, 0.4 s in all. The sprite
  // showed frame 3 before.
  for (bool restore : {false, true}) {
    SCOPED_TRACE(restore);
    // The pass without restore leaves frame 2 on the sprite; the next one needs 3 there to have
    // something to restore.
    sprite->setSpriteFrame(frames[3].get());
    frame = 0;
    Animation* animation = Animation::create(
        std::vector<AnimationFrame>{{frames[0], 1}, {frames[1], 2}, {frames[2], 1}}, 0.05f, 2);
    animation->setRestoreOriginalFrame(restore);
    int endedAt = 0;
    sprite->runAction(
        Sequence::create(Animate::create(animation), CallFunc::create([&] { endedAt = frame; })));
    const int last = restore ? 3 : 2;
    // 0.4 s takes 24 steps, so a unit is 3. A step landing on a boundary already shows the next
    // frame: step 3 (0.05 s) shows 1, which leaves frame 0 two steps at first and three in the
    // second loop.
    const std::vector<int> want = {0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2,    0,    0,
                                   0, 1, 1, 1, 1, 1, 1, 2, 2, 2, last, last, last};
    EXPECT_EQ(shown(26), want);
    EXPECT_EQ(endedAt, 24);
  }
}

TEST_F(AnimateOnSprite, OnAPlainNodeItOnlyTakesItsTime) {
  RefPtr<Node> plain = Node::create();
  sprite->getParent()->addChild(plain.get());
  int endedAt = 0;
  Animation* animation =
      Animation::create(std::vector<SpriteFrame*>{frames[0].get(), frames[1].get()}, 0.1f);
  // A node without a picture still takes 2 x 0.1 s, 12 steps, before the callback runs.
  plain->runAction(
      Sequence::create(Animate::create(animation), CallFunc::create([&] { endedAt = frame; })));
  shown(15);
  EXPECT_EQ(endedAt, 12);
  EXPECT_EQ(Animate::create(nullptr), nullptr);
}

}  // namespace
}  // namespace engine
