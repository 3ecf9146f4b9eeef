#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// A picture ready to draw: RGBA8 pixels with premultiplied alpha and their size, known without
// a GPU. The renderer uploads on first draw into the backend slot. A texture that can read its
// picture again (one of a file) lets its CPU copy go once a renderer holds the pixels, and
// reads them again only when something asks for them (another renderer, a texel).
class Texture : public Ref {
 public:
  // Takes the decoded picture; an empty image gives null. `name` is the file it came from
  // (for the tree dump and log lines). Without `reload` the pixels stay in CPU memory.
  static Texture* create(Image image, const std::string& name,
                         std::function<Image()> reload = nullptr);

  int pixelsWide() const { return _width; }
  int pixelsHigh() const { return _height; }
  // In design points: one texel is one point.
  Size contentSize() const { return {static_cast<float>(_width), static_cast<float>(_height)}; }
  const std::string& name() const { return _name; }
  // What the pixels take: width * height * 4, whether in CPU memory now or not.
  size_t byteSize() const { return static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4; }

  // Rows from the top, width * height * 4 bytes, alpha premultiplied; read again if they were
  // let go (empty, with a log line, when the picture no longer reads as it did). Main thread.
  const std::vector<uint8_t>& pixels() const;
  static constexpr bool kPremultipliedAlpha = true;
  // The pixels are in CPU memory now.
  bool holdsPixels() const { return !_image.pixels.empty(); }
  // A renderer has its own copy of the pixels: one that can read them again lets them go
  // (what pixels() gives stays the same).
  void uploaded() const;

  // The colour of one texel (premultiplied RGBA), for hit tests and tests; transparent black
  // outside the picture.
  uint32_t texelRgba(int x, int y) const;

  TextureBackendData* backendData() const { return _backend.get(); }
  void setBackendData(std::unique_ptr<TextureBackendData> data) { _backend = std::move(data); }

 private:
  Texture() = default;
  mutable Image _image;
  int _width = 0, _height = 0;
  std::string _name;
  std::function<Image()> _reload;
  std::unique_ptr<TextureBackendData> _backend;
};

}  // namespace engine
