// The sparkle: how many pictures each type makes, the order in which they draw from the C
// generator, their timing, reseeding and tint.

#include "Classes/widgets/BlingBling.h"

#include <cmath>
#include <cstdlib>

#include "WidgetTestSupport.h"
#include "engine/base/Random.h"

namespace {

using namespace engine;
using widgettest::WidgetTest;

// Checks the sparkle node by replaying its random draws. The fixture makes the seed clock return
// its own `seed`, and start() builds a node, which draws its pictures' scales, places and delays
// from the C generator. A test then calls std::srand with the same seed, repeats the draws in the
// node's order and compares the results with the sprites. The replay holds only while the number
// and order of rand() calls here match those in the node. Timing is checked by advancing the
// harness and comparing opacity, rotation and position.
class BlingBlingTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // The lambda reads `seed` when it is called, so a test can change the member between two nodes
    // and give each its own draws.
    setSeedClock([this] { return seed; });
  }
  // The clock captures this fixture, so it must be cleared before the fixture is destroyed.
  void TearDown() override { setSeedClock({}); }

  // The type is set before setImg(), which makes the pictures according to it; blingAction() then
  // needs those pictures to animate.
  BlingBling* start(const Size& size, int type) {
    BlingBling* b = BlingBling::create(size);
    b->setIdx(type);
    b->setImg();
    b->blingAction();
    layer->addChild(b);
    return b;
  }

  unsigned seed = 1234;
};

TEST_F(BlingBlingTest, PictureCountsFollowTheAreaAndType) {
  struct Case {
    Size size;
    int type;
    size_t count;
    const char* picture;
  };
  // One area gives different counts by type: 100 x 60 makes 12 pictures for type 1 but 6 for type
  // 2. Types 0 and 3 make none, so their picture name is never compared.
  const Case cases[] = {
      {{100, 60}, 1, 12, "twinkle.png"},
      {{100, 60}, 2, 6, "blingbling.png"},
      {{30, 30}, 1, 4, "twinkle.png"},
      {{69, 69}, 2, 4, "blingbling.png"},
      {{150, 150}, 2, 16, "blingbling.png"},
      {{100, 60}, 0, 0, ""},
      {{100, 60}, 3, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.size.width << "x" << c.size.height << " type " << c.type);
    BlingBling* b = start(c.size, c.type);
    EXPECT_EQ(b->getBlingList().size(), c.count);
    EXPECT_EQ(b->getChildrenCount(), c.count);
    EXPECT_EQ(b->getContentSize(), c.size);
    for (size_t i = 0; i < b->getBlingList().size(); ++i) {
      Sprite* s = b->getBlingList().at(i);
      EXPECT_EQ(s, b->getChildren().at(i));
      EXPECT_EQ(s->getResourceName(), c.picture);
      EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
      EXPECT_GT(s->getNumberOfRunningActions(), 0u);
    }
    b->removeFromParent();
  }
}

// No type is set here, so this also pins the default: the same 12 pictures as type 1 on this area.
TEST_F(BlingBlingTest, StarsDrawScaleThenGridPointAndBlinkInOneAfterAnother) {
  const Size area(100, 60);
  BlingBling* b = BlingBling::create(area);
  b->setScale(2.0f);
  EXPECT_FLOAT_EQ(b->getScale(), 1.0f);  // the node keeps its own scale
  b->setImg();
  b->blingAction();
  layer->addChild(b);

  // Reseeding here rewinds the generator to where the node began. Each star takes three draws,
  // scale, column and row, and one extra or missing draw would shift all later stars.
  std::srand(seed);
  const auto& stars = b->getBlingList();
  ASSERT_EQ(stars.size(), 12u);
  for (size_t i = 0; i < stars.size(); ++i) {
    SCOPED_TRACE(i);
    const int scale = std::rand() % 5;
    const int column = std::rand() % 21;
    const int row = std::rand() % 21;
    // The scale given to the node, 2.0, widens the random part only: draw 0 gives 0.3 and draw 4
    // gives 2.0 x 0.4 + 0.3 = 1.1.
    EXPECT_FLOAT_EQ(stars.at(i)->getScale(), static_cast<float>(2.0 * (scale * 0.1) + 0.3));
    EXPECT_EQ(stars.at(i)->getPosition(),
              Vec2(column * 5.0f, row * 3.0f));  // trunc(100, 60 x 0.05)
    EXPECT_EQ(stars.at(i)->getOpacity(), 0);
  }

  // Star i is fully shown at i x 0.05 s and gone half a second later.
  const double t0 = h.time();
  h.advance(0.3);
  const double t = h.time() - t0;
  for (size_t i = 0; i < stars.size(); ++i) {
    const double in = i * 0.05;
    SCOPED_TRACE(::testing::Message() << "star " << i << " at " << t);
    ASSERT_EQ(stars.at(i)->getParent(), b);
    // Star 0 has `in` = 0 and so takes the other branch, which avoids dividing by zero. At 0.3 s
    // star 8 (in = 0.4) is three quarters in, about 191. The tolerance is one frame's change at 60
    // frames a second, plus 1 for rounding.
    if (t < in) {
      EXPECT_NEAR(stars.at(i)->getOpacity(), 255 * t / in, 255 / (60 * in) + 1);
    } else {
      EXPECT_NEAR(stars.at(i)->getOpacity(), 255 * (1 - (t - in) / 0.5), 255 / 30.0 + 1);
    }
  }
  // The last star, 11, ends at 0.55 + 0.5 = 1.05 s. The 0.3 s already run are taken off and 0.02
  // s, a little over one frame, is added.
  h.advance(11 * 0.05 + 0.5 - 0.3 + 0.02);
  for (Sprite* s : stars) EXPECT_EQ(s->getParent(), nullptr);
  EXPECT_EQ(b->getChildrenCount(), 0u);
  EXPECT_EQ(b->getBlingList().size(), 12u);  // still held until the node goes
}

