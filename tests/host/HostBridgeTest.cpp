// The bridge interface: defaults of a host without methods, answer checking, the observer and
// the resume entry point's queue.

#include "host/HostBridge.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/recording/RecordingBridge.h"

namespace {

// Answers every call with one fixed answer, whatever the method.
class FixedBridge : public host::HostBridge {
 public:
  // The answer is taken by value and moved in, so one class can stand for a host that replies with
  // text and for one that replies with a number.
  explicit FixedBridge(host::Answer a) : _answer(std::move(a)) {}

 protected:
  // The optional is filled here whatever the call is, so a nullopt seen by a test comes from the
  // type check in the public methods and not from a missing method.
  std::optional<host::Answer> invoke(const host::Call&) override { return _answer; }

 private:
  host::Answer _answer;
};

TEST(HostBridge, WithoutAnInstalledBridgeEveryMethodIsMissing) {
  // With a null bridge, bridge() must still return an object that can be called, so callers need
  // no null check of their own.
  host::setBridge(nullptr);
  host::HostBridge& b = host::bridge();
  EXPECT_EQ(b.isWifiConnected(), std::nullopt);
  EXPECT_EQ(b.isNetWorkConnected(), std::nullopt);
  EXPECT_EQ(b.getVersionCode(), std::nullopt);
  EXPECT_EQ(b.getPackageID(), std::nullopt);
  EXPECT_FALSE(b.showWebView("https://a.example/"));
  EXPECT_FALSE(b.moveWebView("https://a.example/"));
  EXPECT_FALSE(b.moveAppStore("x"));
  EXPECT_FALSE(b.moveYoutube("x"));
  EXPECT_FALSE(b.forceUpdateApp());
}

TEST(HostBridge, AnAnswerOfTheWrongTypeCountsAsMissing) {
  // One text answer is read as a flag, a number, a string and a void result. getPackageID alone
  // accepts it; even a void method reports false.
  FixedBridge text(std::string("yes"));
  EXPECT_EQ(text.isWifiConnected(), std::nullopt);
  EXPECT_EQ(text.getVersionCode(), std::nullopt);
  EXPECT_EQ(text.getPackageID(), "yes");
  EXPECT_FALSE(text.showWebView("https://a.example/"));
  FixedBridge number(7);
  EXPECT_EQ(number.getVersionCode(), 7);
  EXPECT_EQ(number.getPackageID(), std::nullopt);
}

TEST(HostBridge, TheObserverSeesEveryCallAlsoOfMissingMethods) {
  host::RecordingBridge::Answers answers;
  answers.missing = {host::Method::MoveYoutube};
  host::RecordingBridge b(answers);
  std::vector<std::string> seen;
  b.addCallObserver([&](const host::Call& c) {
    // The Java name is joined to the first argument by a space; a call without arguments leaves
    // the bare name, as with getVersionCodeJni.
    seen.push_back(host::methodInfo(c.method).name + (c.args.empty() ? "" : " " + c.args[0]));
  });
  b.moveYoutube("https://video.example/");
  b.getVersionCode();
  EXPECT_EQ(seen, (std::vector<std::string>{"moveYoutubeJni https://video.example/",
                                            "getVersionCodeJni"}));
}

TEST(HostBridge, MethodTableMatchesTheActivity) {
  for (const host::MethodInfo& m : host::allMethods()) {
    // This compares addresses, so methodInfo must return a reference to the table's own entry, not
    // to a copy.
    EXPECT_EQ(&host::methodInfo(m.method), &m);
    EXPECT_EQ(host::methodByName(m.name), m.method);
  }
  EXPECT_EQ(host::methodByName("isWifiConnected"), std::nullopt);
  EXPECT_STREQ(host::methodInfo(host::Method::GetPackageID).signature, "()Ljava/lang/String;");
  EXPECT_STREQ(host::methodInfo(host::Method::ForceUpdateApp).signature, "()V");
}

TEST(HostBridge, ResumeRunsThroughTheMainThreadQueueWhenThereIsOne) {
  int resumed = 0;
  host::setResumeHandler([&] { ++resumed; });
  host::hostResumed();
  EXPECT_EQ(resumed, 1);  // no queue: at once

  std::vector<std::function<void()>> queue;
  // The queue keeps the step without running it, which is why resumed stays at 1 until queue[0]()
  // is called.
  host::setMainThreadQueue([&](std::function<void()> f) { queue.push_back(std::move(f)); });
  host::hostResumed();
  EXPECT_EQ(resumed, 1);
  ASSERT_EQ(queue.size(), 1u);
  queue[0]();
  EXPECT_EQ(resumed, 2);
  // Queue and handler capture locals of this test by reference, so both are taken out before it
  // ends. With the queue gone first, the last hostResumed meets the empty handler directly.
  host::setMainThreadQueue(nullptr);
  host::setResumeHandler(nullptr);
  host::hostResumed();  // no handler: nothing happens
}

}  // namespace
