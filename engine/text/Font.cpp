#include "engine/text/Font.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <future>
#include <iterator>
#include <map>
#include <utility>

#include "engine/asset/FileUtils.h"
#include "engine/base/Ahead.h"
#include "engine/base/Log.h"
#include "engine/text/GlyphPreloader.h"

namespace engine {
namespace {

uint64_t g_rasterised = 0;
uint64_t g_nextFontId = 1;

// Null once destroyed at exit, for fonts that outlive it.
GlyphPreloader* g_preloader = nullptr;
GlyphPreloader* preloader() {
  struct Owner {
    GlyphPreloader preloader;
    Owner() { g_preloader = &preloader; }
    ~Owner() { g_preloader = nullptr; }
  };
  static Owner owner;
  return g_preloader;
}

uint64_t askedKey(uint32_t glyph, int32_t outline) {
  return uint64_t{glyph} << 32 | static_cast<uint32_t>(outline);
}

using FontCache = std::map<std::pair<std::string, float>, std::shared_ptr<Font>>;
FontCache& fontCache() {
  preloader();  // made first, so that it outlives the cached fonts
  static FontCache cache;
  return cache;
}

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

std::map<std::string, Bytes>& fileCache() {
  static std::map<std::string, Bytes> cache;
  return cache;
}

// Font files being read ahead on a worker.
std::map<std::string, std::shared_future<Bytes>>& pendingFiles() {
  static std::map<std::string, std::shared_future<Bytes>> pending;
  return pending;
}

// Faces being made ahead on a worker, by file and size.
struct MadeFace {
  Bytes bytes;
  std::unique_ptr<FontFace> face;  // null: made by load() as without it
};
std::map<std::pair<std::string, float>, std::future<MadeFace>>& pendingFaces() {
  static std::map<std::pair<std::string, float>, std::future<MadeFace>> pending;
  return pending;
}

// Loading a face's first glyph of a script sets up its hinting for the script: about a
// millisecond, done ahead for the scripts the game writes in.
constexpr char32_t kWarmUp[] = U"가Aa1";

// A whole file, through FileUtils (a font may be an asset of the host's); null and *error when
// it cannot be read. Any thread.
Bytes readWhole(const std::string& fullPath, std::string* error) {
  std::string data;
  const ReadStatus status = FileUtils::getInstance().read(
      fullPath, std::numeric_limits<size_t>::max(), data, nullptr);
  if (status != ReadStatus::Ok) {
    *error = status == ReadStatus::Missing ? "cannot open" : "cannot read";
    return nullptr;
  }
  return std::make_shared<std::vector<uint8_t>>(data.begin(), data.end());
}

// The bytes of a font file, read once and kept; null (logged) when the file cannot be read.
// A read on its way is waited for; one that failed there is tried again here, where it logs.
Bytes fileBytes(const std::string& fullPath) {
  auto& files = fileCache();
  auto it = files.find(fullPath);
  if (it != files.end()) return it->second;
  Bytes bytes;
  auto& pending = pendingFiles();
  if (auto ahead = pending.find(fullPath); ahead != pending.end()) {
    bytes = ahead->second.get();
    pending.erase(ahead);
  }
  std::string error;
  if (!bytes) bytes = readWhole(fullPath, &error);
  if (!bytes) {
    warn("font: %s %s", error.c_str(), fullPath.c_str());
    return nullptr;
  }
  return files.emplace(fullPath, std::move(bytes)).first->second;
}

}  // namespace

std::shared_ptr<Font> Font::load(const std::string& fullPath, float size) {
  std::shared_ptr<const std::vector<uint8_t>> bytes = fileBytes(fullPath);
  if (!bytes) return nullptr;
  return loadFromMemory(fullPath, std::move(bytes), size);
}

namespace {

// The bytes of a font file as a future: read already, on their way, or read now on a worker.
std::shared_future<Bytes> bytesAhead(const std::string& fullPath) {
  if (auto cached = fileCache().find(fullPath); cached != fileCache().end()) {
    std::promise<Bytes> ready;
    ready.set_value(cached->second);
    return ready.get_future().share();
  }
  auto& pending = pendingFiles();
  if (auto ahead = pending.find(fullPath); ahead != pending.end()) return ahead->second;
  std::shared_future<Bytes> read =
      runAhead([fullPath] {
        std::string error;  // dropped: fileBytes() reads again and logs
        try {
          return readWhole(fullPath, &error);
        } catch (const std::exception&) {
          return Bytes();
        }
      }).share();
  return pending.emplace(fullPath, read).first->second;
}

}  // namespace

void Font::preloadFile(const std::string& fullPath) {
  bytesAhead(fullPath);
}

void Font::preload(const std::string& fullPath, float size) {
  const auto key = std::make_pair(fullPath, size);
  if (!(size > 0) || !std::isfinite(size) || fontCache().count(key) || pendingFaces().count(key)) {
    return;
  }
  std::shared_future<Bytes> bytes = bytesAhead(fullPath);
  pendingFaces().emplace(key, runAhead([bytes, size] {
                           MadeFace made;
                           try {
                             made.bytes = bytes.get();
                             if (!made.bytes || made.bytes->empty()) return made;
                             std::string error;  // dropped: load() opens it again and logs
                             made.face = fontRasteriser().openDetached(made.bytes, size, &error);
                             for (const char32_t* c = kWarmUp; made.face && *c; ++c) {
                               made.face->advance(made.face->glyphIndex(*c));
                             }
                           } catch (const std::exception&) {
                             made.face.reset();
                           }
                           return made;
                         }));
}

std::shared_ptr<Font> Font::loadFromMemory(const std::string& key,
                                           std::shared_ptr<const std::vector<uint8_t>> bytes,
                                           float size) {
  if (!(size > 0) || !std::isfinite(size)) {
    warn("font: %s has no usable size %g", key.c_str(), static_cast<double>(size));
    return nullptr;
  }
  auto& cache = fontCache();
  auto found = cache.find({key, size});
  if (found != cache.end()) return found->second;
  if (!bytes || bytes->empty()) {
    warn("font: %s is empty", key.c_str());
    return nullptr;
  }
  std::unique_ptr<FontFace> face;
  if (auto ahead = pendingFaces().find({key, size}); ahead != pendingFaces().end()) {
    MadeFace made = ahead->second.get();
    pendingFaces().erase(ahead);
    if (made.bytes == bytes) face = std::move(made.face);
  }
  std::string error;
  if (!face) face = fontRasteriser().open(bytes, size, &error);
  if (!face) {
    warn("font: %s: %s", key.c_str(), error.c_str());
    return nullptr;
  }
  std::shared_ptr<Font> font(new Font(std::move(face), std::move(bytes), key, size));
  cache.emplace(std::make_pair(key, size), font);
  return font;
}

void Font::purgeCache() {
  fontCache().clear();
  fileCache().clear();
  pendingFaces().clear();  // what is under way is dropped when done
  pendingFiles().clear();
}

uint64_t Font::rasterisedCount() {
  return g_rasterised;
}

void Font::waitForPrepared() {
  for (auto& file : pendingFiles()) file.second.wait();
  for (auto& face : pendingFaces()) face.second.wait();
  if (GlyphPreloader* p = preloader()) p->waitUntilMade();
}

size_t Font::aheadUnderWay() {
  GlyphPreloader* p = preloader();
  return stillRunning(pendingFiles()) + stillRunning(pendingFaces()) + (p ? p->underWay() : 0);
}

size_t Font::preparedPending() {
  GlyphPreloader* p = preloader();
  return p ? p->count() : 0;
}

Font::Font(std::unique_ptr<FontFace> face, std::shared_ptr<const std::vector<uint8_t>> bytes,
           std::string key, float size)
    : _face(std::move(face)),
      _bytes(std::move(bytes)),
      _id(g_nextFontId++),
      _key(std::move(key)),
      _size(size) {
  const FontFace::Metrics m = _face->metrics();
  _ascender = m.ascender;
  _descender = m.descender;
  _lineHeight = m.lineHeight;
  if (_lineHeight <= 0) _lineHeight = _ascender - _descender;
}

Font::~Font() {
  if (g_preloader) g_preloader->cancel(_id);
}

const Font::Glyph& Font::glyph(char32_t codePoint) {
  auto it = _glyphs.find(codePoint);
  if (it != _glyphs.end()) return it->second;
  Glyph g;
  g.index = _face->glyphIndex(codePoint);
  g.advance = _face->advance(g.index);
  return _glyphs.emplace(codePoint, g).first->second;
}

float Font::kerning(uint32_t leftIndex, uint32_t rightIndex) const {
  if (leftIndex == 0 || rightIndex == 0) return 0;
  return _face->kerning(leftIndex, rightIndex);
}

Font::Bitmap Font::rasterise(uint32_t glyphIndex, float outline) const {
  ++g_rasterised;
  const int32_t key = outlineKey(outline);
  _asked.insert(askedKey(glyphIndex, key));
  // The worker made it at the outline as glyph caches key it.
  if (g_preloader && outline == static_cast<float>(key) / 64) {
    if (std::optional<Bitmap> made = g_preloader->take(_id, glyphIndex, key)) return *made;
  }
  return _face->rasterise(glyphIndex, outline);
}

int32_t Font::outlineKey(float outline) {
  return static_cast<int32_t>(std::lround(std::max(0.0f, outline) * 64));
}

void Font::prepare(const std::vector<uint32_t>& glyphIndices, float outline) {
  const int32_t key = outlineKey(outline);
  std::vector<uint32_t> wanted;
  for (uint32_t glyph : glyphIndices) {
    if (_asked.insert(askedKey(glyph, key)).second) wanted.push_back(glyph);
  }
  if (GlyphPreloader* p = preloader(); p && !wanted.empty()) {
    p->request(_id, {_bytes, _size}, wanted, key);
  }
}

}  // namespace engine
