// The story pages: built from their data.json, friends that answer taps, the narration text,
// and the end 2.5 s after the narration.

#include "Classes/course/KoreanStory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>

#include "../../LogCapture.h"
#include "../support/GameTestSupport.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;

// Notes the time of every end, so a test can check both when the page ended and that it did so
// once.
struct Ends : KoreanFormatDelegate {
  void endFormat(KoreanFormat*) override {
    times.push_back(engine::Director::getInstance()->getTotalTime());
  }
  std::vector<double> times;
};

// Members are built in the order declared and before the constructor body runs, so the log is
// already captured and the harness is up when the page reads its data. The page is shown but not
// started; tests that need it call startGame() themselves.
struct Page {
  explicit Page(int number, const std::string& path = "game9_1/", int course = 1) {
    engine::Scene* scene = engine::Scene::create();
    story = KoreanStory::createLayer(path, number, course);
    story->_delegate = &ends;
    scene->addChild(story);
    h.run(scene);
  }
  LogCapture log;
  GameState g;
  engine::testing::Harness h;
  Ends ends;
  KoreanStory* story = nullptr;
};

TEST(KoreanStory, EveryPageEndsTwoAndAHalfSecondsAfterItsNarration) {
  for (int number = 1; number <= 7; ++number) {
    Page p(number);
    // Narration files are numbered one ahead of the page: page 1 plays narr2_2.mp3.
    const std::string narration =
        "game9_1/sound/story/narr2_" + std::to_string(number + 1) + ".mp3";
    EXPECT_EQ(p.story->_narrSndPath, narration);
    p.story->startBgm();
    p.story->startGame();
    EXPECT_TRUE(p.story->_isPlay);
    double ended = -1;
    // Steps for at most 3600 frames, a minute at 60 a second, and keeps the time of the first
    // frame on which no sound is active. A value still at -1 means the narration never finished.
    for (int i = 0; i < 60 * 60 && ended < 0; ++i) {
      p.h.step();
      if (!engine::Audio::player().activeCount() && ended < 0) ended = p.h.time();
    }
    ASSERT_GT(ended, 0) << number;
    EXPECT_TRUE(p.ends.times.empty());
    // Stops one and a half frames short of the due time. The next advance of two frames ends half
    // a frame past it, so the end is pinned down without relying on an exact frame.
    p.h.advance(2.5 - 1.5 / 60);
    EXPECT_TRUE(p.ends.times.empty()) << number;
    p.h.advance(2.0 / 60);
    ASSERT_EQ(p.ends.times.size(), 1u) << number;
    EXPECT_NEAR(p.ends.times[0] - ended, 2.5, 1.5 / 60);
    const auto& s = p.g.sounds;
    EXPECT_NE(std::find(s.begin(), s.end(),
                        "music play game9_1/sound/story/music_" +
                            std::to_string(p.story->_musicNum) + ".mp3"),
              s.end());
  }
}

TEST(KoreanStory, EveryFriendAnswersATapOnItself) {
  for (int number = 1; number <= 7; ++number) {
    Page p(number);
    p.story->startGame();
    for (size_t i = 0; i < p.story->_charAni.size(); ++i) {
      // _charInfo and _charAni run in parallel: the same index is the same friend.
      const KOREAN_STORY_INFO& info = p.story->_charInfo[i];
      engine::SkeletonAnimation* friendNode = p.story->_charAni[i];
      const bool reacts = info.isAni || info.special == 1 || info.special == 2;
      if (!reacts) continue;
      ASSERT_EQ(friendNode->getTag(), 1);
      // Forgets the sounds of earlier friends, so a match below can only come from this tap.
      p.g.sounds.clear();
      // Where a child taps: the belly, above the feet the node stands on.
      const engine::Vec2 at = p.h.worldPosition(friendNode) + engine::Vec2(0, 60);
      p.h.tap(at.x, at.y);
      // Tag 1 means ready for a tap; any other value means the reaction is under way.
      EXPECT_NE(friendNode->getTag(), 1) << number << " " << info.name;
      EXPECT_TRUE(friendNode->isVisible()) << number << " " << info.name;
      EXPECT_NE(std::find(p.g.sounds.begin(), p.g.sounds.end(),
                          "audio play game9_1/sound/story/" + info.name + ".mp3"),
                p.g.sounds.end())
          << number << " " << info.name;
      p.h.advance(4);  // the reaction ends: ready again
      EXPECT_EQ(friendNode->getTag(), 1) << number << " " << info.name;
      // A friend of this kind is seen only while it reacts: visible after the tap, hidden again at
      // the end.
      if (info.special == 2 && !info.isAni) {
        EXPECT_FALSE(friendNode->isVisible());
      }
    }
  }
}

