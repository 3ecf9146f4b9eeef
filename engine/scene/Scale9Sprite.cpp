/*
 * Stretches one picture over a node of any size by drawing a 4 x 4 grid of vertices as nine
 * slices. Creation leads to initWithSpriteFrame(), which stores the frame before the insets,
 * because the insets are measured against the frame's rectangle. draw() has gridVertices() work
 * out the grid from the current insets, content size and displayed colour on each call, so the
 * setters have no stored geometry to drop.
 */
#include "engine/scene/Scale9Sprite.h"

#include <algorithm>
#include <array>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"

namespace engine {
namespace {

// Left and right (or bottom and top) cap widths fitted into `length`.
void fitCaps(float length, float& first, float& second) {
  // The sum is taken before either cap changes, so both shrink by the same ratio: caps of 30 and
  // 10 in a length of 20 become 15 and 5.
  const float caps = first + second;
  if (caps > length && caps > 0) {
    first *= length / caps;
    second *= length / caps;
  }
}

constexpr uint16_t gridIndex(int column, int row) {
  return static_cast<uint16_t>(row * 4 + column);
}

// Two triangles per slice, corners in drawQuad's order.
constexpr std::array<uint16_t, 54> kGridIndices = [] {
  std::array<uint16_t, 54> indices{};
  size_t n = 0;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Slice (0, 0) has corners 0, 1, 4 and 5 and yields 0, 1, 4 and 4, 1, 5; nine slices of six
      // indices fill the 54 places.
      const uint16_t corners[4] = {gridIndex(column, row), gridIndex(column + 1, row),
                                   gridIndex(column, row + 1), gridIndex(column + 1, row + 1)};
      for (int corner : {0, 1, 2, 2, 1, 3}) indices[n++] = corners[corner];
    }
  }
  return indices;
}();

}  // namespace

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
  Texture* texture = TextureCache::getInstance().load(file);  // logs a failure
  if (!texture) return nullptr;
  Scale9Sprite* sprite = createWithSpriteFrame(
      SpriteFrame::create(texture, Rect(Vec2(), texture->contentSize())), capInsets);
  // Replaces the frame's own name, which initWithSpriteFrame() has just stored.
  if (sprite) sprite->_resourceName = file;
  return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name,
                                                      const Rect& capInsets) {
  Scale9Sprite* sprite =
      createWithSpriteFrame(SpriteFrameCache::getInstance().get(name), capInsets);
  if (sprite) sprite->_resourceName = name;
  return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
  return createRef<Scale9Sprite>(
      [&](Scale9Sprite& s) { return s.initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite::Scale9Sprite() {
  _anchorPoint = Vec2(0.5f, 0.5f);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
  if (!frame || !Node::init()) return false;
  _frame = frame;
  _resourceName = frame->name();
  setCapInsets(capInsets);
  setContentSize(frame->rect().size);
  return true;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
  const Size& size = getOriginalSize();
  if (capInsets.size.width <= 0 || capInsets.size.height <= 0) {
    _capInsets = Rect(size.width / 3, size.height / 3, size.width / 3, size.height / 3);
    return;
  }
  // Kept inside the picture, so a bad inset cannot read outside the frame.
  const float x = std::clamp(capInsets.origin.x, 0.0f, size.width);
  const float y = std::clamp(capInsets.origin.y, 0.0f, size.height);
  // In a picture 90 wide, x = 80 with width 20 is cut to width 10, which leaves a right cap of 0.
  _capInsets = Rect(x, y, std::min(capInsets.size.width, size.width - x),
                    std::min(capInsets.size.height, size.height - y));
}

void Scale9Sprite::gridVertices(const AffineTransform& transform, Vertex vertices[16]) const {
  const Size& picture = getOriginalSize();
  // Picture lines from the left / bottom edge.
  const float left = _capInsets.origin.x;
  const float right = picture.width - _capInsets.getMaxX();
  // The insets count down from the top edge, so origin.y is the height of the top cap, while the
  // grid rows count up from the bottom.
  const float top = _capInsets.origin.y;
  const float bottom = picture.height - _capInsets.getMaxY();
  const float px[4] = {0, left, picture.width - right, picture.width};
  const float py[4] = {0, bottom, picture.height - top, picture.height};

  // Only these copies are fitted; the picture lines keep the full caps. A picture 30 wide with
  // caps of 10 has px 0, 10, 20, 30. At content width 100 nx is 0, 10, 90, 100; at width 10 it is
  // 0, 5, 5, 10, so whole corners are squeezed, not cropped.
  float l = left, r = right, b = bottom, t = top;
  fitCaps(_contentSize.width, l, r);
  fitCaps(_contentSize.height, b, t);
  const float nx[4] = {0, l, _contentSize.width - r, _contentSize.width};
  const float ny[4] = {0, b, _contentSize.height - t, _contentSize.height};

  const Color4B color = vertexColor(premultiplied(_displayedColor, _displayedOpacity));
  const Texture& texture = *_frame->texture();
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      Vertex& v = vertices[gridIndex(column, row)];
      v.position = transform.apply(Vec2(nx[column], ny[row]));
      v.color = color;
      v.texCoord =
          textureCoordinate(texture, _frame->rect(), _frame->rotated(), Vec2(px[column], py[row]));
    }
  }
}

void Scale9Sprite::draw(DrawList& list, const AffineTransform& transform) {
  if (_contentSize.width <= 0 || _contentSize.height <= 0) return;
  Vertex vertices[16];
  gridVertices(transform, vertices);
  list.addTriangles(_frame->texture(), vertices, 16, kGridIndices.data(), kGridIndices.size(),
                    _blend);
}

}  // namespace engine
