#pragma once

// What the popup and home-screen tests share: a scene with a layer below everything that
// counts the touches reaching it, and a look at labels and menu items by what they show.

#include <fstream>
#include <string>
#include <vector>

#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "host/recording/RecordingBridge.h"

namespace gametest {

// A running scene whose bottom layer takes every touch that nothing above it swallowed.
class TouchFloor {
 public:
  explicit TouchFloor(engine::testing::Harness& h) {
    scene = engine::Scene::create();
    layer = engine::Layer::create();
    scene->addChild(layer);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
      ++touches;
      return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, layer);
    h.run(scene);
    h.step();
  }
  engine::Scene* scene = nullptr;
  engine::Layer* layer = nullptr;
  int touches = 0;
};

// Two whole presses before the next frame: a double tap faster than a frame.
inline void doubleTapInOneFrame(engine::testing::Harness& h, float x, float y) {
  h.touchDown(x, y);
  h.touchUp(x, y);
  h.touchDown(x, y);
  h.touchUp(x, y);
  h.step();
}

// The design point of an item's centre.
inline engine::Vec2 centreOf(const engine::Node* node) {
  node = engine::testing::required(node, "the node to find the centre of");
  const engine::Rect box = node->getBoundingBox();
  const engine::Node* parent = node->getParent();
  const engine::Vec2 local(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
  return parent ? parent->convertToWorldSpace(local) : local;
}

inline void tapNode(engine::testing::Harness& h, const engine::Node* node) {
  const engine::Vec2 p = centreOf(node);
  h.tap(p.x, p.y);
}

inline std::vector<engine::Label*> labelsUnder(engine::Node* root) {
  std::vector<engine::Label*> out;
  if (!root) return out;
  if (auto* l = dynamic_cast<engine::Label*>(root)) out.push_back(l);
  for (engine::Node* child : root->getChildren()) {
    for (engine::Label* l : labelsUnder(child)) out.push_back(l);
  }
  return out;
}

// The item with the tag in the first menu among the node's children (a popup's buttons).
inline engine::Node* buttonIn(engine::Node* node, int tag) {
  if (!node) return nullptr;
  for (engine::Node* child : node->getChildren()) {
    if (auto* menu = dynamic_cast<engine::Menu*>(child)) return menu->getChildByTag(tag);
  }
  return nullptr;
}

// A picture of the development server ("promo/promo_numbers.png") as downloaded into `dir`.
inline void downloaded(const std::string& dir, const std::string& serverPath) {
  std::ifstream in(std::string(HANGUL_ASSET_DIR) + "/../server-assets/" + serverPath,
                   std::ios::binary);
  std::ofstream(dir + "/" + serverPath.substr(serverPath.rfind('/') + 1), std::ios::binary)
      << in.rdbuf();
}

// The arguments of every call of one host method, in order.
inline std::vector<std::vector<std::string>> argsOf(const host::RecordingBridge& bridge,
                                                    host::Method method) {
  std::vector<std::vector<std::string>> out;
  for (const host::Call& c : bridge.calls()) {
    if (c.method == method) out.push_back(c.args);
  }
  return out;
}

}  // namespace gametest
