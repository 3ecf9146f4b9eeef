/*
 * Carries a game from its opening picture through play, the pause question and back to the opening
 * or the home screen. init() loads the sheets, course texts and option button; initOpeningScene()
 * is a separate call that needs all of these. Pressing start fades to black and leads to
 * startGame(), and initEndingScene() returns straight to the opening. Three flags steer this:
 * _isLock blocks the back key until the start button works, _isWait marks the opening, and
 * _isPopup marks the exit question. Asking to leave freezes the scheduler's targets in _frozen,
 * which both ways out of the question must resume.
 */
#include "Classes/scene/GameScene.h"

#include <cmath>
#include <cstdio>

#include <rapidjson/document.h>

#include "Classes/app/JsonRead.h"
#include "Classes/app/Navigation.h"
#include "Classes/app/Settings.h"
#include "Classes/app/StringTable.h"
#include "Classes/app/Util.h"
#include "Classes/widgets/MyMenuItem.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/asset/AnimationCache.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"

using namespace engine;

namespace {

constexpr int kTitleTag = 0;
constexpr const char* kOpeningName = "opening";
constexpr const char* kClick = "sound/game_base_5.mp3";
constexpr const char* kTitleFont = "BMJUA_ttf.ttf";
constexpr float kTitleSize = 36;

bool soundOn() {
  return Util::getInstance()->_soundOn;
}

// Reads [x, y, width, angle, face], with y counted from the top in the file and flipped here:
// [100, 200, 80, 10, 3] at height 600 gives position (100, 400). Missing trailing entries become
// 0. A missing key or a value that is not an array gives face number -1, which placeFace() takes
// as "no face".
FACE_PLACE readPlace(const rapidjson::Value& doc, const char* key, float height) {
  FACE_PLACE place;
  auto it = doc.FindMember(key);
  if (it == doc.MemberEnd() || !it->value.IsArray()) {
    place.faceNum = -1;
    return place;
  }
  const rapidjson::Value& a = it->value;
  const auto n = a.Size();
  place.pos = Vec2(n > 0 ? json::toFloat(a[0]) : 0, height - (n > 1 ? json::toFloat(a[1]) : 0));
  place.width = n > 2 ? json::toInt(a[2]) : 0;
  place.angle = n > 3 ? json::toInt(a[3]) : 0;
  place.faceNum = n > 4 && a[4].IsInt() ? a[4].GetInt() : 0;
  return place;
}

std::string readText(const rapidjson::Value& doc, const char* key) {
  const char* text = json::stringOf(doc, key);
  return text ? text : "";
}

// Stops the actions of the node and of its descendants down to `levels` below it.
void stopActionsDown(Node* node, int levels) {
  node->stopAllActions();
  if (levels == 0) return;
  for (Node* child : node->getChildren()) stopActionsDown(child, levels - 1);
}

}  // namespace

GameScene::~GameScene() {
  // Util is never made here: a scene outliving the shared state has nothing to clear.
  if (Util::s_player && Util::s_player->_currentGame == this)
    Util::s_player->_currentGame = nullptr;
}

// Subject 2, course 5 and an empty suffix give "game2_5/". The trailing slash is part of the
// result, since callers append file names directly.
std::string GameScene::coursePath() {
  Util* util = Util::getInstance();
  char path[256];
  std::snprintf(path, sizeof path, "game%d_%d%s/", util->_gameSubject, util->_courseIndex,
                util->_gameSuffix.c_str());
  return path;
}

// The sheets must be registered before their frames are fetched by name. Ten frames of 0.05 s make
// an animation of half a second. exitGame() empties these caches, so init() has to load them again
// for the next scene.
void loadEffectSheetsAndStarAnimation() {
  SpriteFrameCache& frames = SpriteFrameCache::getInstance();
  frames.addSheet("img_box.plist", "img_box.png");
  frames.addSheet("img_effect.plist", "img_effect.png");
  std::vector<SpriteFrame*> stars;
  for (int i = 0; i < 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "effectStar%d.png", i);
    stars.push_back(frames.get(name));
  }
  AnimationCache::getInstance().add("effect_anim", Animation::create(stars, 0.05f));
}

