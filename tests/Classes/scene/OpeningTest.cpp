// The opening: its timeline, the start press, and the faces on the picture.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "../../LogCapture.h"
#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "Classes/course/GameKorean.h"
#include "engine/asset/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;

// Follows the opening of the course along its clock, then checks how faces are placed on its
// picture. The start button fades in during the first second and is locked until then, the
// narration comes at 2 s, and the opening waits until the button is pressed. A press ends it one
// second later, cutting the sounds and starting the course behind a black layer. The face tests
// call placeFace directly, on copies of the face pictures whose last byte is chosen by the test.
struct Opening : gametest::CourseScene {
  engine::MenuItem* start() const { return h.findByName<engine::MenuItem>("start"); }
};

TEST(Opening, TimelineSecondBySecond) {
  Opening o;
  // The first call returns all sounds since the scene was started.
  EXPECT_EQ(o.newSounds(), (std::vector<std::string>{"music play sound/korean_intro.mp3",
                                                     "audio play sound/game_base_5.mp3"}));
  EXPECT_EQ(Util::getInstance()->_currentGame, o.game);
  EXPECT_TRUE(o.game->_isWait);
  EXPECT_TRUE(o.game->_isLock);
  EXPECT_FALSE(o.game->_optionMenu->isEnabled());
  engine::MenuItem* start = o.start();
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->isEnabled());
  EXPECT_EQ(o.h.worldPosition(start), engine::Vec2(512, 307));
  EXPECT_EQ(start->getChildrenCount() - 2, 2u) << "two faces besides the two pictures";
  auto* title = dynamic_cast<engine::Label*>(o.h.find("opening")->getChildByTag(0));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->getString(), "다섯 친구의 글자 여행");
  EXPECT_EQ(title->getPosition(), engine::Vec2(512, 80));
  EXPECT_EQ(title->getLocalZOrder(), 1);
  engine::Node* menu = start->getParent();
  EXPECT_EQ(menu->getOpacity(), 0);

  o.h.advance(0.5);
  // Halfway through the fade 255 / 2 is about 128, and the margin of 4 allows for the frame steps.
  EXPECT_NEAR(menu->getOpacity(), 128, 4);
  EXPECT_FALSE(start->isEnabled());
  o.h.advance(0.5);
  EXPECT_EQ(menu->getOpacity(), 255);
  EXPECT_TRUE(start->isEnabled());
  EXPECT_FALSE(o.game->_isLock);
  EXPECT_TRUE(o.newSounds().empty());
  // Stops at 1.98 s, just before the narration. The next 0.04 s cross the 2 s mark, which pins its
  // start between the two.
  o.h.advance(0.98);
  EXPECT_TRUE(o.newSounds().empty());
  o.h.advance(0.04);
  EXPECT_EQ(o.newSounds(), (std::vector<std::string>{"audio play game9_1/narr_op.mp3"}));
  o.h.advance(10);
  EXPECT_TRUE(o.game->_isWait) << "the opening waits for the child";
}

TEST(Opening, StartPressedAtOneAndAHalfSecondsCutsTheNarration) {
  Opening o;
  o.h.advance(1.5);
  o.newSounds();
  o.h.tap(512, 307);
  o.h.tap(512, 307);  // the second tap does nothing
  // One sound for two taps shows that the second was ignored.
  EXPECT_EQ(o.newSounds(), (std::vector<std::string>{"audio play sound/game_base_5.mp3"}));
  EXPECT_FALSE(o.h.find("opening")->getChildByTag(0)->isVisible());
  // The taps take time themselves, so the wait is computed from the clock to land at 2.01 s.
  o.h.advance(2.0 - o.h.time() + 0.01);
  EXPECT_EQ(o.newSounds(), (std::vector<std::string>{"audio play game9_1/narr_op.mp3"}));
  // The press came at 1.5 s, so the opening must still be there at 2.49 s and be gone at 2.52 s.
  o.h.advance(2.49 - o.h.time());
  EXPECT_NE(o.h.find("opening"), nullptr);
  o.h.advance(0.03);
  const std::vector<std::string> cut = o.newSounds();
  ASSERT_GE(cut.size(), 3u);
  // Compares only the first three entries, since other sounds may follow the cut.
  EXPECT_EQ(std::vector<std::string>(cut.begin(), cut.begin() + 3),
            (std::vector<std::string>{"effect stopAll", "music stop sound/korean_intro.mp3",
                                      "audio stopAll"}));
  EXPECT_EQ(o.h.find("opening"), nullptr);
  EXPECT_FALSE(o.game->_isWait);
  EXPECT_TRUE(o.game->_optionMenu->isEnabled());
  // The black layer is recognised by its z order of 99, which no other node may have for the later
  // check to find nothing.
  engine::Node* black = o.h.findFirst([](engine::Node* n) { return n->getLocalZOrder() == 99; });
  ASSERT_NE(black, nullptr);
  o.h.advance(0.1);
  EXPECT_TRUE(o.game->_isGameBegin) << "the course begins within a tick";
  EXPECT_EQ(o.game->_step, 0);
  o.h.advance(0.45);
  EXPECT_EQ(o.h.findFirst([](engine::Node* n) { return n->getLocalZOrder() == 99; }), nullptr);
}

