#pragma once

#include "engine/scene/Node.h"

namespace engine {

// Root of what the Director shows. Fills the design area from the bottom-left corner.
class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;
  const char* getTypeName() const override { return "Scene"; }
};

}  // namespace engine