TEST_F(BlingBlingTest, BurstDrawsInItsOrderAndRepeatsTheShuffledDirections) {
  const Size area(150, 150);
  BlingBling* b = start(area, 2);
  const auto& sparkles = b->getBlingList();
  ASSERT_EQ(sparkles.size(), 16u);

  struct Expected {
    float scale;
    Vec2 offset;
    float spin;
    float delay;
  };
  std::srand(seed);
  const float k = 0.70710677f;
  // The shuffle permutes whatever order it is given, so this list must start in the node's order.
  // The diagonals use k, about 1/sqrt(2), to be as long as the straight directions.
  std::vector<Vec2> dirs = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {k, k}, {k, -k}, {-k, k}, {-k, -k}};
  shuffle(dirs);
  std::vector<Expected> expected;
  for (size_t i = 0; i < sparkles.size(); ++i) {
    Expected e;
    e.scale = (std::rand() % 3 - 1) / 10.0f + 0.5f;
    // Separate statements fix which draw is x and which is y; as two arguments of one call their
    // order would be unspecified.
    const int a = std::rand() % 3;
    const int c = std::rand() % 3;
    const Vec2& d = dirs[i % 8];
    // The jitter is -0.1, 0 or 0.1 of the area on each axis. Direction (1, 0) with a = 2 and c = 0
    // gives the offset (165, -15).
    e.offset = Vec2(area.width * (d.x + (a - 1) / 10.0f), area.height * (d.y + (c - 1) / 10.0f));
    e.spin = std::rand() % 2 ? -1.0f : 1.0f;
    e.delay = (std::rand() % 3) / 10.0f;
    expected.push_back(e);
  }
  for (size_t i = 0; i < sparkles.size(); ++i) {
    EXPECT_FLOAT_EQ(sparkles.at(i)->getScale(), expected[i].scale) << i;
    EXPECT_EQ(sparkles.at(i)->getPosition(), Vec2(75, 75)) << i;
  }

  // Mid-flight, every sparkle has moved and turned by the same share of its path.
  const double t0 = h.time();
  h.advance(0.35);
  const double t = h.time() - t0;
  for (size_t i = 0; i < sparkles.size(); ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    const float length = std::hypot(e.offset.x, e.offset.y);
    // A full flight turns the sparkle by 180 degrees, so its rotation tells how much of the path
    // is done. At 200 units a second, share x length / 200 is its flying time, which must equal
    // the elapsed time less its delay.
    const float share = sparkles.at(i)->getRotation() / (e.spin * 180);
    EXPECT_NEAR(share * length / 200, t - e.delay, 1.5 / 60);
    EXPECT_NEAR(sparkles.at(i)->getPositionX(), 75 + e.offset.x * share, 0.01);
    EXPECT_NEAR(sparkles.at(i)->getPositionY(), 75 + e.offset.y * share, 0.01);
  }
  // Sparkle 8 flies the way sparkle 0 does, give or take the jitter of a tenth.
  const auto heading = [&](size_t i) {
    const Vec2 d(sparkles.at(i)->getPositionX() - 75, sparkles.at(i)->getPositionY() - 75);
    const float n = std::hypot(d.x, d.y);
    return Vec2(d.x / n, d.y / n);
  };
  // Both use dirs[0], since 8 % 8 is 0. With the worst opposite jitter on a diagonal the headings
  // differ by about 16 degrees, a dot product of 0.96.
  EXPECT_GT(heading(0).x * heading(8).x + heading(0).y * heading(8).y, 0.95f);

  h.advance(1.5);
  EXPECT_EQ(b->getChildrenCount(), 0u);
}

TEST_F(BlingBlingTest, SparklesStartedInTheSameSecondLookAlike) {
  for (int type : {1, 2}) {
    SCOPED_TRACE(type);
    seed = 77;
    BlingBling* first = start(Size(120, 90), type);
    // These draws move the generator on, so the second node can match the first only if it reseeds
    // itself.
    for (int i = 0; i < 5; ++i) std::rand();
    BlingBling* same = start(Size(120, 90), type);
    seed = 78;
    BlingBling* other = start(Size(120, 90), type);
    h.advance(0.4);  // the burst shows its draws in where its sparkles have got to
    bool differs = false;
    for (size_t i = 0; i < first->getBlingList().size(); ++i) {
      const Sprite* x = first->getBlingList().at(i);
      const Sprite* y = same->getBlingList().at(i);
      const Sprite* z = other->getBlingList().at(i);
      EXPECT_EQ(x->getPosition(), y->getPosition()) << i;
      EXPECT_EQ(x->getScale(), y->getScale()) << i;
      // A few draws may coincide under another seed, so one differing sprite is enough.
      differs |= !(x->getPosition() == z->getPosition()) || x->getScale() != z->getScale();
    }
    EXPECT_TRUE(differs);
  }
}

TEST_F(BlingBlingTest, TintReachesOnlyPicturesAlreadyMade) {
  BlingBling* b = BlingBling::create(Size(60, 60));
  b->setBlingColor(Color3B(255, 0, 0));
  b->setImg();
  for (Sprite* s : b->getBlingList()) EXPECT_EQ(s->getColor(), Color3B(255, 255, 255));
  b->setBlingColor(Color3B(10, 200, 30));
  for (Sprite* s : b->getBlingList()) EXPECT_EQ(s->getColor(), Color3B(10, 200, 30));
  // The count shows that the colour loops above did not pass on an empty list.
  EXPECT_EQ(b->getBlingList().size(), 9u);
}

}  // namespace
