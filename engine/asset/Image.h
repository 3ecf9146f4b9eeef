#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A decoded picture in CPU memory: RGBA8, alpha premultiplied, rows from the top.
// Decoding needs no GPU, so sizes and pixels are known in headless runs.
enum class ImageFormat { Png, Jpeg };

// What a picture's first bytes say about it.
struct ImageHeader {
  ImageFormat format = ImageFormat::Png;
  int width = 0;
  int height = 0;
};

struct Image {
  // Pictures wider or taller than this are refused before any pixel memory is taken: a header
  // of a few bytes can claim gigabytes.
  static constexpr int kMaxSide = 4096;

  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  bool empty() const { return width <= 0 || height <= 0; }

  // PNG or JPEG, told apart by their signature. `name` only names the source in log lines.
  // Anything that does not decode gives an empty image and a log line.
  static Image decode(const uint8_t* data, size_t size, const std::string& name);
  // Both, with the log line put into *error instead of logged (safe on any thread).
  static Image decode(const uint8_t* data, size_t size, const std::string& name,
                      std::string* error);
  static Image load(const std::string& file, std::string* error);
  // The same, refusing before any pixel memory is taken a picture wider than `maxWidth` or
  // taller than `maxHeight` (outside pictures, at most the size they are drawn at).
  static Image load(const std::string& file, std::string* error, int maxWidth, int maxHeight);
  // Format and size from the header alone, without decoding: nothing when the bytes do not
  // start a PNG or JPEG or end before the size is known.
  static std::optional<ImageHeader> readHeader(const uint8_t* data, size_t size);
  // Reads the file through FileUtils and decodes it.
  static Image load(const std::string& file);
};

}  // namespace engine
