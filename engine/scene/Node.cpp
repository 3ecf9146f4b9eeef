/*
 * Keeps the scene tree: each node owns an ordered list of children, holds a plain pointer to its
 * parent, and passes colour, opacity, transforms and life-cycle calls down. Setters only mark
 * transforms as changed; the matrices are rebuilt when asked for or when the tree is visited for
 * drawing. Sorting is lazy in the same way, behind a dirty flag. While a visit runs, adding and
 * removing in that branch is refused, so the drawing loops can index the child list directly.
 * Actions, timers and listeners live in the Director's managers, keyed by the node's address, so
 * the node has to withdraw them before it dies.
 */
#include "engine/scene/Node.h"

#include <cmath>

#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/base/Prefetch.h"
#include "engine/base/Refuse.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/schedule/Scheduler.h"

namespace engine {
namespace {

// One counter for the whole process: arrival order is only ever compared between siblings.
uint64_t nextOrderOfArrival() {
  static uint64_t counter = 0;
  return ++counter;
}

// Children in drawing order, in a snapshot, so that life-cycle callbacks may add or remove
// siblings; one removed meanwhile is skipped (its removal already sent it what it needs).
template <class Fn>
void forEachChildSnapshot(const Node* parent, Fn fn) {
  const RefVector<Node>& children = parent->getChildren();
  if (children.empty()) return;
  // A sibling added by a callback is not in the copy. It is not missed: insertChild enters it
  // itself when the parent is already running, so it is entered once.
  RefVector<Node> snapshot(children);
  for (Node* child : snapshot) {
    if (child->getParent() == parent) fn(child);
  }
}

// Scenes of many small nodes wait on memory, not on arithmetic: fetching a few siblings ahead
// overlaps their loads with the visits before them.
constexpr size_t kVisitAhead = 4;

}  // namespace

Node* Node::create() {
  return createRef<Node>();
}

Node::Node() = default;

Node::~Node() {
  // Whatever the managers still hold for this address must go, or a later node allocated at
  // the same place would inherit it.
  Director* director = Director::getInstance();
  director->getActionManager()->removeAllActionsFromTarget(this);
  Scheduler* scheduler = director->getScheduler();
  if (_hasTimers) {
    scheduler->unscheduleAllForTarget(this);
  } else {
    // Leaving the stage pauses the node in the scheduler whether or not it has timers, so a node
    // without any may still be marked there under its address.
    scheduler->resumeTarget(this);
  }
  director->getEventDispatcher()->removeListenersForTarget(this);
  // A child may outlive this node through a reference held elsewhere; its raw parent pointer must
  // not dangle.
  for (Node* child : _children) child->_parent = nullptr;
}

// --- children ---

bool Node::isInVisit() const {
  // The flag is set only on nodes whose children are being walked, so the ancestors have to be
  // asked too: a node deep in a branch being drawn may not have it set itself.
  for (const Node* n = this; n; n = n->_parent) {
    if (n->_visiting) return true;
  }
  return false;
}

// An empty result means the child may be added. The checks run before anything is changed, so a
// refused child keeps its tag, name and order.
std::string Node::refusalToAdopt(const Node* child) const {
  if (!child) return "null child ignored";
  if (child == this) return "'" + _name + "' cannot be its own child";
  // An ancestor as a child would make a cycle: every later walk of the tree would never end.
  for (const Node* n = _parent; n; n = n->_parent) {
    // The parent check below would not catch the root: with A holding B, adding A to B finds A
    // without a parent, and only this walk stops it.
    if (n == child) return "'" + child->_name + "' is an ancestor of '" + _name + "', not added";
  }
  if (child->_parent) return "'" + child->_name + "' already has a parent, not added";
  if (isInVisit()) return "'" + child->_name + "' not added while its tree is drawn";
  return {};
}

void Node::addChild(Node* child, int localZOrder, int tag) {
  const std::string refusal = refusalToAdopt(child);
  if (!refusal.empty()) return ENGINE_REFUSE("%s", refusal.c_str());
  // Set before insertion, because insertChild may run the child's onEnter, which can then already
  // read the tag.
  if (tag != kKeepTag) child->_tag = tag;
  insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
  const std::string refusal = refusalToAdopt(child);
  if (!refusal.empty()) return ENGINE_REFUSE("%s", refusal.c_str());
  child->_name = name;
  insertChild(child, localZOrder);
}

// Expects a child that refusalToAdopt has let through. Links, order and inherited colour are all
// in place before onEnter runs, so the callback sees a finished tree. Under a parent that is not
// running nothing is sent; the child enters later, together with the parent.
void Node::insertChild(Node* child, int localZOrder) {
  _children.pushBack(child);
  _reorderChildDirty = true;
  child->_localZOrder = localZOrder;
  child->_orderOfArrival = nextOrderOfArrival();
  child->_parent = this;
  child->markTransformDirty();
  child->updateDisplayedOpacity(opacityForChildren());
  child->updateDisplayedColor(colorForChildren());
  if (_running) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

Node* Node::getChildByTag(int tag) const {
  if (tag == kInvalidTag) return nullptr;
  // With duplicate tags the first child in drawing order wins, that is, the one with the lowest
  // z-order and, among equals, the earliest arrival.
  for (Node* child : getChildren()) {
    if (child->_tag == tag) return child;
  }
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (Node* child : getChildren()) {
    if (child->_name == name) return child;
  }
  return nullptr;
}

const RefVector<Node>& Node::getChildren() const {
  // Every reader gets drawing order, at the price of a sort after a change. Loops that do not care
  // about order use _children directly.
  sortAllChildren();
  return _children;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  // Goes through the parent's removeChild, which subclasses override (Menu does), so their
  // bookkeeping runs for this route as well.
  if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->_parent != this) return;
  if (isInVisit()) {
    return ENGINE_REFUSE("'%s' not removed while its tree is drawn", child->_name.c_str());
  }
  detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
  // Erasing from the list may drop the last reference, and the exit callbacks may drop others;
  // this one keeps the child alive to the end of the function.
  RefPtr<Node> keep(child);
  if (child->_running) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  // Without cleanup the child keeps its actions, timers and listeners, paused by onExit, so that
  // it can be added again and go on. The parent link is cut only afterwards, so the callbacks can
  // still reach the parent.
  if (cleanup) child->cleanup();
  child->_parent = nullptr;
  _children.eraseObject(child);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) {
    removeChild(child, cleanup);
  } else {
    ENGINE_REFUSE("no child with tag %d", tag);
  }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
  if (Node* child = getChildByName(name)) {
    removeChild(child, cleanup);
  } else {
    ENGINE_REFUSE("no child named '%s'", name.c_str());
  }
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  if (_children.empty()) return;
  if (isInVisit())
    return ENGINE_REFUSE("children of '%s' kept while its tree is drawn", _name.c_str());
  RefVector<Node> old;
  // The list is emptied before the callbacks run, so changes they make to the children cannot
  // disturb this loop, and the local list keeps the removed nodes alive until the end.
  std::swap(old, _children);
  for (Node* child : old) {
    if (child->_running) {
      child->onExitTransitionDidStart();
      child->onExit();
    }
    if (cleanup) child->cleanup();
    child->_parent = nullptr;
  }
  _reorderChildDirty = false;
}

