#pragma once

// The box the server-driven popups (cross-promotion and event) are built around.

#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"

namespace popup {

// The downloaded picture in the middle of `blockLayer` (tag 1, z 1) popping in from 0.3 to 1
// over 0.3 s, a close button (tag 100) at its top-right corner and an action button (tag 10)
// at its bottom edge carrying `buttonText` (shrunk to `buttonTextWidth` when wider, 0 =
// never). Both buttons call `callback`.
struct ServerBox {
  engine::Sprite* picture = nullptr;
  engine::Node* menu = nullptr;
  engine::Label* buttonLabel = nullptr;
};
ServerBox buildServerBox(engine::Node* blockLayer, const std::string& pictureFile,
                         const std::string& buttonText, float buttonTextWidth,
                         engine::MenuItem::Callback callback);

// Tags of the server boxes' buttons.
constexpr int kCloseTag = 100;
constexpr int kActionTag = 10;

}  // namespace popup
