#pragma once

#include "engine/base/Color.h"
#include "engine/scene/Layer.h"

namespace engine {

// A layer filled with one colour; the colour's alpha becomes the node's opacity, so fades
// act on it.
class LayerColor : public Layer {
 public:
  // Full design size.
  static LayerColor* create(const Color4B& color = Color4B(0, 0, 0, 0));
  static LayerColor* create(const Color4B& color, float width, float height);
  bool initWithColor(const Color4B& color, float width, float height);
  const char* getTypeName() const override { return "LayerColor"; }

  void draw(DrawList& list, const AffineTransform& transform) override;

  // A solid rectangle (0, 0, size) mapped by `transform`; shared by everything that fills.
  static void drawSolidRect(DrawList& list, const AffineTransform& transform, const Size& size,
                            const Color4F& color);
};

}  // namespace engine
