/*
 * Plays animations of a small test skeleton and checks poses, completion reports and track
 * handling. Rig joins the skeleton data, a skeleton and an AnimationState, and its frame method
 * advances time, applies the tracks, updates the world transforms and then fires the completions.
 * Tests set or queue animations on numbered tracks, run the rig for some seconds and read bones,
 * slots or recorded completions. The last test drives a bare state, because it needs no pose.
 */
#include "engine/skeleton/AnimationState.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SkeletonFixture.h"
#include "engine/base/Log.h"
#include "engine/skeleton/Skeleton.h"

using namespace engine::skeleton;

namespace {

constexpr float kFrame = 1.0f / 60;

struct Completion {
  int track;
  std::string animation;
  double at;  // state time when reported
  int loops;  // track time / duration, truncated, as the game computes it
};

// A skeleton with its state, stepped like the node steps it.
struct Rig {
  // Must stay the first member: the skeleton and the state below are initialised from it, in order
  // of declaration.
  std::shared_ptr<const SkeletonData> data = skeleton_test::hero();
  Skeleton skeleton{data};
  AnimationState state{data, "hero.json"};
  std::vector<Completion> completions;
  double time = 0;

  Rig() {
    // The listener captures this, so a Rig must stay where it was built; a copy would still report
    // to the original.
    state.setCompletionListener([this](TrackEntry& e) {
      completions.push_back({e.getTrackIndex(), e.getAnimationName(), time,
                             static_cast<int>(e.getTrackTime() / e.getAnimationDuration())});
    });
  }
  void frame(float dt = kFrame) {
    time += dt;
    state.update(dt);
    state.apply(skeleton);
    skeleton.updateWorldTransform();
    // Fired last, when the pose is finished, so a listener may clear or restart tracks without
    // disturbing the apply step.
    state.fireCompletions();
  }
  void run(double seconds) {
    // The small slack keeps rounding in the summed frame times from adding an extra frame: 0.5 s
    // takes 30 frames.
    double end = time + seconds - 1e-9;
    while (time < end) frame();
  }
  // The name must exist in the data, since the index found is used unchecked.
  const Bone& bone(const char* name) const {
    return skeleton.bones()[static_cast<size_t>(data->findBone(name))];
  }
};

}  // namespace

TEST(AnimationState, LoopingEntryCompletesEveryLoopInItsFrame) {
  Rig rig;
  ASSERT_TRUE(rig.state.setAnimation(0, "idle", true));
  rig.run(3.5);
  ASSERT_EQ(rig.completions.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    // The idle lasts 1 s. A report comes in the first frame at or past the loop's end, so it may
    // be late by up to one frame, plus a little rounding.
    EXPECT_NEAR(rig.completions[k].at, k + 1, kFrame * 1.01) << k;
    EXPECT_EQ(rig.completions[k].loops, k + 1);
    EXPECT_EQ(rig.completions[k].track, 0);
  }
  // The pose wraps: at 3.5 s the idle is half way again.
  EXPECT_NEAR(rig.bone("body").rotation, 10, 0.5f);
  EXPECT_EQ(rig.state.getCurrent(0)->getCompletedLoops(), 3);
}

TEST(AnimationState, NonLoopingEntryCompletesOnceAndHoldsItsLastPose) {
  Rig rig;
  rig.state.setAnimation(2, "wave", false);
  rig.run(2);
  ASSERT_EQ(rig.completions.size(), 1u);
  EXPECT_NEAR(rig.completions[0].at, 0.5, kFrame * 1.01);
  EXPECT_EQ(rig.completions[0].track, 2);
  // The wave ends at 0.5 s; at 2 s the head still has its final x, and the entry stays active.
  EXPECT_FLOAT_EQ(rig.bone("head").x, 10);
  EXPECT_TRUE(rig.state.getCurrent(2)->isActive());
}

TEST(AnimationState, ClearingTracksStopsReportsAndLeavesThePose) {
  Rig rig;
  auto entry = rig.state.setAnimation(0, "idle", true);
  rig.run(1.25);
  ASSERT_EQ(rig.completions.size(), 1u);
  float rotation = rig.bone("body").rotation;
  rig.state.clearTracks();
  EXPECT_FALSE(entry->isActive());
  EXPECT_TRUE(rig.state.getTrackAnimations().empty());
  rig.run(3);
  EXPECT_EQ(rig.completions.size(), 1u);
  // Frames after the clearing apply no track, so the body keeps the rotation it had.
  EXPECT_FLOAT_EQ(rig.bone("body").rotation, rotation);
}

