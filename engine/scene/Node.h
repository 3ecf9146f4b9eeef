#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/RefVector.h"

namespace engine {

class Action;
class ActionManager;
class DrawList;
class Scheduler;

// A value a node carries for the game: nothing, an int, a string or a retained object.
using UserValue = std::variant<std::monostate, int, std::string, RefPtr<Ref>>;

// Element of the scene graph. Children are ordered by z-order, ties by order of arrival.
// Coordinates: design points, origin bottom-left, y up; rotation in degrees clockwise.
class Node : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  static Node* create();
  Node();
  ~Node() override;
  virtual bool init() { return true; }

  // Class name for the tree dump and type queries.
  virtual const char* getTypeName() const { return "Node"; }

  // --- children ---
  void addChild(Node* child, int localZOrder, int tag);
  void addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0, kKeepTag); }
  void addChild(Node* child, int localZOrder) { addChild(child, localZOrder, kKeepTag); }
  void addChild(Node* child, int localZOrder, const std::string& name);
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  template <class T>
  T* getChildByTag(int tag) const {
    return dynamic_cast<T*>(getChildByTag(tag));
  }
  template <class T>
  T* getChildByName(const std::string& name) const {
    return dynamic_cast<T*>(getChildByName(name));
  }
  // In drawing order (z-order, then arrival).
  const RefVector<Node>& getChildren() const;
  size_t getChildrenCount() const { return _children.size(); }
  Node* getParent() const { return _parent; }

  // Clean-up stops the actions and timers of the whole subtree and removes its event
  // listeners; without it a removed node can be added elsewhere and carry on.
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeChildByName(const std::string& name, bool cleanup = true);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  // A new z-order also counts as a new arrival, so the child goes on top of its equals.
  void reorderChild(Node* child, int localZOrder);
  void setLocalZOrder(int localZOrder);
  int getLocalZOrder() const { return _localZOrder; }
  void sortAllChildren() const;

  // --- identity ---
  int getTag() const { return _tag; }
  void setTag(int tag) { _tag = tag; }
  const std::string& getName() const { return _name; }
  void setName(const std::string& name) { _name = name; }
  void setUserValue(UserValue value) { _userValue = std::move(value); }
  const UserValue& getUserValue() const { return _userValue; }
  void setUserObject(Ref* object) { _userValue = RefPtr<Ref>(object); }
  // Null unless the user value is an object.
  Ref* getUserObject() const;
  // The user value as int or string, or the fallback when it is something else.
  int getUserInt(int fallback = 0) const;
  std::string getUserString(const std::string& fallback = "") const;

  // --- geometry ---
  void setPosition(const Vec2& position) {
    _position = position;
    markMoved();
  }
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return _position; }
  void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
  void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
  float getPositionX() const { return _position.x; }
  float getPositionY() const { return _position.y; }
  void setAnchorPoint(const Vec2& anchor);
  const Vec2& getAnchorPoint() const { return _anchorPoint; }
  Vec2 getAnchorPointInPoints() const;
  virtual void setContentSize(const Size& size);
  const Size& getContentSize() const { return _contentSize; }
  // Layers and scenes are placed by their bottom-left corner whatever their anchor; the
  // anchor still centres scale and rotation.
  void setIgnoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }
  void setScale(float scale);
  void setScale(float scaleX, float scaleY);
  void setScaleX(float scaleX);
  void setScaleY(float scaleY);
  // The x scale; meaningful when both are equal.
  float getScale() const { return _scaleX; }
  float getScaleX() const { return _scaleX; }
  float getScaleY() const { return _scaleY; }
  void setRotation(float degrees);
  float getRotation() const { return _rotation; }
  void setVisible(bool visible) { _visible = visible; }
  bool isVisible() const { return _visible; }

  // --- colour ---
  virtual void setOpacity(uint8_t opacity);
  uint8_t getOpacity() const { return _realOpacity; }
  // After cascading from parents that cascade.
  uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
  virtual void setColor(const Color3B& color);
  const Color3B& getColor() const { return _realColor; }
  const Color3B& getDisplayedColor() const { return _displayedColor; }
  // Whether this node passes its opacity / colour on to its children.
  void setCascadeOpacityEnabled(bool enabled);
  bool isCascadeOpacityEnabled() const { return _cascadeOpacity; }
  void setCascadeColorEnabled(bool enabled);
  bool isCascadeColorEnabled() const { return _cascadeColor; }

  // --- transforms ---
  const AffineTransform& getNodeToParentTransform() const;
  AffineTransform getNodeToWorldTransform() const;
  AffineTransform getWorldToNodeTransform() const;
  // Local coordinates are relative to the node's bottom-left corner; the AR variants to its
  // anchor point.
  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
  // Content rectangle in the parent's coordinates; a node drawn by a pose (a skeleton) gives
  // the pose's.
  virtual Rect getBoundingBox() const;

  // --- life cycle ---
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();
  bool isRunning() const { return _running; }
  // Stops actions and timers and removes event listeners of this node and its subtree.
  virtual void cleanup();

  // --- drawing ---
  // Draws the subtree in order: children below zero, this node, the other children.
  virtual void visit(DrawList& list, const AffineTransform& parentTransform, bool parentDirty);
  // Draws this node alone with its world transform. Nothing for a plain node.
  virtual void draw(DrawList& list, const AffineTransform& transform);

  // --- actions ---
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  void stopAllActionsByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;

  // --- timers ---
  // update(dt) every frame, lower priority first.
  void scheduleUpdate(int priority = 0);
  void unscheduleUpdate();
  virtual void update(float dt);
  // Interval 0 means every frame; repeat is the number of extra runs after the first
  // (kRepeatForever for no end); delay before the first run.
  static constexpr unsigned kRepeatForever = 0xffffffffu;
  void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                const std::string& key);
  void schedule(std::function<void(float)> callback, float interval, const std::string& key);
  void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  void unscheduleAllCallbacks();
  // Freezes / thaws this node's timers and actions (not its children's).
  void pause();
  void resume();

  ActionManager* getActionManager() const;
  Scheduler* getScheduler() const;

 protected:
  static constexpr int kKeepTag = -0x7fffffff;
  // Why child may not be added here; empty when it may.
  std::string refusalToAdopt(const Node* child) const;
  // This node or one of its ancestors is visiting its children: the tree is being drawn.
  bool isInVisit() const;
  void insertChild(Node* child, int localZOrder);
  void detachChild(Node* child, bool cleanup);
  // Recomputes the displayed opacity / colour of this subtree from the parent's. Nodes that
  // keep coloured vertices override them and call the base.
  virtual void updateDisplayedOpacity(uint8_t parentOpacity);
  virtual void updateDisplayedColor(const Color3B& parentColor);
  // Asks the cache for what visiting the child at `index` reads, if there is one.
  void prefetchChild(size_t index) const;
  // What changed since a transform was built: a move alone leaves its other parts as they are.
  enum class Change : uint8_t { None, Translation, All };
  void markTransformDirty() {
    _localChange = Change::All;
    _worldChange = Change::All;
  }
  void markMoved() {
    if (_localChange == Change::None) _localChange = Change::Translation;
    if (_worldChange == Change::None) _worldChange = Change::Translation;
  }
  // Opacity / colour a new child inherits from this node.
  uint8_t opacityForChildren() const { return _cascadeOpacity ? _displayedOpacity : 255; }
  Color3B colorForChildren() const { return _cascadeColor ? _displayedColor : Color3B::white(); }

  // What every frame reads comes first, so that moving and drawing a node touches few cache
  // lines; names, user values and colours are read rarely.
  Vec2 _position;
  Vec2 _anchorPoint;
  Size _contentSize;
  float _scaleX = 1;
  float _scaleY = 1;
  float _rotation = 0;
  // Kept with the rotation so rebuilding a transform after a move costs no sine.
  float _rotationSin = 0;  // of -rotation
  float _rotationCos = 1;
  int _localZOrder = 0;
  mutable Change _localChange = Change::All;  // of _transform
  Change _worldChange = Change::All;          // of _worldTransform, applied at the next visit
  bool _visible = true;
  bool _running = false;
  bool _visiting = false;  // its children are being visited
  bool _ignoreAnchorPointForPosition = false;
  mutable bool _reorderChildDirty = false;
  bool _hasTimers = false;             // the scheduler may hold timers of this node
  mutable AffineTransform _transform;  // node to parent
  mutable Vec2 _turnedAnchor;          // the anchor through its linear part: what a move keeps
  AffineTransform _worldTransform;     // valid during and after visit
  Node* _parent = nullptr;
  mutable RefVector<Node> _children;

  uint64_t _orderOfArrival = 0;
  std::string _name;
  UserValue _userValue;
  uint8_t _realOpacity = 255;
  uint8_t _displayedOpacity = 255;
  bool _cascadeOpacity = false;
  bool _cascadeColor = false;
  Color3B _realColor;
  Color3B _displayedColor;
  int _tag = kInvalidTag;  // last, in what would be padding: the node keeps its size
};

}  // namespace engine
