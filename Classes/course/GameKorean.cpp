/*
 * Runs the course: it walks through kCoursePlan, building one activity at a time on a layer of its
 * own. The opening comes first, and a timer calls gameBegin once it has cleared. When an activity
 * ends, endFormat closes its learning record and nextGame builds the next step behind a black
 * curtain, frees the old one and starts the new. Steps that cannot be built are skipped, and the
 * ending follows the last. _step, the layer list and the activity's tag together say what is
 * playing.
 */
#include "Classes/course/GameKorean.h"

#include "Classes/app/LearningRecord.h"
#include "Classes/app/Navigation.h"
#include "Classes/app/Util.h"
#include "Classes/course/KoreanGameA.h"
#include "Classes/course/KoreanGameB.h"
#include "Classes/course/KoreanGameC.h"
#include "Classes/course/KoreanGameD.h"
#include "Classes/course/KoreanStory.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "host/AppConfig.h"

using namespace engine;

// The Game A character drawn last, -1 before the first draw. Being static it outlives the layer,
// so the next course can leave that character out.
int GameKorean::s_lastGameA = -1;

namespace {

// Set on each step's activity by makeBg; currentActivity finds it on the step's layer by this tag.
constexpr int kActivityTag = 0;
constexpr const char* kCurtainName = "curtain";
constexpr const char* kProgressName = "progress";
constexpr const char* kProgressStripName = "strip";
constexpr float kMarkStep = 30;
const Color3B kMarkDone(255, 196, 64), kMarkNow(255, 96, 80), kMarkAhead(255, 255, 255);
// Kept outside the class instance because it is set before a course exists; each new course reads
// it.
int s_startStep = 0;
GameKorean::StepObserver s_stepObserver;

}  // namespace

void GameKorean::setStartStep(int step) {
  // An out-of-range step falls back to 0, so later code can index the plan with it unchecked.
  s_startStep = step >= 0 && step < kStepCount ? step : 0;
}

int GameKorean::getStartStep() {
  return s_startStep;
}

void GameKorean::setStepObserver(StepObserver observer) {
  s_stepObserver = std::move(observer);
}

Scene* GameKorean::createScene() {
  Scene* scene = Scene::create();
  if (GameKorean* layer = create()) scene->addChild(layer);
  return scene;
}

void navigation::toCourse(float fadeSeconds) {
  replaceScene(GameKorean::createScene(), fadeSeconds);
}

SceneFiles navigation::courseFiles() {
  return GameKorean::openingFiles();
}

GameKorean* GameKorean::create() {
  return createRef<GameKorean>();
}

bool GameKorean::init() {
  if (!GameScene::init()) return false;
  seedRandom();
  initOpeningScene();
  // The first step decodes while the opening waits for its start press; the course's fonts
  // are kept, so their faces are made once.
  SceneFiles first{{{stepFolder(s_startStep), true}}, {}, {}};
  for (auto faces :
       {KoreanStory::faces(), KoreanGameA::faces(), KoreanGameB::faces(), KoreanGameC::faces()}) {
    first.faces.insert(first.faces.end(), faces.begin(), faces.end());
  }
  preload(first);
  // Polls ten times a second for the moment when no popup and no wait hold the game back.
  schedule([this](float dt) { gameSchedule(dt); }, 0.1f, "gameSchedule");
  return true;
}

void GameKorean::gameSchedule(float) {
  if (_isPopup || _isWait || _isGameBegin) return;
  // Set before gameBegin, so later ticks of the timer return at once.
  _isGameBegin = true;
  gameBegin();
}

// Prepares the characters and layers, moves to the start step and starts its activity. The
// character list must be filled before any step is built, since makeBg draws from it.
void GameKorean::gameBegin() {
  _gameAList.clear();
  // Leaves out the character drawn last: five candidates in the first course, four afterwards. The
  // plan has two Game A steps, so the list suffices and the two differ.
  for (int i = 0; i < 5; ++i) {
    if (i != s_lastGameA) _gameAList.push_back(i);
  }
  engine::shuffle(_gameAList);
  initGame();
  if (s_startStep > 0) {
    // The steps before are not built, but their Game-A characters are drawn as if they were.
    for (int step = 0; step < s_startStep; ++step) {
      // Game A sits at steps 1 and 7, so a start at step 8 makes both draws here and a start at
      // step 7 makes one.
      if (kCoursePlan[step].kind == StepKind::GameA) takeGameACharacter();
    }
    _step = s_startStep;
  }
  KoreanFormat* activity = makeStepOrSkip();
  if (!activity) {
    initEndingScene();
    return;
  }
  if (_step != 0) {
    // initGame has shown the layer of step 0; it goes back off screen because another step opens
    // the course.
    _stepLayers.at(0)->setPositionX(_visibleSize.width);
    _stepLayers.at(0)->setVisible(false);
    showStepLayer(_step);
  }
  startStep(activity);
  // An activity that ended at once (data it cannot play) has handed over already.
  if (!activity->isEnded()) activity->startBgm();
}