void Node::reorderChild(Node* child, int localZOrder) {
  if (!child || child->_parent != this) return;
  child->_localZOrder = localZOrder;
  // A fresh arrival number puts the child after siblings of equal z-order, even if its own z-order
  // stays the same. setLocalZOrder returns early in that case and leaves the order alone.
  child->_orderOfArrival = nextOrderOfArrival();
  _reorderChildDirty = true;
}

void Node::setLocalZOrder(int localZOrder) {
  if (localZOrder == _localZOrder) return;
  if (_parent) {
    _parent->reorderChild(this, localZOrder);
  } else {
    _localZOrder = localZOrder;
  }
}

void Node::sortAllChildren() const {
  // A new order asked for while the children are visited waits for the next visit.
  if (!_reorderChildDirty || _visiting) return;
  // Arrival numbers are unique, so ties in z-order are settled the same way each time. The sort is
  // allowed in a const method because it changes the order of the list, not its members.
  _children.stableSort([](const Node* a, const Node* b) {
    if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
    return a->_orderOfArrival < b->_orderOfArrival;
  });
  _reorderChildDirty = false;
}

// --- identity ---

Ref* Node::getUserObject() const {
  // A stored value of another type gives null here, and the fallback in the two getters below;
  // nothing is converted.
  if (auto object = std::get_if<RefPtr<Ref>>(&_userValue)) return object->get();
  return nullptr;
}

