/*
 * Holds a picture's pixels and size, dropping the pixels after upload and reading them back
 * through _reload on demand. The size is fixed at creation, so it stays known while the pixels are
 * gone.
 */
#include "engine/asset/Texture.h"

#include "engine/base/Log.h"

namespace engine {

Texture* Texture::create(Image image, const std::string& name, std::function<Image()> reload) {
  // Widened before multiplying: 40000 x 40000 x 4 does not fit in a 32-bit int.
  if (image.empty() || image.pixels.size() != static_cast<size_t>(image.width) *
                                                  static_cast<size_t>(image.height) * 4) {
    return nullptr;
  }
  auto* texture = new Texture();
  texture->_width = image.width;
  texture->_height = image.height;
  texture->_image = std::move(image);
  texture->_name = name;
  texture->_reload = std::move(reload);
  texture->autorelease();
  return texture;
}

const std::vector<uint8_t>& Texture::pixels() const {
  if (_image.pixels.empty() && _reload) {
    Image again = _reload();
    // Another size would break the indexing by _width and _height, so such a picture is discarded
    // and the next call tries again.
    if (again.width == _width && again.height == _height) {
      _image = std::move(again);
    } else {
      log("texture '%s': its picture no longer reads as %dx%d", _name.c_str(), _width, _height);
    }
  }
  return _image.pixels;
}

void Texture::uploaded() const {
  if (!_reload || _image.pixels.empty()) return;
  _image.pixels.clear();
  // clear() alone keeps the capacity allocated.
  _image.pixels.shrink_to_fit();
}

uint32_t Texture::texelRgba(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  const std::vector<uint8_t>& all = pixels();
  if (all.empty()) return 0;
  // At width 10, texel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. Opaque red packs to
  // 0xFF0000FF.
  const uint8_t* p =
      all.data() +
      (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4;
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace engine
