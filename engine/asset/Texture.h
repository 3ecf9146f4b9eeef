#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset/Image.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

// What a renderer keeps for a texture (a GL name, ...). It lives and dies with the texture, so
// a texture dropped by the cache frees its GPU copy.
struct TextureBackendData {
  virtual ~TextureBackendData() = default;
};

// A picture ready to draw: RGBA8 pixels with premultiplied alpha in CPU memory and their
// size, known without a GPU. The renderer uploads on first draw into the backend slot.
class Texture : public Ref {
 public:
  // Takes the decoded picture; an empty image gives null. `name` is the file it came from
  // (for the tree dump and log lines).
  static Texture* create(Image image, const std::string& name);

  int pixelsWide() const { return _image.width; }
  int pixelsHigh() const { return _image.height; }
  // In design points: one texel is one point.
  Size contentSize() const {
    return {static_cast<float>(_image.width), static_cast<float>(_image.height)};
  }
  const std::string& name() const { return _name; }

  // Rows from the top, width * height * 4 bytes, alpha premultiplied.
  const std::vector<uint8_t>& pixels() const { return _image.pixels; }
  static constexpr bool kPremultipliedAlpha = true;

  // The colour of one texel (premultiplied RGBA), for hit tests and tests; transparent black
  // outside the picture.
  uint32_t texelRgba(int x, int y) const;

  TextureBackendData* backendData() const { return _backend.get(); }
  void setBackendData(std::unique_ptr<TextureBackendData> data) { _backend = std::move(data); }

 private:
  Texture() = default;
  Image _image;
  std::string _name;
  std::unique_ptr<TextureBackendData> _backend;
};

}  // namespace engine