SceneFiles GameScene::openingFiles() {
  return {{{coursePath()}}, {}, {{kTitleFont, kTitleSize}}};
}

bool GameScene::init() {
  if (!Layer::init()) return false;
  _opImg = "op.jpg";
  EventListenerKeyboard* keys = EventListenerKeyboard::create();
  keys->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
  seedRandom();
  // The back key is ignored from here until menuEnableCallback() releases it, so the exit question
  // cannot open before the opening is ready.
  _isLock = true;

  _gamePath = coursePath();

  loadEffectSheetsAndStarAnimation();
  // Must come before readStrings(), which uses the height to flip the y values of the face places.
  _visibleSize = Director::getInstance()->getVisibleSize();
  readStrings(FileUtils::getInstance().readText(_gamePath + "strings.json"));

  SpriteFrameCache::getInstance().addSheet("img_icon.plist", "img_icon.png");
  SpriteFrameCache::getInstance().addSheet("data_game.plist", "data_game.png");

  MyMenuItem* option = new MyMenuItem(
      "option.png", [this](Ref* sender) { menuStopCallback(sender); }, true);
  option->setPosition(_visibleSize.width - 59, _visibleSize.height - 59);
  option->setScale(0.8f);
  _optionMenu = Menu::create({option});
  _optionMenu->setPosition(0, 0);
  addChild(_optionMenu, 20);
  return true;
}

void GameScene::readStrings(const std::string& json) {
  rapidjson::Document doc;
  // Iterative: a file of deeply nested brackets must not exhaust the stack.
  doc.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
  // On a missing, broken or non-object file the texts and places keep the values they had, and the
  // scene goes on without an error.
  if (doc.HasParseError() || !doc.IsObject()) return;
  const float height = _visibleSize.height;
  _opText = readText(doc, "opText");
  _edText = readText(doc, "edText");
  _opVal = readPlace(doc, "opVal", height);
  _opSubVal = readPlace(doc, "opSubVal", height);
  _edVal = readPlace(doc, "edVal", height);
}

// --- sounds ---

void GameScene::playNarration(const std::string& path) {
  if (soundOn()) Audio::player().play(path, false, 1.0f);
}

// Silences all three audio channels, the music included, not just the effects.
void GameScene::stopEffect() {
  Audio::effects().stopAll();
  Audio::music().stop();
  Audio::player().stopAll();
}

// Only sets the volume; it neither starts nor resumes a track.
void GameScene::resumeBackgroundMusic() {
  if (soundOn()) Audio::music().setVolume(1.0f);
}

// --- opening ---

Node* GameScene::openingLayer() const {
  return getChildByName(kOpeningName);
}

// Finds the button by the names initOpeningScene() gives to the layer, the menu and the item, so
// renaming one there must be matched here. Null once startGame() has removed the opening.
MenuItem* GameScene::startButton() const {
  Node* layer = openingLayer();
  Node* menu = layer ? layer->getChildByName("menu") : nullptr;
  return menu ? menu->getChildByName<MenuItem>("start") : nullptr;
}

