/*
 * Decodes PNG and JPEG to straight RGBA8 and encodes PNG through the stb headers, whose
 * implementation is compiled here. decode() checks the length, then the header's size, and only
 * then decodes the pixels; encodePng() collects the writer's output through append().
 */
#include "engine/asset/stb/StbImageCodec.h"

#include <cstring>
#include <limits>

#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
// The stb headers come in as system headers: their own code raises no warnings of ours.
#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {
namespace {

bool decode(const uint8_t* data, size_t size, ImageFormat format, int maxSide, Image* out,
            std::string* error) {
  const char* kind = format == ImageFormat::Png ? "bad PNG (" : "bad JPEG (";
  // stb takes the length as an int, so a larger size has to be refused before the cast.
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    *error = std::string(kind) + "file too large)";
    return false;
  }
  const int length = static_cast<int>(size);
  int w = 0, h = 0, channels = 0;
  // The header first, so that a corrupt size is refused before anything is allocated.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
    *error = std::string(kind) + stbi_failure_reason() + ")";
    return false;
  }
  if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
    *error = "unsupported size " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds; `channels` still receives the file's own
  // count and is not used.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!pixels) {
    *error = std::string(kind) + stbi_failure_reason() + ")";
    return false;
  }
  out->width = w;
  out->height = h;
  // Copied because the buffer comes from stb's allocator and must go back through
  // stbi_image_free().
  out->pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

// Write callback for stb: `context` is the vector that encodePng() passes in.
void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

bool encodePng(const Image& straight, std::vector<uint8_t>* out, std::string* error) {
  // append() adds to what is there, so old contents would end up in front of the PNG.
  out->clear();
  if (!stbi_write_png_to_func(append, out, straight.width, straight.height, 4,
                              straight.pixels.data(), straight.width * 4)) {
    *error = "cannot encode PNG";
    return false;
  }
  return true;
}

}  // namespace

const ImageCodec& stbImageCodec() {
  static const ImageCodec codec{"stb", decode, encodePng};
  return codec;
}

}  // namespace engine
