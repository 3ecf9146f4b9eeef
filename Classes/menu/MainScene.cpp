#include "Classes/menu/MainScene.h"

#include "Classes/app/AppDelegate.h"
#include "Classes/app/Util.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/base/Random.h"
#include "engine/scene/Sprite.h"

using namespace engine;

Scene* MainScene::createScene() {
  Scene* scene = Scene::create();
  if (MainScene* layer = create()) scene->addChild(layer);
  return scene;
}

MainScene* MainScene::create() {
  return createRef<MainScene>();
}

MainScene::~MainScene() {
  if (mainScene == this) mainScene = nullptr;
}

bool MainScene::init() {
  initGameType();
  if (!Layer::init()) return false;
  seedRandom();
  mainScene = this;
  _contentLayer = Layer::create();
  addChild(_contentLayer);
  makeBg();
  return true;
}

void MainScene::initGameType() {
  Util* util = Util::getInstance();
  util->_themeNo = 15;
  util->_menuBackground = "back_jungle.jpg";
  util->_titleSound = "game9_1/title.mp3";
  util->_menuKind = 88;
  util->_gameSubject = 9;
  util->_courseIndex = 1;
  util->_faceSetIndex = 0;
}

void MainScene::makeBg() {
  if (Sprite* bg = Sprite::create(Util::getInstance()->_menuBackground)) {
    bg->setPosition(Vec2(0, 0));
    bg->setAnchorPoint(Vec2(0, 0));
    bg->setName("bg");
    _contentLayer->addChild(bg);
  }
}

void MainScene::onResume() {
  runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([this] {
                               std::vector<EventInfo>& events = Util::getInstance()->_eventList;
                               if (!events.empty()) events.erase(events.begin());
                               showEventPopUp();
                             })));
}

void MainScene::showEventPopUp() {
  // The event popup itself comes with the popups; without events the chain goes on.
  if (Util::getInstance()->_eventList.empty()) showAppAdPoUp();
}

void MainScene::showAppAdPoUp() {}
