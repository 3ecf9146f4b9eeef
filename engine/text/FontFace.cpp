#include "engine/text/FontFace.h"

#ifdef __EMSCRIPTEN__
#include "engine/text/stb/StbFontFace.h"
#else
#include "engine/text/freetype/FreetypeFontFace.h"
#endif

namespace engine {

// The web build has no FreeType.
const FontRasteriser& fontRasteriser() {
#ifdef __EMSCRIPTEN__
  return stbFontRasteriser();
#else
  return freetypeFontRasteriser();
#endif
}

}  // namespace engine
