#pragma once

#include <string>

#include "engine/scene/MenuItemImage.h"

// A button whose normal and pressed pictures are the same picture file; pressed, it is drawn
// 1.1 times larger about its centre. Built completely by the constructor and handed back
// auto-released. A file that cannot be loaded gives one log line and an inert item: no
// pictures, no size, no action.
class ScaleMenuItem : public engine::MenuItemImage {
 public:
  // A public constructor that autoreleases, not a static create like the engine's classes: the
  // game's design fixes this signature and its callers construct the item with `new`.
  ScaleMenuItem(const std::string& file, Callback callback);

  const char* getTypeName() const override { return "ScaleMenuItem"; }
};
