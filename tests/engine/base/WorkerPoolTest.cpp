/*
 * Drives a worker pool, and the code built on it, first with threads it can start and then with
 * none. The first tests use pools of their own and wait on counters, a promise or a gate for the
 * moment they need. The NoThreadTest ones begin with thread starts failing and mostly compare
 * thread ids to see who did the work: jobs and lane posts follow their WithoutThread choice, while
 * pictures, data made ahead and the sound device fall to the caller. Glyphs are not queued at all,
 * and an HTTP request turns into a failure delivered through the main thread's queue.
 */
#include "engine/base/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/asset/ImagePreloader.h"
#include "engine/audio/Audio.h"
#include "engine/base/Ahead.h"
#include "engine/http/HttpClient.h"
#include "engine/setup/AudioDeviceOpener.h"
#include "engine/text/FontFace.h"
#include "engine/text/GlyphPreloader.h"

namespace engine {
namespace {

// A gate jobs wait at until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(_mutex);
    _open = true;
    _changed.notify_all();
  }
  // Blocks until open() has been called, and returns at once after that: the gate never closes
  // again, so it does not matter which side comes first.
  void pass() {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] { return _open; });
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _open = false;
};

TEST(WorkerPool, RunsJobsOnItsOwnThreadsUpToItsLimit) {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<int> elsewhere{0};
  const std::thread::id caller = std::this_thread::get_id();
  {
    WorkerPool pool(3);
    for (int i = 0; i < 12; ++i) {
      ASSERT_TRUE(pool.submit(
          [&] {
            const int now = ++running;
            // Raises `most` to `now` unless another job got further. A failed exchange reloads m:
            // with now = 3 and most going from 1 to 2 meanwhile, m becomes 2 and the loop tries
            // again; had it gone to 3, the loop would end.
            for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
            }
            // Keeps each job inside long enough for others to overlap it, or a pool running too
            // many at once could go unnoticed.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Adds 1 for a job on a pool thread and 0 for one on the caller, so 12 means both that
            // all have got here and that none ran in submit().
            elsewhere += std::this_thread::get_id() != caller;
            --running;
          },
          WithoutThread::RunHere));
    }
    while (elsewhere + 0 < 12) std::this_thread::yield();
    EXPECT_LE(pool.threadCount(), 3u);
  }
  // Checked only after the pool is gone: a job counts itself in `elsewhere` before it leaves
  // `running`, so the wait above can end with a job still inside.
  EXPECT_EQ(running, 0);
  EXPECT_LE(most, 3);
  EXPECT_GE(most, 1);
  EXPECT_EQ(elsewhere.load(), 12) << "every job ran on a pool thread";
}

TEST(WorkerPool, ALaneRunsItsJobsOneAtATimeInOrder) {
  WorkerPool pool(4);
  WorkerLane lane(pool);
  std::vector<int> order;  // only lane jobs touch it, one at a time
  std::atomic<int> inside{0};
  bool overlapped = false;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(lane.post(
        [&, i] {
          // Alone in the lane a job sees 1; a second one inside would see 2, and |= keeps that for
          // the check at the end.
          overlapped |= ++inside > 1;
          order.push_back(i);
          --inside;
        },
        WithoutThread::RunHere));
    // Other work in the same pool does not break the lane's order.
    pool.submit([] {}, WithoutThread::RunHere);
  }
  // Posted last to the same lane, so once it runs the 200 before it are over. Waiting on its
  // future also makes the plain `order` and `overlapped` readable from this thread.
  std::promise<void> last;
  lane.post([&] { last.set_value(); }, WithoutThread::RunHere);
  last.get_future().get();
  lane.close();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
  EXPECT_FALSE(lane.post([] {}, WithoutThread::RunHere)) << "a closed lane takes nothing";
}

