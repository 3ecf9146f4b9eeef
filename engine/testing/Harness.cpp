/*
 * Drives the process-wide Director by hand for tests: it is set up around a renderer held here,
 * frames run one at a time, touches and keys go straight to its event dispatcher, and the shown
 * node tree is searched. Frames come from step(), which advance(), tap() and back() build on; a
 * lone touch or a search runs none. As the Director is a singleton, harnesses must not overlap:
 * destroying one purges the Director under the other.
 */
#include "engine/testing/Harness.h"

#include "engine/asset/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/http/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/schedule/Scheduler.h"
#include "engine/skeleton/SkeletonAnimation.h"

namespace engine {
namespace testing {
namespace {

// Tests a node before its children, so a parent precedes its descendants. With firstOnly, `found`
// must start empty: a non-empty list is what stops the callers up the recursion.
void collect(Node* node, const std::function<bool(Node*)>& match, std::vector<Node*>& found,
             bool firstOnly) {
  if (match(node)) {
    found.push_back(node);
    if (firstOnly) return;
  }
  for (Node* child : node->getChildren()) {
    collect(child, match, found, firstOnly);
    if (firstOnly && !found.empty()) return;
  }
}

}  // namespace

Harness::Harness(const Size& designSize) {
  Director* d = Director::getInstance();
  d->purge();
  d->setRenderer(&_renderer);
  d->setDesignResolutionSize(designSize.width, designSize.height);
  d->setAnimationInterval(1.0 / 60);
  // Completions of the process's HTTP client arrive in the harness's frames.
  HttpClient::getInstance().setMainThreadPost(d->getScheduler()->mainThreadPoster());
}

Harness::~Harness() {
  Director* d = Director::getInstance();
  d->purge();
  // The Director's pointer to _renderer must go here, as the member is destroyed right after this
  // body.
  d->setRenderer(nullptr);
  // The next test starts without sounds or an observer that points into this one, and without
  // pictures or skeletons this one preloaded.
  Audio::getInstance().setBackend(nullptr);
  TextureCache::getInstance().cancelPreloads();
  SkeletonAnimation::cancelPreloads();
}

Director& Harness::director() const {
  return *Director::getInstance();
}

void Harness::run(Scene* scene) {
  director().runWithScene(scene);
}

void Harness::step(unsigned frames) {
  Director& d = director();
  for (unsigned i = 0; i < frames; ++i) {
    d.mainLoopStep(static_cast<float>(d.getAnimationInterval()));
  }
}

void Harness::advance(double seconds) {
  // The target is fixed once and whole frames run up to it: at 1/60 s, 0.11 s is 6.6 frames, so 7
  // run. The epsilon keeps rounding from adding an extra frame. Zero or negative seconds run none.
  const double target = time() + seconds;
  while (time() + kTimeEpsilon < target && !director().isEnded()) step();
}

double Harness::time() const {
  return director().getTotalTime();
}

void Harness::touchDown(float x, float y, int id) {
  director().getEventDispatcher()->dispatchTouch(TouchPhase::Began, id, Vec2(x, y));
}

void Harness::touchMove(float x, float y, int id) {
  director().getEventDispatcher()->dispatchTouch(TouchPhase::Moved, id, Vec2(x, y));
}

void Harness::touchUp(float x, float y, int id) {
  director().getEventDispatcher()->dispatchTouch(TouchPhase::Ended, id, Vec2(x, y));
}

void Harness::tap(float x, float y, int id) {
  touchDown(x, y, id);
  step();
  touchUp(x, y, id);
  step();
}

// Both events go out before the frame, so unlike in tap() no frame runs with the key held.
void Harness::back() {
  EventDispatcher* events = director().getEventDispatcher();
  events->dispatchKey(KeyCode::Back, true);
  events->dispatchKey(KeyCode::Back, false);
  step();
}

Scene* Harness::shownScene() const {
  return director().getShownScene();
}

Node* Harness::findFirst(const std::function<bool(Node*)>& match) const {
  Scene* root = shownScene();
  if (!root) return nullptr;
  std::vector<Node*> found;
  collect(root, match, found, true);
  return found.empty() ? nullptr : found.front();
}

std::vector<Node*> Harness::findAll(const std::function<bool(Node*)>& match) const {
  std::vector<Node*> found;
  if (Scene* root = shownScene()) collect(root, match, found, false);
  return found;
}

Node* Harness::find(const std::string& name) const {
  return findFirst([&](Node* n) { return n->getName() == name; });
}

Node* Harness::findByTag(int tag) const {
  return findFirst([&](Node* n) { return n->getTag() == tag; });
}

// Compares the reported name exactly, whereas findAll<T>() also accepts derived classes.
std::vector<Node*> Harness::findAllByType(const std::string& typeName) const {
  return findAll([&](Node* n) { return typeName == n->getTypeName(); });
}

// Null gives the origin, which looks the same as a node really placed there.
Vec2 Harness::worldPosition(const Node* node) const {
  return node ? node->convertToWorldSpaceAR(Vec2()) : Vec2();
}

// The climb ends at the tree's root, which must be the shown scene, so a detached subtree fails.
// Opacity and off-screen positions are not considered.
bool Harness::isShown(const Node* node) const {
  if (!node) return false;
  const Node* top = node;
  for (const Node* n = node; n; n = n->getParent()) {
    if (!n->isVisible()) return false;
    top = n;
  }
  return top == shownScene() && node->isRunning();
}

}  // namespace testing
}  // namespace engine