// The inner block destroys the rig with its state. The returned handle must keep the entry alive,
// with its name, duration and track time still readable.
TEST(AnimationState, HandlesOutliveTheirState) {
  TrackEntryPtr entry;
  {
    Rig rig;
    entry = rig.state.setAnimation(0, "wave", false);
    rig.run(0.25);
  }
  EXPECT_EQ(entry->getAnimationName(), "wave");
  EXPECT_FLOAT_EQ(entry->getAnimationDuration(), 0.5f);
  EXPECT_NEAR(entry->getTrackTime(), 0.25f, 1e-4f);
}

TEST(AnimationState, SparseTracksApplyInIndexOrder) {
  // "tilt" puts the head at 30 degrees, "nod" at 60; the higher track wins whichever way round
  // they were set, and a track that keys other bones does not disturb them.
  struct Case {
    int tiltTrack, nodTrack;
  };
  const Case cases[] = {{0, 3}, {3, 0}, {100, 200}, {200, 100}, {0, 200}, {200, 3}};
  for (const Case& c : cases) {
    Rig rig;
    rig.state.setAnimation(c.nodTrack, "nod", true);
    rig.state.setAnimation(c.tiltTrack, "tilt", true);
    // Takes track 1 if either of the others uses 0, and track 0 otherwise, so it does not replace
    // one of them.
    rig.state.setAnimation(c.tiltTrack == 0 || c.nodTrack == 0 ? 1 : 0, "wave", false);
    rig.frame();
    float expected = c.tiltTrack > c.nodTrack ? 30 : 60;
    EXPECT_FLOAT_EQ(rig.bone("head").rotation, expected) << c.tiltTrack << " vs " << c.nodTrack;
    // Only the head's rotation is contested: the shear from "nod" remains even where "tilt" wins.
    EXPECT_FLOAT_EQ(rig.bone("body").shearX, 5);
    EXPECT_GT(rig.bone("head").x, 0);
    EXPECT_EQ(rig.state.getTrackAnimations().size(), 3u);
  }
}

TEST(AnimationState, EmptyTracksLeaveBonesAlone) {
  Rig rig;
  // Set by hand to a value no animation produces, so the check shows that the idle did not write
  // to it.
  rig.skeleton.bones()[2].rotation = 77;
  rig.state.setAnimation(0, "idle", true);  // keys the body only
  rig.run(0.5);
  EXPECT_FLOAT_EQ(rig.bone("head").rotation, 77);
}

TEST(AnimationState, BezierKeyGivesTheCurveMidPoint) {
  // Control points (0.25, 0.1) and (0.25, 1): half way in time the value has gone 80.24 %.
  Rig rig;
  rig.state.setAnimation(0, "ease", false);
  rig.run(0.5);
  EXPECT_NEAR(rig.bone("body").x, 80.24f, 0.05f);
  Curve curve{Curve::Kind::Bezier, 0.25f, 0.1f, 0.25f, 1};
  // Time is the curve's x, so the curve must first be solved for x = 0.5, which it reaches at a
  // parameter near 0.7; the y there is the result.
  EXPECT_NEAR(curve.apply(0.5f), 0.8024034f, 1e-5f);
  EXPECT_FLOAT_EQ(curve.apply(0), 0);
  EXPECT_FLOAT_EQ(curve.apply(1), 1);
  // With control points at x = 1/3 and 2/3, x equals the curve parameter, and with both y at 0 the
  // value is its cube: 0.5 gives 0.125.
  Curve cubic{Curve::Kind::Bezier, 1 / 3.f, 0, 2 / 3.f, 0};
  EXPECT_NEAR(cubic.apply(0.5f), 0.125f, 1e-5f);
  Curve stepped{Curve::Kind::Stepped};
  // A stepped key holds the old value right up to the next key.
  EXPECT_FLOAT_EQ(stepped.apply(0.99f), 0);
}

TEST(AnimationState, SlotTimelinesSetColourAndAttachment) {
  Rig rig;
  rig.state.setAnimation(0, "wave", false);
  rig.run(0.2);
  EXPECT_NE(rig.skeleton.slots()[1].attachment, -1);
  rig.run(0.3);
  // An attachment index of -1 means that the slot shows nothing.
  EXPECT_EQ(rig.skeleton.slots()[1].attachment, -1);  // keyed to none at 0.25 s
  EXPECT_NEAR(rig.skeleton.slots()[1].color.g, 0, 1e-4f);
  EXPECT_NEAR(rig.skeleton.slots()[1].color.a, 128 / 255.f, 1e-4f);
}

