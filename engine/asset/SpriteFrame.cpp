/*
 * Builds autoreleased sprite frames; a caller that wants to keep one must hold a reference to it.
 */
#include "engine/asset/SpriteFrame.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect) {
  // No trim: the original size is the rect's own, so trimOrigin() comes out as (0, 0).
  return create(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
  if (!texture) return nullptr;
  auto* frame = new SpriteFrame();
  frame->_texture = texture;
  frame->_rect = rect;
  frame->_rotated = rotated;
  frame->_offset = offset;
  frame->_originalSize = originalSize;
  frame->autorelease();
  return frame;
}

}  // namespace engine
