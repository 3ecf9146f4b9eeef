#include "engine/text/GlyphPreloader.h"

#include <condition_variable>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "engine/base/WorkerPool.h"

namespace engine {
namespace {

struct Key {
  uint64_t font = 0;
  uint32_t glyph = 0;
  int32_t outline = 0;
  bool operator<(const Key& o) const {
    return std::tie(font, glyph, outline) < std::tie(o.font, o.glyph, o.outline);
  }
  bool operator==(const Key& o) const {
    return font == o.font && glyph == o.glyph && outline == o.outline;
  }
  bool operator!=(const Key& o) const { return !(*this == o); }
};

}  // namespace

struct GlyphPreloader::State {
  mutable std::mutex mutex;
  std::condition_variable made;    // waitUntilMade(): a glyph ended
  std::map<uint64_t, Key> queue;   // by order asked
  std::map<Key, uint64_t> queued;  // the same, by glyph
  uint64_t nextOrder = 0;
  std::map<uint64_t, Source> sources;  // fonts with work or bitmaps; gone = face closed
  std::map<Key, Bitmap> ready;
  std::optional<Key> making;
  bool makingDropped = false;  // cancelled or made by the caller meanwhile
  uint64_t cancels = 0;        // the worker closes the faces of cancelled fonts
  // The worker's own faces, one per font, opened on first use; only the lane touches them.
  std::map<uint64_t, std::unique_ptr<FontFace>> faces;
  uint64_t cancelsSeen = 0;
  WorkerLane lane;

  void unqueue(std::map<Key, uint64_t>::iterator it) {
    queue.erase(it->second);
    queued.erase(it);
  }

  // On the lane: until nothing is queued.
  void drain() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (cancels != cancelsSeen) {
        cancelsSeen = cancels;
        for (auto it = faces.begin(); it != faces.end();) {
          it = sources.count(it->first) ? std::next(it) : faces.erase(it);
        }
      }
      if (queue.empty()) return;
      // Newest first: a label drawn in the frame that made it is drawn from its first glyph on,
      // so the worker meets the drawing half-way instead of racing it for the same glyphs.
      const auto newest = std::prev(queue.end());
      const Key key = newest->second;
      queued.erase(key);
      queue.erase(newest);
      const Source source = sources[key.font];
      making = key;
      makingDropped = false;
      lock.unlock();
      std::optional<Bitmap> bitmap = make(faces[key.font], source, key);
      lock.lock();
      // A glyph the worker cannot make is left to the main thread.
      if (bitmap && !makingDropped) ready.emplace(key, std::move(*bitmap));
      making.reset();
      made.notify_all();
    }
  }

  static std::optional<Bitmap> make(std::unique_ptr<FontFace>& face, const Source& source,
                                    const Key& key) {
    // On the worker an exception would end the program: the glyph is left to the main thread.
    try {
      if (!face && source.bytes) {
        std::string error;
        face = fontRasteriser().openDetached(source.bytes, source.size, &error);
      }
      if (!face) return std::nullopt;
      return face->rasterise(key.glyph, static_cast<float>(key.outline) / 64);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
};

GlyphPreloader::GlyphPreloader() : _state(std::make_unique<State>()) {}

GlyphPreloader::~GlyphPreloader() {
  {
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->queue.clear();
    _state->queued.clear();
  }
  _state->lane.close();
}

void GlyphPreloader::request(uint64_t font, const Source& source,
                             const std::vector<uint32_t>& glyphs, int32_t outline) {
  if (glyphs.empty() || !source.bytes || !fontRasteriser().openDetached) return;
  State& s = *_state;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sources.emplace(font, source);
    for (uint32_t glyph : glyphs) {
      const Key key{font, glyph, outline};
      if (s.queued.count(key) || s.ready.count(key)) continue;
      if (s.making == key && !s.makingDropped) continue;
      s.queue.emplace(s.nextOrder, key);
      s.queued.emplace(key, s.nextOrder++);
    }
  }
  if (s.lane.post([state = &s] { state->drain(); }, WithoutThread::Refuse)) return;
  // No thread to be had: the glyphs are made when drawn, and nothing waits for them.
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queue.clear();
  s.queued.clear();
}

std::optional<GlyphPreloader::Bitmap> GlyphPreloader::take(uint64_t font, uint32_t glyph,
                                                           int32_t outline) {
  State& s = *_state;
  const Key key{font, glyph, outline};
  std::lock_guard<std::mutex> lock(s.mutex);
  if (auto it = s.ready.find(key); it != s.ready.end()) {
    Bitmap bitmap = std::move(it->second);
    s.ready.erase(it);
    return bitmap;
  }
  auto queued = s.queued.find(key);
  if (queued != s.queued.end()) {
    s.unqueue(queued);
    return std::nullopt;
  }
  // Being made: not waited for, as the worker's first glyph of a face also sets up the face's
  // hinting, which the caller's face has done already.
  if (s.making == key) s.makingDropped = true;
  return std::nullopt;
}

void GlyphPreloader::cancel(uint64_t font) {
  State& s = *_state;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.sources.erase(font)) return;
  const Key first{font, 0, INT32_MIN};
  for (auto it = s.queued.lower_bound(first); it != s.queued.end() && it->first.font == font;) {
    s.queue.erase(it->second);
    it = s.queued.erase(it);
  }
  for (auto it = s.ready.lower_bound(first); it != s.ready.end() && it->first.font == font;) {
    it = s.ready.erase(it);
  }
  if (s.making && s.making->font == font) s.makingDropped = true;
  ++s.cancels;
  lock.unlock();
  // The worker closes the font's face (its own) before anything else.
  s.lane.post([state = &s] { state->drain(); }, WithoutThread::Refuse);
}

void GlyphPreloader::waitUntilMade() {
  State& s = *_state;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.made.wait(lock, [&] { return s.queue.empty() && !s.making; });
}

size_t GlyphPreloader::underWay() const {
  std::lock_guard<std::mutex> lock(_state->mutex);
  return _state->queue.size() + (_state->making ? 1 : 0);
}

size_t GlyphPreloader::count() const {
  std::lock_guard<std::mutex> lock(_state->mutex);
  return _state->queue.size() + _state->ready.size() + (_state->making ? 1 : 0);
}

}  // namespace engine
