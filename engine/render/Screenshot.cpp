#include "engine/render/Screenshot.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"

namespace engine {

bool saveScreenshot(const Image& frame, const std::string& path) {
  if (frame.empty() || frame.pixels.size() != static_cast<size_t>(frame.width) *
                                                  static_cast<size_t>(frame.height) * 4) {
    log("screenshot %s: no frame to write", path.c_str());
    return false;
  }
  std::vector<uint8_t> straight(frame.pixels);
  for (size_t i = 0; i < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    if (a == 0 || a == 255) continue;
    for (size_t c = 0; c < 3; ++c) {
      straight[i + c] = static_cast<uint8_t>(std::min(255u, (straight[i + c] * 255u + a / 2) / a));
    }
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(frame.width);
  png.height = static_cast<png_uint_32>(frame.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, straight.data(), 0, nullptr)) {
    log("screenshot %s: %s", path.c_str(), png.message);
    return false;
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, straight.data(), 0, nullptr)) {
    log("screenshot %s: %s", path.c_str(), png.message);
    return false;
  }
  return FileUtils::writeFileAtomically(path, bytes.data(), size);
}

void requestScreenshot(Renderer& renderer, const std::string& path,
                       std::function<void(bool)> done) {
  renderer.requestCapture([path, done = std::move(done)](Image frame) {
    const bool saved = saveScreenshot(frame, path);
    if (done) done(saved);
  });
}

}  // namespace engine