void GameScene::initOpeningScene() {
  Util* util = Util::getInstance();
  util->_currentGame = this;
  Audio::music().play("sound/korean_intro.mp3", true);
  if (soundOn()) Audio::player().play(kClick, false, 1.0f);
  // The narration comes 2 s in, but start can be pressed after 1 s. startNarration() therefore
  // checks _isWait, and startGame() silences a narration that is already running.
  runAction(
      Sequence::create(DelayTime::create(2.0f), CallFunc::create([this] { startNarration(); })));
  _optionMenu->setEnabled(false);
  _isPopup = false;
  _isWait = true;

  LayerColor* layer =
      LayerColor::create(Color4B(0, 0, 0, 255), _visibleSize.width, _visibleSize.height);
  layer->setName(kOpeningName);
  addChild(layer, 99);
  Menu* menu = Menu::create();
  menu->setName("menu");
  menu->setPosition(0, 0);
  layer->addChild(menu, 0);

  const std::string picture = _gamePath + _opImg;
  MenuItemImage* start =
      MenuItemImage::create(picture, picture, [this](Ref* sender) { menuStartCallback(sender); });
  start->setName("start");
  start->setEnabled(false);
  // The faces become children of the start picture, so their places are in its coordinates and
  // they move and go with it.
  placeFace(_opVal, util->_faceSetIndex, start);
  placeFace(_opSubVal, util->_faceSetIndex, start);

  Label* title = Label::createWithTTF(_opText, kTitleFont, kTitleSize, Size(), TextAlign::Center);
  title->enableOutline(Color4B(0, 0, 0, 255), 2);
  title->enableShadow(Color4B(0, 0, 0, 255), Size(0, -3), 0);
  title->setAdditionalKerning(-1);
  title->setLineHeight(45);
  title->setPosition(_visibleSize.width / 2, 80);
  title->setTag(kTitleTag);
  layer->addChild(title, 1);

  start->setPosition(_visibleSize.width / 2, _visibleSize.height / 2);
  menu->addChild(start);
  // The fade takes the same second as the delay that enables the start button below, so the button
  // does not react while it is still half transparent.
  menu->setOpacity(0);
  menu->runAction(FadeIn::create(1.0f));

  engine::log("enableDelay === %f", 1.0);
  start->runAction(Sequence::create(DelayTime::create(1.0f),
                                    CallFuncN::create([this](Node* n) { menuEnableCallback(n); })));
}

// Puts a face picture on `parent`, or returns null and adds nothing when the place is marked
// absent or the picture cannot be used. The node is attached only at the very end, so the early
// returns leave the parent unchanged.
Sprite* GameScene::placeFace(const FACE_PLACE& place, int faceSet, Node* parent) {
  if (place.faceNum < 0) return nullptr;
  char file[64];
  std::snprintf(file, sizeof file, "face%d_%d.png", faceSet, place.faceNum);
  Sprite* face = Sprite::create(file);
  if (!face) {
    if (FileUtils::getInstance().firstFailure(file)) {
      engine::log("face %s: the picture cannot be shown, no face placed", file);
    }
    return nullptr;
  }
  face->setRotation(static_cast<float>(place.angle));
  const float own = face->getContentSize().width;
  if (own <= 0) return nullptr;
  // The width sets the scale and its sign the direction: for a picture 200 wide, 80 gives a scale
  // of 0.4, and -80 gives -0.4 across and 0.4 upright, a mirrored face of the same size.
  if (place.width >= 0) {
    face->setScale(place.width / own);
  } else {
    face->setScale(place.width / own, -place.width / own);
  }
  if (place.faceNum >= 5) {
    face->setPosition(place.pos);
  } else {
    const std::vector<uint8_t> bytes = FileUtils::getInstance().readBytes(file);
    if (bytes.empty()) {
      if (FileUtils::getInstance().firstFailure(file)) {
        engine::log("face %s: the picture cannot be read, no face placed", file);
      }
      return nullptr;
    }
    // For face numbers below 5 the last byte of the picture file is a signed offset, so 236 reads
    // as -20. Saving the picture again with another tool can change that byte and move the face.
    const float t = static_cast<float>(static_cast<int8_t>(bytes.back()));
    const float s = face->getScaleX();
    // The offset follows the face's rotation. At angle 0 the direction is 270 degrees, straight
    // down: scale 0.4 and offset 20 put the face 8 below its place. At angle 90 it is 180 degrees,
    // to the left.
    const float a = static_cast<float>(270 - place.angle) * 3.14159265f / 180.0f;
    face->setPosition(place.pos.x + s * t * std::cos(a), place.pos.y + s * t * std::sin(a));
  }
  parent->addChild(face);
  return face;
}

void GameScene::startNarration() {
  if (_isWait) playNarration(_gamePath + "narr_op.mp3");
}

void GameScene::menuEnableCallback(Node* node) {
  _isLock = false;
  if (MenuItem* item = dynamic_cast<MenuItem*>(node)) item->setEnabled(true);
}

