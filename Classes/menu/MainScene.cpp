#include "Classes/menu/MainScene.h"

#include <algorithm>

#include "Classes/app/AppDelegate.h"
#include "Classes/app/Navigation.h"
#include "Classes/app/Settings.h"
#include "Classes/app/Util.h"
#include "Classes/menu/CourseChoice.h"
#include "Classes/net/CommonRPC.h"
#include "Classes/popups/AdAppPopup.h"
#include "Classes/popups/CommonPopup.h"
#include "Classes/popups/EventAppPopup.h"
#include "Classes/popups/OptionPopup.h"
#include "Classes/widgets/MyMenuItem.h"
#include "Classes/widgets/PopupParts.h"
#include "Classes/widgets/ScaleMenuItem.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/Animate.h"
#include "engine/asset/AnimationCache.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "host/AppConfig.h"
#include "host/HostBridge.h"

using namespace engine;

namespace {

// The z-orders form one ladder on this layer: header 3, popups 180, loading overlay 185, network
// error 190. A new layer has to be placed against these values, since a higher one covers the
// lower and takes its place for the autoplay.
constexpr int kHeaderMenuZ = 3;
constexpr int kPopupZ = 180;
constexpr int kLoadingZ = 185;
// This is a floor, not a fixed place: make_finish_popup() and addPopup() raise the exit prompt
// above whatever else is shown.
constexpr int kFinishZ = 100;
constexpr int kNetworkErrorZ = 190;
constexpr int kBlockerMenus = 8;
constexpr float kHeaderPictureMax = 112;
constexpr float kWideHeaderPicture = 105;

int s_chosenCourse = 0;

std::string titleSoundOf(int courseIndex) {
  return "game9_" + std::to_string(courseIndex) + "/title.mp3";
}

bool korean() {
  return settings::isKorean(settings::kIsKoreanDefault);
}

// Header pictures come from the server at any size: at most 112 wide they are shown 112
// wide, wider ones 105 wide. A picture that did not load keeps scale 1.
float headerScale(float width) {
  // The first test also keeps the division away from zero. A 56 wide picture gets 112 / 56 = 2, a
  // 112 wide one gets 1, a 210 wide one 105 / 210 = 0.5.
  if (width <= 0) return 1;
  return width <= kHeaderPictureMax ? kHeaderPictureMax / width : kWideHeaderPicture / width;
}

// Without the server's answer the home screen waits this long behind its loading overlay, with
// offline play, before it goes on without it.
constexpr float kOfflineWaitSeconds = 8;
constexpr int kOfflineWaitAction = 0x0ff1;

struct HeaderButton {
  int tag;
  std::string picture;
  Vec2 position;
  bool scaled;
  bool visible;
};

HeaderButton settingsButton(const Size& win) {
  return {MainScene::kSettingsButton, "image/main/button_setup.png", Vec2(967, win.height - 9),
          false, true};
}

ScaleMenuItem* addHeaderButton(Menu* menu, const HeaderButton& b,
                               const std::function<void(Ref*)>& action) {
  auto* item = new ScaleMenuItem(b.picture, action);
  item->setAnchorPoint(Vec2(0.5f, 1.0f));
  item->setPosition(b.position);
  item->setTag(b.tag);
  if (b.scaled) item->setScale(headerScale(item->getContentSize().width));
  item->setVisible(b.visible);
  menu->addChild(item);
  return item;
}

// The value, or empty text for a missing key.
std::string lookup(const StringTable& table, const char* key) {
  const auto it = table.find(key);
  return it == table.end() ? std::string() : it->second;
}

// The four numbers are the home, list, banner and popup fields of setUserAction(), so the report
// is marked as coming from the home screen. The action also decides which field carries the target
// there, so it must be "show" or "click".
void reportHomeApps(const char* action) {
  Util* util = Util::getInstance();
  CommonRPC::getInstance()->setUserAction(action, util->getPackageID(), util->getOS(),
                                          util->getLanguage(), 1, 0, 0, 0, util->_homeAppsTarget);
}

// The enabled, shown menu item with the tag somewhere under the node, or null.
MenuItem* findItem(Node* node, int tag) {
  // Goes depth first in child order and returns the first match. A disabled or hidden item with
  // the right tag is passed over, but its own children are still searched.
  for (Node* child : node->getChildren()) {
    auto* item = dynamic_cast<MenuItem*>(child);
    if (item && item->getTag() == tag && item->isEnabled() && item->isVisible()) return item;
    if (MenuItem* found = findItem(child, tag)) return found;
  }
  return nullptr;
}

// Still growing in: its buttons are not where they will be.
bool poppingIn(Node* node) {
  // One running action anywhere below the node is enough, so an endlessly repeating one inside a
  // popup would keep autoplayGesture() waiting for as long as it runs.
  if (node->getNumberOfRunningActions() > 0) return true;
  for (Node* child : node->getChildren()) {
    if (poppingIn(child)) return true;
  }
  return false;
}

}  // namespace

