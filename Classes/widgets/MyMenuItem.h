#pragma once

#include <string>

#include "engine/scene/MenuItemImage.h"

// A button whose normal and pressed pictures are the same sprite frame (or, without the cache
// flag, the same picture file); pressed, it is drawn 1.1 times larger about its centre. Built
// completely by the constructor and handed back auto-released. A frame missing from the cache
// leaves the item without pictures (the cache logs it).
class MyMenuItem : public engine::MenuItemImage {
 public:
  // A public constructor that autoreleases, not a static create like the engine's classes: the
  // game's design fixes this signature and its callers construct the item with `new`.
  MyMenuItem(const std::string& name, Callback callback, bool fromCache);

  const char* getTypeName() const override { return "MyMenuItem"; }

  engine::Node* getPressedSprite() const { return _pressedSprite; }

 private:
  engine::Node* _pressedSprite = nullptr;  // a child
};
