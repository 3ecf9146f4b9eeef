#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

// Shows its children only where its stencil node draws (or only where it does not, when
// inverted). The stencil is not a child: it is drawn into the mask with the clipping node's
// transform and enters and exits with it.
class ClippingNode : public Node {
 public:
  static ClippingNode* create();
  static ClippingNode* create(Node* stencil);

  const char* getTypeName() const override { return "ClippingNode"; }

  void setStencil(Node* stencil);
  Node* getStencil() const { return _stencil.get(); }
  // 1 or more (the default) masks the whole area the stencil draws; below 1, only the texels
  // whose alpha (0..1) is above it.
  void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
  float getAlphaThreshold() const { return _alphaThreshold; }
  void setInverted(bool inverted) { _inverted = inverted; }
  bool isInverted() const { return _inverted; }

  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExitTransitionDidStart() override;
  void onExit() override;
  void cleanup() override;

  // Without a stencil the children are drawn unclipped.
  void visit(DrawList& list, const AffineTransform& parentTransform, bool parentDirty) override;

 private:
  RefPtr<Node> _stencil;
  float _alphaThreshold = 1;
  bool _inverted = false;
};

}  // namespace engine