void GameKorean::initGame() {
  _step = 0;
  // Layers left from an earlier run are taken out before new ones are made, so a second call does
  // not stack two sets.
  for (Layer* layer : _stepLayers) layer->removeFromParentAndCleanup(true);
  _stepLayers.clear();
  // Counts down while the list grows, so step 0 gets the highest z and the last step gets 1: an
  // earlier step lies over the later ones until it is removed.
  for (int z = kStepCount; z >= 1; --z) {
    Layer* layer = Layer::create();
    // Parked one screen width to the right and hidden until showStepLayer or the change in
    // nextGame moves it to the origin.
    layer->setPositionX(_visibleSize.width);
    layer->setVisible(false);
    addChild(layer, z);
    _stepLayers.pushBack(layer);
  }
  showStepLayer(0);
}

void GameKorean::showStepLayer(int step) {
  Layer* layer = _stepLayers.at(static_cast<size_t>(step));
  layer->setPosition(0, 0);
  layer->setVisible(true);
}

// Takes the front of the shuffled list and remembers it in s_lastGameA, which createActivity
// passes on. With the list used up it repeats the last character.
int GameKorean::takeGameACharacter() {
  if (_gameAList.empty()) return s_lastGameA;
  s_lastGameA = _gameAList.front();
  _gameAList.erase(_gameAList.begin());
  return s_lastGameA;
}

std::string GameKorean::stepFolder(int step) const {
  if (step < 0 || step >= kStepCount) return "";
  const CourseStep& plan = kCoursePlan[step];
  // A story's folder depends on its story number, while both appearances of a mini-game share one
  // folder; releaseStep has to allow for that.
  if (plan.kind == StepKind::Story) return KoreanStory::storyPath(_gamePath, plan.play);
  return _gamePath + gameFolder(plan.kind);
}

KoreanFormat* GameKorean::createActivity(int step) {
  if (step < 0 || step >= kStepCount) return nullptr;
  const int course = Util::getInstance()->_courseIndex;
  const std::string folder = stepFolder(step);
  const CourseStep& plan = kCoursePlan[step];
  switch (plan.kind) {
    case StepKind::Story:
      return KoreanStory::createLayer(_gamePath, plan.play, course);
    case StepKind::GameA:
      return KoreanGameA::createLayer(folder, course, plan.play, s_lastGameA);
    case StepKind::GameB:
      return KoreanGameB::createLayer(folder, course, plan.play);
    case StepKind::GameC:
      return KoreanGameC::createLayer(folder, course, plan.play);
    case StepKind::GameD:
      return KoreanGameD::createLayer(folder, course);
  }
  return nullptr;
}

KoreanFormat* GameKorean::makeBg() {
  engine::log("_step === %d", _step);
  if (_step < 0 || _step >= kStepCount) return nullptr;
  const StepKind kind = kCoursePlan[_step].kind;
  // Must come before createActivity, which hands s_lastGameA to the game. The character is spent
  // even if the activity then cannot be made.
  if (kind == StepKind::GameA) takeGameACharacter();
  KoreanFormat* activity = createActivity(_step);
  if (!activity) return nullptr;
  // These links are set before the activity is started: startStep reads _courseStep for the
  // record, and the delegate is this layer.
  activity->_delegate = this;
  activity->_courseStep = _step;
  activity->setTag(kActivityTag);
  // A story was given _gamePath when it was created; the mini-games were given their own folder,
  // so the course root is added here.
  if (kind != StepKind::Story) activity->_rootPath = _gamePath;
  _stepLayers.at(static_cast<size_t>(_step))->addChild(activity);
  if (s_stepObserver) s_stepObserver(_step, activity->getTypeName());
  showProgress();
  // The next step decodes while this one plays, so the curtain's build finds it ready.
  if (_step + 1 < kStepCount) preload({{{stepFolder(_step + 1), true}}, {}, {}});
  return activity;
}