Scene* MainScene::createScene() {
  Scene* scene = Scene::create();
  // If create() gives null the caller still gets a scene, just without the menu in it.
  if (MainScene* layer = create()) scene->addChild(layer);
  return scene;
}

MainScene* MainScene::create() {
  return createRef<MainScene>();
}

SceneFiles MainScene::files() {
  return {{{""}, {"image/", true}, {"common/img/popup/", true}}, {popup::kFont}, {}};
}

void navigation::toMainMenu(float fadeSeconds) {
  replaceScene(MainScene::createScene(), fadeSeconds);
}

SceneFiles navigation::mainMenuFiles() {
  return MainScene::files();
}

void navigation::resumeMainMenu() {
  if (mainScene) mainScene->onResume();
}

MainScene::MainScene() = default;

MainScene::~MainScene() {
  *_alive = false;
  // The comparison matters when a newer menu has already registered itself in init(): the old
  // layer going away must not clear the newer one's pointer.
  if (mainScene == this) mainScene = nullptr;
}

bool MainScene::init() {
  initGameType();
  if (!Layer::init()) return false;
  seedRandom();
  mainScene = this;

  EventListenerKeyboard* keys = EventListenerKeyboard::create();
  keys->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

  _koreanStrings = readStringTable("strings_theme.xml");
  _englishStrings = readStringTable("strings_theme_en.xml");

  SpriteFrameCache& frames = SpriteFrameCache::getInstance();
  frames.addSheet("img_icon.plist", "img_icon.png");
  frames.addSheet("img_box.plist", "img_box.png");
  std::vector<SpriteFrame*> loading;
  for (const char* name : {"load_1.png", "load_2.png", "load_3.png", "load_2.png"}) {
    loading.push_back(frames.get(name));
  }
  AnimationCache::getInstance().add("load_anim", Animation::create(loading, 0.2f));
  frames.addSheet("data_item.plist", "data_item.png");
  frames.addSheet("data_item2.plist", "data_item2.png");

  // The menu's music plays whatever the sound flag says.
  _musicId = Audio::player().play("back.mp3", true, 1.0f);

  _contentLayer = Layer::create();
  addChild(_contentLayer);
  makeBg();
  // The course opening decodes while the home screen waits for its start press.
  preload(navigation::courseFiles());
  return true;
}

void MainScene::initGameType() {
  Util* util = Util::getInstance();
  util->_themeNo = 15;
  util->_menuBackground = "back_jungle.jpg";
  // The chosen course, else the first the app's settings offer (the course choice may pick
  // another).
  const std::vector<int>& offered = host::appConfig().courses;
  const int course = s_chosenCourse > 0 ? s_chosenCourse : offered.empty() ? 1 : offered.front();
  util->_titleSound = titleSoundOf(course);
  util->_menuKind = 88;
  util->_gameSubject = 9;
  util->_courseIndex = course;
  util->_faceSetIndex = 0;
}

const StringTable& MainScene::strings() const {
  return korean() ? _koreanStrings : _englishStrings;
}

// With the current title sound "game9_1/title.mp3" the English name becomes
// "game9_1/title_en.mp3". An empty name is returned unchanged, so it does not turn into a bare
// "_en".
std::string MainScene::titleSoundFile() {
  const std::string& name = Util::getInstance()->_titleSound;
  if (name.empty() || korean()) return name;
  // English variants carry "_en" before the extension.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + "_en";
  return name.substr(0, dot) + "_en" + name.substr(dot);
}

