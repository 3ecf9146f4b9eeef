/*
 * Drives menus with simulated touches and checks which items fire, which picture an item shows and
 * whether a touch passes on to what lies below. The fixture runs an empty scene in a Harness; the
 * tests add menus to it, item callbacks report by pushing numbers into fired, and listenBelow
 * counts the touches that menus let through in belowHeard. Table-driven tests clear what they use
 * of these before each case, since the cases share one scene. Item positions can be used directly
 * as touch points because the menus have their origin in the screen's corner.
 */
#include "engine/scene/Menu.h"

#include <gtest/gtest.h>

#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/MenuItemLabel.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

// sheet.png is 64 x 32: an image item at (100, 100) covers (68..132, 84..116).
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bare names such as sheet.png are looked up under this root, so it has to be set before
    // button() loads a picture.
    FileUtils::getInstance().setSearchRoot(std::string(HANGUL_SOURCE_DIR) +
                                           "/tests/fixtures/asset");
    scene = Scene::create();
    h.run(scene);
  }
  // The cache is a singleton that outlives the fixture; emptying it keeps one test's textures from
  // reaching the next.
  void TearDown() override { TextureCache::getInstance().removeAll(); }

  MenuItemImage* button(int tag, Vec2 position) {
    // The sender passed to the callback is the item itself, so the same lambda can report any
    // button by its tag.
    MenuItemImage* item = MenuItemImage::create(
        "sheet.png", "sheet.png", "sheet.png",
        [this](Ref* sender) { fired.push_back(static_cast<MenuItem*>(sender)->getTag()); });
    item->setTag(tag);
    item->setPosition(position);
    return item;
  }
  Menu* addMenu(std::initializer_list<MenuItem*> items, int z = 0) {
    Menu* menu = Menu::create(items);
    scene->addChild(menu, z);
    return menu;
  }
  // A layer below everything that records the touches that reach it.
  void listenBelow() {
    // The listener takes its turn from the layer's place in the scene, so z -10 puts it behind
    // menus added at 0 or above.
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [this](Touch*, Event*) {
      ++belowHeard;
      return true;
    };
    Layer* layer = Layer::create();
    scene->addChild(layer, -10);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
  }

  testing::Harness h;
  Scene* scene = nullptr;
  std::vector<int> fired;
  int belowHeard = 0;
};