void GameScene::menuStartCallback(Ref* sender) {
  if (soundOn()) Audio::player().play(kClick, false, 1.0f);
  Node* item = dynamic_cast<Node*>(sender);
  Node* menu = item ? item->getParent() : nullptr;
  // The whole menu is disabled so that a second tap during the one-second fade cannot start the
  // game twice.
  if (Menu* m = dynamic_cast<Menu*>(menu)) m->setEnabled(false);
  Node* layer = menu ? menu->getParent() : nullptr;
  if (!layer) return;
  if (Node* title = layer->getChildByTag(kTitleTag)) title->setVisible(false);
  LayerColor* black =
      LayerColor::create(Color4B(0, 0, 0, 0), _visibleSize.width, _visibleSize.height);
  // The black layer belongs to the opening layer; startGame() receives it as `node` and reaches
  // the opening through its parent.
  layer->addChild(black);
  black->runAction(
      Sequence::create(FadeIn::create(1.0f), CallFuncN::create([this](Node* n) { startGame(n); })));
}

void GameScene::startGame(Node* node) {
  stopEffect();
  resumeBackgroundMusic();
  _isWait = false;
  _isGameBegin = false;
  _optionMenu->setEnabled(true);
  if (Node* layer = node ? node->getParent() : nullptr) layer->removeFromParentAndCleanup(true);
  // A fresh opaque layer takes over from the one removed with the opening, so the screen stays
  // black during the change and then clears over half a second.
  LayerColor* black =
      LayerColor::create(Color4B(0, 0, 0, 255), _visibleSize.width, _visibleSize.height);
  addChild(black, 99);
  black->runAction(Sequence::create(FadeOut::create(0.5f),
                                    CallFuncN::create([this](Node* n) { removeSprite(n); })));
}

void GameScene::removeSprite(Node* node) {
  if (node) node->removeFromParentAndCleanup(true);
}

// --- pause and exit ---

void GameScene::menuStopCallback(Ref*) {
  if (_isPopup) return;
  if (soundOn()) Audio::player().play("sound/ui_base_1.mp3", false, 1.0f);
  _isPopup = true;
  _optionMenu->setEnabled(false);

  const bool korean = settings::isKorean(settings::kIsKoreanDefault);
  const ExitQuestionTexts texts = exitQuestionTexts(
      readStringTable(korean ? "strings_game.xml" : "strings_game_en.xml"), korean);

  ToastBox* box = new ToastBox(
      [this](bool shown) {
        // The freeze waits for the box to report that it is shown, and the frozen targets are kept
        // so that exactly these can be resumed. The answer itself does not come through this
        // function but through the delegate, clickedButtonAtIndex().
        if (shown) _frozen = Director::getInstance()->getScheduler()->pauseAllTargets();
      },
      texts.message.c_str(), texts.no.c_str(), texts.yes.c_str(), true);
  box->setDelegate(this);
  box->setTag(kExitQuestionTag);
  addChild(box, 100);

  Audio::effects().pauseAll();
  Audio::music().pause();
  Audio::player().pauseAll();
}

// Falls back key by key: a table with only "ask_exit" still gets the built-in texts for the two
// buttons. An entry that is present but empty is used as it is.
GameScene::ExitQuestionTexts GameScene::exitQuestionTexts(const StringTable& table, bool korean) {
  auto text = [&](const char* key, const char* ko, const char* en) {
    auto it = table.find(key);
    return it != table.end() ? it->second : std::string(korean ? ko : en);
  };
  return {text("ask_exit", "놀이를 그만하고 처음 화면으로 갈까요?",
               "Stop playing and go back to the home screen?"),
          text("no", "계속하기", "Keep playing"), text("yes", "그만하기", "Stop")};
}

void GameScene::clickedButtonAtIndex(ToastBox* box, int index) {
  if (!box || box->getTag() != kExitQuestionTag) return;
  // Index 0 means stay, and any other index leaves the game. The back key passes 0 as well, so it
  // can never confirm the exit.
  if (index == 0) {
    menuResumeCallback();
  } else {
    exitGame();
  }
}

