// The message box: panel sizes from the measured message, the buttons and their labels, the
// answer to a press, the pop-in, and the shared pointer to the current box.

#include "Classes/widgets/ToastBox.h"

#include <cmath>

#include "Classes/app/Util.h"
#include "WidgetTestSupport.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Scale9Sprite.h"

namespace {

using namespace engine;
using widgettest::WidgetTest;

// Builds message boxes with real fonts and pictures, then checks their layout, their answers to a
// press and their lifetime. The helpers reach a box's parts through its panel: the message is a
// label directly on it, the buttons are menu children tagged by index. show() puts a box on the
// layer and steps a frame, and press() taps a button at its place on screen. Expected sizes are
// computed from measured text, and Util's current-box pointer and sound switch are shared state
// that the tests read or set.
constexpr const char* kFont = "common/font/pandu.ttf";
const char* const kShort = "게임을 그만할까요?";
const char* const kMedium = "지금 게임을 그만두고 처음 화면으로 돌아갈까요?";
const char* const kLong =
    "새 버전이 나왔어요. 더 재미있는 한글 놀이를 하려면 지금 바로 업데이트를 해 주세요. 조금만 "
    "기다리면 금방 끝나요!";

// Looks at direct children only and returns the first match in child order, or null. That depth
// matters: button labels lie further down, inside the button pictures, so they are not mistaken
// for the message.
template <class T>
T* childOfType(const Node* parent) {
  for (Node* child : parent->getChildren()) {
    if (auto* found = dynamic_cast<T*>(child)) return found;
  }
  return nullptr;
}

Label* messageOf(const ToastBox* box) {
  return childOfType<Label>(box->getPanel());
}

// The tag is the index reported on a press, 0 for the first button and 1 for the second. A missing
// button gives null, but the panel must have a menu.
MenuItemSprite* buttonOf(const ToastBox* box, int index) {
  return childOfType<Menu>(box->getPanel())->getChildByTag<MenuItemSprite>(index);
}

// The label has no set width, so this is the text's length on a single line.
float naturalWidth(const char* text, float size) {
  return Label::createWithTTF(text, kFont, size)->getContentSize().width;
}

class ToastBoxTest : public WidgetTest {
 protected:
  ToastBox* show(ToastBox* box) {
    layer->addChild(box, 100);
    h.step();
    return box;
  }
  void press(const ToastBox* box, int index) {
    const Vec2 at = h.worldPosition(buttonOf(box, index));
    h.tap(at.x, at.y);
  }
};

TEST_F(ToastBoxTest, PanelIsSizedByTheMeasuredMessageAndTheButtonCount) {
  // These conditions tie the texts to the limits tested below. If a different font moved a text
  // across a limit, the test would stop here instead of failing on a misleading size.
  ASSERT_LT(naturalWidth(kShort, 25) + 60, 450);
  ASSERT_GT(naturalWidth(kMedium, 25) + 60, 512);
  ASSERT_LT(naturalWidth(kMedium, 25), 600);
  ASSERT_GT(naturalWidth(kLong, 25), 600);
  struct Case {
    const char* message;
    const char* second;
    float width;  // 0: the message's width + 60
    bool wraps;
  };
  // The panel is the message plus 60 wide, but at least 450 with one button and 512 with two. A
  // message over 600 wraps at that width, which gives 600 + 60 = 660.
  const Case cases[] = {
      {kShort, "", 450, false},      {kShort, "아니요", 512, false}, {kMedium, "", 0, false},
      {kMedium, "아니요", 0, false}, {kLong, "", 660, true},         {kLong, "아니요", 660, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " / " + c.second);
    ToastBox* box = show(new ToastBox(c.message, "예", c.second, false));
    const Node* panel = box->getPanel();
    const Label* message = messageOf(box);
    const Size text = message->getContentSize();
    EXPECT_EQ(dynamic_cast<const Scale9Sprite*>(panel)->getResourceName(),
              "image/toast/background.png");
    EXPECT_FLOAT_EQ(panel->getContentSize().width, c.width > 0 ? c.width : text.width + 60);
    EXPECT_FLOAT_EQ(panel->getContentSize().height, text.height + 131);
    EXPECT_EQ(h.worldPosition(panel), Vec2(512, 307));
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);
    EXPECT_EQ(message->getString(), c.message);
    EXPECT_FLOAT_EQ(message->getFontSize(), 25);
    EXPECT_EQ(message->getHorizontalAlignment(), TextAlign::Center);
    EXPECT_EQ(message->getTextColor(), Color4B(72, 42, 20, 255));
    EXPECT_EQ(message->getLocalZOrder(), 2);
    EXPECT_EQ(message->getPosition(), Vec2(panel->getContentSize().width / 2,
                                           panel->getContentSize().height - text.height / 2 - 30));
    EXPECT_EQ(message->getStringNumLines() > 1, c.wraps);
    EXPECT_FLOAT_EQ(message->getDimensions().width, c.wraps ? 600 : 0);
    box->removeFromParent();
  }
}