int Node::getUserInt(int fallback) const {
  if (auto value = std::get_if<int>(&_userValue)) return *value;
  return fallback;
}

std::string Node::getUserString(const std::string& fallback) const {
  if (auto value = std::get_if<std::string>(&_userValue)) return *value;
  return fallback;
}

// --- geometry ---

void Node::setAnchorPoint(const Vec2& anchor) {
  _anchorPoint = anchor;
  markTransformDirty();
}

Vec2 Node::getAnchorPointInPoints() const {
  // The anchor is a fraction of the content size: (0.5, 0.5) on 100 x 40 gives (50, 20), before
  // scale and rotation.
  return {_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height};
}

void Node::setContentSize(const Size& size) {
  _contentSize = size;
  markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
  _ignoreAnchorPointForPosition = ignore;
  markTransformDirty();
}

void Node::setScale(float scale) {
  setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
  _scaleX = scaleX;
  _scaleY = scaleY;
  markTransformDirty();
}

void Node::setScaleX(float scaleX) {
  setScale(scaleX, _scaleY);
}

void Node::setScaleY(float scaleY) {
  setScale(_scaleX, scaleY);
}

void Node::setRotation(float degrees) {
  if (degrees == _rotation) return;
  _rotation = degrees;
  // Clockwise in degrees; quarter turns exact, so turned pictures stay on whole points.
  const float turn = std::fmod(degrees, 360.0f);
  const float quarters = turn / 90.0f;
  // The table is indexed by whole quarter turns. 90 gives q = 1, sin -1 and cos 0, so the x axis
  // points down, which is clockwise with y upwards. For -90 the remainder is -1, and adding 4
  // brings it to q = 3 instead of a negative index.
  if (quarters == std::floor(quarters)) {
    static constexpr float kSin[4] = {0, -1, 0, 1}, kCos[4] = {1, 0, -1, 0};
    const int q = (static_cast<int>(quarters) % 4 + 4) % 4;
    _rotationSin = kSin[q];
    _rotationCos = kCos[q];
  } else {
    // Negated because the matrix turns anticlockwise for a positive angle.
    const float radians = -turn * static_cast<float>(M_PI / 180.0);
    _rotationSin = std::sin(radians);
    _rotationCos = std::cos(radians);
  }
  markTransformDirty();
}

// --- colour ---

void Node::setOpacity(uint8_t opacity) {
  _realOpacity = opacity;
  // A node without a parent is computed against full opacity, as a root is.
  updateDisplayedOpacity(_parent ? _parent->opacityForChildren() : 255);
}

void Node::setColor(const Color3B& color) {
  _realColor = color;
  updateDisplayedColor(_parent ? _parent->colorForChildren() : Color3B::white());
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
  // The product is computed as int, so 255 * 255 does not overflow before the division. The result
  // rounds down: 128 under a parent at 128 gives 16384 / 255 = 64.
  _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
  const uint8_t passed = opacityForChildren();
  for (Node* child : _children) child->updateDisplayedOpacity(passed);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
  _displayedColor = Color3B(static_cast<uint8_t>(_realColor.r * parentColor.r / 255),
                            static_cast<uint8_t>(_realColor.g * parentColor.g / 255),
                            static_cast<uint8_t>(_realColor.b * parentColor.b / 255));
  const Color3B passed = colorForChildren();
  for (Node* child : _children) child->updateDisplayedColor(passed);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
  _cascadeOpacity = enabled;
  // The node's own displayed value does not depend on the switch; only what its children receive
  // does, so they alone are updated.
  const uint8_t passed = opacityForChildren();
  for (Node* child : _children) child->updateDisplayedOpacity(passed);
}

