#pragma once

// Small pieces the mini-games share.

#include <string>

#include "engine/scene/Sprite.h"

// A sprite of a sheet frame; an empty sprite (and the cache's log line) when the frame is
// missing, so that a missing picture never leaves the game holding null.
engine::Sprite* frameSprite(const std::string& frameName);

// Where a node's position lies in design coordinates, as a finger would touch it.
engine::Vec2 worldPosition(const engine::Node* node);

// Whether a finger at `world` (design coordinates) is on the node's picture.
bool isTouched(const engine::Node* node, const engine::Vec2& world);

// The character number for the voices from a character node's name: "bamsi" 0, "dodam" 1,
// "nyara" 2, "halla" 4, any other name 3.
int characterNumberOf(const std::string& nodeName);
