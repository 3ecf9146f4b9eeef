// The home screen in whole headless runs against the embedded development server: the child's
// way (autoplay) through the event and promotion popups into the course, and every situation
// the server can answer with, down to the notices whose button ends the program.

#include <gtest/gtest.h>

#include <algorithm>

#include "ProgramTestSupport.h"

namespace {

using programtest::has;
using programtest::Line;
using HomeScreenProgramTest = programtest::ProgramTest;

// The server's answer and pictures come in real time while headless game time runs ahead of
// it, so a loaded machine needs many seconds of game time to get past the loading overlay;
// the runs that end by a notice stop long before.

// The index of the first line at or after `from` that holds every part, or -1.
int find(const std::vector<Line>& lines, const std::vector<std::string>& parts, int from = 0) {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines.size(); ++i) {
    if (std::all_of(parts.begin(), parts.end(),
                    [&](const std::string& p) { return has(lines[i], p); })) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

TEST_F(HomeScreenProgramTest, AChildClosesBothEventsAndThePromotionThenStartsTheCourse) {
  ASSERT_EQ(run("--set isCheckPrivacy=true --autoplay --until 60"), 0) << read(path("err.txt"));
  const std::vector<Line> t = trace();
  // One after another: each popup is shown only once the one before it was closed.
  const int header = find(t, {"advertise/show", "home=1"});
  // The event names as the form body carries them: "겨울 선물" and "새 친구".
  const int event1 = find(t, {"advertise/event", "type=show", "%EA%B2%A8%EC%9A%B8+%EC%84%A0%EB%AC%BC"});
  const int closed1 = find(t, {"\"setting\"", "event_winter_gift_"});
  const int event2 = find(t, {"advertise/event", "type=show", "%EC%83%88+%EC%B9%9C%EA%B5%AC"});
  const int closed2 = find(t, {"\"setting\"", "event_new_friend_"});
  const int promo =
      find(t, {"advertise/show", "popup=1", "popup_package=com.hangulcourse.numbers"});
  const int start = find(t, {"\"file\":\"sound/ui_base_4.mp3\""});
  const int course = find(t, {"\"scene\":\"GameKorean\""});
  EXPECT_GE(header, 0);
  EXPECT_LT(header, event1);
  EXPECT_LT(event1, closed1);
  EXPECT_EQ(t[static_cast<size_t>(closed1 + 1)].type, "flush");
  EXPECT_LT(closed1, event2);
  EXPECT_LT(event2, closed2);
  EXPECT_LT(closed2, promo);
  EXPECT_LT(promo, start);
  EXPECT_EQ(find(t, {"\"player\":\"effect\"", "game9_1/title.mp3"}, start), start + 1);
  EXPECT_EQ(find(t, {"\"op\":\"stop\"", "back.mp3"}, start), start + 2);
  EXPECT_LT(start, course);
  EXPECT_EQ(find(t, {"\"scene\":\"GameKorean\""}, course + 1), -1);
  EXPECT_NEAR(t[static_cast<size_t>(course)].t - t[static_cast<size_t>(start)].t, 1.0, 0.05);
}

TEST_F(HomeScreenProgramTest, EverySituationOfTheServer) {
  struct Case {
    std::string options;
    bool course;            // the child gets to the course; otherwise a notice ends the program
    std::string hostCall;   // a host call the run must make
    std::string promotion;  // the app the promotion popup showed, if it came
  };
  const Case cases[] = {
      {"--server-answer normal", true, "", "com.hangulcourse.numbers"},
      {"--server-answer no-popups", true, "", ""},
      // The entry without a picture is left out; the other one is shown.
      {"--server-answer popup-no-img", true, "", "com.hangulcourse.abc"},
      {"--server-answer maintenance", false, "", ""},
      {"--server-answer no-status", false, "", ""},  // no "active": the service counts as off
      {"--server-answer not-json", false, "", ""},   // nothing read: the same
      {"--server-answer empty", false, "", ""},      // too short: the network error
      {"--server-answer outdated", false, "forceUpdateAppJNI", ""},
      {"--host wifi=0 --host network=0", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(std::system(("rm -rf '" + path("data") + "'").c_str()), 0);
    ASSERT_EQ(run("--set isCheckPrivacy=true --autoplay --until 60 " + c.options), 0)
        << read(path("err.txt"));
    const std::vector<Line> t = trace();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(find(t, {"\"scene\":\"GameKorean\""}) >= 0, c.course);
    const int promo = find(t, {"advertise/show", "popup=1"});
    EXPECT_EQ(promo >= 0, !c.promotion.empty());
    if (promo >= 0) {
      EXPECT_TRUE(has(t[static_cast<size_t>(promo)], "popup_package=" + c.promotion));
    }
    if (!c.hostCall.empty()) {
      EXPECT_GE(find(t, {"\"host\"", c.hostCall}), 0);
    }
    EXPECT_TRUE(has(t.back(), "\"type\":\"exit\",\"status\":0")) << t.back().text;
    if (!c.course) {
      // Ended by the notice's button, long before --until, with the settings flushed.
      EXPECT_LT(t.back().t, 59.0);
      if (c.hostCall.empty()) {
        EXPECT_EQ(t[t.size() - 2].type, "flush");
      }
    }
  }
}

}  // namespace
