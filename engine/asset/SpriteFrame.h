#pragma once

#include <string>

#include "engine/asset/Texture.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {

// One picture inside a texture (a sprite-sheet entry, or a whole texture).
//
// rect: where the stored pixels are, in texels, origin at the texture's top-left, y down. Its
//   size is the frame's size as drawn (unrotated). When `rotated`, the pixels are stored turned
//   90 degrees clockwise, so they cover rect.size.height x rect.size.width texels from
//   rect.origin: the picture's left edge is the region's top edge.
// offset: how far the centre of the stored (trimmed) pixels lies from the centre of the
//   original picture, in points, y up.
// originalSize: the picture's size before trimming; a sprite showing the frame takes it as its
//   content size and draws the stored pixels at
//   (originalSize - rect.size) / 2 + offset from its lower-left corner.
class SpriteFrame : public Ref {
 public:
  // The whole texture or a plain rectangle of it: not rotated, no trim.
  static SpriteFrame* create(Texture* texture, const Rect& rect);
  static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                             const Size& originalSize);

  Texture* texture() const { return _texture.get(); }
  const Rect& rect() const { return _rect; }
  bool rotated() const { return _rotated; }
  const Vec2& offset() const { return _offset; }
  const Size& originalSize() const { return _originalSize; }

  // Lower-left corner of the stored pixels inside the original picture, in points, y up.
  Vec2 trimOrigin() const {
    return {(_originalSize.width - _rect.size.width) / 2 + _offset.x,
            (_originalSize.height - _rect.size.height) / 2 + _offset.y};
  }

  // The name the sprite-frame cache first knew it by (empty for frames made by hand); the
  // tree dump shows it as the sprite's picture.
  const std::string& name() const { return _name; }
  void setName(const std::string& name) { _name = name; }

 private:
  SpriteFrame() = default;
  RefPtr<Texture> _texture;
  Rect _rect;
  bool _rotated = false;
  Vec2 _offset;
  Size _originalSize;
  std::string _name;
};

// Texture coordinate (u right, v down from the top row, both 0..1) of a point of a picture
// stored at `rect` of the texture (turned as SpriteFrame describes when `rotated`). The point
// is in the picture's own points: x right from its left edge, y up from its bottom edge.
inline Vec2 textureCoordinate(const Texture& texture, const Rect& rect, bool rotated,
                              const Vec2& point) {
  const float texelX = rotated ? rect.origin.x + point.y : rect.origin.x + point.x;
  const float texelY =
      rotated ? rect.origin.y + point.x : rect.origin.y + rect.size.height - point.y;
  return {texelX / static_cast<float>(texture.pixelsWide()),
          texelY / static_cast<float>(texture.pixelsHigh())};
}

}  // namespace engine
