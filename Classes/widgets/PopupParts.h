#pragma once

// What the popups, the message box, the parental gate and the home screen's loading overlay
// build alike.

#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"

namespace popup {

// The font of the popups' texts.
inline constexpr const char* kFont = "common/font/pandu.ttf";

// The dim layer every popup begins with: black at alpha 100 over the whole screen, holding
// `menus` menus of one blank item each as large as the layer. A menu takes one touch at a
// time, so with several of them every finger that lands on the layer is swallowed and nothing
// below can be touched. Anchor and position (0, 0), tag 0; the caller adds it.
engine::LayerColor* makeTouchBlocker(int menus);

// "sound/ui_base_2.mp3" on the id-based player while the sound flag is on.
void playClick();

// The picture, or an empty sprite of no size when the file is missing (the engine logged it),
// so that a layout built on it still stands.
engine::Sprite* pictureOrEmpty(const std::string& file);

// Shrinks the label so it is at most `width` wide; a narrower one keeps scale 1.
void fitToWidth(engine::Label* label, float width);

}  // namespace popup