TEST_F(ToastBoxTest, ButtonsSitOnThePanelWithLabelsShrunkToAnIntegerSize) {
  const char* const longText = "처음 화면으로 돌아가서 다시 시작하기";
  ToastBox* one = show(new ToastBox(kShort, "확인", "", false));
  const float panelWidth = one->getPanel()->getContentSize().width;
  const MenuItemSprite* only = buttonOf(one, 0);
  // An empty second text means no second button, and the first one then sits in the middle.
  EXPECT_EQ(buttonOf(one, 1), nullptr);
  EXPECT_EQ(only->getPosition(), Vec2(panelWidth / 2, 50));
  EXPECT_EQ(childOfType<Menu>(one->getPanel())->getLocalZOrder(), 3);
  one->removeFromParent();

  ToastBox* two = show(new ToastBox(kShort, "예", longText, false));
  const float width = two->getPanel()->getContentSize().width;
  const MenuItemSprite* yes = buttonOf(two, 0);
  const MenuItemSprite* no = buttonOf(two, 1);
  const Size button = yes->getContentSize();
  ASSERT_GT(button.width, 20);
  // Each button's inner edge is 50 from the panel's middle, leaving 100 between them. A button 200
  // wide has its centre 150 to either side.
  EXPECT_EQ(yes->getPosition(), Vec2(width / 2 - (button.width / 2 + 50), 50));
  EXPECT_EQ(no->getPosition(), Vec2(width / 2 + button.width / 2 + 50, 50));

  // Pressed picture: 1.05, grown about the centre for the first button only.
  EXPECT_FLOAT_EQ(yes->getSelectedImage()->getScale(), 1.05f);
  // The scale of 1.05 adds 0.05 of the size, so moving the picture back by half of that keeps its
  // centre in place.
  EXPECT_NEAR(yes->getSelectedImage()->getPosition().x, -0.025f * button.width, 1e-4);
  EXPECT_NEAR(yes->getSelectedImage()->getPosition().y, -0.025f * button.height, 1e-4);
  EXPECT_FLOAT_EQ(no->getSelectedImage()->getScale(), 1.05f);
  EXPECT_EQ(no->getSelectedImage()->getPosition(), Vec2(0, 0));

  // The label must leave 20 of the button's width free. With a button 220 wide and a text 300
  // wide, 23 x 200 / 300 = 15.3, rounded down to 15. The cap at 1 keeps short texts at 23.
  const float longSize =
      std::floor(23 * std::min((button.width - 20) / naturalWidth(longText, 23), 1.0f));
  // Without this the long text might fit as it is, and shrinking would go untested.
  ASSERT_LT(longSize, 23);
  struct Case {
    const MenuItemSprite* item;
    const char* text;
    float size;
  };
  for (const Case& c : {Case{yes, "예", 23}, Case{no, longText, longSize}}) {
    // The normal and the pressed picture each carry their own label, so both must be checked.
    for (const Node* picture : {c.item->getNormalImage(), c.item->getSelectedImage()}) {
      SCOPED_TRACE(c.text);
      const Label* label = childOfType<Label>(picture);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->getString(), c.text);
      EXPECT_FLOAT_EQ(label->getFontSize(), c.size);
      EXPECT_LE(label->getContentSize().width, button.width - 20);
      EXPECT_EQ(label->getTextColor(), Color4B(72, 42, 20, 255));
      EXPECT_EQ(label->getPosition(), Vec2(button.width / 2, button.height / 2));
    }
  }
}

struct Recorder : ToastBoxDelegate {
  void clickedButtonAtIndex(ToastBox* box, int index) override { calls.push_back({box, index}); }
  std::vector<std::pair<ToastBox*, int>> calls;
};

// When a callback and a delegate are both set, only the callback is answered; the delegate gets
// the press only without a callback. With neither, the press still closes the box, and the click
// sound depends on the sound switch alone.
TEST_F(ToastBoxTest, APressAnswersTheCallbackBeforeTheDelegateThenClosesTheBox) {
  struct Case {
    bool callback;
    bool delegate;
    bool soundOn;
    int button;
  };
  const Case cases[] = {
      {true, true, true, 1},   {true, false, true, 0},  {false, true, true, 1},
      {false, true, false, 0}, {false, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.callback << c.delegate << c.soundOn << c.button);
    Util::getInstance()->_soundOn = c.soundOn;
    played.clear();
    std::vector<std::pair<ToastBox*, int>> answered;
    Recorder recorder;
    ToastBox* box = c.callback ? new ToastBox(
                                     [&](ToastBox* b, int i) {
                                       answered.push_back({b, i});
                                     },
                                     kShort, "예", "아니요", false)
                               : new ToastBox(kShort, "예", "아니요", false);
    if (c.delegate) box->setDelegate(&recorder);
    show(box);
    EXPECT_EQ(Util::getInstance()->_currentToastBox, box);
    press(box, c.button);

    // The box has closed by now, so its pointer serves only as an address to compare and must not
    // be dereferenced.
    const std::vector<std::pair<ToastBox*, int>> expected = {{box, c.button}};
    EXPECT_EQ(answered, c.callback ? expected : decltype(expected)());
    EXPECT_EQ(recorder.calls, !c.callback && c.delegate ? expected : decltype(expected)());
    const decltype(played) click = {{"sound/ui_base_2.mp3", 1.0f}};
    EXPECT_EQ(played, c.soundOn ? click : decltype(played)());
    EXPECT_EQ(Util::getInstance()->_currentToastBox, nullptr);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
  }
}

