/*
 * Drives touches and keys through the director's event dispatcher and compares the callbacks that
 * ran with an expected list. Recording listeners append to one shared list, which a test takes and
 * empties between steps, so each comparison covers only what happened since the last one. The
 * harness supplies the running scene, the input and the frames. The tests cover the order of
 * delivery, swallowing, listener lifetime, changes made during dispatch, finger tracking and
 * queued input.
 */
#include "engine/event/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace engine {
namespace {

// Records who heard what, as "name:phase".
class EventDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::create();
    h.run(scene);
  }

  // Ties the recorder to a node, so its turn depends on where that node is drawn. By default it
  // takes the touch and swallows it, which hides the touch from listeners below.
  EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool takes = true,
                                     bool swallows = true) {
    EventListenerTouchOneByOne* l = touchRecorder(name, takes, swallows);
    dispatcher().addEventListenerWithSceneGraphPriority(l, node);
    return l;
  }
  EventListenerTouchOneByOne* listenFixed(int priority, const std::string& name) {
    // Takes without swallowing, so the listeners after it are still heard and the full order can
    // be checked.
    EventListenerTouchOneByOne* l = touchRecorder(name, true, false);
    dispatcher().addEventListenerWithFixedPriority(l, priority);
    return l;
  }
  EventListenerTouchOneByOne* touchRecorder(const std::string& name, bool takes, bool swallows) {
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallows);
    // The captures copy name and takes, so the callbacks stay valid after the caller's string is
    // gone. The return value decides whether this listener gets the rest of the touch.
    l->onTouchBegan = [=](Touch* t, Event*) {
      heard.push_back(name + ":began" + std::to_string(t->getId()));
      return takes;
    };
    l->onTouchMoved = [=](Touch* t, Event*) {
      heard.push_back(name + ":moved" + std::to_string(t->getId()));
    };
    l->onTouchEnded = [=](Touch* t, Event*) {
      heard.push_back(name + ":ended" + std::to_string(t->getId()));
    };
    l->onTouchCancelled = [=](Touch*, Event*) { heard.push_back(name + ":cancelled"); };
    return l;
  }
  Node* addNode(Node* parent, int z, const std::string& name) {
    Node* node = Layer::create();
    node->setName(name);
    parent->addChild(node, z);
    return node;
  }
  void tap() { h.tap(10, 10); }
  // Leaves the list empty, so a later check does not see these entries again.
  std::vector<std::string> take() { return std::exchange(heard, {}); }
  EventDispatcher& dispatcher() { return *Director::getInstance()->getEventDispatcher(); }

  testing::Harness h;
  Scene* scene = nullptr;
  std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

