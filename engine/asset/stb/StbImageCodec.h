#pragma once

#include "engine/asset/ImageCodec.h"

namespace engine {

// PNG and JPEG through stb_image, PNG writing through stb_image_write (header-only, so the
// browser build has them too).
const ImageCodec& stbImageCodec();

}  // namespace engine
