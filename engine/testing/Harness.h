#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

class Director;
class Scene;

namespace testing {

// Runs the Director headless on virtual time for tests: a fresh Director state, a
// NullRenderer, 1/60 s frames, the game's 1024 x 614 design size unless given. Input goes to
// the event dispatcher at once, between frames (a platform's input, engine::Input, is queued
// for the next frame instead). Searches cover what is shown: the running scene, or
// the scene a fade transition shows. Sounds need engine::useVirtualAudio() (audio/virtual)
// once the harness is made; the harness drops the audio backend and observer when it goes.
class Harness {
 public:
  explicit Harness(const Size& designSize = Size(1024, 614));
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Runs the scene as the first one (or replaces the running one in the next frame).
  void run(Scene* scene);
  void step(unsigned frames = 1);
  // Whole frames until at least `seconds` more game time has passed.
  void advance(double seconds);
  double time() const;

  void touchDown(float x, float y, int id = 0);
  void touchMove(float x, float y, int id = 0);
  void touchUp(float x, float y, int id = 0);
  // Down, one frame, up, one frame.
  void tap(float x, float y, int id = 0);
  // The back key pressed and released, then one frame.
  void back();

  // The scene whose tree is shown now (inside a transition, the one it draws), or null.
  Scene* shownScene() const;
  // Depth first in drawing order; the first match or null.
  Node* find(const std::string& name) const;
  Node* findByTag(int tag) const;
  Node* findFirst(const std::function<bool(Node*)>& match) const;
  std::vector<Node*> findAll(const std::function<bool(Node*)>& match) const;
  // Nodes whose getTypeName() is the name.
  std::vector<Node*> findAllByType(const std::string& typeName) const;
  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> found;
    for (Node* node : findAll([](Node* n) { return dynamic_cast<T*>(n) != nullptr; })) {
      found.push_back(dynamic_cast<T*>(node));
    }
    return found;
  }
  template <class T>
  T* findByName(const std::string& name) const {
    return dynamic_cast<T*>(find(name));
  }

  // The node's anchor point in design coordinates.
  Vec2 worldPosition(const Node* node) const;
  // Visible with every ancestor, and part of the shown scene.
  bool isShown(const Node* node) const;

  Director& director() const;
  NullRenderer& renderer() { return _renderer; }

 private:
  NullRenderer _renderer;
};

// The node a test goes on to use: a missing one fails the test (the harness reports the
// exception) instead of crashing the whole suite on a null pointer.
template <class T>
T* required(T* node, const char* what) {
  if (!node) throw std::logic_error(std::string("not found: ") + what);
  return node;
}

}  // namespace testing
}  // namespace engine
