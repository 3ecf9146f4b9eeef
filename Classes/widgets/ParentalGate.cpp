/*
 * Asks a grown-up to tap three digits, given as number words, before a guarded action runs.
 * Opening a gate first looks for one already on the running scene; the constructor then draws the
 * question and the keypad order, builds the panel from them and registers the touch and key
 * listeners. Key presses collect digits until the third one decides whether the stored callback
 * runs or is dropped. Both endings take the gate off the scene, so the callback runs at most once.
 */
#include "Classes/widgets/ParentalGate.h"

#include <numeric>
#include <string>

#include "Classes/app/Settings.h"
#include "Classes/app/Util.h"
#include "Classes/widgets/PopupParts.h"
#include "Classes/widgets/ScaleMenuItem.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr const char* kPanelImage = "image/toast/background.png";
constexpr const char* kKeyImage = "image/gate/key.png";
constexpr const char* kCloseImage = "image/gate/close.png";
constexpr const char* kMarkImage = "image/gate/mark.png";
constexpr const char* kMarkOnImage = "image/gate/mark_on.png";

const Color4B kOverlayColor(0, 0, 0, 150);
const Color4B kTextColor(72, 42, 20, 255);
const Color4B kWordsColor(200, 70, 40, 255);
const Size kPanelSize(520, 520);
constexpr float kTitleY = 48;  // from the panel's top edge, as are the rows below
constexpr float kHintY = 92;
constexpr float kWordsY = 142;
constexpr float kMarksY = 194;
constexpr float kFirstKeyRowY = 264;
constexpr float kKeyStep = 92;  // between key centres, both ways
constexpr float kMarkStep = 40;
constexpr float kTitleSize = 28;
constexpr float kHintSize = 22;
constexpr float kWordsSize = 38;
constexpr float kKeySize = 40;
constexpr float kCloseInset = 22;
constexpr float kTextWidth = 460;
constexpr int kColumns = 3;

// Both tables are indexed by digit - 1, so they must stay in counting order.
const char* const kKoreanWords[] = {"일", "이", "삼", "사", "오", "육", "칠", "팔", "구"};
const char* const kEnglishWords[] = {"one", "two",   "three", "four", "five",
                                     "six", "seven", "eight", "nine"};

}  // namespace

const char* ParentalGate::numberWord(int digit, bool korean) {
  // Guards the table index: 7 reads entry 6, "seven", while 0 or 10 gives an empty string instead
  // of reading outside the table.
  if (digit < 1 || digit > 9) return "";
  return korean ? kKoreanWords[digit - 1] : kEnglishWords[digit - 1];
}

void showParentalGate(std::function<void()> passed) {
  // The returned pointer is dropped, so a caller that is refused a gate learns of it only through
  // the log line.
  ParentalGate::show(std::move(passed));
}

ParentalGate* ParentalGate::show(Passed passed) {
  Scene* scene = Director::getInstance()->getRunningScene();
  if (!scene) {
    log("parental gate: no running scene, nothing opened");
    return nullptr;
  }
  // The tag marks the gate among the scene's children. A second request while one is open is
  // refused together with its callback; the first gate keeps its own.
  if (scene->getChildByTag(kTag)) {
    log("parental gate: already shown, nothing more opened");
    return nullptr;
  }
  auto* gate = new ParentalGate(std::move(passed));
  // The constructor has already autoreleased the gate, so it is the scene that keeps it alive from
  // here on.
  scene->addChild(gate, kZOrder, kTag);
  log("parental gate: asking before the app opens something outside");
  return gate;
}

ParentalGate::ParentalGate(Passed passed) : _passed(std::move(passed)) {
  Layer::init();
  autorelease();

  // Three different digits, then the keypad's order, both drawn anew for every gate.
  std::vector<int> digits(9);
  std::iota(digits.begin(), digits.end(), 1);
  engine::shuffle(digits);
  // The front of a shuffled 1-9 cannot repeat a digit: an order starting 4, 9, 2 asks for exactly
  // those three.
  _answer.assign(digits.begin(), digits.begin() + kDigits);
  _keypad.assign(digits.begin(), digits.end());
  // Without this second shuffle the first three keys of the top row would spell out the answer.
  engine::shuffle(_keypad);

  // Needs _answer and _keypad filled, since the words and the keys are made from them. The
  // language is read once, so an open gate keeps it.
  build(settings::isKorean(settings::kIsKoreanDefault));

  // Below the keypad and the close button, every touch ends here.
  auto* touches = EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(true);
  touches->onTouchBegan = [](Touch*, Event*) { return true; };
  EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
  dispatcher->addEventListenerWithSceneGraphPriority(touches, this);

  auto* keys = EventListenerKeyboard::create();
  keys->onKeyReleased = [this](KeyCode key, Event* event) {
    // Stops every released key, not just Back, so listeners further down don't react while the
    // gate is open.
    event->stopPropagation();
    if (key == KeyCode::Back) close();
  };
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
}

