#include "engine/asset/ImagePreloader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "engine/base/WorkerPool.h"

namespace engine {
namespace {

struct Job {
  std::string key;
  std::string file;
  bool first = false;  // something waits for it
};

Image decodeQuietly(const std::string& key) {
  std::string error;  // dropped: load() logs it when it reads the file again
  return Image::load(key, &error);
}

// On the worker an exception would end the program: the picture is given up instead, and
// load() reads it again on the main thread.
Image decodeOnWorker(const ImagePreloader::Decode& decode, const std::string& key) {
  try {
    return decode(key);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

struct ImagePreloader::State {
  explicit State(Decode d) : decode(d ? std::move(d) : Decode(decodeQuietly)) {}

  const Decode decode;
  mutable std::mutex mutex;
  std::condition_variable decoded;  // take() and waitUntilDecoded(): a decode ended
  std::deque<Job> queue;
  std::deque<Result> finished;
  std::string decoding;  // the key under way, empty when idle
  bool decodingFirst = false;
  uint64_t generation = 0;  // cancelling moves it on; a decode begun before is dropped
  uint64_t decodingIn = 0;  // the generation `decoding` began in
  // False once the pool has refused a job: the main thread decodes what is queued.
  bool worker = true;
  WorkerLane lane;

  bool known(const std::string& key) const {
    // A decode that will be dropped does not count: the key must be queued again.
    if (decoding == key && decodingIn == generation) return true;
    for (const Job& job : queue) {
      if (job.key == key) return true;
    }
    for (const Result& result : finished) {
      if (result.key == key) return true;
    }
    return false;
  }

  // Moves the entry of `key` out of a queue of jobs or results.
  template <class T>
  static std::optional<T> takeFrom(std::deque<T>& from, const std::string& key) {
    for (auto it = from.begin(); it != from.end(); ++it) {
      if (it->key != key) continue;
      T entry = std::move(*it);
      from.erase(it);
      return entry;
    }
    return std::nullopt;
  }

  // On the lane: everything queued, oldest first (take() may have taken it already).
  void drain() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!queue.empty()) {
      Job job = std::move(queue.front());
      queue.pop_front();
      decoding = job.key;
      decodingFirst = job.first;
      decodingIn = generation;
      lock.unlock();
      Image image = decodeOnWorker(decode, job.key);
      lock.lock();
      decoding.clear();
      decodingFirst = false;
      if (decodingIn == generation) finished.push_back({job.key, job.file, std::move(image)});
      decoded.notify_all();
    }
  }
};

ImagePreloader::ImagePreloader(Decode decode)
    : _state(std::make_unique<State>(std::move(decode))) {}

ImagePreloader::~ImagePreloader() {
  {
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->queue.clear();
  }
  _state->lane.close();
}

void ImagePreloader::request(const std::string& key, const std::string& file, bool first) {
  if (key.empty()) return;
  State& s = *_state;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (first) {
      if (std::optional<Job> queued = State::takeFrom(s.queue, key)) {
        queued->first = true;
        s.queue.push_front(std::move(*queued));
        return;
      }
    }
    if (s.known(key)) return;
    if (first) {
      s.queue.push_front({key, file, true});
    } else {
      s.queue.push_back({key, file, false});
    }
  }
  // Without a thread the picture waits for takeFinished() or take() on this thread.
  const bool queued = s.lane.post([state = &s] { state->drain(); }, WithoutThread::Refuse);
  std::lock_guard<std::mutex> lock(s.mutex);
  s.worker = queued;
}

std::optional<ImagePreloader::Result> ImagePreloader::take(const std::string& key) {
  // Never asked (request() refuses it), and an idle worker's `decoding` is empty too.
  if (key.empty()) return std::nullopt;
  State& s = *_state;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (auto result = State::takeFrom(s.finished, key)) return result;
  if (auto job = State::takeFrom(s.queue, key)) {
    lock.unlock();
    // Not begun: decoding here is quicker than waiting behind the rest of the queue.
    return Result{job->key, job->file, s.decode(job->key), true};
  }
  // A decode that will be dropped is not waited for.
  if (s.decoding != key || s.decodingIn != s.generation) return std::nullopt;
  s.decoded.wait(lock, [&] { return s.decoding != key; });
  return State::takeFrom(s.finished, key);
}

std::optional<ImagePreloader::Result> ImagePreloader::takeFinished() {
  State& s = *_state;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.worker && s.finished.empty() && !s.queue.empty()) {
    Job job = std::move(s.queue.front());
    s.queue.pop_front();
    lock.unlock();
    return Result{job.key, job.file, s.decode(job.key)};
  }
  if (s.finished.empty()) return std::nullopt;
  Result result = std::move(s.finished.front());
  s.finished.pop_front();
  return result;
}

void ImagePreloader::cancel(const std::string& key) {
  std::lock_guard<std::mutex> lock(_state->mutex);
  State::takeFrom(_state->queue, key);
  State::takeFrom(_state->finished, key);
  if (_state->decoding == key) ++_state->generation;
}

void ImagePreloader::cancelAll() {
  std::lock_guard<std::mutex> lock(_state->mutex);
  _state->queue.clear();
  _state->finished.clear();
  ++_state->generation;
}

void ImagePreloader::waitUntilDecoded() {
  State& s = *_state;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.worker) {
    while (!s.queue.empty()) {
      Job job = std::move(s.queue.front());
      s.queue.pop_front();
      s.finished.push_back({job.key, job.file, s.decode(job.key)});
    }
    return;
  }
  s.decoded.wait(lock, [&] { return s.queue.empty() && s.decoding.empty(); });
}

bool ImagePreloader::decoding(const std::string& key) const {
  std::lock_guard<std::mutex> lock(_state->mutex);
  const State& s = *_state;
  if (s.decoding == key && s.decodingIn == s.generation) return true;
  return std::any_of(s.queue.begin(), s.queue.end(), [&](const Job& j) { return j.key == key; });
}

size_t ImagePreloader::firstDecoding() const {
  std::lock_guard<std::mutex> lock(_state->mutex);
  const State& s = *_state;
  const auto queued =
      std::count_if(s.queue.begin(), s.queue.end(), [](const Job& j) { return j.first; });
  return static_cast<size_t>(queued) + (!s.decoding.empty() && s.decodingFirst ? 1 : 0);
}

size_t ImagePreloader::count() const {
  std::lock_guard<std::mutex> lock(_state->mutex);
  return _state->queue.size() + _state->finished.size() + (_state->decoding.empty() ? 0 : 1);
}

}  // namespace engine
