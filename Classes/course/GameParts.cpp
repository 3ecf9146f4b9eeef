/*
 * Serves the mini-games with stateless helpers for sprites, positions, touch hits and voice
 * numbers.
 */
#include "Classes/course/GameParts.h"

using namespace engine;

Sprite* frameSprite(const std::string& frameName) {
  Sprite* sprite = Sprite::createWithSpriteFrameName(frameName);
  return sprite ? sprite : Sprite::create();
}

// A position is relative to the parent, so the parent converts it.
Vec2 worldPosition(const Node* node) {
  const Node* parent = node->getParent();
  return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

int characterNumberOf(const std::string& nodeName) {
  if (nodeName == "bamsi") return 0;
  if (nodeName == "dodam") return 1;
  if (nodeName == "nyara") return 2;
  if (nodeName == "halla") return 4;
  return 3;
}

bool isTouched(const engine::Node* node, const engine::Vec2& world) {
  if (!node || !node->isVisible()) return false;
  // The point is converted to the node's space, so the unscaled content size bounds it, edges
  // included.
  const engine::Size& size = node->getContentSize();
  const engine::Vec2 local = node->convertToNodeSpace(world);
  return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}
