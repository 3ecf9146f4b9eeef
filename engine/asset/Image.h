#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A decoded picture in CPU memory: RGBA8, alpha premultiplied, rows from the top.
// Decoding needs no GPU, so sizes and pixels are known in headless runs.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  bool empty() const { return width <= 0 || height <= 0; }

  // PNG or JPEG, told apart by their signature. `name` only names the source in log lines.
  // Anything that does not decode gives an empty image and a log line.
  static Image decode(const uint8_t* data, size_t size, const std::string& name);
  // Reads the file through FileUtils and decodes it.
  static Image load(const std::string& file);
};

}  // namespace engine