TEST_F(MenuTest, AnItemFiresOnlyWhenTheTouchIsReleasedOnIt) {
  MenuItemImage* a = button(1, Vec2(100, 100));
  MenuItemImage* b = button(2, Vec2(300, 100));
  Menu* menu = addMenu({a, b});
  // A menu takes the size of the screen, not of its items, so the empty space in it must not count
  // as a hit.
  EXPECT_EQ(menu->getContentSize(), Size(1024, 614));
  struct Case {
    const char* what;
    // A path of two points has no moves: "slide onto another item" goes down at 100 and up at 300,
    // so the release point alone must be enough to switch items.
    std::vector<Vec2> path;  // down, moves..., up
    std::vector<int> fired;
  } cases[] = {
      {"tap", {{100, 100}, {100, 100}}, {1}},
      {"on its border", {{68, 84}, {132, 116}}, {1}},
      {"slide off and release outside", {{100, 100}, {200, 100}, {200, 100}}, {}},
      {"slide off and back", {{100, 100}, {200, 100}, {110, 90}}, {1}},
      {"slide onto another item", {{100, 100}, {300, 100}}, {2}},
      {"begin beside every item", {{200, 100}, {100, 100}, {100, 100}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fired.clear();
    h.touchDown(c.path.front().x, c.path.front().y);
    h.step();
    // Sends just the points between the first and the last. Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < c.path.size(); ++i) h.touchMove(c.path[i].x, c.path[i].y);
    h.touchUp(c.path.back().x, c.path.back().y);
    h.step();
    EXPECT_EQ(fired, c.fired);
    // Holds for releases outside and for touches that began beside the items too: no selection
    // outlives the finger.
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
  }
}

TEST_F(MenuTest, TheItemUnderTheFingerShowsItsSelectedPicture) {
  Sprite* normal = Sprite::create("sheet.png");
  Sprite* selected = Sprite::create("sheet.png");
  // The larger scale and the zero anchor checked below show that the item takes its size from the
  // normal picture and re-anchors the pictures it is given.
  selected->setScale(1.1f);
  Sprite* disabled = Sprite::create("sheet.png");
  MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
  item->setPosition(100, 100);
  addMenu({item});
  EXPECT_EQ(item->getContentSize(), Size(64, 32));
  EXPECT_EQ(selected->getAnchorPoint(), Vec2());
  // Joins the names of all pictures that are attached to the item and visible, so two shown at
  // once would give "normalselected" and fail the comparison.
  auto shown = [&] {
    std::string names;
    // The first pair spells out its type and the braces after it take the same one.
    for (auto [node, name] : {std::pair<Node*, const char*>{normal, "normal"},
                              {selected, "selected"},
                              {disabled, "disabled"}}) {
      if (node->getParent() == item && node->isVisible()) names += name;
    }
    return names;
  };
  EXPECT_EQ(shown(), "normal");
  h.touchDown(100, 100);
  EXPECT_EQ(shown(), "selected");
  EXPECT_TRUE(item->isSelected());
  h.touchMove(400, 400);
  EXPECT_EQ(shown(), "normal");
  h.touchMove(101, 101);
  EXPECT_EQ(shown(), "selected");
  h.touchUp(101, 101);
  EXPECT_EQ(shown(), "normal");

  item->setEnabled(false);
  EXPECT_EQ(shown(), "disabled");
  // The item is still disabled here, so dropping the picture in use must bring up the fallback at
  // once.
  item->setDisabledImage(nullptr);
  EXPECT_EQ(shown(), "normal") << "no disabled picture: the normal one";
  item->setEnabled(true);
  item->setSelectedImage(nullptr);
  h.touchDown(100, 100);
  EXPECT_EQ(shown(), "normal") << "no selected picture: the normal one";
  h.touchUp(100, 100);
}

TEST_F(MenuTest, MenusSwallowTouchesOnTheirItemsOnly) {
  listenBelow();
  MenuItemImage* a = button(1, Vec2(100, 100));
  Menu* menu = addMenu({a});
  struct Case {
    const char* what;
    std::function<void()> setUp;
    Vec2 at;
    std::vector<int> fired;
    // Touches expected at the layer below: 0 when the menu swallows the tap, 1 when it lets it
    // through.
    int below;
  } cases[] = {
      {"on the item", [] {}, {100, 100}, {1}, 0},
      {"beside it", [] {}, {500, 500}, {}, 1},
      {"disabled item", [&] { a->setEnabled(false); }, {100, 100}, {}, 1},
      {"hidden item", [&] { a->setVisible(false); }, {100, 100}, {}, 1},
      {"disabled menu", [&] { menu->setEnabled(false); }, {100, 100}, {}, 1},
      {"hidden parent", [&] { scene->setVisible(false); }, {100, 100}, {}, 1},
  };
  // The hidden scene is also the parent of the listening layer, which still hears the tap. So it
  // is the menu that turns a touch down when one of its ancestors is hidden.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case switches one thing off, so all four switches go back on first; otherwise a later
    // case could pass because of an earlier one.
    a->setEnabled(true);
    a->setVisible(true);
    menu->setEnabled(true);
    scene->setVisible(true);
    c.setUp();
    fired.clear();
    belowHeard = 0;
    h.tap(c.at.x, c.at.y);
    EXPECT_EQ(fired, c.fired);
    EXPECT_EQ(belowHeard, c.below);
  }
}

TEST_F(MenuTest, BlankItemsOverAMenuBlockItAndDoNothing) {
  listenBelow();
  addMenu({button(1, Vec2(100, 100))}, 0);
  // An overlay of stacked menus each holding one blank item of the screen's size.
  Layer* overlay = Layer::create();
  scene->addChild(overlay, 5);
  for (int i = 0; i < 8; ++i) {
    // No picture and no callback: the item has no size until one is set, and it has nothing to run
    // when tapped.
    MenuItemImage* blank = MenuItemImage::create();
    blank->setContentSize(Size(1024, 614));
    // With the anchor in the corner and the position left alone, the item covers (0..1024, 0..614)
    // instead of being centred on the origin.
    blank->setAnchorPoint(Vec2());
    Menu* menu = Menu::create({blank});
    menu->setPosition(0, 0);
    overlay->addChild(menu);
  }
  h.tap(100, 100);
  // No button lies under this point, so here the blank items alone keep the touch from the layer
  // below.
  h.tap(900, 500);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(belowHeard, 0);

  overlay->removeFromParent();
  // The button fires again once the overlay is gone, which shows that it was blocked and not
  // broken.
  h.tap(100, 100);
  EXPECT_EQ(fired, (std::vector<int>{1}));
}

TEST_F(MenuTest, AnActionMayRemoveItsMenuOrDisableIt) {
  Menu* menu = nullptr;
  // The callbacks capture menu by reference because it is assigned further down, after the items
  // exist. This one removes the menu in the middle of the menu's own touch handling, so the menu
  // has to last until that handling returns.
  MenuItem* closer = MenuItem::create([&](Ref*) { menu->removeFromParent(); });
  closer->setContentSize(Size(50, 50));
  closer->setPosition(100, 100);
  MenuItem* once = MenuItem::create([&](Ref*) {
    fired.push_back(7);
    menu->setEnabled(false);  // a second tap must do nothing
  });
  once->setContentSize(Size(50, 50));
  once->setPosition(300, 100);
  menu = addMenu({closer, once});
  h.tap(300, 100);
  h.tap(300, 100);
  EXPECT_EQ(fired, (std::vector<int>{7}));

  menu->setEnabled(true);
  h.tap(100, 100);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  h.step();
  EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->hasListenersForTarget(menu));

  // Disabled while the finger is down: nothing fires at the release.
  menu = addMenu({button(3, Vec2(100, 100))});
  h.touchDown(100, 100);
  // Disabling must drop the touch in progress. The menu is enabled again by the time of the
  // release, so a check made only then would let item 3 fire.
  menu->setEnabled(false);
  menu->setEnabled(true);
  h.touchUp(100, 100);
  EXPECT_EQ(fired, (std::vector<int>{7}));
}