// Moves _step forward until an activity can be made. If steps 3 and 4 fail, _step ends at 5 with
// that activity returned. When none is left it returns null with _step on the last step, so it
// stays a valid index.
KoreanFormat* GameKorean::makeStepOrSkip() {
  while (_step < kStepCount) {
    if (KoreanFormat* activity = makeBg()) return activity;
    engine::log("step %d: its activity could not be made; skipped as if it had ended", _step);
    ++_step;
  }
  _step = kStepCount - 1;
  return nullptr;
}

KoreanFormat* GameKorean::currentActivity() const {
  // The size test covers the time before initGame, when there are no layers yet.
  if (_step < 0 || static_cast<size_t>(_step) >= _stepLayers.size()) return nullptr;
  return _stepLayers.at(static_cast<size_t>(_step))->getChildByTag<KoreanFormat>(kActivityTag);
}

void GameKorean::startInGame() {
  if (KoreanFormat* activity = currentActivity()) startStep(activity);
}

void GameKorean::startStep(KoreanFormat* activity) {
  // Recorded before startGame, because an activity with unplayable data may end inside that call,
  // and endRecordedStep must then find the step open.
  _recordedStep = activity->_courseStep;
  LearningRecord::getInstance().stepStarted(Util::getInstance()->_courseIndex, _recordedStep,
                                            activity->getTypeName());
  activity->startGame();
}

// Safe to call twice: the step goes to -1 once closed, so the destructor adds no second entry
// after a normal end.
void GameKorean::endRecordedStep() {
  if (_recordedStep < 0) return;
  LearningRecord::getInstance().stepEnded(Util::getInstance()->_courseIndex, _recordedStep);
  _recordedStep = -1;
}

GameKorean::~GameKorean() {
  // Left in mid-step (the exit question, the app ended): the step ends here.
  endRecordedStep();
  // The listener's function holds this layer's address, so it must not stay registered once the
  // layer is gone.
  Director::getInstance()->removeFrameListener(_progressFrames);
}

// Builds the row of marks on the first call and afterwards only restyles it for the current _step;
// makeBg calls it for each activity made.
void GameKorean::showProgress() {
  if (!host::appConfig().progressDots) return;
  if (!_progress) {
    // Above the steps and the curtain; hidden while the exit question or the opening shows,
    // which lie below the curtain. The frames run even while the question freezes the game.
    _progress = Node::create();
    _progress->setName(kProgressName);
    addChild(_progress, kCurtainZ + 1);
    // A dark band under the marks, so the white ones ahead read on a white box as well.
    if (Sprite* strip = Sprite::create("image/progress/strip.png")) {
      strip->setName(kProgressStripName);
      // The marks carry their step number as tag; -1 keeps the strip out of the styling loop
      // below.
      strip->setTag(-1);
      strip->setPosition(_visibleSize.width / 2, _visibleSize.height - 20);
      _progress->addChild(strip, -1);
    }
    for (int step = 0; step < kStepCount; ++step) {
      const bool story = kCoursePlan[static_cast<size_t>(step)].kind == StepKind::Story;
      Sprite* mark = Sprite::create(story ? "image/progress/story.png" : "image/progress/game.png");
      if (!mark) mark = Sprite::create();
      // 6.5 is the middle of the indexes 0 to 13, so the row is centred: the first mark stands 6.5
      // * 30 = 195 left of the middle, the last 195 right of it.
      mark->setPosition(_visibleSize.width / 2 + (static_cast<float>(step) - 6.5f) * kMarkStep,
                        _visibleSize.height - 20);
      mark->setTag(step);
      _progress->addChild(mark);
    }
    _progressFrames = Director::getInstance()->addFrameListener([this](float) {
      if (_progress) _progress->setVisible(!_isPopup && !openingLayer());
    });
  }
  for (Node* mark : _progress->getChildren()) {
    const int step = mark->getTag();
    auto* sprite = dynamic_cast<Sprite*>(mark);
    if (!sprite || step < 0) continue;
    // Done steps are amber, the current one is red and larger, and those ahead are white and
    // partly transparent.
    sprite->setScale(step == _step ? 1.45f : 1.0f);
    sprite->setColor(step < _step ? kMarkDone : step == _step ? kMarkNow : kMarkAhead);
    sprite->setOpacity(step > _step ? 170 : 255);
  }
}

void GameKorean::endFormat(KoreanFormat* format) {
  // Closed before nextGame, which may go straight to the ending.
  endRecordedStep();
  nextGame(format);
}

