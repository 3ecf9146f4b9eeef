/*
 * Runs the engine's actions frame by frame on a headless Director and checks where nodes end up
 * and in which frame calls fire. A test starts actions with `run`, moves time on with `step`, and
 * compares the node's state or a `firedAt` copied from the shared `frame` counter. Because `frame`
 * goes up before the Director steps, a callback sees the number of the frame it runs in, and tests
 * that measure a second action set it back to 0 first. Later tests turn to lifetime: actions,
 * nodes and timers that end while a frame is still stepping them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/ActionEase.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/Speed.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/schedule/Scheduler.h"
#include "engine/testing/Harness.h"

namespace engine {
namespace {

// Sixty steps make one second, so the times in the tests turn into frame numbers: 1.5 s is frame
// 90, 0.1 s is frame 6.
constexpr float kFrame = 1.f / 60.f;

// Nodes in a running scene on the headless Director; frames are numbered from 1.
class Actions : public ::testing::Test {
 protected:
  // The scene has to exist before `add`, which hangs the new node on it.
  void SetUp() override {
    scene = Scene::create();
    h.run(scene);
    node = add();
  }

  // A new node, running in the scene.
  RefPtr<Node> add() {
    // The returned reference keeps the node alive after an action takes it out of the scene, so a
    // test can still read its parent and position.
    RefPtr<Node> n = Node::create();
    scene->addChild(n.get());
    return n;
  }
  // Without a target the action goes to the fixture's `node`. It is handed back with its own type,
  // so a call can be chained, as in `run(DelayTime::create(10))->setTag(2)`.
  template <class A>
  A* run(A* action, Node* target = nullptr) {
    (target ? target : node.get())->runAction(action);
    return action;
  }
  void step(int frames = 1, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) {
      // Counted before the step, so a callback fired inside it reads the current frame's number,
      // and the first frame is 1.
      ++frame;
      h.director().mainLoopStep(dt);
    }
  }
  bool running(Node* target = nullptr) const {
    return (target ? target : node.get())->getNumberOfRunningActions() > 0;
  }
  Scheduler& scheduler() { return *h.director().getScheduler(); }

  // Declared before `node`, so destroyed after it: the last reference to the node is dropped while
  // the Director still exists.
  testing::Harness h;
  Scene* scene = nullptr;
  RefPtr<Node> node;
  int frame = 0;
};

TEST_F(Actions, DelayThenCallFiresInTheFrameThatReachesTheDelay) {
  struct Case {
    float delay;
    int frame;
  };
  // The frame is the delay times 60, but never less than 1: a delay of 0 also fires in frame 1,
  // the first step the sequence gets.
  for (const Case& c :
       {Case{1.5f, 90}, Case{4.0f, 240}, Case{0.1f, 6}, Case{kFrame, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.delay);
    frame = 0;
    int firedAt = 0;
    run(Sequence::create(DelayTime::create(c.delay), CallFunc::create([&] { firedAt = frame; })));
    // Five frames more than needed, so a call that comes late is recorded with its real frame
    // instead of leaving 0.
    step(c.frame + 5);
    EXPECT_EQ(firedAt, c.frame);
    EXPECT_FALSE(running());
  }
}

TEST_F(Actions, FadeOutDelayFadeInRemoveSelfRemovesAtFourSeconds) {
  run(Sequence::create(FadeOut::create(1.5f), DelayTime::create(1.0f), FadeIn::create(1.5f),
                       RemoveSelf::create()));
  // Frame 45 is 0.75 s, half of the fade: 255 * 0.5 = 127.5, which must show as 128.
  step(45);
  EXPECT_EQ(node->getOpacity(), 128);
  step(45);
  EXPECT_EQ(node->getOpacity(), 0);  // clear at 1.5 s
  step(60);
  EXPECT_EQ(node->getOpacity(), 0);  // and still at 2.5 s
  // Now at frame 45 + 45 + 60 + 89 = 239, one short of the end. The next frame must both finish
  // the fade and remove the node, with no frame lost between the two.
  step(89);
  EXPECT_LT(node->getOpacity(), 255);
  EXPECT_EQ(node->getParent(), scene);
  step(1);  // 4.0 s
  EXPECT_EQ(node->getOpacity(), 255);
  EXPECT_EQ(node->getParent(), nullptr);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  EXPECT_FALSE(running());
}

// What the node shows, for comparing a whole state at once.
struct Look {
  float x, y, scaleX, scaleY, rotation;
  int opacity;
  bool visible;
};

Look look(const Node& n) {
  return {n.getPositionX(), n.getPositionY(), n.getScaleX(), n.getScaleY(),
          n.getRotation(),  n.getOpacity(),   n.isVisible()};
}

// The tolerance covers only the float fields; opacity and visibility must match exactly. With a
// tolerance of 0 the floats have to be equal too.
void expectLook(const Look& got, const Look& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.scaleX, want.scaleX, tolerance);
  EXPECT_NEAR(got.scaleY, want.scaleY, tolerance);
  EXPECT_NEAR(got.rotation, want.rotation, tolerance);
  EXPECT_EQ(got.opacity, want.opacity);
  EXPECT_EQ(got.visible, want.visible);
}

TEST_F(Actions, EachActionPassesThroughItsMiddleAndLandsExactlyOnItsEnd) {
  // Start: at (10, 20), scale 2, rotation 350, opacity 200, visible. Every action lasts 1 s.
  struct Case {
    const char* what;
    std::function<Action*()> make;
    // 30 is halfway through the second, 15 the top of the first of two hops, and 1 is for actions
    // that take no time.
    int probeFrame;
    Look atProbe;
    Look atEnd;
  };
  // The relative actions and the fades work from the node's starting state. "Fade in" goes from
  // 200, not 0, so halfway is 200 + 55 / 2 = 227.5, shown as 228. "Rotate to" 10 from 350 turns
  // +20 through 360 but ends on 10, not 370.
  const Case cases[] = {
      {"move to",
       [] {
         return MoveTo::create(1, {110, 120});
       },
       30,
       {60, 70, 2, 2, 350, 200, true},
       {110, 120, 2, 2, 350, 200, true}},
      {"move by",
       [] {
         return MoveBy::create(1, {100, -20});
       },
       30,
       {60, 10, 2, 2, 350, 200, true},
       {110, 0, 2, 2, 350, 200, true}},
      {"jump by, top of the first of two hops",
       [] {
         // Frame 15 is a quarter of the way, the middle of hop one: x = 10 + 25 = 35, and y = 20
         // plus the full height of 50 = 70.
         return JumpBy::create(1, {100, 0}, 50, 2);
       },
       15,
       {35, 70, 2, 2, 350, 200, true},
       {110, 20, 2, 2, 350, 200, true}},
      {"jump to",
       [] {
         // Halfway between (10, 20) and (0, 0) is (5, 10); the single hop adds its full 30 there,
         // giving y = 40.
         return JumpTo::create(1, {0, 0}, 30, 1);
       },
       30,
       {5, 40, 2, 2, 350, 200, true},
       {0, 0, 2, 2, 350, 200, true}},
      {"scale to",
       [] { return ScaleTo::create(1, 3); },
       30,
       {10, 20, 2.5f, 2.5f, 350, 200, true},
       {10, 20, 3, 3, 350, 200, true}},
      {"scale to x/y, mirrored",
       [] { return ScaleTo::create(1, 4, -2); },
       30,
       {10, 20, 3, 0, 350, 200, true},
       {10, 20, 4, -2, 350, 200, true}},
      {"scale by",
       [] { return ScaleBy::create(1, 1.5f); },
       30,
       {10, 20, 2.5f, 2.5f, 350, 200, true},
       {10, 20, 3, 3, 350, 200, true}},
      {"rotate to, the short way over 360",
       [] { return RotateTo::create(1, 10); },
       30,
       {10, 20, 2, 2, 360, 200, true},
       {10, 20, 2, 2, 10, 200, true}},
      {"rotate by",
       [] { return RotateBy::create(1, -90); },
       30,
       {10, 20, 2, 2, 305, 200, true},
       {10, 20, 2, 2, 260, 200, true}},
      {"fade to",
       [] { return FadeTo::create(1, 100); },
       30,
       {10, 20, 2, 2, 350, 150, true},
       {10, 20, 2, 2, 350, 100, true}},
      {"fade in",
       [] { return FadeIn::create(1); },
       30,
       {10, 20, 2, 2, 350, 228, true},
       {10, 20, 2, 2, 350, 255, true}},
      {"fade out",
       [] { return FadeOut::create(1); },
       30,
       {10, 20, 2, 2, 350, 100, true},
       {10, 20, 2, 2, 350, 0, true}},
      {"place",
       [] {
         return Place::create({7, 8});
       },
       1,
       {7, 8, 2, 2, 350, 200, true},
       {7, 8, 2, 2, 350, 200, true}},
      {"hide",
       [] { return Hide::create(); },
       1,
       {10, 20, 2, 2, 350, 200, false},
       {10, 20, 2, 2, 350, 200, false}},
      {"move by nothing in no time",
       [] {
         return MoveBy::create(0, {5, 5});
       },
       1,
       {15, 25, 2, 2, 350, 200, true},
       {15, 25, 2, 2, 350, 200, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh node for each case, so nothing an earlier action changed leaks into the starting
    // state.
    node = add();
    node->setPosition(10, 20);
    node->setScale(2);
    node->setRotation(350);
    node->setOpacity(200);
    frame = 0;
    run(c.make());
    step(c.probeFrame);
    expectLook(look(*node), c.atProbe, 0.01f);
    // Whatever the probe frame was, this brings the case to frame 60, the end of its one second.
    step(60 - frame);
    expectLook(look(*node), c.atEnd, 0);
    EXPECT_FALSE(running());
  }
}

TEST_F(Actions, SequenceHandsOvershootToTheNextAndRunsInstantsAtTheBoundary) {
  std::vector<std::string> calls;
  run(Sequence::create(
      MoveBy::create(0.25f, {100, 0}), MoveBy::create(0.25f, {0, 100}),
      CallFunc::create([&] { calls.push_back("first"); }),
      CallFuncN::create([&](Node* n) { calls.push_back(n ? "second" : "null"); })));
  // Frames of 0.1 s do not divide the 0.25 s moves, so the first move ends inside frame 3. The
  // 0.05 s left over goes to the second: 0.05 / 0.25 * 100 = 20.
  step(3, 0.1f);
  EXPECT_FLOAT_EQ(node->getPositionX(), 100);
  EXPECT_NEAR(node->getPositionY(), 20, 1e-4);  // 0.05 s into the second move
  EXPECT_TRUE(calls.empty());
  step(2, 0.1f);
  EXPECT_EQ(node->getPosition(), Vec2(100, 100));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(running());
}

TEST_F(Actions, RepeatsCarryOvershootBetweenPasses) {
  // A seamless scroll: up by 100 over 0.5 s, back at once, forever.
  run(RepeatForever::create(
      Sequence::create(MoveBy::create(0.5f, {0, 100}), MoveBy::create(0, {0, -100}))));
  step(30);
  EXPECT_NEAR(node->getPositionY(), 0, 1e-4);  // back down, and a hair into the next pass
  step(10000 - 30);
  // Uses the same float frame length as the steps, so its rounding is part of the expected value.
  // That gives about 166.67 s, or 333 whole passes and a third of one: y near 33.3. The 1e-6 keeps
  // a quotient a hair under a whole number from being cut to the pass before.
  const double elapsed = 10000.0 * kFrame;
  const double expected = (elapsed - 0.5 * static_cast<int>(elapsed / 0.5 + 1e-6)) / 0.5 * 100;
  EXPECT_NEAR(node->getPositionY(), expected, 0.05);

  // A pulse three times, then a call: 3 x 0.4 s.
  RefPtr<Node> other = add();
  int firedAt = 0;
  frame = 0;
  run(Sequence::create(
          Repeat::create(Sequence::create(ScaleTo::create(0.2f, 1.2f), ScaleTo::create(0.2f, 1)),
                         3),
          CallFunc::create([&] { firedAt = frame; })),
      other.get());
  step(80);
  // Three passes of 0.4 s are 1.2 s, or 72 frames.
  EXPECT_EQ(firedAt, 72);
  EXPECT_EQ(other->getScale(), 1);
}

TEST_F(Actions, RepeatedMovesLandOnTheSamePointsFrameAfterFrame) {
  // Pinned to the float: the step may be rearranged for speed, its arithmetic may not change,
  // since a drift of a hair a frame adds up over a long scroll. Passes end on frames 30, 60
  // (forever), mid-frame (repeat, odd dt); the repeat ends on frame 10 and stays.
  struct At {
    int frame;
    float x, y;
  };
  struct Case {
    const char* what;
    std::function<Action*()> make;
    float dt;
    std::vector<At> at;
  };
  const Case cases[] = {
      {"forever",
       [] {
         return RepeatForever::create(MoveBy::create(0.5f, {7.3f, -3.1f}));
       },
       kFrame,
       {{1, 3.74333334f, 4.14666653f},
        {29, 10.5566673f, 1.25333333f},
        {30, 10.8000002f, 1.14999998f},
        {31, 11.043334f, 1.04666662f},
        {59, 17.8566666f, -1.84666681f},
        {60, 18.1000004f, -1.95000017f},
        {61, 18.3433342f, -2.05333352f},
        {3000, 733.499329f, -305.750336f},
        {3001, 733.742615f, -305.853668f}}},
      {"repeat",
       [] {
         // The first frame covers 0.1 / 0.25 = 0.4 of a pass: x = 3.5 + 4.04 = 7.54. Frame 3
         // stands at 0.3 s, 1.2 passes, so it finishes one and starts the next: 3.5 + 12.12 =
         // 15.62.
         return Repeat::create(MoveBy::create(0.25f, {10.1f, 0.7f}), 4);
       },
       0.1f,
       {{1, 7.54000044f, 4.53000021f},
        {2, 11.5800009f, 4.80999994f},
        {3, 15.6200008f, 5.08999968f},
        {5, 23.7000008f, 5.64999962f},
        {7, 31.7800026f, 6.20999956f},
        {9, 39.8600044f, 6.7699995f},
        {10, 43.9000015f, 7.04999924f},
        {11, 43.9000015f, 7.04999924f}}},
      {"odd dt",
       [] {
         // A pass ends at 0.3 s, between frame 8 (0.296 s) and frame 9 (0.333 s); the second ends
         // between frames 16 and 17. The points sit on both sides of each boundary.
         return RepeatForever::create(MoveBy::create(0.3f, {1.9f, 2.3f}));
       },
       0.037f,
       {{8, 5.37466669f, 6.51933289f},
        {9, 5.60900021f, 6.80299997f},
        {16, 7.24933338f, 8.78866673f},
        {17, 7.4836669f, 9.07233334f},
        {500, 120.666725f, 146.08342f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    node = add();
    node->setPosition(3.5f, 4.25f);
    run(c.make());
    frame = 0;
    for (const At& at : c.at) {
      // The table holds absolute frame numbers in rising order, so only the difference is stepped.
      step(at.frame - frame, c.dt);
      // Exact comparison on purpose: EXPECT_FLOAT_EQ would let a difference of a few last bits
      // pass.
      EXPECT_EQ(node->getPositionX(), at.x) << "frame " << at.frame;
      EXPECT_EQ(node->getPositionY(), at.y) << "frame " << at.frame;
    }
  }
}

TEST_F(Actions, DegenerateTimesNeitherHangNorJump) {
  int calls = 0;
  run(RepeatForever::create(CallFunc::create([&] { ++calls; })));  // no length: once a frame
  // A scroll whose speed is 0 lasts forever: it stands still.
  const float endless = 100 / 0.f;
  RefPtr<Node> scroll = add();
  run(RepeatForever::create(
          Sequence::create(MoveBy::create(endless, {0, 100}), MoveBy::create(0, {0, -100}))),
      scroll.get());
  RefPtr<Node> nan = add();
  run(Repeat::create(MoveBy::create(std::nanf(""), {5, 0}), 2), nan.get());  // taken as 0 s
  RefPtr<Node> frozen = add();
  run(Speed::create(MoveBy::create(1, {60, 0}), endless), frozen.get());  // taken as 0
  step(5);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(scroll->getPosition(), Vec2(0, 0));
  // Both passes of no length complete, each adding its 5.
  EXPECT_EQ(nan->getPosition(), Vec2(10, 0));
  EXPECT_EQ(frozen->getPosition(), Vec2(0, 0));
}

TEST_F(Actions, SpeedFactorFoundByTagChangesTheRateAtOnce) {
  Speed* speed = Speed::create(RepeatForever::create(MoveBy::create(1, {60, 0})), 1);
  speed->setTag(0);
  run(speed);
  step(60);
  EXPECT_NEAR(node->getPositionX(), 60, 1e-3);
  auto* found = dynamic_cast<Speed*>(node->getActionByTag(0));
  ASSERT_EQ(found, speed);
  found->setSpeed(2);
  step(1);
  EXPECT_NEAR(node->getPositionX(), 62, 1e-3);
  // At twice the rate a frame moves 2 instead of 1: 60 + 2 + 59 * 2 = 180. The change neither
  // restarts the action nor makes the node jump.
  step(59);
  EXPECT_NEAR(node->getPositionX(), 180, 1e-3);

  // A finite action under a speed ends when its scaled time is up.
  RefPtr<Node> other = add();
  int firedAt = 0;
  frame = 0;
  run(Speed::create(Sequence::create(MoveTo::create(1, {0, 50}), DelayTime::create(0.5f),
                                     CallFunc::create([&] { firedAt = frame; })),
                    1.5f),
      other.get());
  step(70);
  // The sequence lasts 1 + 0.5 = 1.5 s of its own time; at 1.5 times the rate that is 1 s, frame
  // 60.
  EXPECT_EQ(firedAt, 60);
  EXPECT_FALSE(running(other.get()));
}

TEST_F(Actions, TagsFindAndStopActions) {
  DelayTime* a = DelayTime::create(10);
  DelayTime* b = DelayTime::create(10);
  DelayTime* c = DelayTime::create(10);
  a->setTag(1);
  b->setTag(1);
  c->setTag(2);
  run(a);
  run(b);
  run(c);
  EXPECT_EQ(node->getActionByTag(1), a);
  EXPECT_EQ(node->getActionByTag(3), nullptr);
  // Stops one action only, the earliest added with that tag, so `b` is still found under tag 1.
  // `stopAllActionsByTag` below takes both that carry tag 2.
  node->stopActionByTag(1);
  EXPECT_EQ(node->getActionByTag(1), b);
  EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
  run(DelayTime::create(10))->setTag(2);
  node->stopAllActionsByTag(2);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  step();
  EXPECT_EQ(node->getActionByTag(1), b);
}

TEST_F(Actions, ARunningActionIsNotTakenOverAndMayRunAgainOnceDone) {
  MoveBy* move = MoveBy::create(0.5f, {30, 0});
  // Holds the action past its end, when its first run lets go of it, so that it can be started
  // again below.
  RefPtr<MoveBy> keep(move);
  RefPtr<Node> other = add();
  run(move);
  run(move, other.get());
  run(move);
  step(30);
  // 30, not 60: running it again on its own node neither doubled nor restarted it, and the run on
  // `other` was ignored.
  EXPECT_EQ(node->getPositionX(), 30);
  EXPECT_FALSE(running(other.get()));
  run(move, other.get());
  step(30);
  EXPECT_EQ(other->getPositionX(), 30);
  EXPECT_EQ(node->getPositionX(), 30);
}

TEST_F(Actions, EaseBackOutOvershootsAndLandsOnTheValue) {
  node->setScale(0.7f);
  int firedAt = 0;
  run(Sequence::create(EaseBackOut::create(ScaleTo::create(0.3f, 1)),
                       CallFunc::create([&] { firedAt = frame; }), nullptr));
  float highest = 0;
  for (int i = 0; i < 18; ++i) {
    step();
    highest = std::max(highest, node->getScale());
  }
  // The scale rises by only 0.3, so passing 1.02 proves a real overshoot and not rounding.
  EXPECT_GT(highest, 1.02f);
  EXPECT_EQ(node->getScale(), 1.f);
  EXPECT_EQ(firedAt, 18);
}

TEST_F(Actions, StoppingOrRemovingTheNodeFromInsideASequenceEndsIt) {
  bool later = false;
  run(Sequence::create(CallFunc::create([&] { node->stopAllActions(); }),
                       CallFunc::create([&] { later = true; })));

  // Removed with clean-up: the rest of its actions and timers end.
  RefPtr<Node> kept = add();
  bool afterCleanup = false, timer = false;
  kept->scheduleOnce([&](float) { timer = true; }, 0.5f, "t");
  run(Sequence::create(RemoveSelf::create(), CallFunc::create([&] { afterCleanup = true; })),
      kept.get());

  // Removed without clean-up and owned by nothing else: the node is freed mid-step, which
  // ends its actions.
  Node* owned = Node::create();
  scene->addChild(owned);
  step();  // the pool lets go of it
  // The scene now holds the only reference, so `RemoveSelf` below frees the node. From then on
  // `owned` dangles, and the checks ask the scene instead.
  ASSERT_EQ(owned->getReferenceCount(), 1u);
  bool afterFree = false;
  run(Sequence::create(RemoveSelf::create(false), CallFunc::create([&] { afterFree = true; })),
      owned);
  // Runs well past the timer's 0.5 s, so a timer that had survived the removal would have fired.
  step(60);
  EXPECT_FALSE(later);
  EXPECT_FALSE(running());
  EXPECT_EQ(kept->getParent(), nullptr);
  EXPECT_FALSE(afterCleanup);
  EXPECT_FALSE(timer);
  EXPECT_FALSE(afterFree);
  EXPECT_EQ(scene->getChildrenCount(), 1u);  // `node` only
}

// On its second step (when the manager holds the only reference) does `drop`, and notes
// whether it is freed before that step returns.
class Dropper : public ActionInterval {
 public:
  static Dropper* create(std::function<void(Dropper*)> drop) {
    return createRef<Dropper>([&](Dropper& a) {
      a._drop = std::move(drop);
      // Far longer than the two frames the test runs, so the action cannot simply reach its end
      // there; it goes because `drop` let go of it.
      return a.initWithDuration(10);
    });
  }
  Dropper() { ++alive; }
  ~Dropper() override {
    --alive;
    if (stepping == this) freedMidStep = true;
  }
  Dropper* clone() const override { return create(_drop); }
  void step(float) override {
    if (++_steps != 2) return;
    stepping = this;
    _drop(this);
    // The markers are static, so this line touches no member of an action that `_drop` might have
    // freed.
    stepping = nullptr;
  }

  static inline int alive = 0;
  static inline const Dropper* stepping = nullptr;
  static inline bool freedMidStep = false;

 private:
  std::function<void(Dropper*)> _drop;
  int _steps = 0;
};

TEST_F(Actions, AnActionDroppedByItsOwnStepIsFreedOnlyAfterTheStep) {
  struct Case {
    const char* what;
    std::function<void(Dropper*)> drop;
  };
  const Case cases[] = {
      {"stops all actions of its node", [](Dropper* a) { a->getTarget()->stopAllActions(); }},
      {"stops itself", [](Dropper* a) { a->getTarget()->stopAction(a); }},
      {"stops itself by tag", [](Dropper* a) { a->getTarget()->stopActionByTag(7); }},
      {"stops every action with its tag",
       [](Dropper* a) { a->getTarget()->stopAllActionsByTag(7); }},
      {"frees its node", [](Dropper* a) { a->getTarget()->removeFromParentAndCleanup(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* owned = Node::create();  // held by the scene alone once the pool lets go
    scene->addChild(owned);
    Dropper* dropper = Dropper::create(c.drop);
    dropper->setTag(7);
    run(dropper, owned);
    // A second action on the same node, so the drop happens while a neighbour is also due to be
    // stepped or ended.
    run(RepeatForever::create(MoveBy::create(1, {60, 0})), owned);
    Dropper::freedMidStep = false;
    // In the first step the pool lets go of the action and its node; in the second the drop runs.
    // The action must be gone by the end of that frame, though not before its step returns.
    step(2);
    EXPECT_FALSE(Dropper::freedMidStep);
    EXPECT_EQ(Dropper::alive, 0);
    // In the last case the node is already freed and the scene is back to one child, so `owned`
    // must not be touched. In the others the node is taken out for the next case.
    if (scene->getChildrenCount() > 1) owned->removeFromParent();  // not freed
  }
}

TEST_F(Actions, MoversStackOnEachOtherAndOnTheGamesOwnMoves) {
  run(MoveBy::create(1, {60, 0}));
  run(JumpBy::create(1, {0, 60}, 10, 3));
  step(30);
  node->setPositionY(node->getPositionY() + 100);  // the game drags the node meanwhile
  step(30);
  EXPECT_NEAR(node->getPositionX(), 60, 1e-3);
  // 60 from the jump plus the 100 added halfway. A mover that wrote positions counted from its
  // start would wipe out the drag or the other mover's share.
  EXPECT_NEAR(node->getPositionY(), 160, 1e-3);
}

TEST_F(Actions, SpawnRunsTogetherAndLastsAsLongAsTheLongest) {
  int firedAt = 0;
  run(Sequence::create(
      Spawn::create(MoveBy::create(0.5f, {30, 0}), FadeOut::create(1), RotateBy::create(0.25f, 90)),
      CallFunc::create([&] { firedAt = frame; })));
  step(30);
  // The turn ended at frame 15 and the move at frame 30; both hold their end values while the fade
  // runs on to frame 60, and only then does the call come.
  EXPECT_EQ(node->getPositionX(), 30);
  EXPECT_EQ(node->getRotation(), 90);
  EXPECT_EQ(node->getOpacity(), 128);
  step(30);
  EXPECT_EQ(node->getOpacity(), 0);
  EXPECT_EQ(firedAt, 60);
}

TEST_F(Actions, ACloneRunsLikeTheOriginalWithItsTag) {
  Sequence* original = Sequence::create(MoveBy::create(0.5f, {10, 0}), ScaleTo::create(0.5f, 2));
  original->setTag(7);
  Action* copy = original->clone();
  EXPECT_EQ(copy->getTag(), 7);
  RefPtr<Node> other = add();
  run(original);
  run(copy, other.get());
  step(60);
  EXPECT_EQ(look(*node).x, look(*other).x);
  EXPECT_EQ(other->getScale(), 2);
}

TEST_F(Actions, AnActionStartedDuringAFrameTakesItsFirstStepInTheNext) {
  // The call also gives many new nodes actions while the frame is stepping this one.
  std::vector<RefPtr<Node>> others;
  std::vector<int> frames;
  run(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] {
                         run(MoveBy::create(kFrame, {1, 0}));
                         for (int i = 0; i < 100; ++i) {
                           others.push_back(add());
                           run(MoveBy::create(kFrame, {1, 0}), others.back().get());
                         }
                         frames.push_back(frame);
                       }),
                       CallFunc::create([&] { frames.push_back(frame); })));
  step(30);
  // The new moves last a single frame, so one step in frame 30 would already show as 1.
  EXPECT_EQ(node->getPositionX(), 0);
  EXPECT_EQ(others.back()->getPositionX(), 0);
  step();
  EXPECT_EQ(node->getPositionX(), 1);
  EXPECT_EQ(others.front()->getPositionX(), 1);
  EXPECT_EQ(others.back()->getPositionX(), 1);
  // The second call still runs in the same frame, although the first gave this node another
  // action.
  EXPECT_EQ(frames, (std::vector<int>{30, 30}));
}

TEST_F(Actions, PauseAllFreezesActionsAndTimersAndResumesExactlyThose) {
  run(MoveBy::create(1, {60, 0}));
  int ticks = 0;
  RefPtr<Node> ticking = add();
  ticking->schedule([&](float) { ++ticks; }, 0.25f, "tick");
  RefPtr<Node> pausedBefore = add();
  run(MoveBy::create(1, {60, 0}), pausedBefore.get());
  // Paused by hand before the general pause, so it is not in the returned set, and `resumeTargets`
  // must leave it paused.
  pausedBefore->pause();
  step(30);  // 0.5 s: halfway, two ticks

  Scheduler::TargetSet paused = scheduler().pauseAllTargets();
  EXPECT_EQ(paused, (Scheduler::TargetSet{node.get(), ticking.get()}));
  RefPtr<Node> idle = add();
  idle->pause();
  run(MoveBy::create(1, {60, 0}), idle.get());  // added while its node is paused
  // Two seconds pass, long enough for every move here to finish if the pause leaked.
  step(120);
  EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(idle->getPositionX(), 0);

  scheduler().resumeTargets(paused);
  step(30);
  // The remaining half second takes the move from 30 to 60 and adds two more ticks; the time spent
  // paused counts for neither.
  EXPECT_EQ(node->getPositionX(), 60);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(pausedBefore->getPositionX(), 0);
  EXPECT_EQ(idle->getPositionX(), 0);
  idle->resume();
  step(60);
  EXPECT_EQ(idle->getPositionX(), 60);
}

}  // namespace
}  // namespace engine