TEST(KoreanStory, NarrationTextRows) {
  Page p(1);
  const std::string wide(200, 'W');
  struct Case {
    std::string text;
    std::string shown;
    // 0 or more is the expected result itself; -1 means that it depends on the font and is worked
    // out below.
    int rows;
  };
  // Thirteen short lines, 0 to 12, joined by twelve breaks: many lines alone do not make the text
  // wrap.
  std::string twelve = "0";
  for (int i = 1; i <= 12; ++i) twelve += "\n" + std::to_string(i);
  const Case cases[] = {
      {"한 줄", "한 줄", 0},
      {"a\nb", "a\nb", 0},
      {"short\n" + wide, "short " + wide, -1},
      {twelve, twelve, 0},
  };
  for (const Case& c : cases) {
    // Text whose lines all fit keeps its breaks and gives 0 rows. Once a line is too wide, the
    // breaks become spaces and the rows are counted for the whole text.
    const auto [shown, rows] = p.story->checkNarrationText(c.text);
    EXPECT_EQ(shown, c.shown);
    if (c.rows >= 0) {
      EXPECT_EQ(rows, c.rows);
    }
    if (c.rows < 0) {
      // Measures the same text with the same font, size and outline, since each can change the
      // width. A width of 2500, for example, gives 2500 / 1010 = 2, plus 1, so 3 rows.
      auto* label = engine::Label::createWithTTF(shown, "BMJUA_ttf.ttf", 33, engine::Size(),
                                                 engine::TextAlign::Center);
      label->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
      EXPECT_EQ(rows, static_cast<int>(label->getContentSize().width / 1010) + 1);
      EXPECT_GE(rows, 2);
    }
  }
  // The page's own text sits centred at y 80, unwrapped.
  auto labels = p.h.findAll<engine::Label>();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->getPosition(), engine::Vec2(512, 80));
  EXPECT_EQ(labels[0]->getDimensions().width, 0);
}

// A page folder of the test's own.
class OwnPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/hangul-story-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    _dir = std::string(pattern) + "/";
    // Copies the real page 01, so a test only has to replace data.json and the pictures it names
    // are still found.
    std::string mk =
        "mkdir -p '" + _dir + "01' && cp '" HANGUL_ASSET_DIR "/game9_1/01/'* '" + _dir + "01/'";
    ASSERT_EQ(system(mk.c_str()), 0);
  }
  void TearDown() override {
    if (system(("rm -rf '" + _dir + "'").c_str()) != 0) {
    }
  }
  // Has to come before the Page is built, because that reads the file. The temporary stream closes
  // at the end of the statement, so the JSON is complete by then.
  void write(const std::string& json) { std::ofstream(_dir + "01/data.json") << json; }
  std::string _dir;
};

TEST_F(OwnPage, MissingKeysAreLoggedAndThePageGoesOnWithoutThem) {
  write(R"({"data": [{"x": 10, "y": 10}, {"name": "bamsi", "x": 300, "y": 400}],
            "bg_obj": [{"x": 1}]})");
  Page p(1, _dir);
  for (const char* key : {"data[0].name", "bg_obj[0].name", "bg is missing", "narr is missing"}) {
    // One log line has to hold both the file's path and the key, so the message tells where to
    // look.
    EXPECT_EQ(p.log.count({_dir + "01/data.json", key}), 1u) << key;
  }
  // The entry without a name is dropped and the one after it is still loaded.
  ASSERT_EQ(p.story->_charAni.size(), 1u);
  EXPECT_EQ(p.story->_charAni[0]->getName(), "bamsi");
  EXPECT_TRUE(p.h.findAll<engine::Label>().empty());
}

