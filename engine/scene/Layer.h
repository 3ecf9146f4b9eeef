#pragma once

#include "engine/scene/Node.h"

namespace engine {

// A full-screen grouping node placed by its bottom-left corner; the game's screens and popups
// derive from it.
class Layer : public Node {
 public:
  static Layer* create();
  bool init() override;
  const char* getTypeName() const override { return "Layer"; }
};

}  // namespace engine
