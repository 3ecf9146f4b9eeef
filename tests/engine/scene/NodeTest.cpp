/*
 * Exercises the scene tree: child order, refused links, transforms, cascading opacity and colour,
 * enter and exit, actions, timers and object lifetime. Each test creates a Harness before its
 * nodes; those that need frames hand a Scene to run() and advance it with step(). Small Node
 * subclasses write what happens to them into logs or flags owned by the test, which are then
 * compared with the expected order. A node that must survive a frame outside the tree is retained
 * first, because the pool drops unowned nodes when a frame ends.
 */
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/action/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"

using engine::AffineTransform;
using engine::Color3B;
using engine::Node;
using engine::Rect;
using engine::Renderer;
using engine::Scene;
using engine::Size;
using engine::Vec2;

namespace {

// Writes what happens to it into a shared log: life cycle and drawing.
class Probe : public Node {
 public:
  // The log is set before the node can join a tree, since the callbacks below write through the
  // pointer without checking it.
  static Probe* create(const std::string& id, std::vector<std::string>* log) {
    auto* p = engine::createRef<Probe>();
    p->_id = id;
    p->_log = log;
    return p;
  }
  // Logging comes before the base call, which enters the children, so a parent's line stands ahead
  // of those of its children.
  void onEnter() override {
    _log->push_back("enter " + _id);
    Node::onEnter();
  }
  // As with entering, the line is written before the base call passes the exit on to the children.
  void onExit() override {
    _log->push_back("exit " + _id);
    Node::onExit();
  }
  // Nothing is passed on to the children here: the visit of the tree draws them, not their
  // parent's draw().
  void draw(engine::DrawList&, const AffineTransform&) override { _log->push_back("draw " + _id); }

 private:
  std::string _id;
  // Not owned: the log has to outlive the probe, whose exit may come as late as the end of the
  // harness.
  std::vector<std::string>* _log = nullptr;
};

// Moves its target right by 60 points a second, forever.
engine::Action* drift() {
  // The tests below see this as 1 point per step(): 60 points a second over 60 frames.
  return engine::RepeatForever::create(engine::MoveBy::create(1.0f, Vec2(60, 0)));
}

// Gives the names in the order the parent keeps its children, so a test can check sorting without
// drawing a frame.
std::vector<std::string> childIds(const Node* parent) {
  std::vector<std::string> ids;
  for (Node* child : parent->getChildren()) ids.push_back(child->getName());
  return ids;
}

Node* named(const std::string& name) {
  Node* n = Node::create();
  n->setName(name);
  return n;
}

}  // namespace

TEST(Node, ChildrenOrderByZThenArrival) {
  engine::testing::Harness h;
  Node* parent = Node::create();
  parent->addChild(named("a"), 1);
  parent->addChild(named("b"), -1);
  parent->addChild(named("c"), 1);
  parent->addChild(named("d"), 0);
  parent->addChild(named("e"), 1);
  // Lowest z first, b at -1 and d at 0; then a, c and e share z 1 and keep the order in which they
  // were added.
  EXPECT_EQ(childIds(parent), (std::vector<std::string>{"b", "d", "a", "c", "e"}));

  // A reorder to the same z counts as a new arrival: on top of its equals.
  parent->reorderChild(parent->getChildByName("a"), 1);
  EXPECT_EQ(childIds(parent), (std::vector<std::string>{"b", "d", "c", "e", "a"}));
  // Moving e to -5 puts it below b at -1, and the new order can be read without a frame in
  // between.
  parent->getChildByName("e")->setLocalZOrder(-5);
  EXPECT_EQ(childIds(parent), (std::vector<std::string>{"e", "b", "d", "c", "a"}));
}

