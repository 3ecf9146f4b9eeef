/*
 * Asks for the two agreements and lets the user on to the main menu once both are ticked. setUi
 * builds the board with its pictures and texts, and setMenu lays the touchable items over it.
 * Presses come through one callback that dispatches on the item's tag. No separate flag holds a
 * row's state: the visibility of its highlight picture is the state, which the accept button and
 * autoplay both read. Accepting stores the answer, fades to black and changes the scene.
 */
#include "Classes/app/PrivacyPopupScene.h"

#include "Classes/app/Navigation.h"
#include "Classes/app/Settings.h"
#include "Classes/app/Util.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/MenuItemLabel.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "host/AppConfig.h"

using namespace engine;

namespace {

const std::string kFolder = "common/img/popup/privacy/";
const std::string kFont = "common/font/pandu.ttf";
// The sizes of the title, the rows, their "View" and the accept button.
constexpr float kTitleSize = 31, kRowSize = 20, kReadSize = 21, kAcceptSize = 27;
const Color4B kTextColor(73, 42, 21, 255);

// The highlight and tick tags of a row must stay 5 apart (9 and 4, 10 and 5), because clickTermBox
// finds the tick by subtracting 5. The ticks, the highlights and the panel are looked up on the
// board or the layer, the other tags in the menu.
enum Tag {
  kPanel = 1,
  kRow1Area = 2,
  kRow2Area = 3,
  kRow1Tick = 4,
  kRow2Tick = 5,
  kRow1Read = 6,
  kRow2Read = 7,
  kAccept = 8,
  kRow1Highlight = 9,
  kRow2Highlight = 10,
};

bool korean() {
  // With the key absent this compares -1 with 1, so the scene is in English.
  return settings::isKorean(settings::kIsKoreanAtStartup);
}

// The picture, or an empty node of no size when it is missing (the sprite logged it).
Node* picture(const std::string& name) {
  if (Sprite* s = Sprite::create(kFolder + name)) return s;
  // Lets callers place, tag and toggle the node without a null test. A row whose highlight picture
  // is missing can still record its tick, since only the node's visibility counts.
  return Sprite::create();
}

Label* text(const std::string& s, float size, TextAlign align) {
  Label* label = Label::createWithTTF(s, kFont, size, Size(), align);
  label->setTextColor(kTextColor);
  return label;
}

void place(Node* node, const Vec2& anchor, const Vec2& position) {
  node->setAnchorPoint(anchor);
  node->setPosition(position);
}

}  // namespace

Scene* PrivacyPopupScene::createScene() {
  Scene* scene = Scene::create();
  if (PrivacyPopupScene* layer = create()) {
    // setUi has to come first: setMenu looks up the board that setUi adds, and returns without
    // making any button when there is none.
    layer->setUi();
    layer->setMenu();
    scene->addChild(layer);
  }
  return scene;
}

void navigation::toConsent() {
  replaceScene(PrivacyPopupScene::createScene(), 0);
}

// Each size given to text() is listed here, since a face is made for a font at one size; a label
// in a new size needs its entry too.
SceneFiles PrivacyPopupScene::files() {
  return {{{kFolder}},
          {},
          {{kFont, kTitleSize}, {kFont, kRowSize}, {kFont, kReadSize}, {kFont, kAcceptSize}}};
}

PrivacyPopupScene* PrivacyPopupScene::create() {
  return createRef<PrivacyPopupScene>();
}

Node* PrivacyPopupScene::panel() const {
  return getChildByTag(kPanel);
}

// Null until setMenu has made the menu, so callers test it.
MenuItem* PrivacyPopupScene::acceptButton() const {
  return _menu ? _menu->getChildByTag<MenuItem>(kAccept) : nullptr;
}

