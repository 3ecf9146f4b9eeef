#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/asset/Image.h"

namespace engine {

// What decodes and encodes picture files: a backend in a subfolder (libpng: libpng and libjpeg;
// stb: the stb headers, for targets without those libraries). Image wraps it with the format
// check, premultiplying and log lines.
struct ImageCodec {
  const char* name = "";
  // Straight RGBA8 rows from the top into *out. False with *error when the bytes do not decode
  // or the header claims a side longer than maxSide (refused before pixel memory is taken).
  bool (*decode)(const uint8_t* data, size_t size, ImageFormat format, int maxSide,
                 Image* out, std::string* error) = nullptr;
  // Straight RGBA8 rows from the top as PNG bytes.
  bool (*encodePng)(const Image& straight, std::vector<uint8_t>* out, std::string* error) = nullptr;
};

// The codec of this build, chosen in engine/setup (Parts.cpp).
const ImageCodec& imageCodec();

}  // namespace engine
