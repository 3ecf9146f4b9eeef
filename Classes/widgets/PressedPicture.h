#pragma once

#include "engine/scene/MenuItemSprite.h"

// The pressed look every button shares: the pressed picture drawn 1.1 times larger about the
// item's centre (5 % beyond every side); the item keeps the normal picture's size. Returns the
// pressed picture, or null when the item has none.
engine::Node* growPressedPicture(engine::MenuItemSprite& item);