void PrivacyPopupScene::setUi() {
  const bool ko = korean();
  const std::string en = ko ? "" : "_en";
  const Vec2 centre(512, 307);
  const Vec2 middle(0.5f, 0.5f);

  Node* background = picture("background.jpg");
  place(background, middle, centre);
  addChild(background, 0);

  Node* board = picture("popup" + en + ".png");
  place(board, middle, centre);
  addChild(board, 1, kPanel);
  // The board's children are placed in its own coordinates, measured from its lower left corner: h
  // - 65 lies 65 below the top edge, whichever language's picture is loaded.
  const float w = board->getContentSize().width;
  const float h = board->getContentSize().height;

  Label* title = text(ko ? "서비스 약관 / 개인정보 보호 정책" : "Terms of Service / Privacy Policy",
                      kTitleSize, TextAlign::Center);
  place(title, middle, Vec2(w / 2, h - 65));
  board->addChild(title, 3);

  // The row centres are 88 apart. setMenu repeats these numbers for its touch areas, so the two
  // lists have to change together.
  const float rows[] = {h - 165, h - 253};
  for (int row = 0; row < 2; ++row) {
    Node* highlight = picture("form_select" + en + ".png");
    place(highlight, middle, Vec2(w / 2, rows[row]));
    // Hidden means not agreed: both rows start unticked, in step with the disabled accept button
    // in setMenu.
    highlight->setVisible(false);
    board->addChild(highlight, 0, row == 0 ? kRow1Highlight : kRow2Highlight);
  }
  const char* rowTexts[2][2] = {
      {"서비스 이용 약관 동의 (필수)", "I've read and accept the Terms of Service (Required)"},
      {"개인정보 수집 및 이용 동의 (필수)", "I've read and accept the Privacy Policy (Required)"}};
  for (int row = 0; row < 2; ++row) {
    Label* label = text(rowTexts[row][ko ? 0 : 1], kRowSize, TextAlign::Left);
    place(label, Vec2(0, 0.5f), Vec2(126, rows[row]));
    board->addChild(label, 3);
  }
  for (int row = 0; row < 2; ++row) {
    Node* frame = picture("form" + en + ".png");
    place(frame, middle, Vec2(w / 2, rows[row]));
    board->addChild(frame, 0);
  }
  for (int row = 0; row < 2; ++row) {
    Node* box = picture("check.png");
    place(box, middle, Vec2(98, rows[row]));
    board->addChild(box, 3);
    Node* tick = picture("check_select.png");
    place(tick, middle, Vec2(98, rows[row]));
    tick->setVisible(false);
    board->addChild(tick, 3, row == 0 ? kRow1Tick : kRow2Tick);
  }
}

void PrivacyPopupScene::setMenu() {
  Node* board = panel();
  if (!board) return;
  const bool ko = korean();
  const float w = board->getContentSize().width;
  const float h = board->getContentSize().height;
  auto callback = [this](Ref* sender) { menuButtonCallbacks(sender); };

  _menu = Menu::create();
  // With anchor and position at zero the menu's coordinates equal the board's, so its items can
  // use the same row heights as the pictures.
  place(_menu, Vec2(0, 0), Vec2(0, 0));
  board->addChild(_menu, 2);

  const float areaRows[] = {h - 165, h - 253};
  for (int row = 0; row < 2; ++row) {
    // An item with no picture, just a size to touch. Anchored at its left middle it covers x 76 to
    // 576 and 35 above and below the row centre; with rows 88 apart the two areas do not overlap,
    // and the centre of the "View" text at 664 or 720 stays outside them.
    MenuItem* area = MenuItem::create(callback);
    area->setContentSize(Size(500, 70));
    place(area, Vec2(0, 0.5f), Vec2(76, areaRows[row]));
    _menu->addChild(area, 0, row == 0 ? kRow1Area : kRow2Area);
  }

  const float readX = ko ? 664 : 720;
  const float readRows[] = {h - 165, h - 254};
  for (int row = 0; row < 2; ++row) {
    MenuItemLabel* read =
        MenuItemLabel::create(text(ko ? "읽기" : "View", kReadSize, TextAlign::Center), callback);
    place(read, Vec2(0.5f, 0.5f), Vec2(readX, readRows[row]));
    _menu->addChild(read, 0, row == 0 ? kRow1Read : kRow2Read);
  }

  MenuItemImage* accept =
      MenuItemImage::create(kFolder + "button_off.png", kFolder + "button_on.png", callback);
  place(accept, Vec2(0.5f, 0.5f), Vec2(w / 2, h - 351));
  Label* acceptText = text(ko ? "확인" : "Accept", kAcceptSize, TextAlign::Center);
  const Size button = accept->getContentSize();
  place(acceptText, Vec2(0.5f, 0.5f), Vec2(button.width / 2, button.height / 2));
  accept->addChild(acceptText, 3);
  // Matches the two unticked rows; clickTermBox enables it later.
  accept->setEnabled(false);
  _menu->addChild(accept, 0, kAccept);
}