// Moves the course on. At the last step, or when nothing after this one can be made, it records
// the course as finished and shows the ending. Otherwise the next activity is built at once but
// stays hidden until the curtain is black.
void GameKorean::nextGame(KoreanFormat*) {
  engine::log("endFormat");
  const int last = static_cast<int>(_stepLayers.size()) - 1;
  if (_step >= last) {
    LearningRecord::getInstance().courseFinished(Util::getInstance()->_courseIndex);
    initEndingScene();
    // With no layers last is -1, and there is nothing to release.
    if (last >= 0) releaseStep(last);
    return;
  }
  Audio::player().stopAll();

  // Remembered here because makeStepOrSkip may move _step by more than one; the old step cannot be
  // worked out from it afterwards.
  const int old = _step;
  ++_step;
  KoreanFormat* next = makeStepOrSkip();
  if (!next) {
    // Nothing after this step could be made: the course ends here.
    LearningRecord::getInstance().courseFinished(Util::getInstance()->_courseIndex);
    initEndingScene();
    releaseStep(old);
    return;
  }

  LayerColor* curtain =
      LayerColor::create(Color4B(0, 0, 0, 0), _visibleSize.width, _visibleSize.height);
  curtain->setName(kCurtainName);
  addChild(curtain, kCurtainZ);
  // Black is reached at 2.0 s, and the old step is released then, out of sight. The new layer's
  // delay and the music below use the same 2.0 s, and the activity starts at 4.0 s, when the
  // curtain has cleared. A change to one of these times has to be made in all of them.
  curtain->runAction(Sequence::create(FadeIn::create(2.0f),
                                      CallFunc::create([this, old] { releaseStep(old); }),
                                      FadeOut::create(2.0f), RemoveSelf::create()));

  if (GameScene* game = Util::getInstance()->_currentGame) game->_isWait = false;

  Layer* layer = _stepLayers.at(static_cast<size_t>(_step));
  // Lies hidden and off screen for the first half of the curtain; Place brings it to the origin
  // before Show reveals it.
  layer->setVisible(false);
  layer->runAction(
      Sequence::create(DelayTime::create(2.0f), Place::create(Vec2(0, 0)), Show::create()));
  runAction(Sequence::create(DelayTime::create(2.0f), CallFunc::create([this] {
                               // The activity is looked up when the action fires, not captured
                               // now, so one that has gone by then is simply not started.
                               if (KoreanFormat* activity = currentActivity()) activity->startBgm();
                             }),
                             DelayTime::create(2.0f), CallFunc::create([this] { startInGame(); })));
}

void GameKorean::releaseStep(int step) {
  // The layer stays in _stepLayers for the course: what it showed goes now, and with it the
  // sheets of its folder and the pictures nothing else holds, so that a course keeps the
  // pictures of one step or two at a time, not of all fourteen (the next step's preloads stay).
  Layer* layer = _stepLayers.at(static_cast<size_t>(step));
  layer->removeFromParentAndCleanup(true);
  layer->removeAllChildrenWithCleanup(true);
  const std::string folder = stepFolder(step);
  // Sheets are kept when the current step uses the same folder. Steps 1 and 7 both use "A/", so if
  // all the steps between them were skipped, removing the sheets would take them from the activity
  // now showing.
  if (folder != stepFolder(_step)) {
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    for (const std::string& file : FileUtils::getInstance().listFiles(folder, true)) {
      // The length test keeps the subtraction from going below zero and asks for at least one
      // character before ".plist".
      const bool plist = file.size() > 6 && file.compare(file.size() - 6, 6, ".plist") == 0;
      if (plist && frames.hasSheet(file)) frames.removeSheet(file);
    }
  }
  // Comes last: a picture counts as unused only after the layer's children and the sheets have let
  // go of it.
  TextureCache::getInstance().releaseUnused();
}

// The order matters: a popup or the opening is answered by the base scene first, then nothing is
// touched while the curtain hangs, and only after that does the running activity choose the
// gesture.
AutoplayGesture GameKorean::autoplayGesture(const AutoplayTurn& turn) {
  if (_isPopup || openingLayer()) return GameScene::autoplayGesture(turn);
  if (getChildByName(kCurtainName)) return AutoplayGesture::wait();
  KoreanFormat* activity = currentActivity();
  if (!activity || activity->isEnded()) return AutoplayGesture::wait();
  return activity->autoplayGesture(turn);
}
