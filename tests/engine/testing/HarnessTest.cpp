/*
 * Drives scenes through the harness without a player: it runs a scene, advances time in whole
 * frames, searches the node tree and sends touches and keys. The tests build a scene first and
 * then hand it to run(), because searches and visibility refer to the scene the director is
 * showing. Frame counts serve as the clock, so the tests can tell exactly when a frame was drawn.
 */
#include "engine/testing/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionFade.h"

using engine::Node;
using engine::Scene;
using engine::Vec2;

TEST(Harness, StartsFreshWithTheDesignSizeAndWholeFrames) {
  {
    // This harness uses a different size and is destroyed at the end of the block; the next one
    // must show no trace of its scene, size or frames.
    engine::testing::Harness h(engine::Size(800, 480));
    h.run(Scene::create());
    h.advance(1.0);
    EXPECT_EQ(h.director().getWinSize(), engine::Size(800, 480));
  }
  engine::testing::Harness h;
  EXPECT_EQ(h.director().getRunningScene(), nullptr);
  EXPECT_EQ(h.director().getWinSize(), engine::Size(1024, 614));
  EXPECT_EQ(h.time(), 0);
  h.run(Scene::create());
  h.advance(0.5);
  // Half a second makes 30 frames, so a frame is 1/60 s.
  EXPECT_EQ(h.director().getTotalFrames(), 30u);
  h.advance(0.01);  // less than a frame still takes one
  EXPECT_EQ(h.director().getTotalFrames(), 31u);
  EXPECT_EQ(h.renderer().getFrameCount(), 31u);
}

TEST(Harness, FindsNodesOfTheShownSceneByNameTagAndType) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  auto* layer = engine::Layer::create();
  auto* cover = engine::LayerColor::create();
  cover->setName("cover");
  Node* button = Node::create();
  button->setTag(3);
  button->setName("start");
  layer->addChild(cover, 5);
  layer->addChild(button, 1);
  scene->addChild(layer);
  EXPECT_EQ(h.find("start"), nullptr);  // nothing runs yet
  h.run(scene);
  EXPECT_EQ(h.find("start"), button);
  EXPECT_EQ(h.findByTag(3), button);
  EXPECT_EQ(h.find("missing"), nullptr);
  EXPECT_EQ(h.findByTag(42), nullptr);
  // LayerColor is a Layer too; by type name only the exact class.
  EXPECT_EQ(h.findAll<engine::Layer>().size(), 2u);
  EXPECT_EQ(h.findAllByType("LayerColor"), (std::vector<Node*>{cover}));
  EXPECT_EQ(h.findByName<engine::LayerColor>("cover"), cover);

  // Inside a fade the search follows the scene being drawn.
  Scene* next = Scene::create();
  Node* title = Node::create();
  title->setName("title");
  next->addChild(title);
  // The fade lasts one second and changes scenes halfway. After one step the old scene is still
  // drawn; 30 more frames bring it to 31/60 s, just past the middle, where the new one is.
  h.director().replaceScene(engine::TransitionFade::create(1.0f, next));
  h.step();
  EXPECT_EQ(h.find("start"), button);
  h.advance(0.5);
  EXPECT_EQ(h.find("title"), title);
  EXPECT_EQ(h.find("start"), nullptr);
}

TEST(Harness, WorldPositionAndShownFollowAncestors) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  Node* panel = Node::create();
  panel->setPosition(100, 200);
  Node* icon = Node::create();
  icon->setContentSize(engine::Size(40, 40));
  icon->setAnchorPoint(Vec2(0.5f, 0.5f));
  icon->setPosition(10, 20);
  panel->addChild(icon);
  scene->addChild(panel);
  EXPECT_FALSE(h.isShown(icon));
  h.run(scene);
  // The result is where the anchor point lands, 100 + 10 and 200 + 20. The lower left corner of
  // the 40 x 40 icon would be (90, 200).
  EXPECT_EQ(h.worldPosition(icon), Vec2(110, 220));
  EXPECT_TRUE(h.isShown(icon));
  panel->setVisible(false);
  EXPECT_FALSE(h.isShown(icon));
  panel->setVisible(true);
  // Removing the panel drops its parent's reference. This extra one keeps the panel, and the icon
  // it owns, alive for the check below; after release() the icon must not be used.
  panel->retain();
  panel->removeFromParentAndCleanup(false);
  EXPECT_FALSE(h.isShown(icon));
  panel->release();
  EXPECT_FALSE(h.isShown(nullptr));
}

TEST(Harness, TouchesAndTheBackKeyReachListenersBetweenFrames) {
  // Declared before the harness so that it is destroyed after it: the listeners hold references to
  // this list.
  std::vector<std::string> heard;
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  Node* pad = Node::create();
  scene->addChild(pad);
  auto* touches = engine::EventListenerTouchOneByOne::create();
  touches->onTouchBegan = [&](engine::Touch* t, engine::Event*) {
    heard.push_back("began " + std::to_string(t->getId()) + " at " +
                    std::to_string(h.director().getTotalFrames()));
    // Returning true claims the touch; without it this listener would get no move or end for it.
    return true;
  };
  touches->onTouchMoved = [&](engine::Touch* t, engine::Event*) {
    heard.push_back("moved " + std::to_string(static_cast<int>(t->getLocation().x)));
  };
  touches->onTouchEnded = [&](engine::Touch* t, engine::Event*) {
    heard.push_back("ended " + std::to_string(t->getId()) + " at " +
                    std::to_string(h.director().getTotalFrames()));
  };
  auto* keys = engine::EventListenerKeyboard::create();
  keys->onKeyPressed = [&](engine::KeyCode k, engine::Event*) {
    if (k == engine::KeyCode::Back) heard.push_back("back down");
  };
  keys->onKeyReleased = [&](engine::KeyCode k, engine::Event*) {
    if (k == engine::KeyCode::Back) heard.push_back("back up");
  };
  auto* dispatcher = h.director().getEventDispatcher();
  dispatcher->addEventListenerWithSceneGraphPriority(touches, pad);
  dispatcher->addEventListenerWithSceneGraphPriority(keys, pad);
  h.run(scene);
  // A tap draws a frame after the press and another after the release, so it begins at frame 0,
  // ends at 1 and leaves the count at 2. The separate touch calls draw none, which is why touch 1
  // begins and ends at 2, and back() draws the third.
  h.tap(10, 10);
  h.touchDown(5, 5, 1);
  h.touchMove(300, 5, 1);
  h.touchUp(300, 5, 1);
  h.back();
  EXPECT_EQ(heard, (std::vector<std::string>{"began 0 at 0", "ended 0 at 1", "began 1 at 2",
                                             "moved 300", "ended 1 at 2", "back down", "back up"}));
  EXPECT_EQ(h.director().getTotalFrames(), 3u);
}