void MainScene::makeBg() {
  Util* util = Util::getInstance();
  const Size visible = Director::getInstance()->getVisibleSize();

  _headerMenu = Menu::create();
  _headerMenu->setPosition(0, 0);
  _headerMenu->setAnchorPoint(Vec2(0, 0));
  // The menu hangs on this layer rather than on _contentLayer, so its z-order is compared directly
  // with that of the popups. At 3 it lies above the content and the badge, which has 2.
  addChild(_headerMenu, kHeaderMenuZ);

  Sprite* bg = popup::pictureOrEmpty(util->_menuBackground);
  bg->setPosition(Vec2(0, 0));
  bg->setAnchorPoint(Vec2(0, 0));
  bg->setName("bg");
  _contentLayer->addChild(bg);

  auto* start = new MyMenuItem(
      "start_bar2.png", [this](Ref* sender) { game_call(sender); }, true);
  // Heights are written as a distance from the top edge because y grows upwards.
  start->setPosition(511, visible.height - 523);
  _headerMenu->addChild(start, 10);

  if (util->_soundOn) Audio::player().play(titleSoundFile(), false, 1.0f);

  // The animation is a child of the background picture, so its position is relative to that
  // picture and it moves along with it.
  SkeletonAnimation* jungle =
      SkeletonAnimation::createWithJsonFile("jungle.json", "jungle.atlas", 1.0f);
  jungle->setPosition(516, Director::getInstance()->getWinSize().height - 299);
  bg->addChild(jungle);
  jungle->setAnimation(1, "1", true);

  // Comes last because without a connection the error popup is added right here, while init() is
  // still running.
  requestInfo();
}

void MainScene::setHeader() {
  Util* util = Util::getInstance();
  const Size win = Director::getInstance()->getWinSize();
  const std::string homeApps = Util::getImagePath(util->_homeAppsIconUrl);
  const std::string youtube = Util::getImagePath(util->_youtubeIconUrl);

  Sprite* badge = popup::pictureOrEmpty("image/main/button_ad.png");
  badge->setAnchorPoint(Vec2(0.5f, 0.5f));
  badge->setPosition(145, win.height - 69);
  addChild(badge, 2);
  log("%d, %d", util->_useYoutube, util->_useHomeApps);

  const HeaderButton buttons[] = {
      {kHomeAppsButton, homeApps, Vec2(102, win.height - 19), true, util->_useHomeApps != 0},
      {kYoutubeButton, youtube, Vec2(216, win.height - 19), true, util->_useYoutube != 0},
      settingsButton(win),
  };
  // The badge marks the server's buttons: it goes with them when none has a picture to show
  // (one that could not be downloaded or stored), instead of floating over nothing.
  bool pictureShown = false;
  for (const HeaderButton& b : buttons) {
    const ScaleMenuItem* item =
        addHeaderButton(_headerMenu, b, [this](Ref* sender) { callbackHeaderButtons(sender); });
    if (b.scaled && b.visible && item->getContentSize().width > 0) pictureShown = true;
  }
  badge->setVisible(pictureShown);

  reportHomeApps("show");
}

// The tag is how onServerAnswer() finds the overlay to remove it, and while it is there
// autoplayGesture() does nothing but wait.
void MainScene::showLoading() {
  LayerColor* overlay = popup::makeTouchBlocker(kBlockerMenus);
  overlay->setTag(kLoadingTag);
  addChild(overlay, kLoadingZ);
  const Size size = overlay->getContentSize();
  Sprite* spinner = Sprite::create();
  spinner->setPosition(size.width / 2, size.height / 2);
  overlay->addChild(spinner);
  // Without the animation the overlay still goes up and blocks touches; it just shows no moving
  // spinner.
  if (Animate* animate = Animate::create(AnimationCache::getInstance().get("load_anim"))) {
    spinner->runAction(RepeatForever::create(animate));
  }
}

void MainScene::requestInfo() {
  const bool offlinePlay = host::appConfig().offlinePlay;
  if (!checkInternet()) {
    if (offlinePlay) {
      log("no network: playing offline");
      showOffline();
    } else {
      showNetworkError();
    }
    return;
  }
  showLoading();
  std::weak_ptr<bool> alive = _alive;
  CommonRPC::getInstance()->startNetwork([this, alive](bool ok) {
    const std::shared_ptr<bool> screen = alive.lock();
    if (screen && *screen) onServerAnswer(ok);
  });
  if (!offlinePlay) return;
  // A server that never answers (a network that is up but goes nowhere) must not keep the
  // child behind the overlay for the transfer's whole timeout.
  Action* wait = Sequence::create(DelayTime::create(kOfflineWaitSeconds), CallFunc::create([this] {
                                    log("no answer from the server in %.0f s: playing offline",
                                        kOfflineWaitSeconds);
                                    removeChildByTag(kLoadingTag);
                                    showOffline();
                                  }));
  wait->setTag(kOfflineWaitAction);
  runAction(wait);
}

