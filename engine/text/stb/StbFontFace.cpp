#include "engine/text/stb/StbFontFace.h"

#include <algorithm>
#include <cmath>
#include <limits>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
// The stb headers come in as system headers: their own code raises no warnings of ours.
#include <stb_truetype.h>

namespace engine {
namespace {

class StbFace : public FontFace {
 public:
  StbFace(std::shared_ptr<const std::vector<uint8_t>> bytes, float size)
      : _bytes(std::move(bytes)), _size(size) {}

  bool init(std::string* error) {
    const int offset = stbtt_GetFontOffsetForIndex(_bytes->data(), 0);
    if (offset < 0 || !stbtt_InitFont(&_info, _bytes->data(), offset)) {
      *error = "not a font stb_truetype can read";
      return false;
    }
    // The em is `size` pixels, as FreeType's character size at 72 dpi.
    _scale = stbtt_ScaleForMappingEmToPixels(&_info, _size);
    if (!(_scale > 0) || !std::isfinite(_scale)) {
      *error = "cannot be scaled";
      return false;
    }
    return true;
  }

  // Rounded outwards as FreeType rounds a scalable face's size metrics.
  Metrics metrics() const override {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&_info, &ascent, &descent, &gap);
    Metrics m;
    m.ascender = std::ceil(static_cast<float>(ascent) * _scale);
    m.descender = std::floor(static_cast<float>(descent) * _scale);
    m.lineHeight = std::round(static_cast<float>(ascent - descent + gap) * _scale);
    return m;
  }

  uint32_t glyphIndex(char32_t codePoint) const override {
    if (codePoint > static_cast<char32_t>(std::numeric_limits<int>::max())) return 0;
    return static_cast<uint32_t>(stbtt_FindGlyphIndex(&_info, static_cast<int>(codePoint)));
  }

  // Whole pixels, as hinted advances are.
  float advance(uint32_t index) const override {
    int advanceWidth = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&_info, static_cast<int>(index), &advanceWidth, &bearing);
    return std::round(static_cast<float>(advanceWidth) * _scale);
  }

  float kerning(uint32_t leftIndex, uint32_t rightIndex) const override {
    const int k = stbtt_GetGlyphKernAdvance(&_info, static_cast<int>(leftIndex),
                                            static_cast<int>(rightIndex));
    return std::round(static_cast<float>(k) * _scale);
  }

  Bitmap rasterise(uint32_t index, float outline) const override {
    return outline > 0 ? grown(static_cast<int>(index), outline) : plain(static_cast<int>(index));
  }

 private:
  Bitmap plain(int index) const {
    Bitmap out;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&_info, index, _scale, _scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.left = x0;
    out.top = -y0;
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    stbtt_MakeGlyphBitmap(&_info, out.coverage.data(), out.width, out.height, out.width, _scale,
                          _scale, index);
    return out;
  }

  // The glyph grown by `outline` pixels: coverage from the distance to its edge, which is what
  // filling the outer border of a round-joined stroke gives.
  Bitmap grown(int index, float outline) const {
    Bitmap out;
    const int padding = static_cast<int>(std::ceil(outline)) + 1;
    const float perPixel = 127.0f / static_cast<float>(padding);
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* field =
        stbtt_GetGlyphSDF(&_info, _scale, index, padding, 128, perPixel, &w, &h, &xoff, &yoff);
    if (!field) return out;
    out.width = w;
    out.height = h;
    out.left = xoff;
    out.top = -yoff;
    out.coverage.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < out.coverage.size(); ++i) {
      // Positive outside the glyph, in pixels.
      const float distance = (128.0f - static_cast<float>(field[i])) / perPixel;
      const float c = std::clamp(outline - distance + 0.5f, 0.0f, 1.0f);
      out.coverage[i] = static_cast<uint8_t>(std::lround(c * 255.0f));
    }
    stbtt_FreeSDF(field, nullptr);
    return trimmed(std::move(out));
  }

  // Without the rows and columns the field's padding left empty.
  static Bitmap trimmed(Bitmap b) {
    int x0 = b.width, y0 = b.height, x1 = -1, y1 = -1;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        if (b.coverage[static_cast<size_t>(y * b.width + x)] == 0) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
    if (x1 < 0) return {};
    Bitmap out;
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    out.left = b.left + x0;
    out.top = b.top - y0;
    out.coverage.reserve(static_cast<size_t>(out.width * out.height));
    for (int y = y0; y <= y1; ++y) {
      const auto row = b.coverage.begin() + y * b.width;
      out.coverage.insert(out.coverage.end(), row + x0, row + x1 + 1);
    }
    return out;
  }

  std::shared_ptr<const std::vector<uint8_t>> _bytes;  // stb_truetype reads from them for life
  float _size = 0;
  float _scale = 0;
  stbtt_fontinfo _info{};
};

std::unique_ptr<FontFace> open(std::shared_ptr<const std::vector<uint8_t>> bytes, float size,
                               std::string* error) {
  auto face = std::make_unique<StbFace>(std::move(bytes), size);
  if (!face->init(error)) return nullptr;
  return face;
}

}  // namespace

const FontRasteriser& stbFontRasteriser() {
  // stb_truetype keeps no state outside the face.
  static const FontRasteriser rasteriser{"stb", open, open};
  return rasteriser;
}

}  // namespace engine