TEST_F(ToastBoxTest, TheOverlaySwallowsEveryTouchBelowTheBox) {
  int below = 0;
  MenuItem* under = MenuItem::create([&](Ref*) { ++below; });
  under->setContentSize(Size(1024, 614));
  under->setPosition(512, 307);
  layer->addChild(Menu::create({under}));
  h.tap(20, 20);
  // Proves that the item below does get touches when no box is up; otherwise the unchanged count
  // later would mean nothing.
  ASSERT_EQ(below, 1);

  ToastBox* box = show(new ToastBox(kShort, "예", "", false));
  const LayerColor* overlay = childOfType<LayerColor>(box);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->getContentSize(), Size(1024, 614));
  EXPECT_EQ(overlay->getOpacity(), 100);
  EXPECT_EQ(overlay->getColor(), Color3B(0, 0, 0));
  EXPECT_EQ(overlay->getChildrenCount(), 8u);
  for (const Vec2& p : {Vec2(20, 20), Vec2(1000, 600), Vec2(512, 400)}) h.tap(p.x, p.y);
  EXPECT_EQ(below, 1);
  // Touches beside the buttons do not close the box either.
  EXPECT_EQ(box->getParent(), layer);
}

TEST_F(ToastBoxTest, PopInScalesThePanelAndReportsOnceWhenItEnds) {
  int shown = 0;
  // A callback taking a bool reports the end of the pop-in, not a press. Adding 100 for false
  // makes a wrong argument as visible as a second call.
  ToastBox* box = new ToastBox([&](bool done) { shown += done ? 1 : 100; }, kShort, "예", "", true);
  const double start = h.time();
  show(box);
  EXPECT_LT(box->getPanel()->getScale(), 0.8f);
  // Until 0.3 s have passed no report may come. The small margin keeps rounding in the summed
  // frame times from adding a turn to the loop, and the step after it allows the frame in which
  // the action ends.
  while (h.time() - start < 0.3 - 1e-6) {
    EXPECT_EQ(shown, 0) << h.time() - start;
    h.step();
  }
  h.step();
  EXPECT_EQ(shown, 1);
  EXPECT_FLOAT_EQ(box->getPanel()->getScale(), 1.0f);
  h.advance(2);
  EXPECT_EQ(shown, 1);

  int never = 0;
  // Without the pop-in the panel has full size at once and the callback is never called, so it
  // cannot be relied on as a general "shown" signal.
  ToastBox* still = show(new ToastBox([&](bool) { ++never; }, kShort, "예", "", false));
  EXPECT_FLOAT_EQ(still->getPanel()->getScale(), 1.0f);
  h.advance(2);
  EXPECT_EQ(never, 0);
}

// The shared pointer follows the newest box, and a box that goes away may clear it only if it
// still points to that box. Otherwise removing `first` would lose track of `second`.
TEST_F(ToastBoxTest, CurrentBoxIsClearedWhenTheCurrentBoxGoesAwayWithoutAPress) {
  Util* util = Util::getInstance();
  ToastBox* first = show(new ToastBox(kShort, "예", "", false));
  ToastBox* second = show(new ToastBox(kShort, "예", "", false));
  EXPECT_EQ(util->_currentToastBox, second);
  first->removeFromParent();  // an older box leaves the current one alone
  EXPECT_EQ(util->_currentToastBox, second);

  // The box goes with its scene.
  h.run(Scene::create());
  h.step(2);
  EXPECT_EQ(util->_currentToastBox, nullptr);

  // Made but never shown: gone when the frame's pool drains.
  new ToastBox(kShort, "예", "", false);
  h.step();
  EXPECT_EQ(util->_currentToastBox, nullptr);
}

// The callback removes the box while the box is still handling the press. The box must stay alive
// until that handling ends, and its own closing must cope with having no parent any more.
TEST_F(ToastBoxTest, AnAnswerThatRemovesTheBoxItselfIsSafe) {
  int answers = 0;
  ToastBox* box = show(new ToastBox(
      [&](ToastBox* b, int) {
        ++answers;
        b->removeFromParent();
      },
      kShort, "예", "", false));
  press(box, 0);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(layer->getChildrenCount(), 0u);
}

}  // namespace