// Faces from pictures whose last byte is given, in a folder of their own.
class Faces : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/hangul-faces-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    _dir = pattern;
    auto copy = [&](const char* from, const char* to, int last) {
      std::vector<uint8_t> bytes =
          engine::FileUtils::getInstance().readBytes(std::string(HANGUL_ASSET_DIR) + "/" + from);
      // Stores a signed byte, so -10 becomes 246. A value below -128 keeps the byte the file had.
      // A PNG ends with the checksum of its end chunk, so the pixels stay as they were.
      if (last >= -128) bytes.back() = static_cast<uint8_t>(static_cast<int8_t>(last));
      std::ofstream(_dir + "/" + to, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    };
    copy("face0_0.png", "face9_0.png", 0);
    copy("face0_0.png", "face9_1.png", -10);
    copy("face0_5.png", "face9_5.png", -1000);
    // From here on only the copies are found, so face 3 counts as missing.
    engine::FileUtils::getInstance().setSearchRoot(_dir);
  }
  void TearDown() override {
    // The search root is shared by the whole process, so the next test would miss its assets
    // without this.
    engine::FileUtils::getInstance().setSearchRoot(HANGUL_ASSET_DIR);
    if (system(("rm -rf '" + _dir + "'").c_str()) != 0) {
    }
  }
  std::string _dir;
};

// The shift is the signed last byte times the signed scale, taken along the face's own down
// direction. For -10 at 0.5 that is -5 down, so y goes from 200 to 205. At -0.5 it is 5 down, so y
// becomes 195. Turned by 90 degrees, down points left, so x becomes 105.
TEST_F(Faces, TheLastByteShiftsTheFaceAlongItsRotatedDown) {
  engine::testing::Harness h;
  struct Case {
    FACE_PLACE place;
    engine::Vec2 at;
    float scaleX, scaleY;
  };
  const float s = 110.0f / 220;  // the face pictures are 220 wide
  const Case cases[] = {
      {{{100, 200}, 110, 0, 0}, {100, 200}, s, s},        // byte 0: exactly at the place
      {{{100, 200}, 110, 0, 1}, {100, 205}, s, s},        // -10 at scale 0.5: 5 points up
      {{{100, 200}, -110, 0, 1}, {100, 195}, -s, s},      // mirrored: the shift reverses
      {{{100, 200}, 110, 90, 1}, {105, 200}, s, s},       // rotated a quarter turn
      {{{100, 200}, 80, 30, 5}, {100, 200}, 0.5f, 0.5f},  // face 5 and up: exact (160 wide)
  };
  for (const Case& c : cases) {
    engine::Node* parent = engine::Node::create();
    // The 9 selects the picture set: with face number 1 the file is face9_1.png.
    engine::Sprite* face = GameScene::placeFace(c.place, 9, parent);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getParent(), parent);
    EXPECT_NEAR(face->getPositionX(), c.at.x, 1e-3) << c.place.width << " " << c.place.angle;
    EXPECT_NEAR(face->getPositionY(), c.at.y, 1e-3) << c.place.width << " " << c.place.angle;
    EXPECT_FLOAT_EQ(face->getScaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(face->getScaleY(), c.scaleY);
    EXPECT_FLOAT_EQ(face->getRotation(), static_cast<float>(c.place.angle));
  }
}

TEST_F(Faces, NoFaceForANegativeNumberOrAMissingPicture) {
  engine::testing::Harness h;
  LogCapture log;
  engine::Node* parent = engine::Node::create();
  EXPECT_EQ(GameScene::placeFace({{0, 0}, 100, 0, -1}, 9, parent), nullptr);
  // A negative number means no face is wanted, so it leaves no log line, unlike a missing picture.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(GameScene::placeFace({{0, 0}, 100, 0, 3}, 9, parent), nullptr);
  // Neither call may leave a half-made face on the parent.
  EXPECT_EQ(parent->getChildrenCount(), 0u);
  EXPECT_EQ(log.count({"face9_3.png"}), 1u) << "one line names the missing picture";
}

}  // namespace