void GameScene::menuResumeCallback() {
  if (soundOn()) Audio::player().play("sound/ui_base_2.mp3", false, 1.0f);
  _isPopup = false;
  Audio::effects().resumeAll();
  Audio::music().resume();
  Audio::player().resumeAll();
  _optionMenu->setEnabled(true);
  Director::getInstance()->getScheduler()->resumeTargets(_frozen);
  _frozen.clear();
  Audio::player().resumeAll();
}

void GameScene::exitGame() {
  Util::getInstance()->_currentGame = nullptr;
  // The freeze reached targets beyond this scene, so it has to be lifted before leaving, or they
  // would stay paused on the home screen. The actions that wake up with it are stopped right
  // after, on the scene and three levels below.
  Director::getInstance()->getScheduler()->resumeTargets(_frozen);
  _frozen.clear();
  stopActionsDown(this, 3);
  stopEffect();
  AnimationCache::getInstance().clear();
  SpriteFrameCache::getInstance().removeAll();
  TextureCache::getInstance().removeAll();
  navigation::toMainMenu(1.0f);
}

void GameScene::onKeyReleased(KeyCode key, Event*) {
  if (key != KeyCode::Back || _isLock) return;
  Util* util = Util::getInstance();
  if (ToastBox* box = util->_currentToastBox) {
    // Holds the box for the rest of this block, since handling the answer or removing it from its
    // parent may drop the last other reference. A box without the exit tag gets no answer from
    // clickedButtonAtIndex() and is simply removed.
    RefPtr<ToastBox> keep(box);
    clickedButtonAtIndex(box, 0);
    box->removeFromParentAndCleanup(true);
    util->_currentToastBox = nullptr;
  } else if (_isPopup) {
    menuResumeCallback();
  } else {
    menuStopCallback(nullptr);
  }
}

// --- course end ---

void GameScene::initEndingScene() {
  Util* util = Util::getInstance();
  util->_currentGame = nullptr;
  Audio::effects().stopAll();
  Audio::music().stop();
  Audio::player().stopAll();
  _isWait = true;
  _optionMenu->setEnabled(false);
  engine::log("____ %s, gameSubject :: %d", "initEndingScene", util->_gameSubject);
  // The course is counted here, before the restart, because menuReStartCallback() does not mark a
  // finished course.
  ++_coursesEnded;
  menuReStartCallback(nullptr);
}

void GameScene::menuReStartCallback(Ref*) {
  // Has to run before initOpeningScene(): it cancels a narration still pending from the previous
  // opening, and afterwards it would cancel the new one.
  stopAllActions();
  Util::getInstance()->_currentGame = nullptr;
  stopEffect();
  if (soundOn()) Audio::player().play(kClick, false, 1.0f);
  _isLock = true;
  initOpeningScene();
}

AutoplayGesture GameScene::autoplayGesture(const AutoplayTurn&) {
  if (_isPopup) {
    // Someone asked to leave; a child playing on answers "no" once the box is fully shown.
    ToastBox* box = getChildByTag<ToastBox>(kExitQuestionTag);
    Node* panel = box ? box->getPanel() : nullptr;
    // While the panel is still animating its buttons are moving, so a tap aimed now could miss.
    if (!panel || panel->getNumberOfRunningActions() > 0) return AutoplayGesture::wait();
    for (Node* menu : panel->getChildren()) {
      // Tag 0 is the "no" button; the first menu in the panel that holds such an item is used.
      if (MenuItem* no = dynamic_cast<Menu*>(menu) ? menu->getChildByTag<MenuItem>(0) : nullptr) {
        const Size& size = no->getContentSize();
        return AutoplayGesture::tap(no->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
      }
    }
    return AutoplayGesture::wait();
  }
  MenuItem* start = startButton();
  if (!start || !start->isEnabled()) return AutoplayGesture::wait();
  Menu* menu = dynamic_cast<Menu*>(start->getParent());
  // After a tap on start the item itself is still enabled and only its menu is switched off, so
  // without this check the autoplay would keep tapping through the fade.
  if (menu && !menu->isEnabled()) return AutoplayGesture::wait();
  return AutoplayGesture::tap(start->convertToWorldSpaceAR(Vec2()));
}
