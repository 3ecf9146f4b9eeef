// The activity base: the end notification, the shared effects and the character voices.

#include "Classes/course/KoreanFormat.h"

#include <gtest/gtest.h>

#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "Classes/widgets/BlingBling.h"
#include "engine/asset/AnimationCache.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;
using gametest::TestActivity;

// Notes each end that is reported and does nothing else. The activity stays in the scene, so a
// test can call endGame() on it again and still look at it afterwards.
struct Ends : KoreanFormatDelegate {
  void endFormat(KoreanFormat* format) { ended.push_back(format); }
  std::vector<KoreanFormat*> ended;
};

// One bare activity in a running scene, for calling the shared helpers directly. The scene holds
// the activity; the pointer here is only for access and is good as long as the harness runs that
// scene.
struct Fixture {
  Fixture() {
    engine::Scene* scene = engine::Scene::create();
    activity = TestActivity::create("game9_1/A/");
    scene->addChild(activity);
    h.run(scene);
  }
  GameState g;
  engine::testing::Harness h;
  TestActivity* activity = nullptr;
};

TEST(KoreanFormat, InitialisationLoadsTheSheetsAndTheStarAnimation) {
  Fixture f;
  EXPECT_FALSE(f.activity->_isPlay);
  EXPECT_EQ(f.activity->_winSize, engine::Size(1024, 614));
  engine::Animation* stars = engine::AnimationCache::getInstance().get("effect_anim");
  ASSERT_NE(stars, nullptr);
  // Ten frames over half a second make 0.05 s a frame, the length on which the burst's
  // disappearance in the last test depends.
  EXPECT_EQ(stars->frames().size(), 10u);
  EXPECT_FLOAT_EQ(stars->duration(), 0.5f);
  EXPECT_TRUE(engine::SpriteFrameCache::getInstance().has("effectStar9.png"));
}

TEST(KoreanFormat, EndGameStopsVoicesDropsItemFramesAndReportsOnce) {
  // Run with the sound on and off, because the silent setting must not keep the end from being
  // reported or the frames from being dropped.
  for (bool sound : {true, false}) {
    Fixture f;
    Util::getInstance()->_soundOn = sound;
    Ends ends;
    f.activity->_delegate = &ends;
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    // The item sheet is added by hand and counted before the end, so that a smaller count
    // afterwards shows endGame() removing frames.
    ASSERT_TRUE(frames.addSheet("game9_1/A/data_item.plist"));
    const size_t before = frames.size();
    engine::Audio::music().play("back.mp3", true);
    // Played on the player itself and not through playEffect(), which starts nothing while the
    // sound is off. There is thus a voice to stop in both rounds.
    const int voice = engine::Audio::player().play("sound/ui_base_2.mp3");
    f.activity->endGame();
    // The second call must do nothing: a course told twice would move on by two steps.
    f.activity->endGame();
    ASSERT_EQ(ends.ended.size(), 1u) << "sound " << sound;
    EXPECT_EQ(ends.ended[0], f.activity);
    EXPECT_FALSE(engine::Audio::player().isPlaying(voice));
    EXPECT_TRUE(engine::Audio::music().isPlaying()) << "the music is left to the next activity";
    EXPECT_LT(frames.size(), before);
  }
}

TEST(KoreanFormat, SoundHelpers) {
  Fixture f;
  // The last argument does not reach the voice: asked for with 0.5, it still plays at 1.0.
  const int id = f.activity->playEffect("sound/ui_base_4.mp3", false, 0.5f);
  ASSERT_GE(id, 0);
  EXPECT_FLOAT_EQ(engine::Audio::player().getVolume(id), 1.0f);

  struct Case {
    const char* root;
    int character, kind;
    const char* file;
  };
  // The file is the root, "sound/", the character, "_", the kind and ".mp3". Character 1 with kind
  // 1 under "game9_1/" gives game9_1/sound/dodam_yaho.mp3. Character 5 and kind 3 have no name, so
  // both parts stay empty and only "_.mp3" is left.
  const Case cases[] = {
      {"game9_1/", 1, 1, "game9_1/sound/dodam_yaho.mp3"},
      {"", 0, 2, "sound/bamsi_cry.mp3"},
      {"game9_1/", 4, 0, "game9_1/sound/halla_smile.mp3"},
      {"game9_1/", 5, 3, "game9_1/sound/_.mp3"},
  };
  for (const Case& c : cases) {
    f.g.sounds.clear();
    f.activity->_rootPath = c.root;
    f.activity->playCharacterSnd(c.character, c.kind);
    ASSERT_EQ(f.g.sounds.size(), 1u);
    EXPECT_EQ(f.g.sounds[0], std::string("audio play ") + c.file);
  }

  Util::getInstance()->_soundOn = false;
  f.g.sounds.clear();
  // With the sound off there is no voice to refer to, so the id is -1. Callers must not take the
  // result for a playing voice without checking it.
  EXPECT_EQ(f.activity->playEffect("sound/ui_base_4.mp3", false, 1.0f), -1);
  f.activity->playCharacterSnd(1, 1);
  // The cross is still asked for here, but its sound has to obey the switch as well.
  f.activity->showX(engine::Vec2(100, 100), engine::Size(10, 10));
  EXPECT_TRUE(f.g.sounds.empty());
}

