// PNG and JPEG decoding: the header read and the whole picture decoded.

#include "FuzzSupport.h"
#include "engine/asset/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quieted = (fuzz::quiet(), true);
  (void)quieted;
  (void)engine::Image::readHeader(data, size);
  const engine::Image image = engine::Image::decode(data, size, "fuzz");
  if (!image.empty() && image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
    abort();
  }
  return 0;
}
