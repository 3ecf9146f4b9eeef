/*
 * Fills a rectangle with one colour. Creation stores the colour's rgb and alpha as the node's
 * colour and opacity; drawing reads back the displayed values, with the parents' share already in
 * them, and emits one quad.
 */
#include "engine/scene/LayerColor.h"

#include "engine/render/DrawList.h"
#include "engine/scene/Director.h"

namespace engine {

LayerColor* LayerColor::create(const Color4B& color) {
  // The window size is read here, at creation, and becomes a fixed content size.
  const Size size = Director::getInstance()->getWinSize();
  return create(color, size.width, size.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  return createRef<LayerColor>(
      [&](LayerColor& layer) { return layer.initWithColor(color, width, height); });
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
  if (!Layer::init()) return false;
  setContentSize(Size(width, height));
  setColor(color.rgb());
  setOpacity(color.a);
  return true;
}

void LayerColor::draw(DrawList& list, const AffineTransform& transform) {
  drawSolidRect(list, transform, _contentSize, premultiplied(_displayedColor, _displayedOpacity));
}

void LayerColor::drawSolidRect(DrawList& list, const AffineTransform& transform, const Size& size,
                               const Color4F& color) {
  // Corners run bottom-left, bottom-right, top-left, top-right: a zigzag, not a walk round the
  // edge.
  const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}};
  const Color4B bytes = vertexColor(color);
  Vertex quad[4];
  for (int i = 0; i < 4; ++i) quad[i] = {transform.apply(corners[i]), bytes, {}};
  list.addQuad(nullptr, quad, BlendMode::Normal);
}

}  // namespace engine