void MainScene::showOffline() {
  _offline = true;
  addHeaderButton(_headerMenu, settingsButton(Director::getInstance()->getWinSize()),
                  [this](Ref* sender) { callbackHeaderButtons(sender); });
}

// Either kind of connection is enough.
bool MainScene::checkInternet() const {
  Util* util = Util::getInstance();
  return util->isWifiConnected() || util->isNetWorkConnected();
}

void MainScene::onServerAnswer(bool ok) {
  // Gone on without the server: what it says now waits for the next home screen.
  if (_offline) return;
  stopActionByTag(kOfflineWaitAction);
  removeChildByTag(kLoadingTag);
  if (!ok) {
    if (host::appConfig().offlinePlay) {
      log("no answer from the server: playing offline");
      showOffline();
    } else {
      showNetworkError();
    }
    return;
  }
  Util* util = Util::getInstance();
  if (util->_serviceActive != 1) {
    addPopup(new CommonPopup(E_POPUP::E_MAINTENANCE, [](int) { endApplication(); }), -1, kPopupZ);
    return;
  }
  if (util->getVersionCode() < util->_latestVersionCode) {
    const bool ko = korean();
    auto* prompt = new ToastBox(
        [](ToastBox* box, int) {
          // The prompt stays while the parental gate asks, and after a wrong answer.
          box->keepOpen();
          Util::getInstance()->updateApp();
        },
        ko ? "최신 버전으로 업데이트가 필요해요." : "Update the app to the latest version.",
        ko ? "확인" : "Ok", "", true);
    addPopup(prompt, kUpdateTag, kPopupZ);
    return;
  }
  // Decoded on the worker first, so that the frame that builds the header and the popup does
  // not decode them too.
  std::vector<std::string> pictures;
  for (const std::string* url : {&util->_homeAppsIconUrl, &util->_youtubeIconUrl}) {
    if (!url->empty()) pictures.push_back(Util::getImagePath(*url));
  }
  pictures.push_back(popupPicture(0));
  afterPictures(pictures, [this] {
    setHeader();
    showEventPopUp();
  });
}

void MainScene::afterPictures(const std::vector<std::string>& files, std::function<void()> show) {
  TextureCache& cache = TextureCache::getInstance();
  _awaitedPictures.clear();
  for (const std::string& file : files) {
    if (!file.empty()) _awaitedPictures.push_back(file);
  }
  cache.preloadFirst(_awaitedPictures);
  _afterPictures = std::move(show);
  const auto ready = [this] {
    const TextureCache& pictures = TextureCache::getInstance();
    return std::none_of(_awaitedPictures.begin(), _awaitedPictures.end(),
                        [&](const std::string& f) { return pictures.decoding(f); });
  };
  const auto run = [this] {
    unschedule(kPicturesKey);
    std::function<void()> next = std::move(_afterPictures);
    _afterPictures = nullptr;
    _awaitedPictures.clear();
    next();
  };
  if (ready()) {
    run();
    return;
  }
  schedule(
      [ready, run](float) {
        if (ready()) run();
      },
      0, kPicturesKey);
}

std::string MainScene::popupPicture(size_t events) const {
  Util* util = Util::getInstance();
  if (util->_eventList.size() > events) {
    return Util::getImagePath(util->_eventList[events].img_url);
  }
  if (!util->isTimeToShowPopup() || util->_popupList.empty()) return "";
  return Util::getImagePath(AdAppPopup::nextEntry().pictureUrl());
}

// Uses the highest fixed z-order, so the notice covers a popup or a loading overlay already shown.
// Its tag keeps a second failure from stacking another one.
void MainScene::showNetworkError() {
  addPopup(new CommonPopup(E_POPUP::E_NETWORK_ERROR, [](int) { endApplication(); }),
           kNetworkErrorTag, kNetworkErrorZ);
}

bool MainScene::addPopup(Node* popup, int tag, int zOrder) {
  // A negative tag means "no tag": neither the duplicate check nor setTag() is done for it.
  if (tag >= 0 && getChildByTag(tag)) {
    log("popup %s [%d] is already shown", popup->getTypeName(), tag);
    return false;
  }
  popup->setAnchorPoint(Vec2(0, 0));
  popup->setPosition(0, 0);
  if (tag >= 0) popup->setTag(tag);
  addChild(popup, zOrder);
  // The exit question the child has open stays on top of what arrives meanwhile (a notice
  // after a slow answer): hidden under it, the back key would seem to do nothing.
  Node* question = getChildByTag(kFinishTag);
  // An exit question at 100 moves to 181 when a popup arrives at 180. The question itself also
  // passes through here when it is added, which is why it is compared with the popup first.
  if (question && question != popup && question->getLocalZOrder() <= zOrder) {
    reorderChild(question, zOrder + 1);
  }
  return true;
}

