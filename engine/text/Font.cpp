#include "engine/text/Font.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {

uint64_t g_rasterised = 0;
uint64_t g_nextFontId = 1;

using FontCache = std::map<std::pair<std::string, float>, std::shared_ptr<Font>>;
FontCache& fontCache() {
  static FontCache cache;
  return cache;
}

std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>>& fileCache() {
  static std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> cache;
  return cache;
}

}  // namespace

namespace {

// The bytes of a font file, read once with one sized read and kept; null (logged) when the
// file cannot be read.
std::shared_ptr<const std::vector<uint8_t>> fileBytes(const std::string& fullPath) {
  auto& files = fileCache();
  auto it = files.find(fullPath);
  if (it != files.end()) return it->second;
  std::ifstream in(fullPath, std::ios::binary);
  if (!in) {
    log("font: cannot open %s", fullPath.c_str());
    return nullptr;
  }
  // One sized read: a font is megabytes, too many to take a character at a time.
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  auto bytes = std::make_shared<std::vector<uint8_t>>(length > 0 ? static_cast<size_t>(length) : 0);
  if (length < 0 || !in.read(reinterpret_cast<char*>(bytes->data()), length)) {
    log("font: cannot read %s", fullPath.c_str());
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

void Font::preloadFile(const std::string& fullPath) {
  fileBytes(fullPath);
}

std::shared_ptr<Font> Font::loadFromMemory(const std::string& key,
                                           std::shared_ptr<const std::vector<uint8_t>> bytes,
                                           float size) {
  if (!(size > 0) || !std::isfinite(size)) {
    log("font: %s has no usable size %g", key.c_str(), static_cast<double>(size));
    return nullptr;
  }
  auto& cache = fontCache();
  auto found = cache.find({key, size});
  if (found != cache.end()) return found->second;
  if (!bytes || bytes->empty()) {
    log("font: %s is empty", key.c_str());
    return nullptr;
  }
  std::string error;
  std::unique_ptr<FontFace> face = fontRasteriser().open(std::move(bytes), size, &error);
  if (!face) {
    log("font: %s: %s", key.c_str(), error.c_str());
    return nullptr;
  }
  std::shared_ptr<Font> font(new Font(std::move(face), key, size));
  cache.emplace(std::make_pair(key, size), font);
  return font;
}

void Font::purgeCache() {
  fontCache().clear();
  fileCache().clear();
}

uint64_t Font::rasterisedCount() {
  return g_rasterised;
}

Font::Font(std::unique_ptr<FontFace> face, std::string key, float size)
    : _face(std::move(face)), _id(g_nextFontId++), _key(std::move(key)), _size(size) {
  const FontFace::Metrics m = _face->metrics();
  _ascender = m.ascender;
  _descender = m.descender;
  _lineHeight = m.lineHeight;
  if (_lineHeight <= 0) _lineHeight = _ascender - _descender;
}

Font::~Font() = default;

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
  return _face->rasterise(glyphIndex, outline);
}

}  // namespace engine