void Node::setCascadeColorEnabled(bool enabled) {
  _cascadeColor = enabled;
  const Color3B passed = colorForChildren();
  for (Node* child : _children) child->updateDisplayedColor(passed);
}

// --- transforms ---

const AffineTransform& Node::getNodeToParentTransform() const {
  if (_localChange == Change::None) return _transform;
  // translate(position) * rotate(-rotation) * scale * translate(-anchor)
  AffineTransform& t = _transform;
  const Vec2 anchor = getAnchorPointInPoints();
  // After a mere move the four matrix terms and the turned anchor are still right, and only the
  // translation below is redone. Anything that affects scale, rotation, anchor or content size
  // therefore has to mark the change as All.
  if (_localChange == Change::All) {
    t.a = _rotationCos * _scaleX;
    t.b = _rotationSin * _scaleX;
    t.c = -_rotationSin * _scaleY;
    t.d = _rotationCos * _scaleY;
    _turnedAnchor = {t.a * anchor.x + t.c * anchor.y, t.b * anchor.x + t.d * anchor.y};
  }
  Vec2 origin = _position;
  if (_ignoreAnchorPointForPosition) origin += anchor;
  // Places the anchor, not the corner, on the position. Size 100 x 50, anchor (0.5, 0.5), scale 2
  // and position (200, 100) turn the anchor into (100, 50), so the origin lands at (100, 50). When
  // the anchor is ignored for position, the unscaled (50, 25) is added first, giving (150, 75).
  t.tx = origin.x - _turnedAnchor.x;
  t.ty = origin.y - _turnedAnchor.y;
  _localChange = Change::None;
  return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
  AffineTransform t = getNodeToParentTransform();
  // Built from the local transforms up to the root, parent on the left, rather than from
  // _worldTransform, which is only as fresh as the last visit.
  for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
  return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
  return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
  return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
  return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
  // The AR pair measures from the anchor point instead of the bottom-left corner; the subtraction
  // here mirrors the addition in convertToWorldSpaceAR.
  return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
  return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
  // In the parent's space, and from this node's content size alone: children that reach outside it
  // do not count.
  return getNodeToParentTransform().applyToRect(
      Rect(0, 0, _contentSize.width, _contentSize.height));
}

// --- life cycle ---

void Node::onEnter() {
  // Set before the children are told, so a child added from one of their callbacks is entered by
  // insertChild.
  _running = true;
  resume();
  forEachChildSnapshot(this, [](Node* child) { child->onEnter(); });
}