void MainScene::showEventPopUp() {
  Util* util = Util::getInstance();
  if (util->_eventList.empty()) {
    showAppAdPoUp();
    return;
  }
  addPopup(new EventAppPopup([this] {
             std::vector<EventInfo>& events = Util::getInstance()->_eventList;
             if (!events.empty()) events.erase(events.begin());
             showEventPopUp();
           }),
           kEventTag, kPopupZ);
  preloadAfterShown();
}

void MainScene::preloadAfterShown() {
  // What the chain shows after the event on screen, decoded while the child looks at it.
  const std::string after = popupPicture(1);
  if (!after.empty()) TextureCache::getInstance().preload({after});
}

void MainScene::showAppAdPoUp() {
  Util* util = Util::getInstance();
  if (util->isTimeToShowPopup() && !util->_popupList.empty()) {
    addPopup(new AdAppPopup(), kAdAppTag, kPopupZ);
  }
}

void MainScene::onResume() {
  runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([this] {
                               // An event still on screen carries the chain on when it closes;
                               // dropping its entry now would skip the next event.
                               if (getChildByTag(kEventTag) || waitingForPictures()) return;
                               std::vector<EventInfo>& events = Util::getInstance()->_eventList;
                               if (!events.empty()) events.erase(events.begin());
                               showEventPopUp();
                             })));
}

void MainScene::setChosenCourse(int courseIndex) {
  s_chosenCourse = courseIndex > 0 && courseIndex <= host::AppConfig::kMaxCourse ? courseIndex : 0;
}

int MainScene::chosenCourse() {
  return s_chosenCourse;
}

void MainScene::showCourseChoice() {
  if (getChildByTag(kCourseChoiceTag)) return;
  addPopup(new CourseChoice(host::appConfig().courses, [this](int index) { chooseCourse(index); }),
           kCourseChoiceTag, kPopupZ);
}

void MainScene::chooseCourse(int courseIndex) {
  Util* util = Util::getInstance();
  util->_courseIndex = courseIndex;
  util->_titleSound = titleSoundOf(courseIndex);  // the course start says its title
  for (Node* child : _headerMenu->getChildren()) {
    if (auto* start = dynamic_cast<MyMenuItem*>(child)) {
      start->setEnabled(false);
      start->setVisible(false);
    }
  }
  start_game();
}

void MainScene::game_call(Ref* sender) {
  // More than one course: the choice comes first, and the start button stays for its way back.
  if (s_chosenCourse == 0 && host::appConfig().courses.size() > 1) {
    showCourseChoice();
    return;
  }
  if (Util::getInstance()->_menuKind == 17) {
    _headerMenu->setEnabled(false);
  } else if (auto* item = dynamic_cast<MenuItem*>(sender)) {
    item->setEnabled(false);
    item->setVisible(false);
  }
  start_game();
}

void MainScene::start_game() {
  Util* util = Util::getInstance();
  if (util->_soundOn) Audio::player().play("sound/ui_base_4.mp3", false, 1.0f);
  if (!util->_titleSound.empty()) {
    Audio::effects().play(titleSoundFile(), false, 1.0f, 0.0f, 1.0f);
    Audio::player().stop(_musicId);
  }
  navigation::toCourse(1.0f);
}

void MainScene::callbackHeaderButtons(Ref* sender) {
  const Node* item = dynamic_cast<Node*>(sender);
  if (!item) return;
  Util* util = Util::getInstance();
  if (util->_soundOn) Audio::player().play("sound/ui_base_2.mp3");
  switch (item->getTag()) {
    case kHomeAppsButton:
      // The click is reported from the callback handed to move_app(), not at the tap itself.
      util->move_app(util->_homeAppsTarget, {nullptr, [](bool) { reportHomeApps("click"); }});
      break;
    case kYoutubeButton:
      util->moveYoutube(util->_youtubeLink);
      break;
    case kSettingsButton:
      addPopup(new OptionPopup(E_CATEGORY::E_SETTING,
                               [this](int index) {
                                 log("%s [%d] %s , Button Index : %d", "MainScene.cpp", __LINE__,
                                     "callbackHeaderButtons", index);
                                 if (index == OptionPopup::kPrivacyTag) showWebView();
                               }),
               kOptionTag, kPopupZ);
      break;
    default:
      break;
  }
}

