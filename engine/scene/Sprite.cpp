/*
 * Shows a texture rectangle as one quad and keeps the finished quad between frames. The init
 * methods end in setTextureRect() or setSpriteFrame(), which set the rectangle, its trim and the
 * content size. draw() compares the transform and the content size with those of the stored quad
 * and redoes only what differs. It does not compare the picture, the flips or the colour, so code
 * that changes one of these has to clear _quad.valid.
 */
#include "engine/scene/Sprite.h"

#include <cstring>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Log.h"

namespace engine {

Sprite* Sprite::create() {
  return createRef<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
  return createRef<Sprite>([&](Sprite& s) { return s.initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
  return createRef<Sprite>([&](Sprite& s) { return s.initWithFile(file, rect); });
}

Sprite* Sprite::createWithTexture(Texture* texture) {
  // Checked here because contentSize() is read before initWithTexture() can test the pointer.
  if (!texture) return nullptr;
  return createWithTexture(texture, Rect(Vec2(), texture->contentSize()));
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect, bool rotated) {
  return createRef<Sprite>([&](Sprite& s) { return s.initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::getInstance().get(name);  // logs a missing one
  if (!frame) return nullptr;
  Sprite* sprite = createWithSpriteFrame(frame);
  // The name asked for takes the place of frame->name(), which setSpriteFrame() stored.
  if (sprite) sprite->_frameName = name;
  return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  return createRef<Sprite>([&](Sprite& s) { return s.initWithSpriteFrame(frame); });
}

Sprite::Sprite() {
  _anchorPoint = Vec2(0.5f, 0.5f);
}

bool Sprite::init() {
  return Node::init();
}

bool Sprite::initWithFile(const std::string& file) {
  Texture* texture = TextureCache::getInstance().load(file);  // logs a failure
  return texture && initWithTexture(texture, Rect(Vec2(), texture->contentSize()), false);
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
  Texture* texture = TextureCache::getInstance().load(file);
  return texture && initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rect, bool rotated) {
  if (!texture || !Node::init()) return false;
  _texture = texture;
  // Passing the rectangle's own size as the untrimmed size gives a trim origin of (0, 0).
  setTextureRect(rect, rotated, rect.size);
  return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
  if (!frame || !Node::init()) return false;
  setSpriteFrame(frame);
  return true;
}

void Sprite::setTexture(const std::string& file) {
  Texture* texture = TextureCache::getInstance().load(file);
  if (!texture) return;
  _texture = texture;
  _frameName.clear();
  // This call also drops the stored quad and the frame of the previous picture.
  setTextureRect(Rect(Vec2(), texture->contentSize()));
}

void Sprite::setTexture(Texture* texture) {
  _quad.valid = false;
  // Read before the assignment below overwrites it. After a null texture, the next one counts as
  // the first again and is shown whole.
  const bool hadTexture = _texture != nullptr;
  _texture = texture;
  _frameName.clear();
  if (texture && !hadTexture) {
    setTextureRect(Rect(Vec2(), texture->contentSize()));
  } else {
    // The rectangle, trim and content size stay, but the stored frame refers to the previous
    // texture; getSpriteFrame() makes a new one on demand.
    _spriteFrame = nullptr;
  }
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
  _quad.valid = false;
  _rect = rect;
  _rectRotated = rotated;
  // Equal margins on opposite sides: 60 x 40 stored pixels in an untrimmed 100 x 80 start at (20,
  // 20).
  _trimOrigin = Vec2((untrimmedSize.width - rect.size.width) / 2,
                     (untrimmedSize.height - rect.size.height) / 2);
  _spriteFrame = nullptr;
  setContentSize(untrimmedSize);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
  if (!frame) return;
  RefPtr<SpriteFrame> keep(frame);  // the old frame may be the last holder of the texture
  _quad.valid = false;
  _texture = frame->texture();
  _rect = frame->rect();
  _rectRotated = frame->rotated();
  _trimOrigin = frame->trimOrigin();
  _frameName = frame->name();
  setContentSize(frame->originalSize());
  _spriteFrame = frame;
}

void Sprite::setSpriteFrame(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::getInstance().get(name);
  if (!frame) return;
  setSpriteFrame(frame);
  _frameName = name;
}

SpriteFrame* Sprite::getSpriteFrame() const {
  if (!_spriteFrame && _texture) {
    // The offset is how far the stored pixels lie from the centred position. With content 100
    // wide, pixels 60 wide and a trim origin at x = 30, the centred margin is 20 and the offset
    // 10. Straight after setTextureRect() it is 0.
    const Vec2 offset = _trimOrigin - Vec2((_contentSize.width - _rect.size.width) / 2,
                                           (_contentSize.height - _rect.size.height) / 2);
    _spriteFrame = SpriteFrame::create(_texture.get(), _rect, _rectRotated, offset, _contentSize);
  }
  return _spriteFrame.get();
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
  // Compares the objects, not their contents, and makes no frame itself: a sprite created from a
  // file matches nothing until getSpriteFrame() has built its frame.
  return frame && _spriteFrame == frame;
}

std::string Sprite::getResourceName() const {
  if (!_frameName.empty()) return _frameName;
  return _texture ? _texture->name() : std::string();
}

void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
  // The stored corners carry the premultiplied displayed colour, so they are stale once the
  // opacity changes.
  _quad.valid = false;
  Node::updateDisplayedOpacity(parentOpacity);
}

void Sprite::updateDisplayedColor(const Color3B& parentColor) {
  _quad.valid = false;
  Node::updateDisplayedColor(parentColor);
}

// Leaves the corner positions unset: linear[] receives each corner without the translation, and
// the caller adds that.
void Sprite::makeQuad(const AffineTransform& t, Vec2 linear[4], Vertex corners[4]) const {
  const float w = _rect.size.width;
  const float h = _rect.size.height;
  // A mirrored picture keeps its trimmed margins on the mirrored sides.
  const float x0 = _flippedX ? _contentSize.width - _trimOrigin.x - w : _trimOrigin.x;
  // With content 100 high and 60 stored from y = 10, the margins are 10 below and 30 above;
  // flipped, y0 becomes 100 - 10 - 60 = 30.
  const float y0 = _flippedY ? _contentSize.height - _trimOrigin.y - h : _trimOrigin.y;
  const Color4B color = vertexColor(premultiplied(_displayedColor, _displayedOpacity));
  static constexpr float kCornerX[4] = {0, 1, 0, 1};
  static constexpr float kCornerY[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    const Vec2 local(x0 + kCornerX[i] * w, y0 + kCornerY[i] * h);
    linear[i] = Vec2(t.a * local.x + t.c * local.y, t.b * local.x + t.d * local.y);
    corners[i].color = color;
    // Mirroring swaps what the corners sample, not the corners themselves: flipped in x, a left
    // corner reads the picture at x = w.
    const Vec2 picture((_flippedX ? 1 - kCornerX[i] : kCornerX[i]) * w,
                       (_flippedY ? 1 - kCornerY[i] : kCornerY[i]) * h);
    corners[i].texCoord =
        _texture ? textureCoordinate(*_texture, _rect, _rectRotated, picture) : Vec2();
  }
}

void Sprite::quadVertices(const AffineTransform& transform, Vertex corners[4]) const {
  Vec2 linear[4];
  makeQuad(transform, linear, corners);
  for (int i = 0; i < 4; ++i) {
    corners[i].position = Vec2(linear[i].x + transform.tx, linear[i].y + transform.ty);
  }
}

void Sprite::draw(DrawList& list, const AffineTransform& transform) {
  if (_rect.size.width <= 0 || _rect.size.height <= 0) return;
  const float linearPart[4] = {transform.a, transform.b, transform.c, transform.d};
  // Compared as bits: the same bits in give the same quad out.
  const bool same = _quad.valid &&
                    std::memcmp(linearPart, _quad.linearPart, sizeof(linearPart)) == 0 &&
                    std::memcmp(&_contentSize, &_quad.contentSize, sizeof(Size)) == 0;
  if (!same) {
    makeQuad(transform, _quad.linear, _quad.corners);
    std::memcpy(_quad.linearPart, linearPart, sizeof(linearPart));
    _quad.contentSize = _contentSize;
    _quad.valid = true;
  }
  const Vec2 translation(transform.tx, transform.ty);
  // A rebuild must come through here too, since makeQuad() fills no positions. The translation is
  // added to the stored linear part, not to the last position, so rounding does not build up over
  // many moves: linear (30, 10) with translation (5, 7) gives (35, 17).
  if (!same || std::memcmp(&translation, &_quad.translation, sizeof(Vec2)) != 0) {
    for (int i = 0; i < 4; ++i) {
      _quad.corners[i].position =
          Vec2(_quad.linear[i].x + translation.x, _quad.linear[i].y + translation.y);
    }
    _quad.translation = translation;
  }
  // The blend mode is passed on at every draw and is no part of the stored quad, so changing it
  // needs no rebuild.
  list.addQuad(_texture.get(), _quad.corners, _blend);
}

}  // namespace engine
