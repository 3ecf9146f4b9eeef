/*
 * Takes an activity from set-up to its single end report and gives the mini-games a common way to
 * show effects, speak and record answers. Set-up loads the shared sheets and the star animation;
 * the end silences the player, drops the item frames and passes control to the delegate. Speech
 * runs as a chain in which each finished sound starts the next, and _saying holds the id of the
 * current one so that a new answer can cut the chain. Sounds start only while the shared sound
 * switch is on.
 */
#include "Classes/course/KoreanFormat.h"

#include <cstdio>

#include "Classes/app/LearningRecord.h"
#include "Classes/app/Util.h"
#include "Classes/scene/GameScene.h"
#include "Classes/widgets/BlingBling.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/Animate.h"
#include "engine/asset/AnimationCache.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "host/AppConfig.h"

using namespace engine;

namespace {

bool soundOn() {
  return Util::getInstance()->_soundOn;
}

}  // namespace

// The number is the index, so the order must match KOREAN_GAME_CHARACTER and characterNumberOf: 4
// gives "halla" in all three.
const char* characterKey(int character) {
  static const char* const keys[] = {"bamsi", "dodam", "nyara", "gomu", "halla"};
  return character >= 0 && character < 5 ? keys[character] : "";
}

const char* characterSoundKindKey(int kind) {
  static const char* const keys[] = {"smile", "yaho", "cry"};
  return kind >= 0 && kind < 3 ? keys[kind] : "";
}

KoreanFormat::~KoreanFormat() = default;

bool KoreanFormat::init() {
  if (!Layer::init()) return false;
  _winSize = Director::getInstance()->getWinSize();
  _isPlay = false;
  loadEffectSheetsAndStarAnimation();
  return true;
}

void KoreanFormat::endGame() {
  if (_ended) return;
  // Set before the delegate is told, so a call to endGame from inside endFormat returns at once.
  // sayInTurn reads it too and starts nothing more.
  _ended = true;
  Audio::player().stopAll();
  // Activities without item frames have no such file; asking would only log.
  const std::string items = _path + "data_item.plist";
  if (FileUtils::getInstance().exists(items)) SpriteFrameCache::getInstance().removeSheet(items);
  // Kept last: no member is read after this call, so the delegate may let go of the activity in
  // it.
  if (_delegate) _delegate->endFormat(this);
}

// Builds one sequence of waits and calls: 0.8 seconds and 3 loops give onLoop(1), onLoop(2) and
// onLoop(3) at about 0.8, 1.6 and 2.4 seconds. With zero loops the list stays empty and no action
// is run.
void KoreanFormat::standInForLoops(float seconds, int loops, std::function<void(int)> onLoop) {
  std::vector<FiniteTimeAction*> steps;
  for (int loop = 1; loop <= loops; ++loop) {
    steps.push_back(DelayTime::create(seconds));
    steps.push_back(CallFunc::create([onLoop, loop] { onLoop(loop); }));
  }
  if (!steps.empty()) runAction(Sequence::create(steps));
}

void KoreanFormat::listenToTouches() {
  auto* listener = EventListenerTouchOneByOne::create();
  listener->setSwallowTouches(true);
  listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
  listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
  listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
  // A finger the platform takes away lets go where it was, so nothing stays held.
  listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                        this);
}

// False declines the touch, so an activity takes fingers only once it overrides this hook.
bool KoreanFormat::onTouchBegan(Touch*, Event*) {
  return false;
}

void KoreanFormat::onTouchMoved(Touch*, Event*) {}

void KoreanFormat::onTouchEnded(Touch*, Event*) {}

int KoreanFormat::playEffect(const std::string& path, bool loop, float) {
  // sayInTurn reads -1 as the end of its chain, because a sound that never started cannot finish.
  if (!soundOn()) return -1;
  return Audio::player().play(path, loop, 1.0f);
}

void KoreanFormat::showEffect(const Vec2& pos) {
  Sprite* star = Sprite::create();
  star->setScale(1.2f);
  star->setPosition(pos);
  Animation* animation = AnimationCache::getInstance().get("effect_anim");
  star->runAction(
      Sequence::create(animation ? Animate::create(animation) : nullptr, RemoveSelf::create()));
  // Depth 98 keeps the star below the sparkles and crosses, which are added at 199.
  addChild(star, 98);
}

void KoreanFormat::fadeAll(Node* node, float duration, uint8_t opacity) {
  if (!node) return;
  const RefVector<Node> children = node->getChildren();  // the walk keeps each alive
  node->runAction(FadeTo::create(duration, opacity));
  for (Node* child : children) {
    child->runAction(FadeTo::create(duration, opacity));
    if (child->getChildrenCount() > 0) fadeAll(child, duration, opacity);
  }
}

// Both showBling overloads end here; a null color leaves the sparkle's colour unset. The sparkle
// is removed after two seconds, however far its own animation has come.
void KoreanFormat::addBling(const Vec2& pos, int idx, const Size& size, const Color3B* color) {
  BlingBling* bling = BlingBling::create(size);
  bling->setAnchorPoint(Vec2(0.5f, 0.5f));
  bling->setPosition(pos);
  bling->setIdx(idx);
  bling->setImg();
  if (color) bling->setBlingColor(*color);
  bling->blingAction();
  addChild(bling, 199);
  bling->runAction(Sequence::create(DelayTime::create(2.0f), RemoveSelf::create()));
  if (soundOn()) Audio::player().play("sound/ui_base_4.mp3", false, 1.0f);
}

