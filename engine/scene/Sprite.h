#pragma once

#include <string>

#include "engine/asset/SpriteFrame.h"
#include "engine/asset/Texture.h"
#include "engine/base/RefPtr.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Node.h"

namespace engine {

// A picture: a whole texture, a rectangle of one, or a sprite frame (rotated and trimmed
// frames included). Its content size is the picture's size before trimming; the stored
// pixels are drawn as one quad at their place inside it, tinted by the displayed colour and
// opacity. The anchor point starts at the centre.
class Sprite : public Node {
 public:
  // An empty sprite: no texture, zero size; draws nothing until given a picture.
  static Sprite* create();
  // Null (and a log line naming the file) when the picture cannot be loaded.
  static Sprite* create(const std::string& file);
  static Sprite* create(const std::string& file, const Rect& rect);
  static Sprite* createWithTexture(Texture* texture);
  static Sprite* createWithTexture(Texture* texture, const Rect& rect, bool rotated = false);
  // Null (and a log line naming the frame) when the cache has no such frame.
  static Sprite* createWithSpriteFrameName(const std::string& name);
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);

  Sprite();
  bool init() override;
  bool initWithFile(const std::string& file);
  bool initWithFile(const std::string& file, const Rect& rect);
  bool initWithTexture(Texture* texture, const Rect& rect, bool rotated);
  bool initWithSpriteFrame(SpriteFrame* frame);

  const char* getTypeName() const override { return "Sprite"; }

  // --- picture ---
  // The whole picture of a file; a file that cannot be loaded leaves the sprite as it was.
  void setTexture(const std::string& file);
  // Keeps the texture rectangle, unless the sprite had no texture: then the whole texture.
  void setTexture(Texture* texture);
  Texture* getTexture() const { return _texture.get(); }
  // A rectangle of the texture in texels (origin top-left, y down); the content size becomes
  // the untrimmed size and the stored pixels are centred in it.
  void setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }
  void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
  const Rect& getTextureRect() const { return _rect; }
  bool isTextureRectRotated() const { return _rectRotated; }

  // Shows the frame: its texture, rectangle, rotation and trim; the content size becomes its
  // original size. Animate calls it for every frame. Null is ignored.
  void setSpriteFrame(SpriteFrame* frame);
  // A frame of the cache; a missing one leaves the sprite as it was (the cache logs it).
  void setSpriteFrame(const std::string& name);
  // The frame shown; a sprite made from a file or rectangle gets a frame describing it.
  SpriteFrame* getSpriteFrame() const;
  bool isFrameDisplayed(const SpriteFrame* frame) const;

  // The file or the frame name the picture came from (for the tree dump).
  std::string getResourceName() const;

  // Mirrors the picture inside its content rectangle; the node's geometry is unchanged.
  void setFlippedX(bool flipped) {
    _flippedX = flipped;
    _quad.valid = false;
  }
  void setFlippedY(bool flipped) {
    _flippedY = flipped;
    _quad.valid = false;
  }
  bool isFlippedX() const { return _flippedX; }
  bool isFlippedY() const { return _flippedY; }

  void setBlendMode(BlendMode blend) { _blend = blend; }
  BlendMode getBlendMode() const { return _blend; }

  // The quad, made again only when the transform, the size, the colour or the picture changed;
  // after a move alone only the new translation is added to it.
  void draw(DrawList& list, const AffineTransform& transform) override;

  // The quad draw() hands to the list for a given transform, corners bottom-left,
  // bottom-right, top-left, top-right.
  void quadVertices(const AffineTransform& transform, Vertex corners[4]) const;

 protected:
  void updateDisplayedOpacity(uint8_t parentOpacity) override;
  void updateDisplayedColor(const Color3B& parentColor) override;

 private:
  // The quad as last drawn and what it was made from besides the colour (a change of the
  // displayed colour or opacity drops it).
  struct Quad {
    bool valid = false;
    float linearPart[4] = {};  // the transform's a, b, c, d
    Vec2 translation;
    Size contentSize;
    Vertex corners[4];
    Vec2 linear[4];  // each corner through the linear part, before the translation
  };
  // Corners through the linear part of `transform`, their colour and texture coordinates.
  void makeQuad(const AffineTransform& transform, Vec2 linear[4], Vertex corners[4]) const;

  // What drawing a sprite that did not change reads, together.
  RefPtr<Texture> _texture;
  Rect _rect;
  BlendMode _blend = BlendMode::Normal;
  Quad _quad;
  bool _rectRotated = false;
  Vec2 _trimOrigin;  // lower-left corner of the stored pixels inside the content, y up
  mutable RefPtr<SpriteFrame> _spriteFrame;
  std::string _frameName;
  bool _flippedX = false;
  bool _flippedY = false;
};

}  // namespace engine
