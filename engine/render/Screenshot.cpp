/*
 * Turns a captured frame into a PNG on disk. The request only queues a callback with the renderer;
 * conversion, encoding and writing happen when the image arrives, and a failure at any step comes
 * back as false.
 */
#include "engine/render/Screenshot.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/asset/ImageCodec.h"
#include "engine/base/Log.h"

namespace engine {

bool saveScreenshot(const Image& frame, const std::string& path) {
  if (frame.empty() || frame.pixels.size() != static_cast<size_t>(frame.width) *
                                                  static_cast<size_t>(frame.height) * 4) {
    warn("screenshot %s: no frame to write", path.c_str());
    return false;
  }
  std::vector<uint8_t> straight(frame.pixels);
  for (size_t i = 0; i < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    // Zero alpha would divide by zero, and full alpha leaves colours unchanged.
    if (a == 0 || a == 255) continue;
    for (size_t c = 0; c < 3; ++c) {
      // Adding a / 2 rounds to nearest: 64 at alpha 128 gives 16384 / 128 = 128. A colour above
      // its alpha is capped at 255 instead of wrapping in the cast.
      straight[i + c] = static_cast<uint8_t>(std::min(255u, (straight[i + c] * 255u + a / 2) / a));
    }
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!imageCodec().encodePng({frame.width, frame.height, std::move(straight)}, &bytes, &error)) {
    warn("screenshot %s: %s", path.c_str(), error.c_str());
    return false;
  }
  return FileUtils::writeFileAtomically(path, bytes.data(), bytes.size());
}

void requestScreenshot(Renderer& renderer, const std::string& path,
                       std::function<void(bool)> done) {
  renderer.requestCapture([path, done = std::move(done)](Image frame) {
    const bool saved = saveScreenshot(frame, path);
    if (done) done(saved);
  });
}

}  // namespace engine
