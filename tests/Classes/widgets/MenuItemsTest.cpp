// The two image buttons: the pressed picture at 1.1 about the centre while a finger is on
// them, and the inert item of a missing picture.

#include <functional>

#include "../../LogCapture.h"
#include "Classes/widgets/MyMenuItem.h"
#include "Classes/widgets/ScaleMenuItem.h"
#include "WidgetTestSupport.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

namespace {

using namespace engine;
using widgettest::WidgetTest;

// Presses each image button through a real menu and checks which of its two pictures is shown, how
// large it is and when the action runs. The fixture registers the picture as a cached frame, so
// MyMenuItem can be built both from the cache and from a file and held to the same expectations as
// ScaleMenuItem. A second test builds both kinds from missing pictures.
constexpr const char* kPicture = "image/toast/button.png";

class MenuItemsTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    Texture* texture = TextureCache::getInstance().load(kPicture);
    ASSERT_NE(texture, nullptr);
    // The frame covers the whole texture, so the cached item has the same size as one made from
    // the file.
    SpriteFrameCache::getInstance().add(
        "ui_button.png", SpriteFrame::create(texture, Rect(Vec2(), texture->contentSize())));
  }
  // The frame cache is shared by the whole process, so the entry is taken out again after each
  // test.
  void TearDown() override { SpriteFrameCache::getInstance().remove("ui_button.png"); }
};

TEST_F(MenuItemsTest, PressedPictureGrowsAboutTheCentreWhileHeld) {
  int pressed = 0;
  const MenuItem::Callback action = [&](Ref*) { ++pressed; };
  struct Case {
    const char* kind;
    // A factory rather than a finished item, so that each item is made in its own turn and goes
    // straight into a menu.
    std::function<MenuItemSprite*()> make;
    const char* image;
  };
  const Case cases[] = {
      {"MyMenuItem from the cache", [&] { return new MyMenuItem("ui_button.png", action, true); },
       "ui_button.png"},
      {"MyMenuItem from a file", [&] { return new MyMenuItem(kPicture, action, false); }, kPicture},
      {"ScaleMenuItem", [&] { return new ScaleMenuItem(kPicture, action); }, kPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    pressed = 0;
    MenuItemSprite* item = c.make();
    item->setPosition(300, 200);
    Menu* menu = Menu::create({item});
    layer->addChild(menu);
    h.step();

    auto* normal = dynamic_cast<Sprite*>(item->getNormalImage());
    auto* selected = dynamic_cast<Sprite*>(item->getSelectedImage());
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(normal->getResourceName(), c.image);
    EXPECT_EQ(selected->getResourceName(), c.image);
    const Size size = item->getContentSize();
    EXPECT_EQ(size, normal->getContentSize());
    if (auto* mine = dynamic_cast<MyMenuItem*>(item)) {
      EXPECT_EQ(mine->getPressedSprite(), selected);
    }

    h.touchDown(300, 200);
    h.step();
    EXPECT_TRUE(h.isShown(selected));
    EXPECT_FALSE(h.isShown(normal));
    EXPECT_FLOAT_EQ(selected->getScale(), 1.1f);
    const Vec2 centre = h.worldPosition(selected);
    EXPECT_NEAR(centre.x, 300, 1e-3);
    EXPECT_NEAR(centre.y, 200, 1e-3);
    const Rect box = selected->getBoundingBox();  // in the item's space
    // Growth by 0.1 about the centre puts half on each side: an item 100 wide has a pressed
    // picture from -5 to 105. The item's own size, and with it the touch area, stays unchanged.
    EXPECT_NEAR(box.origin.x, -0.05f * size.width, 1e-3);
    EXPECT_NEAR(box.origin.y, -0.05f * size.height, 1e-3);
    EXPECT_NEAR(box.size.width, 1.1f * size.width, 1e-3);
    EXPECT_EQ(item->getContentSize(), size);
    // Holding only changes the picture; the action waits for the release.
    EXPECT_EQ(pressed, 0);

    h.touchUp(300, 200);
    h.step();
    EXPECT_TRUE(h.isShown(normal));
    EXPECT_FALSE(h.isShown(selected));
    EXPECT_EQ(pressed, 1);
    // The next case puts its item at the same point, so this menu must not be left to take the
    // touch.
    menu->removeFromParent();
  }
}

TEST_F(MenuItemsTest, MissingPictureLogsOnceAndGivesAnInertItem) {
  LogCapture log;
  int pressed = 0;
  auto* item = new ScaleMenuItem("image/nothing_here.png", [&](Ref*) { ++pressed; });
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "____ ScaleMenuItem, IMAGE IS NOT CONSIST :: image/nothing_here.png"});
  EXPECT_EQ(item->getNormalImage(), nullptr);
  EXPECT_EQ(item->getSelectedImage(), nullptr);
  EXPECT_EQ(item->getContentSize(), Size());

  item->setPosition(300, 200);
  layer->addChild(Menu::create({item}));
  h.tap(300, 200);
  // The tap may miss simply because the item has no size. Calling activate() directly skips the
  // hit test and shows that the action itself is not run.
  item->activate();
  EXPECT_EQ(pressed, 0);

  // A frame missing from the cache: no pictures, nothing shown, no crash.
  auto* mine = new MyMenuItem(
      "no_such_frame.png", [&](Ref*) { ++pressed; }, true);
  EXPECT_EQ(mine->getNormalImage(), nullptr);
  EXPECT_EQ(mine->getPressedSprite(), nullptr);
  layer->addChild(Menu::create({mine}));
  h.step();
}

}  // namespace