TEST_F(MenuTest, OpacityCascadesToTheItemsPictures) {
  MenuItemImage* item = button(1, Vec2(100, 100));
  Menu* menu = addMenu({item});
  menu->setOpacity(0);
  // Two levels have to pass the value on: the menu to its item and the item to its picture.
  EXPECT_EQ(item->getNormalImage()->getDisplayedOpacity(), 0);
  menu->setOpacity(255);
  EXPECT_EQ(item->getNormalImage()->getDisplayedOpacity(), 255);
}

TEST_F(MenuTest, ImageItemsFromMissingFilesExistButShowNothing) {
  LogCapture log;
  MenuItemImage* item =
      MenuItemImage::create("gone.png", "gone.png", [this](Ref*) { fired.push_back(1); });
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->getNormalImage(), nullptr);
  EXPECT_EQ(item->getContentSize(), Size());
  EXPECT_EQ(log.count({"gone.png"}), 1u) << "both pictures are the one missing file";
  addMenu({item});
  // With no size the hit area is x 100..100 and y 100..100. Borders count as inside, so (100, 100)
  // hits and (110, 100) misses.
  item->setPosition(100, 100);
  h.tap(100, 100);
  EXPECT_EQ(fired, (std::vector<int>{1})) << "a zero-sized item is hit only at its point";
  fired.clear();
  h.tap(110, 100);
  EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, TextItemsGrowWhilePressedAndGreyWhenDisabled) {
  Sprite* text = Sprite::create("sheet.png");  // any node with a size stands in for a label
  MenuItemLabel* item = MenuItemLabel::create(text, [this](Ref*) { fired.push_back(1); });
  item->setPosition(100, 100);
  // The item has to note the colour when it is disabled. A copy taken when it was made would bring
  // back the sprite's default colour at the end of this test.
  text->setColor(Color3B(73, 42, 21));  // coloured after the item was made
  addMenu({item});
  EXPECT_EQ(item->getContentSize(), Size(64, 32));
  h.touchDown(100, 100);
  EXPECT_FLOAT_EQ(text->getScale(), 1.2f);
  EXPECT_EQ(h.worldPosition(text), Vec2(100, 100)) << "grows around the centre";
  h.touchUp(100, 100);
  EXPECT_FLOAT_EQ(text->getScale(), 1.0f);
  EXPECT_EQ(fired, (std::vector<int>{1}));

  item->setEnabled(false);
  EXPECT_EQ(text->getColor(), Color3B(126, 126, 126));
  item->setEnabled(true);
  EXPECT_EQ(text->getColor(), Color3B(73, 42, 21));
}

}  // namespace
}  // namespace engine
