#pragma once

#include "engine/text/FontFace.h"

namespace engine {

// stb_truetype; outlines from a signed distance field, so they match a round-joined stroke.
// Metrics and advances are rounded to whole pixels as FreeType's hinted ones are.
const FontRasteriser& stbFontRasteriser();

}  // namespace engine
