/*
 * Opens TrueType faces from memory with FreeType and answers metrics, kerning and coverage bitmaps
 * in points. Both ways of opening end in openIn, which differ only in the library they pass: one
 * shared by the process, or a new one that the face owns and closes. FreeType works in 1/64 units,
 * converted at the edges of the class. Glyph calls load into the face's single glyph slot, so even
 * const methods change the face and it must stay on one thread.
 */
#include "engine/text/freetype/FreetypeFontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// FreeType is not thread-safe; fonts belong to the main thread like the rest of the scene, and
// a face made for another thread has a library of its own.
FT_Library library() {
  // Initialised on first use and kept for the whole process; a failed start is remembered as null
  // and not tried again.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return lib;
}

// Shared by advance() and rasterise(), so a glyph is measured with the same hinting it is drawn
// with. Skipping embedded bitmaps keeps scalable glyphs as outlines, which the stroker needs.
constexpr int32_t kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;

float from26Dot6(FT_Pos v) {
  return static_cast<float>(v) / 64.0f;
}

class FreetypeFace : public FontFace {
 public:
  FreetypeFace(FT_Library library, bool ownsLibrary, FT_Face face,
               std::shared_ptr<const std::vector<uint8_t>> bytes)
      : _library(library), _ownsLibrary(ownsLibrary), _face(face), _bytes(std::move(bytes)) {}
  // The face goes first, since closing a library also destroys its faces. The font bytes are a
  // member and outlive both calls.
  ~FreetypeFace() override {
    FT_Done_Face(_face);
    if (_ownsLibrary) FT_Done_FreeType(_library);
  }
  FreetypeFace(const FreetypeFace&) = delete;
  FreetypeFace& operator=(const FreetypeFace&) = delete;

  Metrics metrics() const override {
    const FT_Size_Metrics& m = _face->size->metrics;
    return {from26Dot6(m.ascender), from26Dot6(m.descender), from26Dot6(m.height)};
  }

  uint32_t glyphIndex(char32_t codePoint) const override {
    return FT_Get_Char_Index(_face, codePoint);
  }

  float advance(uint32_t index) const override {
    if (FT_Load_Glyph(_face, index, kLoadFlags) != 0) return 0;
    return from26Dot6(_face->glyph->advance.x);
  }

  float kerning(uint32_t leftIndex, uint32_t rightIndex) const override {
    if (!FT_HAS_KERNING(_face)) return 0;
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(_face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &k) != 0) return 0;
    return from26Dot6(k.x);
  }

  Bitmap rasterise(uint32_t index, float outline) const override {
    Bitmap out;
    if (FT_Load_Glyph(_face, index, kLoadFlags) != 0) return out;
    FT_Glyph glyph = nullptr;
    // Takes a copy out of the slot, which must be freed here whatever happens next.
    if (FT_Get_Glyph(_face->glyph, &glyph) != 0) return out;
    if (outline > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Stroker stroker = nullptr;
      if (FT_Stroker_New(_library, &stroker) == 0) {
        // The radius is in 1/64 points, so an outline of 1.5 is passed as 96. If no stroker can be
        // made, the glyph is rendered without growth.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(outline * 64)),
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        // The outer border alone, filled, is the glyph grown by the outline width.
        FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
        FT_Stroker_Done(stroker);
      }
    }
    // On success the outline is destroyed and glyph points to the bitmap instead; on failure it is
    // left as it was. Either way the one FT_Done_Glyph below frees it.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
      auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
      const FT_Bitmap& b = bg->bitmap;
      out.width = static_cast<int>(b.width);
      out.height = static_cast<int>(b.rows);
      out.left = bg->left;
      out.top = bg->top;
      out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
      for (int y = 0; y < out.height; ++y) {
        // Rows in FreeType's buffer are pitch bytes apart, which may exceed the width, so they are
        // copied one by one into tightly packed coverage.
        const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
        std::copy(row, row + out.width,
                  out.coverage.begin() + static_cast<ptrdiff_t>(y) * out.width);
      }
    }
    FT_Done_Glyph(glyph);
    return out;
  }

 private:
  FT_Library _library;
  bool _ownsLibrary;
  FT_Face _face;
  std::shared_ptr<const std::vector<uint8_t>> _bytes;  // FreeType reads from them for life
};

// Takes over lib when ownsLibrary is set, closing it on failure too. error must not be null, as it
// is written without a check.
std::unique_ptr<FontFace> openIn(FT_Library lib, bool ownsLibrary,
                                 std::shared_ptr<const std::vector<uint8_t>> bytes, float size,
                                 std::string* error) {
  if (!lib) {
    *error = "FreeType failed to start";
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &face) != 0) {
    if (ownsLibrary) FT_Done_FreeType(lib);
    *error = "not a font FreeType can read";
    return nullptr;
  }
  // From here the wrapper frees the face and any owned library, so the failure below needs no
  // cleanup. Moving the pointer leaves the bytes where FreeType is reading them.
  auto result = std::make_unique<FreetypeFace>(lib, ownsLibrary, face, std::move(bytes));
  // At 72 dpi one point is one pixel, and a width of 0 means the same as the height. A size of
  // 12.5 is passed as 800.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) {
    *error = "cannot be scaled";
    return nullptr;
  }
  return result;
}

std::unique_ptr<FontFace> open(std::shared_ptr<const std::vector<uint8_t>> bytes, float size,
                               std::string* error) {
  return openIn(library(), false, std::move(bytes), size, error);
}

std::unique_ptr<FontFace> openDetached(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                       float size, std::string* error) {
  FT_Library own = nullptr;
  if (FT_Init_FreeType(&own) != 0) own = nullptr;
  return openIn(own, true, std::move(bytes), size, error);
}

}  // namespace

const FontRasteriser& freetypeFontRasteriser() {
  static const FontRasteriser rasteriser{"freetype", open, openDetached};
  return rasteriser;
}

}  // namespace engine
