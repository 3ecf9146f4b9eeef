#pragma once

#include "engine/asset/ImageCodec.h"

namespace engine {

// PNG through libpng's simplified API, JPEG through libjpeg.
const ImageCodec& libpngImageCodec();

}  // namespace engine
