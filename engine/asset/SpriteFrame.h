#pragma once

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

 private:
  SpriteFrame() = default;
  RefPtr<Texture> _texture;
  Rect _rect;
  bool _rotated = false;
  Vec2 _offset;
  Size _originalSize;
};

}  // namespace engine