void ParentalGate::build(bool korean) {
  LayerColor* overlay = LayerColor::create(kOverlayColor);
  addChild(overlay);
  const Size screen = overlay->getContentSize();

  Node* panel = Scale9Sprite::create(kPanelImage);
  // A missing panel picture leaves a plain node of the same size, so the rows and keys keep their
  // places.
  if (!panel) panel = Node::create();
  panel->setContentSize(kPanelSize);
  panel->setAnchorPoint(Vec2(0.5f, 0.5f));
  panel->setPosition(screen.width / 2, screen.height / 2);
  addChild(panel, 1);
  const float top = kPanelSize.height;
  const float middle = kPanelSize.width / 2;

  // Rows are given as distances from the top edge while y grows upwards, hence top - y: the title
  // at 48 lands at y 472.
  auto addText = [&](const std::string& text, float size, const Color4B& color, float y) {
    Label* label = Label::createWithTTF(text, popup::kFont, size, Size(), TextAlign::Center);
    label->setTextColor(color);
    label->setPosition(middle, top - y);
    popup::fitToWidth(label, kTextWidth);
    panel->addChild(label, 2);
    return label;
  };
  addText(korean ? "보호자 확인" : "For grown-ups", kTitleSize, kTextColor, kTitleY);
  addText(korean ? "아래 숫자를 차례대로 누르세요" : "Tap these numbers in order", kHintSize,
          kTextColor, kHintY);
  std::string words;
  for (int digit : _answer) {
    // The separator goes in front of every word but the first: 3, 1, 9 reads "three,  one,  nine".
    if (!words.empty()) words += ",  ";
    words += numberWord(digit, korean);
  }
  _words = addText(words, kWordsSize, kWordsColor, kWordsY);

  for (int i = 0; i < kDigits; ++i) {
    // Centres the row of marks on the panel: with three of them 40 apart, x is 220, 260 and 300.
    const float x = middle + (i - (kDigits - 1) / 2.0f) * kMarkStep;
    Sprite* mark = popup::pictureOrEmpty(kMarkImage);
    mark->setPosition(x, top - kMarksY);
    panel->addChild(mark, 2);
    Sprite* on = popup::pictureOrEmpty(kMarkOnImage);
    on->setPosition(x, top - kMarksY);
    // The lit mark lies hidden on top of the unlit one at the same spot; keyPressed only has to
    // show it.
    on->setVisible(false);
    panel->addChild(on, 3);
    _progress.push_back(on);
  }

  Menu* menu = Menu::create();
  menu->setPosition(0, 0);
  menu->setContentSize(kPanelSize);
  panel->addChild(menu, 4);
  for (size_t i = 0; i < _keypad.size(); ++i) {
    const int digit = _keypad[i];
    // The digit is captured by value because each key needs its own, not the loop's last one.
    auto* key = new ScaleMenuItem(kKeyImage, [this, digit](Ref*) { keyPressed(digit); });
    const int column = static_cast<int>(i) % kColumns;
    const int row = static_cast<int>(i) / kColumns;
    key->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Fills the grid row by row from the top left: columns at x 168, 260 and 352, rows at y 256,
    // 164 and 72. Position 5 is column 2 of row 1, so (352, 164).
    key->setPosition(middle + (column - 1) * kKeyStep, top - kFirstKeyRowY - row * kKeyStep);
    // keyFor finds a key by this tag, so it must remain the digit and not the keypad position.
    key->setTag(digit);
    const Size size = key->getContentSize();
    // The normal and pressed pictures each get a label of their own, because a node can have only
    // one parent. A key whose picture is missing has neither and is skipped.
    for (Node* look : {key->getNormalImage(), key->getSelectedImage()}) {
      if (!look) continue;
      Label* label = Label::createWithTTF(std::to_string(digit), popup::kFont, kKeySize);
      label->setTextColor(kTextColor);
      label->setPosition(size.width / 2, size.height / 2);
      look->addChild(label);
    }
    menu->addChild(key);
    _keys.push_back(key);
  }
  _close = new ScaleMenuItem(kCloseImage, [this](Ref*) {
    popup::playClick();
    close();
  });
  _close->setAnchorPoint(Vec2(0.5f, 0.5f));
  _close->setPosition(kPanelSize.width - kCloseInset, top - kCloseInset);
  _close->setTag(kCloseTag);
  menu->addChild(_close);
}

MenuItem* ParentalGate::keyFor(int digit) const {
  for (MenuItem* key : _keys) {
    if (key->getTag() == digit) return key;
  }
  return nullptr;
}

void ParentalGate::keyPressed(int digit) {
  popup::playClick();
  // Once three digits are in, further presses only click; this also keeps the _progress index
  // below within its three marks.
  if (_entered.size() >= _answer.size()) return;
  // The mark lights for right and wrong digits alike, so nothing is given away before the third
  // tap. It uses the count before push_back: the first tap lights mark 0.
  _progress[_entered.size()]->setVisible(true);
  _entered.push_back(digit);
  if (_entered.size() < _answer.size()) return;
  // Compares order as well as digits: with 4, 9, 2 asked, tapping 9, 4, 2 closes the gate.
  if (_entered != _answer) {
    close();
    return;
  }
  // Off the screen before the call, so that what the call opens or ends finds no gate.
  RefPtr<ParentalGate> keep(this);
  Passed passed = std::move(_passed);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
  _passed = nullptr;
  removeFromParentAndCleanup(true);
  // Calling an empty std::function would throw, so a gate shown without a callback just closes.
  if (passed) passed();
}

void ParentalGate::close() {
  // Dropping the callback first makes sure that closing never counts as passing.
  _passed = nullptr;
  removeFromParentAndCleanup(true);
}