TEST(KoreanFormat, FadeAllReachesTheWholeSubtreeTogether) {
  Fixture f;
  // A null node must be accepted without a crash.
  f.activity->fadeAll(nullptr, 1.0f, 0);  // nothing to do
  engine::Node* root = engine::Node::create();
  engine::Node* child = engine::Node::create();
  engine::Node* grandchild = engine::Node::create();
  engine::Node* lone = engine::Node::create();
  child->addChild(grandchild);
  root->addChild(child);
  f.activity->addChild(root);
  f.activity->addChild(lone);
  // Every node of the tree gets the same fade, from 255 down to 51. Halfway, at 0.5 s, that is
  // (255 + 51) / 2 = 153.
  f.activity->fadeAll(root, 1.0f, 51);
  f.activity->fadeAll(lone, 1.0f, 0);
  f.h.advance(0.5);
  EXPECT_NEAR(grandchild->getOpacity(), root->getOpacity(), 1);
  // The fade moves 204 in 60 frames, about 3.4 a frame, so a tolerance of 4 allows for being one
  // frame off.
  EXPECT_NEAR(child->getOpacity(), 153, 4);
  // Now 1.1 s in, past the end of the fade, so the values must be exact.
  f.h.advance(0.6);
  for (engine::Node* n : {root, child, grandchild}) EXPECT_EQ(n->getOpacity(), 51);
  EXPECT_EQ(lone->getOpacity(), 0);
}

TEST(KoreanFormat, EffectsAppearAndGoAway) {
  Fixture f;
  f.activity->showX(engine::Vec2(300, 200), engine::Size(100, 50));
  f.activity->showEffect(engine::Vec2(10, 20));
  f.activity->showBling(engine::Vec2(500, 300), 2, engine::Size(120, 80),
                        engine::Color3B(255, 0, 0));
  // Held, so that they can be asked about after they leave the activity.
  engine::RefPtr<engine::Sprite> x;
  engine::RefPtr<engine::Sprite> star;
  // The helpers return nothing to the test, so the nodes are picked out among the children: the
  // cross by its picture, the burst by its z-order of 98.
  for (engine::Node* n : f.activity->getChildren()) {
    auto* s = dynamic_cast<engine::Sprite*>(n);
    if (s && s->getResourceName() == "x.png") x = s;
    if (s && n->getLocalZOrder() == 98) star = s;
  }
  ASSERT_NE(x.get(), nullptr);
  ASSERT_NE(star.get(), nullptr);
  const engine::Size own = x->getContentSize();
  // The cross is stretched to the size asked for on each axis separately, so its scale times its
  // own size must give 100 by 50.
  EXPECT_FLOAT_EQ(x->getScaleX() * own.width, 100);
  EXPECT_FLOAT_EQ(x->getScaleY() * own.height, 50);
  EXPECT_EQ(x->getLocalZOrder(), 199);
  EXPECT_FLOAT_EQ(star->getScale(), 1.2f);
  auto blings = f.h.findAll<BlingBling>();
  ASSERT_EQ(blings.size(), 1u);
  EXPECT_EQ(blings[0]->getLocalZOrder(), 199);
  EXPECT_EQ(blings[0]->getPosition(), engine::Vec2(500, 300));
  // Only two sounds for three effects: the cross and the burst each play one, the sparkle none.
  EXPECT_EQ(f.g.sounds, (std::vector<std::string>{"audio play sound/game_base_6.mp3",
                                                  "audio play sound/ui_base_4.mp3"}));
  f.h.advance(0.6);
  EXPECT_EQ(x->getParent(), nullptr) << "the cross fades out in 0.5 s";
  EXPECT_EQ(star->getParent(), nullptr) << "the burst lasts ten frames of 0.05 s";
  // The sparkle outlasts the other two: still there at 0.6 s, gone by 2.1 s.
  EXPECT_EQ(f.h.findAll<BlingBling>().size(), 1u);
  f.h.advance(1.5);
  EXPECT_TRUE(f.h.findAll<BlingBling>().empty());
}

}  // namespace