// The pool has one thread and the first job holds it at the gate, so the second and third stay
// queued for as long as the test needs.
TEST(WorkerPool, CancelDropsWhatHasNotBegunAndTheEndJoinsWhatHas) {
  Gate gate;
  std::atomic<bool> begun{false};
  std::atomic<bool> finished{false};
  // Counts runs of the two jobs that must not run, so the test expects 0.
  std::atomic<int> dropped{0};
  auto pool = std::make_unique<WorkerPool>(1);
  WorkerJob first, second, third;
  pool->submit(
      [&] {
        begun = true;
        gate.pass();
        finished = true;
      },
      WithoutThread::RunHere, &first);
  pool->submit([&] { ++dropped; }, WithoutThread::RunHere, &second);
  pool->submit([&] { ++dropped; }, WithoutThread::RunHere, &third);
  while (!begun) std::this_thread::yield();
  EXPECT_FALSE(first.cancel()) << "under way";
  EXPECT_TRUE(second.cancel());
  EXPECT_TRUE(second.cancel()) << "still dropped";
  second.wait();  // a dropped job is not waited for

  // The pool's end drops the third (its one thread is held at the gate), then waits for the
  // first to end.
  std::thread ending([&] { pool.reset(); });
  // Returns because the ending pool dropped the job, not because it ran: the gate is still shut,
  // which is why `finished` must be false here.
  third.wait();
  EXPECT_FALSE(finished);
  gate.open();
  ending.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(dropped, 0);
}

// A system at its thread limit: no thread can start.
class NoThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Threads left by an earlier test would still take jobs, since only the start of a new one
    // fails; they are stopped first.
    WorkerPool::shared().stopThreads();
    WorkerPool::setThreadStartFault([] { return true; });
  }
  // The fault is static, not tied to a pool, and would reach later tests if left set.
  void TearDown() override { WorkerPool::setThreadStartFault(nullptr); }
  const std::thread::id _caller = std::this_thread::get_id();
};

TEST_F(NoThreadTest, EachJobRunsHereOrIsRefusedAsItAsks) {
  WorkerPool& pool = WorkerPool::shared();
  std::thread::id ranOn;
  EXPECT_TRUE(pool.submit([&] { ranOn = std::this_thread::get_id(); }, WithoutThread::RunHere));
  EXPECT_EQ(ranOn, _caller) << "ran at once, here";
  bool ran = false;
  EXPECT_FALSE(pool.submit([&] { ran = true; }, WithoutThread::Refuse));
  EXPECT_FALSE(ran);
  EXPECT_EQ(pool.threadCount(), 0u);

  WorkerLane lane;
  std::vector<int> order;
  EXPECT_TRUE(lane.post([&] { order.push_back(1); }, WithoutThread::RunHere));
  // A refused job leaves the lane usable: 2 is skipped and 3 still runs, hence {1, 3}.
  EXPECT_FALSE(lane.post([&] { order.push_back(2); }, WithoutThread::Refuse));
  EXPECT_TRUE(lane.post([&] { order.push_back(3); }, WithoutThread::RunHere));
  EXPECT_EQ(order, (std::vector<int>{1, 3}));

  // Once a thread can start again the pool uses it.
  WorkerPool::setThreadStartFault(nullptr);
  // Submitted with Refuse, so a true answer cannot mean that the job ran here.
  std::promise<std::thread::id> on;
  EXPECT_TRUE(pool.submit([&] { on.set_value(std::this_thread::get_id()); },
                          WithoutThread::Refuse));
  EXPECT_NE(on.get_future().get(), _caller);
  // A pool that has a thread queues the job even when another start fails.
  WorkerPool::setThreadStartFault([] { return true; });
  std::promise<void> queued;
  EXPECT_TRUE(pool.submit([&] { queued.set_value(); }, WithoutThread::Refuse));
  queued.get_future().get();
}

// The future holds the work itself: get() runs it on the thread that asks.
TEST_F(NoThreadTest, DataMadeAheadIsMadeWhenFirstAskedFor) {
  std::thread::id madeOn;
  std::future<int> answer = runAhead([&madeOn] {
    madeOn = std::this_thread::get_id();
    return 42;
  });
  EXPECT_EQ(answer.get(), 42);
  EXPECT_EQ(madeOn, _caller);
}

