#include "engine/asset/ImageCodec.h"

#ifdef __EMSCRIPTEN__
#include "engine/asset/stb/StbImageCodec.h"
#else
#include "engine/asset/libpng/LibpngImageCodec.h"
#endif

namespace engine {

// The browser build has no libpng or libjpeg; everything else uses them.
const ImageCodec& imageCodec() {
#ifdef __EMSCRIPTEN__
  return stbImageCodec();
#else
  return libpngImageCodec();
#endif
}

}  // namespace engine