TEST_F(OwnPage, WithoutItsNarrationSoundThePageEndsAfterAReadingTime) {
  const std::string text = "바람 부는 아침, 밤시와 도담이 풀밭에서 카드를 주웠어요.";
  // The text goes into the JSON unescaped, so it must not contain quotes or backslashes.
  write(R"({"bg": "bg.jpg", "narr": {"text": ")" + text + R"("}})");
  Page p(1, _dir, 7);  // no narration sound for that course
  p.story->startGame();
  const double wait = KoreanStory::readingTime(text);
  EXPECT_GE(wait, 3.0f);
  EXPECT_LE(wait, 10.0f);
  // The reading time takes the place of the narration and the usual 2.5 s follow it. This stops
  // two frames short; the three frames after it pass the due time by one.
  p.h.advance(wait + 2.5 - 2.0 / 60);
  EXPECT_TRUE(p.ends.times.empty());
  p.h.advance(3.0 / 60);
  EXPECT_EQ(p.ends.times.size(), 1u);
  EXPECT_EQ(p.log.count({"no narration to wait for", "reading time"}), 1u);
}

TEST(KoreanStory, ScrollingBackgroundsMeetThemselvesAndCarryTheirObjectsOnEachTile) {
  struct Case {
    int page;
    float speed;
    size_t objects;  // per tile
  };
  for (const Case& c : {Case{2, 40, 3}, Case{3, -30, 0}}) {
    Page p(c.page);
    engine::Node* container = nullptr;
    for (engine::Node* n : p.story->_bgLayer->getChildren()) {
      // The scrolling container is known by its z-order of 0 and its two children, the tiles.
      if (n->getLocalZOrder() == 0 && n->getChildrenCount() == 2) container = n;
    }
    ASSERT_NE(container, nullptr) << c.page;
    const float w = container->getChildren().at(0)->getContentSize().width;
    // A positive speed moves the container left, so the second tile waits at +w; a negative one
    // moves it right, with the second tile at -w. Either way the gap that opens is covered.
    const float s = c.speed < 0 ? -1.0f : 1.0f;
    EXPECT_EQ(container->getChildren().at(1)->getPositionX(), s * w);
    for (engine::Node* tile : container->getChildren()) {
      EXPECT_EQ(tile->getChildrenCount(), c.objects) << c.page;
    }
    EXPECT_TRUE(p.story->_bgObjInfo.empty());
    const double pass = w / std::fabs(c.speed);
    p.h.advance(pass / 2);
    EXPECT_NEAR(container->getPositionX(), -s * w / 2, std::fabs(c.speed) / 30);
    // Half a second into the second pass the container stands at -20 for speed 40 and at +15 for
    // speed -30. The tolerance is the way covered in two frames.
    p.h.advance(pass / 2 + 0.5);
    EXPECT_NEAR(container->getPositionX(), -s * std::fabs(c.speed) * 0.5f, std::fabs(c.speed) / 30)
        << "back at the start, a new pass under way";
  }
}

TEST(KoreanStory, ASecondFingerIsRefusedAndATapOnNothingMovesNoOne) {
  Page p(6);
  p.story->startGame();
  p.h.touchDown(500, 300, 0);
  // The second finger goes down and up at the same spot while the first is still held. The first
  // then lifts somewhere else, so neither may set off a friend.
  p.h.touchDown(500, 300, 1);
  p.h.touchUp(500, 300, 1);
  p.h.touchUp(512, 600, 0);  // far above every friend
  for (engine::SkeletonAnimation* n : p.story->_charAni) EXPECT_EQ(n->getTag(), 1);
}

}  // namespace