void Node::onEnterTransitionDidFinish() {
  forEachChildSnapshot(this, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
  forEachChildSnapshot(this, [](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
  pause();
  // Cleared before the children exit, so a node added by one of their callbacks is not entered
  // under a parent that is leaving.
  _running = false;
  forEachChildSnapshot(this, [](Node* child) { child->onExit(); });
}

void Node::cleanup() {
  // Acts on the whole subtree, whether running or not, and leaves the tree itself as it is.
  stopAllActions();
  unscheduleAllCallbacks();
  Director::getInstance()->getEventDispatcher()->removeListenersForTarget(this);
  forEachChildSnapshot(this, [](Node* child) { child->cleanup(); });
}

// --- drawing ---

void Node::visit(DrawList& list, const AffineTransform& parentTransform, bool parentDirty) {
  // Skips the children along with the node. Its own pending change is kept too, since the flag is
  // cleared only further down.
  if (!_visible) {
    // Hidden, it misses what changes above it: it takes all of that in when shown again.
    if (parentDirty) _worldChange = Change::All;
    return;
  }
  // Under an unchanged parent, a move changes only the world translation.
  const bool dirty = parentDirty || _worldChange != Change::None;
  // A full change needs the whole product, as does a parent change of any kind, because the
  // parent's matrix may have turned or scaled.
  if (parentDirty || _worldChange == Change::All) {
    _worldTransform = parentTransform * getNodeToParentTransform();
  } else if (dirty) {
    const AffineTransform& local = getNodeToParentTransform();
    // The local translation is a point in the parent's space, so mapping it through the parent
    // gives the new world origin; the other four terms stay from the last visit.
    const Vec2 origin = parentTransform.apply({local.tx, local.ty});
    _worldTransform.tx = origin.x;
    _worldTransform.ty = origin.y;
  }
  // Stores only where something changed: a still tree is read, not written, by its visit.
  if (_worldChange != Change::None) _worldChange = Change::None;
  if (_children.empty()) {
    draw(list, _worldTransform);
    return;
  }
  sortAllChildren();
  // Children are neither added nor removed while the tree is visited (refused), and a new
  // order waits for the next visit.
  const bool wasVisiting = _visiting;
  _visiting = true;
  size_t i = 0;
  // Children with negative z-order are drawn behind the node's own picture, the rest in front:
  // with orders -1, 0 and 3, the sequence is -1, the node, 0, 3. Both loops share the index, which
  // relies on the list being sorted.
  for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i) {
    prefetchChild(i + kVisitAhead);
    // Passing on dirty makes the children rebuild their world transforms even if they did not
    // change themselves.
    _children[i]->visit(list, _worldTransform, dirty);
  }
  draw(list, _worldTransform);
  for (; i < _children.size(); ++i) {
    prefetchChild(i + kVisitAhead);
    _children[i]->visit(list, _worldTransform, dirty);
  }
  _visiting = wasVisiting;
}

void Node::prefetchChild(size_t index) const {
  // Expected near the end of the list, where looking ahead runs past the last child.
  if (index >= _children.size()) return;
  const Node* child = _children[index];
  prefetch(child);
  prefetch(&child->_transform);
  prefetch(&child->_children);
  // What a drawing node keeps for its draw lies right after the node's own members.
  const char* after = reinterpret_cast<const char*>(child) + sizeof(Node);
  prefetch(after);
  prefetch(after + 64);
  prefetch(after + 128);
}

void Node::draw(DrawList&, const AffineTransform&) {}

// --- actions ---

Action* Node::runAction(Action* action) {
  if (!action) {
    ENGINE_REFUSE("null action ignored");
    return nullptr;
  }
  // The last argument is true for a node off stage, so the action does not start before the node
  // enters. The timer calls below pass the same flag.
  getActionManager()->addAction(action, this, !_running);
  return action;
}

void Node::stopAllActions() {
  getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
  getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
  getActionManager()->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
  getActionManager()->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
  return getActionManager()->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
  return getActionManager()->getNumberOfRunningActionsInTarget(this);
}

// --- timers ---

void Node::scheduleUpdate(int priority) {
  _hasTimers = true;
  // The callback holds a bare pointer to this node. Setting _hasTimers is what makes the
  // destructor withdraw it, so each path that schedules has to set the flag.
  getScheduler()->scheduleUpdate([this](float dt) { update(dt); }, this, priority, !_running);
}

void Node::unscheduleUpdate() {
  getScheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat,
                    float delay, const std::string& key) {
  _hasTimers = true;
  getScheduler()->schedule(std::move(callback), this, interval, repeat, delay, !_running, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
  schedule(std::move(callback), interval, kRepeatForever, 0, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
  // Interval 0 and repeat 0: a single call once the delay has passed.
  schedule(std::move(callback), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
  getScheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
  return getScheduler()->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
  // The flag may be true with no timers left, since the single unschedule calls do not clear it;
  // that costs one needless request here. It is cleared only after everything has been withdrawn.
  if (_hasTimers) getScheduler()->unscheduleTimersForTarget(this);
  _hasTimers = false;
}

void Node::pause() {
  getScheduler()->pauseTarget(this);
}

void Node::resume() {
  getScheduler()->resumeTarget(this);
}

ActionManager* Node::getActionManager() const {
  return Director::getInstance()->getActionManager();
}

Scheduler* Node::getScheduler() const {
  return Director::getInstance()->getScheduler();
}

}  // namespace engine
