#include "engine/asset/ImagePreloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

// A decode that holds each call at its start until the test lets it go, so the worker's moment
// is the test's. The picture is 1 x 1 with the key's length in red, to tell pictures apart.
struct HeldDecode {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> begun;
  bool released = false;
  std::string throwsOn;

  Image decode(const std::string& key) {
    std::unique_lock<std::mutex> lock(mutex);
    begun.push_back(key);
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
    if (key == throwsOn) throw std::bad_alloc();
    return Image{1, 1, {static_cast<uint8_t>(key.size()), 0, 0, 255}};
  }
  void waitBegun(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return begun.size() >= n; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
};

std::unique_ptr<ImagePreloader> preloaderWith(HeldDecode& held) {
  return std::make_unique<ImagePreloader>(
      [&held](const std::string& key) { return held.decode(key); });
}

// A picture asked for again after it was cancelled mid-decode is decoded again, not swallowed
// by the decode that is being dropped.
TEST(ImagePreloader, ARequestAfterACancelMidDecodeIsKept) {
  struct Case {
    const char* what;
    void (*cancel)(ImagePreloader&);
  } cases[] = {
      {"cancel", [](ImagePreloader& p) { p.cancel("/a.png"); }},
      {"cancelAll", [](ImagePreloader& p) { p.cancelAll(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldDecode held;
    auto preloader = preloaderWith(held);
    preloader->request("/a.png", "a.png");
    held.waitBegun(1);
    c.cancel(*preloader);
    preloader->request("/a.png", "a.png");
    held.release();
    preloader->waitUntilDecoded();
    std::optional<ImagePreloader::Result> result = preloader->takeFinished();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->key, "/a.png");
    EXPECT_FALSE(result->image.empty());
    EXPECT_FALSE(preloader->takeFinished().has_value()) << "the dropped decode stays dropped";
    EXPECT_EQ(preloader->count(), 0u);
  }
}

// An exception on the worker gives up that picture only (empty, so load() reads it again)
// instead of ending the program.
TEST(ImagePreloader, AnExceptionOnTheWorkerGivesUpThatPictureOnly) {
  HeldDecode held;
  held.throwsOn = "/bad.png";
  held.release();
  auto preloader = preloaderWith(held);
  preloader->request("/bad.png", "bad.png");
  preloader->request("/good.png", "good.png");
  preloader->waitUntilDecoded();
  std::optional<ImagePreloader::Result> bad = preloader->takeFinished();
  std::optional<ImagePreloader::Result> good = preloader->takeFinished();
  ASSERT_TRUE(bad && good);
  EXPECT_EQ(bad->key, "/bad.png");
  EXPECT_TRUE(bad->image.empty());
  EXPECT_EQ(good->key, "/good.png");
  EXPECT_FALSE(good->image.empty());
}

// Taking what was never asked for answers at once, the empty name too (an empty search root
// makes it a key), however the worker stands.
TEST(ImagePreloader, TakingWhatWasNeverAskedForDoesNotWait) {
  HeldDecode held;
  held.release();
  auto preloader = preloaderWith(held);
  EXPECT_FALSE(preloader->take(""));
  preloader->request("/a.png", "a.png");
  preloader->waitUntilDecoded();
  EXPECT_FALSE(preloader->take(""));
  EXPECT_FALSE(preloader->take("/b.png"));
  EXPECT_TRUE(preloader->take("/a.png"));
}

// The engine ends while a decode is under way: the preloader waits for it and goes.
TEST(ImagePreloader, GoesWhileADecodeIsUnderWay) {
  HeldDecode held;
  auto preloader = preloaderWith(held);
  preloader->request("/a.png", "a.png");
  held.waitBegun(1);
  std::thread letGo([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    held.release();
  });
  preloader.reset();
  letGo.join();
  std::lock_guard<std::mutex> lock(held.mutex);
  EXPECT_EQ(held.begun, std::vector<std::string>{"/a.png"});
}

}  // namespace
}  // namespace engine