void MainScene::showWebView() {
  // The page's language follows Util's language string, while the texts on this screen follow the
  // korean() setting.
  const bool ko = Util::getInstance()->getLanguage() == "korean";
  Util::getInstance()->openNativeWebView(host::appConfig().privacyPage(ko));
}

void MainScene::onKeyReleased(KeyCode key, Event*) {
  if (key != KeyCode::Back) return;
  for (int tag : {kAdAppTag, kOptionTag, kUpdateTag, kFinishTag, kCourseChoiceTag}) {
    Node* child = getChildByTag(tag);
    if (!child) continue;
    Util* util = Util::getInstance();
    if (util->_currentToastBox && static_cast<Node*>(util->_currentToastBox) == child) {
      util->_currentToastBox = nullptr;
    }
    removeChild(child, true);
    return;
  }
  make_finish_popup();
}

void MainScene::make_finish_popup() {
  const StringTable& table = strings();
  auto* box = new ToastBox(
      [](ToastBox*, int index) {
        // Buttons are numbered in the order of the texts below: 0 is "no", 1 is "yes".
        if (index == 1) endApplication();
      },
      lookup(table, "finish").c_str(), lookup(table, "no").c_str(), lookup(table, "yes").c_str(),
      true);
  box->setDelegate(this);
  box->setName("toast");
  // Above whatever is shown: under a notice, an event popup or the loading overlay the prompt
  // would be hidden and its buttons out of reach, and the back key would seem to do nothing.
  int z = kFinishZ;
  for (Node* child : getChildren()) {
    // With an event popup at 180 the prompt gets 181, over the loading overlay at 185 it gets 186,
    // and with just the content layer at 0 it stays at 100.
    if (child != _headerMenu && dynamic_cast<Layer*>(child))
      z = std::max(z, child->getLocalZOrder() + 1);
  }
  addPopup(box, kFinishTag, z);
}

// The exit prompt acts on its answer in the callback given to its constructor, so nothing is left
// to do here.
void MainScene::clickedButtonAtIndex(ToastBox*, int) {}

AutoplayGesture MainScene::autoplayGesture(const AutoplayTurn&) {
  // The answer, and the pictures it shows first, are awaited as a child would wait for them.
  if (getChildByTag(kLoadingTag) || waitingForPictures()) return AutoplayGesture::wait();
  // Topmost first: what is drawn above is what a finger reaches.
  std::vector<std::pair<int, Node*>> popups;
  for (Node* child : getChildren()) {
    if (child != _contentLayer && child != _headerMenu && dynamic_cast<Layer*>(child)) {
      popups.push_back({child->getLocalZOrder(), child});
    }
  }
  std::stable_sort(popups.begin(), popups.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [z, popup] : popups) {
    (void)z;
    if (poppingIn(popup)) return AutoplayGesture::wait();
    // The course choice: the first course not finished yet, else the first.
    if (auto* choice = dynamic_cast<CourseChoice*>(popup)) {
      MenuItem* pick = nullptr;
      for (int index : choice->courses()) {
        MenuItem* card = choice->card(index);
        if (card &&
            (!pick || (!choice->finishedMark(index) && choice->finishedMark(pick->getTag())))) {
          pick = card;
        }
      }
      if (pick && pick->isEnabled())
        return AutoplayGesture::tap(pick->convertToWorldSpaceAR(Vec2()));
      return AutoplayGesture::wait();
    }
    // A message box's first button (the exit prompt's "no", the update prompt's only one),
    // a notice's confirm, every other popup's close.
    const int button = dynamic_cast<ToastBox*>(popup) ? 0 : 100;
    if (MenuItem* item = findItem(popup, button)) {
      return AutoplayGesture::tap(item->convertToWorldSpaceAR(Vec2()));
    }
  }
  for (Node* child : _headerMenu->getChildren()) {
    auto* start = dynamic_cast<MyMenuItem*>(child);
    if (start && start->isEnabled() && start->isVisible()) {
      return AutoplayGesture::tap(start->convertToWorldSpaceAR(Vec2()));
    }
  }
  return AutoplayGesture::wait();
}