TEST(Node, LookupAndBadInput) {
  engine::testing::Harness h;
  Node* parent = Node::create();
  Node* child = Node::create();
  // The type of the third argument picks the overload: a number becomes the tag, a string the
  // name.
  parent->addChild(child, 0, 7);
  parent->addChild(Node::create(), 0, "label");
  EXPECT_EQ(parent->getChildByTag(7), child);
  EXPECT_NE(parent->getChildByName("label"), nullptr);
  EXPECT_EQ(parent->getChildByTag(8), nullptr);
  EXPECT_EQ(parent->getChildByName("missing"), nullptr);
  // Tag 7 does exist, but on a plain Node, so the typed lookup gives null instead of a wrongly
  // cast pointer.
  EXPECT_EQ(parent->getChildByTag<engine::LayerColor>(7), nullptr);

  // A child with a parent, the node itself and null are refused.
  Node* other = Node::create();
  // The child stays with its first parent; it is not moved over. To change parents it must be
  // removed first.
  other->addChild(child);
  other->addChild(other);
  other->addChild(nullptr);
  EXPECT_EQ(other->getChildrenCount(), 0u);
  EXPECT_EQ(child->getParent(), parent);
  parent->removeChildByTag(99);  // only a log line
  // Removing a node that is no child of this parent changes nothing, so both children are still
  // counted below.
  parent->removeChild(Node::create());
  EXPECT_EQ(parent->getChildrenCount(), 2u);
}

TEST(Node, AnAncestorIsRefusedAsAChildLikeTheNodeItself) {
  engine::testing::Harness h;
  LogCapture logs;
  Node* root = named("root");
  Node* a = named("a");
  Node* b = named("b");
  root->addChild(a);
  a->addChild(b);
  a->addChild(root);  // its parent
  b->addChild(root);  // further up
  // A refused add must have no side effect either: the name passed along may not stick, and "a" is
  // still called "a" below.
  b->addChild(a, 0, "renamed");
  EXPECT_EQ(root->getParent(), nullptr);
  EXPECT_EQ(a->getParent(), root);
  EXPECT_EQ(a->getName(), "a");
  EXPECT_EQ(b->getChildrenCount(), 0u);
  // One line for each refused add: root under a, root under b, and a under b.
  EXPECT_EQ(logs.count({"Node::addChild: ", "is an ancestor of"}), 3u);
  // The tree is still a tree: walks of it end.
  Scene* scene = Scene::create();
  scene->addChild(root);
  h.run(scene);
  h.step();
  // Finding b by name searches down from the scene through root and a, which would not end if one
  // of the refused links had made a loop.
  EXPECT_EQ(h.findByName<Node>("b"), b);
}

// A node that meddles with the tree while it is drawn.
class Meddler : public Node {
 public:
  // May be empty, in which case drawing does nothing; the test clears it to stop the meddling
  // after one frame.
  std::function<void()> whileDrawn;
  void draw(engine::DrawList&, const AffineTransform&) override {
    if (whileDrawn) whileDrawn();
  }
};

TEST(Node, TreeChangesWhileTheTreeIsDrawnAreRefusedOrWaitForTheNextVisit) {
  engine::testing::Harness h;
  LogCapture logs;
  Scene* scene = Scene::create();
  auto* meddler = engine::createRef<Meddler>();
  meddler->setName("meddler");
  Node* sibling = named("sibling");
  scene->addChild(meddler);
  scene->addChild(sibling);
  h.run(scene);
  bool reordered = false;
  meddler->whileDrawn = [&] {
    // This call and the next three (add, remove, remove all) would change the child list while it
    // is being walked. All four are refused, each with its own log line, which makes the count of
    // 4 below.
    meddler->removeFromParent();
    scene->addChild(named("late"));
    scene->removeChild(sibling);
    scene->removeAllChildren();
    // A new z is accepted, unlike the calls above, but the sorting is put off: the check that
    // follows still sees the old order within this draw.
    if (!reordered) sibling->setLocalZOrder(-1);  // waits for the next visit
    reordered = true;
    EXPECT_EQ(childIds(scene), (std::vector<std::string>{"meddler", "sibling"}));
  };
  h.step();
  EXPECT_EQ(logs.count({"while its tree is drawn"}), 4u);
  // The callback is cleared before the tree is used again, so no later draw can run it.
  meddler->whileDrawn = nullptr;
  // Once the frame is over the pending z of -1 has taken effect, and the sibling now comes before
  // the meddler at 0.
  EXPECT_EQ(childIds(scene), (std::vector<std::string>{"sibling", "meddler"}));
  // Outside drawing the same calls work.
  meddler->removeFromParent();
  EXPECT_EQ(childIds(scene), (std::vector<std::string>{"sibling"}));
}