TEST(AnimationState, QueuedEntriesFollowWithTheirDelay) {
  Rig rig;
  rig.state.setAnimation(1, "wave", false);                     // 0.5 s
  auto idle = rig.state.addAnimation(1, "idle", true, 0);       // at its end
  auto tilt = rig.state.addAnimation(1, "tilt", false, -0.5f);  // half a second before idle's end
  rig.run(0.45);
  EXPECT_EQ(rig.state.getTrackAnimations()[1], "wave");
  rig.run(0.1);
  EXPECT_EQ(rig.state.getTrackAnimations()[1], "idle");
  EXPECT_NEAR(idle->getTrackTime(), 0.05, kFrame);
  // The idle runs from 0.5 s and would end at 1.5 s, so a delay of -0.5 s brings the tilt in at
  // 1.0 s. This run reaches about 1.05 s.
  rig.run(0.5);
  EXPECT_EQ(rig.state.getTrackAnimations()[1], "tilt");
  ASSERT_GE(rig.completions.size(), 1u);
  EXPECT_EQ(rig.completions[0].animation, "wave");

  // On an empty track the delay counts from the call.
  rig.state.addAnimation(4, "nod", false, 0.25f);
  rig.run(0.2);
  // 0.2 s is short of the 0.25 s delay, so "nod" must not have touched the body yet; 0.1 s later
  // its shear is there.
  EXPECT_FLOAT_EQ(rig.bone("body").shearX, 0);
  rig.run(0.1);
  EXPECT_FLOAT_EQ(rig.bone("body").shearX, 5);
  EXPECT_TRUE(tilt->isActive());
}

TEST(AnimationState, ListenerMayRestartTracksAndStoppedEntriesStaySilent) {
  Rig rig;
  rig.state.setAnimation(0, "idle", true);
  rig.state.setAnimation(2, "idle", true);
  int calls = 0;
  // Replaces the listener set by Rig, so this test does its own counting.
  rig.state.setCompletionListener([&](TrackEntry& e) {
    ++calls;
    EXPECT_EQ(e.getTrackIndex(), 0);  // track 2 completed in the same frame but was cleared
    rig.state.clearTracks();
    rig.skeleton.setToSetupPose();
    rig.state.setAnimation(3, "wave", false);
  });
  // The idles complete at 1 s, which leaves the new wave about 0.1 s of its 0.5 s; it cannot add a
  // second call.
  rig.run(1.1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(rig.state.getTrackAnimations(), (std::map<int, std::string>{{3, "wave"}}));
}

TEST(AnimationState, UnknownAnimationLogsOnceAndChangesNothing) {
  Rig rig;
  rig.state.setAnimation(0, "idle", true);
  std::vector<std::string> lines;
  // The failures are intended, so their lines go to the observer and not to the test output.
  engine::setLogToStderr(false);
  auto id = engine::addLogObserver([&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(rig.state.setAnimation(0, "dance", true), nullptr);
  EXPECT_EQ(rig.state.addAnimation(5, "dance", true, 0), nullptr);
  // The observer refers to a local vector and has to be removed before that goes out of scope.
  engine::removeLogObserver(id);
  engine::setLogToStderr(true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("hero.json"), std::string::npos);
  EXPECT_NE(lines[0].find("dance"), std::string::npos);
  // The failed calls neither replace the idle on track 0 nor create track 5.
  EXPECT_EQ(rig.state.getTrackAnimations(), (std::map<int, std::string>{{0, "idle"}}));
}

TEST(AnimationState, VanishingLoopDurationCompletesWithoutOverflow) {
  std::string error;
  auto data = SkeletonJson::read(
      R"({"bones": [{"name": "root"}], "animations": {"blink": {"bones": {"root":
          {"rotate": [{"time": 0}, {"time": 1e-30}]}}}}})",
      skeleton_test::heroAtlas(), 1, "blink.json", error);
  ASSERT_TRUE(data) << error;
  AnimationState state{data};
  std::vector<int> loops;
  state.setCompletionListener([&](TrackEntry& e) { loops.push_back(e.getCompletedLoops()); });
  ASSERT_TRUE(state.setAnimation(0, "blink", true));
  state.update(kFrame);
  state.fireCompletions();
  // One frame covers about 1.7e28 loops of 1e-30 s, far beyond an int. The count must stop at
  // INT_MAX, since converting such a value directly is undefined, and a single report stands for
  // all the loops.
  EXPECT_EQ(loops, std::vector<int>{INT_MAX});
}
