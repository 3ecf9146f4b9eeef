#pragma once

#include <functional>
#include <string>

#include "engine/asset/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

// Writes a frame (premultiplied RGBA rows from the top, as a renderer captures it) as a PNG
// file with straight alpha. Replaces the file atomically; false and a log line naming the
// path when it cannot be written.
bool saveScreenshot(const Image& frame, const std::string& path);

// The next frame the renderer ends, written to path; done (if given) learns whether it was.
// A renderer without pixels (the NullRenderer) gives false and a log line.
void requestScreenshot(Renderer& renderer, const std::string& path,
                       std::function<void(bool saved)> done = nullptr);

}  // namespace engine