TEST(Node, UserValueHoldsIntStringOrRetainedObject) {
  engine::testing::Harness h;
  Node* n = Node::create();
  EXPECT_EQ(n->getUserObject(), nullptr);
  n->setUserValue(5);
  EXPECT_EQ(n->getUserInt(), 5);
  // Asking for a type other than the one held gives the caller's default and converts nothing: the
  // 5 does not become "5".
  EXPECT_EQ(n->getUserString("none"), "none");
  n->setUserValue(std::string("bamsi"));
  EXPECT_EQ(n->getUserString(), "bamsi");
  EXPECT_EQ(n->getUserInt(-1), -1);
  Node* object = Node::create();
  n->setUserObject(object);
  // One reference dates from creation and the other is held by the user value, so the object lives
  // at least as long as it is set here.
  EXPECT_EQ(object->getReferenceCount(), 2u);
  EXPECT_EQ(n->getUserObject(), object);
}

// Each case sets up one parentless node, so its world space is also the space in which the
// bounding box is given.
TEST(Node, TransformsConversionsAndBoundingBox) {
  engine::testing::Harness h;
  struct Case {
    const char* what;
    Vec2 position, anchor;
    Size size;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Vec2 local, world;  // a point of the node and where it lands in the parent
    Rect box;
  };
  // Mirrored x, worked through: local (0, 0) lies 50 left of and 25 below the anchor; scale -1
  // turns that into 50 right, so it lands at (150, 75). With the anchor ignored, the unscaled
  // corner sits at the position while scaling still happens about the centre: (0 - 50) * 0.5 + 50
  // = 25.
  const Case cases[] = {
      {"plain", {10, 20}, {0, 0}, {100, 50}, 1, 1, 0, false, {0, 0}, {10, 20}, {10, 20, 100, 50}},
      {"centred anchor",
       {100, 100},
       {0.5f, 0.5f},
       {100, 50},
       1,
       1,
       0,
       false,
       {50, 25},
       {100, 100},
       {50, 75, 100, 50}},
      {"scale about anchor",
       {100, 100},
       {0.5f, 0.5f},
       {100, 50},
       2,
       2,
       0,
       false,
       {0, 0},
       {0, 50},
       {0, 50, 200, 100}},
      {"mirrored x",
       {100, 100},
       {0.5f, 0.5f},
       {100, 50},
       -1,
       1,
       0,
       false,
       {0, 0},
       {150, 75},
       {50, 75, 100, 50}},
      {"rotation is clockwise",
       {0, 0},
       {0, 0},
       {10, 10},
       1,
       1,
       90,
       false,
       {10, 0},
       {0, -10},
       {0, -10, 10, 10}},
      {"layers ignore the anchor for position",
       {0, 0},
       {0.5f, 0.5f},
       {1024, 614},
       1,
       1,
       0,
       true,
       {0, 0},
       {0, 0},
       {0, 0, 1024, 614}},
      {"ignored anchor still centres scale",
       {0, 0},
       {0.5f, 0.5f},
       {100, 100},
       0.5f,
       0.5f,
       0,
       true,
       {0, 0},
       {25, 25},
       {25, 25, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* n = Node::create();
    n->setPosition(c.position);
    n->setAnchorPoint(c.anchor);
    n->setContentSize(c.size);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
    EXPECT_TRUE(n->convertToWorldSpace(c.local).fuzzyEquals(c.world, 1e-3f));
    // The same pair of points read backwards checks the inverse transform as well.
    EXPECT_TRUE(n->convertToNodeSpace(c.world).fuzzyEquals(c.local, 1e-3f));
    Rect box = n->getBoundingBox();
    EXPECT_TRUE(box.origin.fuzzyEquals(c.box.origin, 1e-3f));
    EXPECT_NEAR(box.size.width, c.box.size.width, 1e-3f);
    EXPECT_NEAR(box.size.height, c.box.size.height, 1e-3f);
  }
}

TEST(Node, TheDrawnTransformFollowsEveryKindOfChangeBetweenFrames) {
  // Moves rebuild only the translation; whatever else changes, in the node or above it, even
  // while it is hidden, must still reach the transform it is drawn with.
  struct Recorder : Node {
    // Keeps the transform handed to draw(), which is what the test compares, not one asked for
    // separately.
    void draw(engine::DrawList&, const AffineTransform& transform) override { drawn = transform; }
    AffineTransform drawn;
  };
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  h.run(scene);
  Node* parent = Node::create();
  parent->setPosition(40, 30);
  parent->setScale(2);
  parent->setRotation(10);
  scene->addChild(parent);
  engine::RefPtr<Recorder> n(engine::createRef<Recorder>());
  n->setContentSize({20, 10});
  n->setAnchorPoint({0.5f, 0.5f});
  parent->addChild(n.get());
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The steps build on each other, so their order matters: a move after a turn, for example, must
  // keep the rotation from the step before while only the translation changes.
  const Change changes[] = {
      {"first frame", [] {}},
      {"moved", [&] { n->setPosition(5, 6); }},
      {"still", [] {}},
      {"moved twice",
       [&] {
         n->setPosition(7, 8);
         // Changes x only and leaves the y of 8 from the line above, so this frame must draw the
         // node at (9, 8).
         n->setPositionX(9);
       }},
      {"moved while the parent turns",
       [&] {
         n->setPosition(1, 2);
         parent->setRotation(25);
       }},
      {"moved while the parent moves",
       [&] {
         n->setPosition(3, 2);
         parent->setPosition(50, 20);
       }},
      {"turned", [&] { n->setRotation(30); }},
      {"moved after the turn", [&] { n->setPosition(-4, 2); }},
      {"turned and moved",
       [&] {
         n->setRotation(45);
         n->setPosition(6, 6);
       }},
      {"scaled", [&] { n->setScale(1.5f, 0.5f); }},
      {"new anchor",
       [&] {
         n->setAnchorPoint({0, 1});
       }},
      {"new size",
       [&] {
         n->setContentSize({8, 30});
       }},
      {"anchor ignored", [&] { n->setIgnoreAnchorPointForPosition(true); }},
      {"moved, box read, moved",
       [&] {
         n->setPosition(2, 2);
         // Reading the box needs the transform in the middle of a frame. The move that follows
         // must still reach the drawing and not be taken as already handled.
         n->getBoundingBox();
         n->setPosition(3, 1);
       }},
      {"turned, box read, moved",
       [&] {
         n->setRotation(90);
         // Here the box is read after a turn: the drawing must get both the new rotation and the
         // later move.
         n->getBoundingBox();
         n->setPosition(0, 0);
       }},
      {"parent scaled only", [&] { parent->setScale(0.5f); }},
      {"hidden while the parent turns",
       [&] {
         n->setVisible(false);
         parent->setRotation(60);
       }},
      {"shown", [&] { n->setVisible(true); }},
      {"moved", [&] { n->setPosition(12, -3); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    h.step();
    // A hidden node is not drawn, so what it recorded is out of date. The parent's turn is checked
    // once the node is shown again.
    if (!n->isVisible()) continue;
    // The expected value is asked for after the frame, so this query cannot have prepared the
    // transform that was just drawn.
    const AffineTransform want = n->getNodeToWorldTransform();
    const AffineTransform& got = n->drawn;
    for (auto [g, w] : {std::pair{got.a, want.a},
                        {got.b, want.b},
                        {got.c, want.c},
                        {got.d, want.d},
                        {got.tx, want.tx},
                        {got.ty, want.ty}}) {
      EXPECT_NEAR(g, w, 1e-4f);
    }
  }
}

TEST(Node, NestedConversionsAndAnchorRelativeVariants) {
  engine::testing::Harness h;
  Node* parent = Node::create();
  parent->setPosition(100, 50);
  parent->setScale(2);
  Node* child = Node::create();
  child->setContentSize(Size(20, 10));
  child->setAnchorPoint(Vec2(0.5f, 0.5f));
  child->setPosition(10, 10);
  parent->addChild(child);
  // The AR variants measure from the anchor, which sits at the child's position: 100 + 2 * 10 =
  // 120 and 50 + 2 * 10 = 70.
  EXPECT_TRUE(child->convertToWorldSpaceAR(Vec2()).fuzzyEquals({120, 70}, 1e-4f));
  // The plain variant measures from the bottom-left corner, in the parent (10 - 10, 10 - 5) = (0,
  // 5), hence (100, 50 + 2 * 5).
  EXPECT_TRUE(child->convertToWorldSpace(Vec2()).fuzzyEquals({100, 60}, 1e-4f));
  EXPECT_TRUE(child->convertToNodeSpaceAR({120, 70}).fuzzyEquals({0, 0}, 1e-4f));
  // Moving the parent moves the child's world position without touching the child.
  parent->setPosition(0, 0);
  EXPECT_TRUE(child->convertToWorldSpaceAR(Vec2()).fuzzyEquals({20, 20}, 1e-4f));
  // A collapsed node still converts to a finite point.
  parent->setScale(0);
  // A scale of 0 has no inverse, and dividing by it would give infinity or NaN. Only finiteness is
  // promised, not a particular point.
  Vec2 p = child->convertToNodeSpace({5, 5});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(Node, OpacityAndColourCascadeOnlyThroughCascadingParents) {
  engine::testing::Harness h;
  Node* root = Node::create();
  Node* mid = Node::create();
  Node* leaf = Node::create();
  root->addChild(mid);
  mid->addChild(leaf);
  leaf->setOpacity(200);
  root->setOpacity(128);
  EXPECT_EQ(mid->getDisplayedOpacity(), 255);  // root does not cascade
  EXPECT_EQ(leaf->getDisplayedOpacity(), 200);

  // The opacities were set earlier, so switching the cascade on has to push root's 128 down at
  // once, without a new setOpacity().
  root->setCascadeOpacityEnabled(true);
  mid->setCascadeOpacityEnabled(true);
  EXPECT_EQ(mid->getDisplayedOpacity(), 128);
  // Integer arithmetic: 200 * 128 / 255 is 100.39 and is cut to 100. The leaf's own value of 200
  // is kept apart, so it can be restored.
  EXPECT_EQ(leaf->getDisplayedOpacity(), 200 * 128 / 255);
  EXPECT_EQ(leaf->getOpacity(), 200);
  // A child added later inherits at once; switching the cascade off restores the children.
  Node* late = Node::create();
  mid->addChild(late);
  EXPECT_EQ(late->getDisplayedOpacity(), 128);
  mid->setCascadeOpacityEnabled(false);
  EXPECT_EQ(late->getDisplayedOpacity(), 255);

  mid->setCascadeColorEnabled(true);
  mid->setColor(Color3B(255, 0, 128));
  leaf->setColor(Color3B(128, 255, 255));
  // Channels are multiplied one by one: 128 * 255 / 255 = 128, 255 * 0 / 255 = 0 and 255 * 128 /
  // 255 = 128.
  EXPECT_EQ(leaf->getDisplayedColor(), Color3B(128, 0, 128));
  EXPECT_EQ(leaf->getColor(), Color3B(128, 255, 255));
}

TEST(Node, EnterExitAndDrawOrder) {
  std::vector<std::string> log;  // outlives the harness, which ends the scenes
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  Probe* parent = Probe::create("parent", &log);
  // The children are added out of z order on purpose, so the logs show sorting and not just the
  // order of arrival.
  parent->addChild(Probe::create("above", &log), 2);
  parent->addChild(Probe::create("below", &log), -1);
  parent->addChild(Probe::create("level", &log), 0);
  Probe* hidden = Probe::create("hidden", &log);
  hidden->addChild(Probe::create("under-hidden", &log));
  // Being hidden affects drawing only: this node and its child still enter with the rest, but
  // neither appears in the draw log.
  hidden->setVisible(false);
  parent->addChild(hidden, 1);
  scene->addChild(parent);
  h.run(scene);
  EXPECT_EQ(log, (std::vector<std::string>{"enter parent", "enter below", "enter level",
                                           "enter hidden", "enter under-hidden", "enter above"}));
  log.clear();
  h.step();
  // Children with a negative z are drawn before their parent and so lie beneath it; those at 0 and
  // above follow it.
  EXPECT_EQ(log,
            (std::vector<std::string>{"draw below", "draw parent", "draw level", "draw above"}));
  log.clear();
  // Added to a running parent: entered at once.
  parent->addChild(Probe::create("late", &log));
  EXPECT_EQ(log, (std::vector<std::string>{"enter late"}));
  log.clear();
  parent->removeFromParent();
  EXPECT_EQ(log.front(), "exit parent");
  // The parent, its five children (below, level, hidden, late, above) and under-hidden: seven
  // exits, hidden nodes included.
  EXPECT_EQ(log.size(), 7u);
}

TEST(Node, ASiblingRemovedOrAddedDuringEnterIsEnteredOnlyWhileAChild) {
  struct Remover : Node {
    std::function<void()> onEnterDo;
    void onEnter() override {
      // The base call comes first, so the node is already running when it starts to change its
      // siblings.
      Node::onEnter();
      if (onEnterDo) onEnterDo();
    }
  };
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  auto* first = engine::createRef<Remover>();
  Node* removed = Node::create();
  Node* added = Node::create();
  // The scene gives up its reference during run(), and isRunning() is still read afterwards.
  removed->retain();
  first->onEnterDo = [&] {
    scene->removeChild(removed);
    scene->addChild(added);
  };
  // The z of 0 makes this node enter before the one at 1, so the removal happens while the scene
  // is still entering its children.
  scene->addChild(first, 0);
  scene->addChild(removed, 1);
  h.run(scene);
  EXPECT_FALSE(removed->isRunning());
  EXPECT_TRUE(added->isRunning());
  removed->release();
}

TEST(Node, CleanupStopsActionsAndTimersOfTheWholeSubtree) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  Node* parent = Node::create();
  Node* child = Node::create();
  Node* grandchild = Node::create();
  parent->addChild(child);
  child->addChild(grandchild);
  scene->addChild(parent);
  h.run(scene);
  int ticks = 0;
  for (Node* n : {parent, child, grandchild}) {
    n->runAction(drift());
    // An interval of 0 fires every frame. The key is shared but belongs to each node separately,
    // so three nodes give three ticks.
    n->schedule([&](float) { ++ticks; }, 0, "tick");
  }
  h.step();
  EXPECT_EQ(ticks, 3);
  EXPECT_GT(grandchild->getPositionX(), 0);

  // Keeps the parent, and through it the whole subtree, alive for the checks after the scene has
  // let go.
  parent->retain();
  parent->removeFromParentAndCleanup(true);
  for (Node* n : {parent, child, grandchild}) {
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(n->isScheduled("tick"));
  }
  parent->release();
}

TEST(Node, RemovedWithoutCleanupCarriesOnElsewhere) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  Node* a = Node::create();
  Node* b = Node::create();
  Node* mover = Node::create();
  scene->addChild(a);
  scene->addChild(b);
  a->addChild(mover);
  h.run(scene);
  int ticks = 0;
  mover->runAction(drift());
  mover->schedule([&](float) { ++ticks; }, 0, "tick");
  h.step();
  // Between the two parents no one else owns the node, and the step() in that gap empties the
  // pool.
  mover->retain();
  mover->removeFromParentAndCleanup(false);
  // Off the scene: paused, but kept.
  h.step();
  EXPECT_EQ(ticks, 1);
  b->addChild(mover);
  mover->release();
  h.step();
  EXPECT_EQ(ticks, 2);
  // Two frames on the scene at 1 point each. The frame spent off it adds neither movement nor a
  // tick.
  EXPECT_NEAR(mover->getPositionX(), 2.0f, 1e-3f);
}

TEST(Node, ActionsAndTimersWaitUntilTheNodeRuns) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  Node* n = Node::create();
  int ticks = 0;
  // The node has no parent yet; the timer is stored and waits, and so does the action below.
  n->scheduleOnce([&](float) { ++ticks; }, 0, "once");
  n->runAction(drift());
  // Three frames pass before the scene takes the node, and without this reference the pool would
  // free it in the first.
  n->retain();
  h.run(scene);
  h.step(3);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(n->getPositionX(), 0);
  scene->addChild(n);
  n->release();
  h.step(3);
  // Three frames have run since the node was added, yet a one-time timer fires just once.
  EXPECT_EQ(ticks, 1);
  EXPECT_NEAR(n->getPositionX(), 3.0f, 1e-3f);
  // pause() freezes this node's own timers and actions only.
  n->pause();
  h.step();
  EXPECT_NEAR(n->getPositionX(), 3.0f, 1e-3f);
  n->resume();
  h.step();
  EXPECT_NEAR(n->getPositionX(), 4.0f, 1e-3f);
}

TEST(Node, PoolFreesUnretainedNodesAfterTheFrame) {
  engine::testing::Harness h;
  struct Watch : Node {
    bool* freed = nullptr;
    // The flag is written through the pointer without a check, so it must be set before the node
    // can die; make() does so at once.
    ~Watch() override { *freed = true; }
  };
  bool looseFreed = false, keptFreed = false, childFreed = false;
  auto make = [](bool* flag) {
    auto* w = engine::createRef<Watch>();
    w->freed = flag;
    return w;
  };
  Scene* scene = Scene::create();
  h.run(scene);
  // The result is dropped, so the pool alone holds this node until the frame ends.
  make(&looseFreed);
  Watch* kept = make(&keptFreed);
  kept->retain();
  scene->addChild(make(&childFreed));
  EXPECT_FALSE(looseFreed);
  h.step();
  EXPECT_TRUE(looseFreed);
  EXPECT_FALSE(keptFreed);
  EXPECT_FALSE(childFreed);
  kept->release();
  // The pool gave up its share during the step, so this was the last reference and the node is
  // freed at once, not at the next frame.
  EXPECT_TRUE(keptFreed);
  scene->removeAllChildren();
  // The scene was the child's last owner, so removing it frees it immediately.
  EXPECT_TRUE(childFreed);
}

TEST(Node, RemovingItselfFromItsOwnTimerIsSafe) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  Node* n = Node::create();
  scene->addChild(n);
  h.run(scene);
  int runs = 0;
  n->schedule(
      [&runs, n](float) {
        ++runs;
        // Removal ends the timer that is running at this moment. It is the last statement, so the
        // callback does not touch the node afterwards.
        n->removeFromParent();
      },
      0, "bye");
  h.step(3);
  // Three frames are stepped but the timer runs only in the first, as removal also cleans up the
  // node's timers.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST(LayerColor, DrawsItsColourWithCascadedOpacity) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  auto* layer = engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 100, 50);
  layer->setPosition(10, 20);
  scene->setCascadeOpacityEnabled(true);
  scene->addChild(layer);
  h.run(scene);
  // 51 of 255 is 0.2. It is set on the scene and reaches the layer through the cascade switched on
  // above.
  scene->setOpacity(51);
  h.step();
  ASSERT_EQ(h.renderer().getDraws().size(), 1u);
  const auto& draw = h.renderer().getDraws()[0];
  EXPECT_EQ(draw.bounds, Rect(10, 20, 100, 50));
  EXPECT_EQ(draw.texture, nullptr);
  EXPECT_EQ(draw.color, engine::Color4B(51, 0, 0, 51));  // 0.2 of red, premultiplied
  // Full screen by default.
  EXPECT_EQ(engine::LayerColor::create()->getContentSize(), Size(1024, 614));
}
