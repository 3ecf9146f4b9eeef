#pragma once

#include <string>

#include "engine/asset/Image.h"

namespace engine {

// Writes a frame (premultiplied RGBA rows from the top, as a renderer captures it) as a PNG
// file with straight alpha. Replaces the file atomically; false and a log line naming the
// path when it cannot be written.
bool saveScreenshot(const Image& frame, const std::string& path);

}  // namespace engine