// Shared by the five items. The click sounds before the tag is looked at, so each press is heard
// whatever it leads to.
void PrivacyPopupScene::menuButtonCallbacks(Ref* sender) {
  if (Util::getInstance()->_soundOn) Audio::player().play("sound/ui_base_2.mp3", false, 1.0f);
  Node* node = dynamic_cast<Node*>(sender);
  if (!node) return;
  switch (node->getTag()) {
    case kRow1Area:
      clickTermBox(kRow1Highlight);
      break;
    case kRow2Area:
      clickTermBox(kRow2Highlight);
      break;
    case kRow1Read:
      clickViewBox(kRow1Read);
      break;
    case kRow2Read:
      clickViewBox(kRow2Read);
      break;
    case kAccept:
      clickAcceptButton();
      break;
    default:
      break;
  }
}

// Takes the highlight's tag, not the touch area's, and flips that row's two pictures together. For
// the first row the loop visits 9, the highlight, and 9 - 5 = 4, the tick. The accept button is
// then brought into line with the new state, so unticking a row disables it again.
void PrivacyPopupScene::clickTermBox(int tag) {
  Node* board = panel();
  if (!board) return;
  for (int t : {tag, tag - 5}) {
    if (Node* n = board->getChildByTag(t)) n->setVisible(!n->isVisible());
  }
  const bool both = isCheckEnable();
  MenuItemImage* accept = dynamic_cast<MenuItemImage*>(acceptButton());
  if (!accept) return;
  accept->setEnabled(both);
  // The two pictures change roles: with both rows ticked button_on.png is the resting look and
  // button_off.png the pressed one, otherwise the reverse.
  accept->setNormalImage(picture(both ? "button_on.png" : "button_off.png"));
  accept->setSelectedImage(picture(both ? "button_off.png" : "button_on.png"));
}

void PrivacyPopupScene::clickViewBox(int tag) {
  // The default here is 0 rather than the -1 used for the texts, but isKorean tests for exactly 1,
  // so both give English when no language is stored.
  const bool ko = settings::isKorean(settings::kIsKoreanDefault);
  const host::AppConfig& config = host::appConfig();
  Util::getInstance()->openNativeWebView(tag == kRow1Read ? config.termsPage(ko)
                                                          : config.privacyPage(ko));
}

void PrivacyPopupScene::clickAcceptButton() {
  if (MenuItem* accept = acceptButton()) accept->setEnabled(false);
  SettingsStore& store = SettingsStore::getInstance();
  store.setBool(settings::kIsCheckPrivacy, true);
  // Written out before the fade starts, so the answer does not depend on the app living through
  // the next 1.5 s.
  store.flush();

  // Starts fully transparent, above the board at z 1, and reaches black after 1.5 s. The scene
  // change below waits the same time and asks for no fade of its own, so the two durations belong
  // together.
  LayerColor* curtain = LayerColor::create(Color4B(0, 0, 0, 0), 1280, 720);
  addChild(curtain, 100);
  curtain->runAction(Sequence::create(FadeIn::create(1.5f), RemoveSelf::create()));

  runAction(Sequence::create(DelayTime::create(1.5f),
                             CallFunc::create([] { navigation::toMainMenu(); })));
}

// Reads the highlights, not the ticks; clickTermBox flips both, so they agree. A missing board or
// highlight counts as not agreed.
bool PrivacyPopupScene::isCheckEnable() const {
  Node* board = panel();
  if (!board) return false;
  Node* first = board->getChildByTag(kRow1Highlight);
  Node* second = board->getChildByTag(kRow2Highlight);
  return first && second && first->isVisible() && second->isVisible();
}

// Gives one gesture per call and keeps no progress of its own, working from what is on screen:
// with nothing ticked, successive calls tap row one, row two and accept, then wait.
AutoplayGesture PrivacyPopupScene::autoplayGesture(const AutoplayTurn&) {
  Node* board = panel();
  if (!board || !_menu) return AutoplayGesture::wait();
  // Half the content size is the middle in the item's own coordinates, so the result holds for the
  // left-anchored areas as well as for the centred button.
  auto centreOf = [](const Node* item) {
    const Size size = item->getContentSize();
    return item->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
  };
  const std::pair<int, int> rows[] = {{kRow1Highlight, kRow1Area}, {kRow2Highlight, kRow2Area}};
  for (const auto& [highlight, area] : rows) {
    // A tap on a ticked row would untick it, so a row is tapped only while its highlight is
    // hidden.
    Node* ticked = board->getChildByTag(highlight);
    Node* item = _menu->getChildByTag(area);
    if (ticked && item && !ticked->isVisible()) return AutoplayGesture::tap(centreOf(item));
  }
  // Once pressed the button is disabled again while the fade runs.
  MenuItem* accept = acceptButton();
  if (accept && accept->isEnabled()) return AutoplayGesture::tap(centreOf(accept));
  return AutoplayGesture::wait();
}
