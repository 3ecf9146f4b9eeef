#include "engine/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {

// FreeType is not thread-safe; fonts belong to the main thread like the rest of the scene.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      log("font: FreeType failed to start");
      return static_cast<FT_Library>(nullptr);
    }
    return l;
  }();
  return lib;
}

constexpr int32_t kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;

float from26Dot6(FT_Pos v) {
  return static_cast<float>(v) / 64.0f;
}

uint64_t g_rasterised = 0;
uint64_t g_nextFontId = 1;

}  // namespace

struct Font::Face {
  FT_Face face = nullptr;
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // FreeType reads from them for life
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

namespace {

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

std::shared_ptr<Font> Font::load(const std::string& fullPath, float size) {
  auto& files = fileCache();
  auto it = files.find(fullPath);
  if (it == files.end()) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
      log("font: cannot open %s", fullPath.c_str());
      return nullptr;
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    it = files.emplace(fullPath, std::move(bytes)).first;
  }
  return loadFromMemory(fullPath, it->second, size);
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
  if (!bytes || bytes->empty() || !library()) {
    log("font: %s is empty", key.c_str());
    return nullptr;
  }
  auto face = std::make_shared<Face>();
  face->bytes = std::move(bytes);
  if (FT_New_Memory_Face(library(), face->bytes->data(), static_cast<FT_Long>(face->bytes->size()),
                         0, &face->face) != 0) {
    face->face = nullptr;
    log("font: %s is not a font FreeType can read", key.c_str());
    return nullptr;
  }
  if (FT_Set_Char_Size(face->face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) !=
      0) {
    log("font: %s cannot be scaled to %g", key.c_str(), static_cast<double>(size));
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

Font::Font(std::shared_ptr<Face> face, std::string key, float size)
    : _face(std::move(face)), _id(g_nextFontId++), _key(std::move(key)), _size(size) {
  const FT_Size_Metrics& m = _face->face->size->metrics;
  _ascender = from26Dot6(m.ascender);
  _descender = from26Dot6(m.descender);
  _lineHeight = from26Dot6(m.height);
  if (_lineHeight <= 0) _lineHeight = _ascender - _descender;
  _hasKerning = FT_HAS_KERNING(_face->face);
}

Font::~Font() = default;

const Font::Glyph& Font::glyph(char32_t codePoint) {
  auto it = _glyphs.find(codePoint);
  if (it != _glyphs.end()) return it->second;
  Glyph g;
  FT_Face f = _face->face;
  g.index = FT_Get_Char_Index(f, codePoint);
  if (FT_Load_Glyph(f, g.index, kLoadFlags) == 0) {
    g.advance = from26Dot6(f->glyph->advance.x);
  }
  return _glyphs.emplace(codePoint, g).first->second;
}

float Font::kerning(uint32_t leftIndex, uint32_t rightIndex) const {
  if (!_hasKerning || leftIndex == 0 || rightIndex == 0) return 0;
  FT_Vector k{0, 0};
  if (FT_Get_Kerning(_face->face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &k) != 0) return 0;
  return from26Dot6(k.x);
}

Font::Bitmap Font::rasterise(uint32_t glyphIndex, float outline) const {
  Bitmap out;
  FT_Face f = _face->face;
  if (FT_Load_Glyph(f, glyphIndex, kLoadFlags) != 0) return out;
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(f->glyph, &glyph) != 0) return out;
  if (outline > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(library(), &stroker) == 0) {
      FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(outline * 64)),
                     FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
      // The outer border alone, filled, is the glyph grown by the outline width.
      FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
      FT_Stroker_Done(stroker);
    }
  }
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& b = bg->bitmap;
    out.width = static_cast<int>(b.width);
    out.height = static_cast<int>(b.rows);
    out.left = bg->left;
    out.top = bg->top;
    out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
      const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
      std::copy(row, row + out.width, out.coverage.begin() + static_cast<ptrdiff_t>(y) * out.width);
    }
    ++g_rasterised;
  }
  FT_Done_Glyph(glyph);
  return out;
}

}  // namespace engine
