#pragma once

#include <string>

#include "engine/asset/SpriteFrame.h"
#include "engine/base/RefPtr.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Node.h"

namespace engine {

// A picture cut in nine by its cap insets and stretched to any content size: the corners
// keep their size, the edges stretch along, the centre both ways. A content size smaller
// than two corners shrinks the corners in proportion. Trim is not applied: the stored pixels
// are the whole picture. Anchor at the centre; the content size starts as the picture's.
class Scale9Sprite : public Node {
 public:
  // capInsets: the stretchable centre, in the picture's points from its top-left corner,
  // y down. An empty rectangle takes the middle third each way. Null (and a log line) when
  // the file or the frame is missing.
  static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect());
  static Scale9Sprite* createWithSpriteFrameName(const std::string& name,
                                                 const Rect& capInsets = Rect());
  static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());

  Scale9Sprite();
  bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

  const char* getTypeName() const override { return "Scale9Sprite"; }

  void setCapInsets(const Rect& capInsets);
  const Rect& getCapInsets() const { return _capInsets; }
  // The picture's own size.
  const Size& getOriginalSize() const { return _frame->rect().size; }
  // Same as setContentSize.
  void setPreferredSize(const Size& size) { setContentSize(size); }
  SpriteFrame* getSpriteFrame() const { return _frame.get(); }
  std::string getResourceName() const { return _resourceName; }

  void setBlendMode(BlendMode blend) { _blend = blend; }

  // The 4 x 4 grid of vertices draw() hands to the renderer, row by row from the bottom.
  void gridVertices(const AffineTransform& transform, Vertex vertices[16]) const;

  void draw(DrawList& list, const AffineTransform& transform) override;

 private:
  RefPtr<SpriteFrame> _frame;
  Rect _capInsets;
  std::string _resourceName;
  BlendMode _blend = BlendMode::Normal;
};

}  // namespace engine
