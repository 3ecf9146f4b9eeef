#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One opened TrueType face at one size (1 point = 1 pixel), as a rasteriser backend gives it:
// freetype (FreeType with its stroker) or stb (stb_truetype, for the web build). Font caches
// and shares what it answers. Metrics are whole pixels, as hinted text lays out.
class FontFace {
 public:
  struct Metrics {
    float ascender = 0;
    float descender = 0;  // negative below the baseline
    float lineHeight = 0;
  };
  // 8-bit coverage rows from the top; left/top place the top-left corner relative to the pen
  // on the baseline (y up).
  struct Bitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> coverage;
  };

  virtual ~FontFace() = default;
  virtual Metrics metrics() const = 0;
  // 0 for a code point the face lacks (its "missing" glyph).
  virtual uint32_t glyphIndex(char32_t codePoint) const = 0;
  virtual float advance(uint32_t glyphIndex) const = 0;
  // 0 when the face has no kerning for the pair.
  virtual float kerning(uint32_t leftIndex, uint32_t rightIndex) const = 0;
  // outline > 0: the glyph grown by that many points on every side, round joins. An empty
  // bitmap for a glyph without ink.
  virtual Bitmap rasterise(uint32_t glyphIndex, float outline) const = 0;
};

struct FontRasteriser {
  const char* name = "";
  // The face in bytes (kept alive by the face) at `size` points; null with *error when the
  // bytes are no font the backend reads or cannot be scaled.
  std::unique_ptr<FontFace> (*open)(std::shared_ptr<const std::vector<uint8_t>> bytes, float size,
                                    std::string* error) = nullptr;
  // The same face with no state shared with other faces, for one other thread to use
  // (glyphs made ahead); its bitmaps equal open()'s.
  std::unique_ptr<FontFace> (*openDetached)(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                            float size, std::string* error) = nullptr;
};

// The rasteriser of this build, chosen in engine/setup (Parts.cpp).
const FontRasteriser& fontRasteriser();

}  // namespace engine
