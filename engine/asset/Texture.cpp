/*
 * Creates textures from decoded pictures and reads single texels back out of them.
 */
#include "engine/asset/Texture.h"

namespace engine {

Texture* Texture::create(Image image, const std::string& name) {
  // Requires exactly four bytes per pixel, 64 for a 4x4 picture; texelRgba() relies on this, as it
  // checks the coordinates but not the buffer.
  if (image.empty() || image.pixels.size() != static_cast<size_t>(image.width) *
                                                  static_cast<size_t>(image.height) * 4) {
    return nullptr;
  }
  auto* texture = new Texture();
  texture->_image = std::move(image);
  texture->_name = name;
  texture->autorelease();
  return texture;
}

uint32_t Texture::texelRgba(int x, int y) const {
  if (x < 0 || y < 0 || x >= _image.width || y >= _image.height) return 0;
  const uint8_t* p =
      _image.pixels.data() +
      (static_cast<size_t>(y) * static_cast<size_t>(_image.width) + static_cast<size_t>(x)) * 4;
  // Red ends up in the top byte and alpha in the lowest: opaque red is 0xFF0000FF.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace engine