void KoreanFormat::showBling(const Vec2& pos, int idx, const Size& size) {
  addBling(pos, idx, size, nullptr);
}

void KoreanFormat::showBling(const Vec2& pos, int idx, const Size& size, const Color3B& color) {
  addBling(pos, idx, size, &color);
}

// Without the picture no cross appears, but the sound is still played.
void KoreanFormat::showX(const Vec2& pos, const Size& size) {
  if (Sprite* x = Sprite::create("x.png")) {
    const Size& own = x->getContentSize();
    // Each axis is scaled on its own: a 100 by 50 picture asked to fill 200 by 200 gets factors 2
    // and 4. The check avoids dividing by zero for an empty picture.
    if (own.width > 0 && own.height > 0) {
      x->setScale(size.width / own.width, size.height / own.height);
    }
    x->setPosition(pos);
    addChild(x, 199);
    x->runAction(Sequence::create(FadeOut::create(0.5f), RemoveSelf::create()));
  }
  if (soundOn()) Audio::player().play("sound/game_base_6.mp3", false, 1.0f);
}

// Character 1 with kind 0 gives "sound/dodam_smile.mp3" after _rootPath. A number outside its
// table leaves that part of the name empty.
void KoreanFormat::playCharacterSnd(int character, int kind) {
  char path[512];
  std::snprintf(path, sizeof path, "%ssound/%s_%s.mp3", _rootPath.c_str(), characterKey(character),
                characterSoundKindKey(kind));
  engine::log("path === %s", path);
  if (soundOn()) Audio::player().play(path, false, 1.0f);
}

bool KoreanFormat::thinkInsteadOfCrying(SkeletonAnimation* character, int characterNumber,
                                        const std::string& chosen) {
  if (!host::appConfig().gentleFeedback) return false;
  if (character) {
    // Clearing the tracks leaves the bones where the last animation put them, so the setup pose is
    // restored before the new one starts.
    character->clearTracks();
    character->setToSetupPose();
    // Skeletons made before the friends learnt to think react as before.
    if (!character->setAnimation(2, "think", false)) character->setAnimation(2, "2", false);
  }
  char think[512];
  std::snprintf(think, sizeof think, "%ssound/%s_think.mp3", _rootPath.c_str(),
                characterKey(characterNumber));
  std::vector<std::string> files = {think};
  if (!chosen.empty()) files.push_back(chosen);
  files.push_back(_rootPath + "sound/try_again.mp3");
  sayInTurn(std::move(files));
  return true;
}

void KoreanFormat::pulseTheAnswer(Node* answer) {
  if (!answer) return;
  if (Action* before = answer->getActionByTag(kAnswerPulseTag)) answer->stopAction(before);
  const float scale = answer->getScale();
  // One round takes half a second, so the four last two seconds; from a scale of 0.8 the peak is
  // 1.0.
  Action* pulse = Repeat::create(
      Sequence::create(ScaleTo::create(0.25f, scale * 1.25f), ScaleTo::create(0.25f, scale)), 4);
  pulse->setTag(kAnswerPulseTag);
  answer->runAction(pulse);
}

// Plays the first file and gives the others to its finish callback, which calls this again with a
// list one shorter. An activity that ended between two files stops the chain here.
void KoreanFormat::sayInTurn(std::vector<std::string> files) {
  if (files.empty() || isEnded()) return;
  const int id = playEffect(files.front(), false, 1.0f);
  // Stored even when it is -1, so that stopSaying does not act on an older id.
  _saying = id;
  if (id < 0) return;
  files.erase(files.begin());
  if (files.empty()) return;
  Audio::player().setFinishCallback(
      id, [this, rest = std::move(files)](int, const std::string&) { sayInTurn(rest); });
}

// _saying keeps its id after the last file has finished, so the player is asked for the state
// before anything is stopped.
void KoreanFormat::stopSaying() {
  // A stopped sound calls no finish callback, so the rest of its turn is not said either.
  if (_saying >= 0 && Audio::player().getState(_saying) != engine::SoundState::None) {
    Audio::player().stop(_saying);
  }
  _saying = -1;
}

void KoreanFormat::recordAnswer(const char* activity, const std::string& item,
                                const std::string& answer, const std::string& choice, bool right,
                                int attempt) {
  // The child has answered again: what the friend still had to say about the answer before
  // would now talk over this one.
  stopSaying();
  LearningAnswer a;
  a.course = Util::getInstance()->_courseIndex;
  // Stays -1 when the controller has set no step, and is recorded as such.
  a.step = _courseStep;
  a.activity = activity;
  a.item = item;
  a.answer = answer;
  a.choice = choice;
  a.right = right;
  a.attempt = attempt;
  LearningRecord::getInstance().answer(std::move(a));
}

AutoplayGesture KoreanFormat::autoplayGesture(const AutoplayTurn&) {
  return AutoplayGesture::wait();
}