TEST_F(NoThreadTest, PicturesAreDecodedOnTheMainThreadWhenTaken) {
  std::vector<std::thread::id> decodedOn;
  ImagePreloader preloader([&](const std::string&) {
    decodedOn.push_back(std::this_thread::get_id());
    return Image();
  });
  preloader.request("/a.png", "a.png");
  preloader.request("/b.png", "b.png");
  EXPECT_EQ(preloader.count(), 2u) << "queued, nothing thrown";
  // Taking by key decodes that picture out of turn, ahead of the earlier request; takeFinished()
  // then decodes the one left, a.png. The empty Image still counts as an answer.
  ASSERT_TRUE(preloader.take("/b.png"));
  auto first = preloader.takeFinished();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->file, "a.png");
  preloader.waitUntilDecoded();  // returns: nothing waits for a worker
  // Two entries for two pictures: each was decoded once, and the wait added none.
  EXPECT_EQ(decodedOn, (std::vector<std::thread::id>{_caller, _caller}));
}

TEST_F(NoThreadTest, GlyphsAreLeftToBeMadeWhenDrawn) {
  std::ifstream in("/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf", std::ios::binary);
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes->empty());
  GlyphPreloader preloader;
  preloader.request(1, {bytes, 30}, {36, 37, 38}, 0);
  // Unlike pictures, glyphs are not kept queued: the count is 0 straight after the request, take()
  // has nothing to give and the wait returns.
  EXPECT_EQ(preloader.count(), 0u);
  EXPECT_FALSE(preloader.take(1, 36, 0));
  preloader.waitUntilMade();
}

// What the HTTP client's test sees: requests performed, nothing else.
class CountingTransport : public HttpTransport {
 public:
  explicit CountingTransport(std::atomic<int>& performed) : _performed(performed) {}
  // Would answer with success and 200, so a failure with status 0 can only come from the client
  // itself.
  HttpResponse perform(const HttpRequest&, const HttpSettings&, const std::atomic<bool>&) override {
    ++_performed;
    HttpResponse r;
    r.succeeded = true;
    r.status = 200;
    return r;
  }

 private:
  std::atomic<int>& _performed;
};

TEST_F(NoThreadTest, ARequestFailsAsANetworkFailureInALaterFrame) {
  std::atomic<int> performed{0};
  // Stands in for the main thread's queue: what the client posts is kept here until the test runs
  // it, as a later frame would.
  std::vector<std::function<void()>> mainThread;
  HttpClient client(std::make_unique<CountingTransport>(performed),
                    [&](std::function<void()> f) { mainThread.push_back(std::move(f)); });
  std::vector<HttpResponse> answers;
  client.get("http://127.0.0.1:1/config", [&](const HttpResponse& r) { answers.push_back(r); });
  EXPECT_TRUE(answers.empty()) << "never in the call that sent it";
  // The request is no longer outstanding although its callback has yet to run.
  EXPECT_EQ(client.outstanding(), 0);
  ASSERT_EQ(mainThread.size(), 1u);
  mainThread[0]();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].succeeded);
  EXPECT_EQ(answers[0].status, 0);
  EXPECT_NE(answers[0].error.find("no thread"), std::string::npos) << answers[0].error;
  EXPECT_EQ(performed, 0);
}

TEST_F(NoThreadTest, TheSoundDeviceOpensOnTheCallingThread) {
  std::thread::id openedOn;
  // Declared outside the block so that it outlives the opener, which posts into it by reference.
  // The posted answer is counted but not run.
  std::vector<std::function<void()>> mainThread;
  {
    AudioDeviceOpener opener(
        [&](std::string& error) -> std::unique_ptr<AudioBackend> {
          openedOn = std::this_thread::get_id();
          error = "no device in this test";
          return nullptr;
        },
        [&](std::function<void()> f) { mainThread.push_back(std::move(f)); });
    EXPECT_EQ(openedOn, _caller) << "before the constructor returned";
    EXPECT_EQ(mainThread.size(), 1u) << "its answer still reaches the main thread";
    // The open function returned null, so there is no device to be in use.
    EXPECT_FALSE(opener.deviceInUse());
  }
}

}  // namespace
}  // namespace engine
