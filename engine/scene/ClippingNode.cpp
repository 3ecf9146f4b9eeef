/*
 * Draws a node's children through a mask made from a second node, the stencil. Because the stencil
 * is held apart from the children, each lifecycle call is forwarded to it by hand: after the base
 * class on entering, before it on exit and cleanup.
 */
#include "engine/scene/ClippingNode.h"

#include <algorithm>

#include "engine/render/DrawList.h"

namespace engine {

ClippingNode* ClippingNode::create() {
  return createRef<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil) {
  ClippingNode* node = create();
  node->setStencil(stencil);
  return node;
}

void ClippingNode::setStencil(Node* stencil) {
  if (stencil == _stencil.get()) return;
  // Keeps the old stencil alive until its exit calls have run, since the assignment below may drop
  // the last other reference to it.
  RefPtr<Node> old = _stencil;
  _stencil = stencil;
  if (_running) {
    if (old) {
      old->onExitTransitionDidStart();
      old->onExit();
    }
    if (_stencil) {
      _stencil->onEnter();
      _stencil->onEnterTransitionDidFinish();
    }
  }
}

void ClippingNode::onEnter() {
  Node::onEnter();
  if (_stencil) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
  Node::onEnterTransitionDidFinish();
  if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
  if (_stencil) _stencil->onExitTransitionDidStart();
  Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
  if (_stencil) _stencil->onExit();
  Node::onExit();
}

void ClippingNode::cleanup() {
  if (_stencil) _stencil->cleanup();
  Node::cleanup();
}

void ClippingNode::visit(DrawList& list, const AffineTransform& parentTransform, bool parentDirty) {
  if (!_visible || !_stencil) {
    Node::visit(list, parentTransform, parentDirty);
    return;
  }
  // The list takes "alpha at least t" with 0 for the whole area; for 8-bit texels
  // "above t" is "at least t + 1/255".
  const float threshold =
      _alphaThreshold >= 1 ? 0.0f : std::min(1.0f, std::max(0.0f, _alphaThreshold) + 1 / 255.0f);
  // Threshold 0 becomes 1/255, so fully transparent texels are masked out; threshold 1 sends 0 and
  // keeps the whole area. The mask must be recorded before the content it clips.
  list.beginMask(threshold);
  _stencil->visit(list, parentTransform * getNodeToParentTransform(), true);
  list.beginContent(_inverted);
  Node::visit(list, parentTransform, parentDirty);
  list.endClip();
}

}  // namespace engine