TEST_F(EventDispatcherTest, ATouchGoesTopmostFirstAndStopsAtTheFirstSwallowingTaker) {
  struct Case {
    const char* what;
    bool topTakes, topSwallows;
    Heard expected;
  } cases[] = {
      {"swallowing top", true, true, {"top:began0", "top:ended0"}},
      {"top passes on", false, true, {"top:began0", "bottom:began0", "bottom:ended0"}},
      {"top shares", true, false, {"top:began0", "bottom:began0", "top:ended0", "bottom:ended0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous row's nodes must go first, or their listeners would be heard in this row too.
    scene->removeAllChildren();
    // Added top first: drawing order, not arrival, decides.
    listen(addNode(scene, 2, "top"), "top", c.topTakes, c.topSwallows);
    listen(addNode(scene, 1, "bottom"), "bottom");
    // In the "top passes on" row the top has swallowing set but declines the touch, so the bottom
    // still gets it, and the top hears no end.
    tap();
    EXPECT_EQ(take(), c.expected);
  }
}

TEST_F(EventDispatcherTest, OrderFollowsDrawingAndFixedPrioritiesWrapTheSceneGraph) {
  Node* parent = addNode(scene, 0, "parent");
  Node* below = addNode(parent, -1, "below");  // drawn before its parent
  Node* above = addNode(parent, 0, "above");   // drawn after its parent
  Node* later = addNode(parent, 0, "later");   // same z, arrived later: on top of "above"
  Node* grand = addNode(below, 5, "grand");    // inside "below": still under "parent"
  // None of these swallows, so a single touch visits the whole list.
  for (Node* n : {parent, below, above, later, grand}) listen(n, n->getName(), true, false);
  listenFixed(5, "fixed5");
  listenFixed(-1, "fixed-1");
  listenFixed(-7, "fixed-7");
  listenFixed(0, "fixed0");  // 0 is taken as 1

  h.touchDown(1, 1);
  Heard began;
  // Keeps only the name: "later:began0" becomes "later".
  for (const std::string& s : take()) began.push_back(s.substr(0, s.find(':')));
  // Drawing runs below, grand, parent, above, later; the scene-graph part is that list reversed.
  // Negative priorities come before it and positive ones after it, both in ascending order.
  EXPECT_EQ(began, (Heard{"fixed-7", "fixed-1", "later", "above", "parent", "grand", "below",
                          "fixed0", "fixed5"}));

  // Reordering is seen by the next touch.
  h.touchUp(1, 1);
  take();
  // With z -5 it is drawn even before "below" at -1, so it drops from the first scene-graph place,
  // index 2, to the last, index 6.
  later->setLocalZOrder(-5);
  h.touchDown(1, 1);
  Heard order = take();
  EXPECT_EQ(order[2], "above:began0");
  EXPECT_EQ(order[6], "later:began0");
}

TEST_F(EventDispatcherTest, ListenersHearOnlyWhileTheirNodeRunsInTheRunningScene) {
  // This reference keeps the node alive while it is out of the scene, so the same node can be
  // taken out and put back.
  RefPtr<Node> loose(Layer::create());
  listen(loose.get(), "loose");
  tap();
  EXPECT_TRUE(take().empty()) << "never added to the scene";

  scene->addChild(loose.get());
  tap();
  EXPECT_EQ(take(), (Heard{"loose:began0", "loose:ended0"}));

  loose->removeFromParentAndCleanup(false);
  tap();
  EXPECT_TRUE(take().empty()) << "removed without clean-up: kept but silent";
  EXPECT_TRUE(dispatcher().hasListenersForTarget(loose.get()));
  scene->addChild(loose.get());
  tap();
  EXPECT_EQ(take().size(), 2u) << "back in the scene";

  Node* child = addNode(loose.get(), 0, "child");
  listen(child, "child");
  loose->removeFromParent();  // with clean-up: the subtree's listeners are gone
  EXPECT_FALSE(dispatcher().hasListenersForTarget(loose.get()));
  EXPECT_FALSE(dispatcher().hasListenersForTarget(child));
  // Being back in the scene does not revive the listeners: clean-up removed them, whereas the
  // earlier removal only silenced them.
  scene->addChild(loose.get());
  tap();
  EXPECT_TRUE(take().empty());

  // A scene that is no longer running keeps its listeners silent.
  listen(addNode(scene, 0, "old"), "old");
  h.run(Scene::create());
  h.step();
  tap();
  EXPECT_TRUE(take().empty());
}

TEST_F(EventDispatcherTest, RemovingListenersAndNodesDuringDispatchIsSafe) {
  Node* top = addNode(scene, 2, "top");
  Node* bottom = addNode(scene, 1, "bottom");
  // The reference outlives the dispatcher's own, so the listener can still be asked about its
  // registration at the end.
  RefPtr<EventListenerTouchOneByOne> victim(listen(bottom, "bottom"));
  EventListenerTouchOneByOne* killer = listen(top, "top", true, false);
  killer->onTouchBegan = [&](Touch*, Event*) {
    heard.push_back("top:began");
    // The bottom listener comes after this one and has not been called yet, so it must miss even
    // the touch now being dispatched.
    dispatcher().removeEventListener(victim.get());
    return true;
  };
  killer->onTouchEnded = [&](Touch*, Event*) {
    heard.push_back("top:ended");
    top->removeFromParent();  // the node, its listener and this very function go away
  };
  tap();
  EXPECT_EQ(take(), (Heard{"top:began", "top:ended"}));
  // One listener was removed by hand, the other went with its node.
  EXPECT_EQ(dispatcher().getListenerCount(), 0u);
  EXPECT_FALSE(victim->isRegistered());

  // A listener removed while it holds a touch hears nothing more of it.
  EventListenerTouchOneByOne* holder = listen(bottom, "bottom");
  h.touchDown(5, 5);
  dispatcher().removeEventListener(holder);
  h.touchMove(6, 6);
  h.touchUp(6, 6);
  EXPECT_EQ(take(), (Heard{"bottom:began0"}));
}

TEST_F(EventDispatcherTest, EachFingerIsTrackedByItsOwnId) {
  EventListenerTouchOneByOne* l = listen(addNode(scene, 0, "layer"), "layer");
  std::vector<Vec2> starts;
  // Replaces the recorder's own callback, so these entries read "ended1" without the layer's name.
  l->onTouchEnded = [&](Touch* t, Event*) {
    heard.push_back("ended" + std::to_string(t->getId()));
    starts.push_back(t->getStartLocation());
    // Finger 0 is lifted at (50, 60) without having been moved there, so the release itself must
    // update the location while the start stays at (10, 10).
    EXPECT_EQ(t->getLocation(), Vec2(50, 60));
  };
  h.touchMove(1, 1, 3);  // never went down: dropped
  h.touchUp(1, 1, 3);
  h.touchDown(10, 10, 0);
  h.touchDown(20, 20, 1);
  h.touchMove(50, 60, 1);
  h.touchUp(50, 60, 1);
  h.touchUp(50, 60, 0);
  EXPECT_EQ(take(), (Heard{"layer:began0", "layer:began1", "layer:moved1", "ended1", "ended0"}));
  EXPECT_EQ(starts, (std::vector<Vec2>{{20, 20}, {10, 10}}));

  // A second "down" for a finger already down cancels the first.
  h.touchDown(1, 1, 0);
  h.touchDown(2, 2, 0);
  EXPECT_EQ(take(), (Heard{"layer:began0", "layer:cancelled", "layer:began0"}));

  dispatcher().setEnabled(false);
  h.touchUp(2, 2, 0);
  h.tap(2, 2);
  dispatcher().setEnabled(true);
  // Finger 0 went down before the dispatcher was disabled. Its release finds no touch to end, even
  // though events are delivered again.
  h.touchUp(2, 2, 0);
  EXPECT_TRUE(take().empty()) << "a disabled dispatcher drops events and forgets touches";
}

TEST_F(EventDispatcherTest, KeysReachNodeAndFixedListenersUntilOneStopsThem) {
  // Makes a key listener that records presses and releases under its name. With stop set it ends
  // the event on release only; a press still travels on.
  auto keys = [&](const std::string& name, bool stop) {
    auto* l = EventListenerKeyboard::create();
    l->onKeyPressed = [=](KeyCode k, Event*) {
      heard.push_back(name + (k == KeyCode::Back ? ":backDown" : ":other"));
    };
    l->onKeyReleased = [=](KeyCode k, Event* e) {
      heard.push_back(name + (k == KeyCode::Back ? ":backUp" : ":other"));
      if (stop) e->stopPropagation();
    };
    return l;
  };
  Node* layer = addNode(scene, 0, "layer");
  dispatcher().addEventListenerWithSceneGraphPriority(keys("layer", false), layer);
  dispatcher().addEventListenerWithFixedPriority(keys("first", false), -1);
  dispatcher().addEventListenerWithFixedPriority(keys("last", false), 1);
  h.back();
  // The press reaches the three listeners before the release starts.
  EXPECT_EQ(take(), (Heard{"first:backDown", "layer:backDown", "last:backDown", "first:backUp",
                           "layer:backUp", "last:backUp"}));

  dispatcher().addEventListenerWithSceneGraphPriority(keys("stopper", true),
                                                      addNode(scene, 1, "stopper"));
  // Sends a release alone. "first" has priority -1 and runs ahead of the scene graph; "stopper" at
  // z 1 is above "layer" at z 0, so neither "layer" nor "last" hears it.
  dispatcher().dispatchKey(KeyCode::Back, false);
  EXPECT_EQ(take(), (Heard{"first:backUp", "stopper:backUp"}));
}

TEST_F(EventDispatcherTest, QueuedInputIsDeliveredInOrderByTheNextFrame) {
  listen(addNode(scene, 0, "layer"), "layer");
  dispatcher().queueTouch(TouchPhase::Began, 0, Vec2(1, 1));
  dispatcher().queueTouch(TouchPhase::Moved, 0, Vec2(2, 2));
  dispatcher().queueTouch(TouchPhase::Ended, 0, Vec2(2, 2));
  // Queuing must not call listeners at once; they run in the frame stepped below.
  EXPECT_TRUE(heard.empty());
  h.step();
  EXPECT_EQ(take(), (Heard{"layer:began0", "layer:moved0", "layer:ended0"}));
}

}  // namespace
}  // namespace engine
