#pragma once

#include "engine/text/FontFace.h"

namespace engine {

// FreeType with light hinting; outlines by its stroker.
const FontRasteriser& freetypeFontRasteriser();

}  // namespace engine
