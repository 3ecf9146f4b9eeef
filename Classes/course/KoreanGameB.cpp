/*
 * Deals three picture bubbles above five characters with word buttons; the child drops each bubble
 * on the character whose word fits. makeBg ties the pieces together by tag: a bubble's tag is its
 * place in _answerList, the matching button and small bubble carry the same number, and -1 marks a
 * distractor. Buttons, small bubbles and characters also share one slot index, which turns the
 * nearest character into its button. startGame opens play after a second, onTouchMoved decides by
 * height whether a drop counts, onTouchEnded judges it, and the third match leads through success
 * to endGame.
 */
#include "Classes/course/KoreanGameB.h"

#include <cstdlib>

#include "Classes/course/DataFile.h"
#include "Classes/course/GameParts.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Label.h"
#include "host/AppConfig.h"

using namespace engine;

namespace {

// One place in the row: the character, its word button and its small bubble, each with its own x.
// The name becomes the node name from which the voice number is derived, while the skeleton string
// only finds the files.
struct Slot {
  const char* skeleton;
  const char* name;
  float x;
  float buttonX;
  float buttonRotation;
  float smallBubbleX;
};

const Slot kSlots[] = {
    {"2_gomi", "gomu", 150, 120, 0, 93},    {"2_bamsi", "bamsi", 345, 317, 2, 287},
    {"2_dodam", "dodam", 539, 510, 0, 481}, {"2_hallu", "halla", 737, 704, -2, 679},
    {"2_nyara", "nyara", 931, 902, 0, 874},
};
constexpr int kSlotCount = 5;
constexpr int kBubbleCount = 3;
// Character tags are otherwise left alone, so this value just has to differ from a node's initial
// tag. It is unrelated to the 0 to 2 used as tags on bubbles and buttons.
constexpr int kMatched = 3;     // the tag of a character whose picture has come
constexpr float kPick = 100;    // how near a touch must be to a bubble
constexpr float kJudgeY = 260;  // a bubble held higher than this is not judged
constexpr float kFlightSpeed = 3500;
constexpr int kFlightTag = 1;  // the flight home, which autoplay waits for
const char* kFont = "BMJUA_ttf.ttf";
constexpr float kWordSize = 30;

// Reads the parent's size at the time of the call, so the parent needs its final sprite frame
// first; makeBg therefore changes a small bubble's frame before centring anything on it.
void centreOn(Node* parent, Node* child) {
  child->setPosition(parent->getContentSize().width / 2, parent->getContentSize().height / 2);
  parent->addChild(child);
}

}  // namespace

std::vector<SceneFiles::Face> KoreanGameB::faces() {
  return {{kFont, kWordSize}};
}

KoreanGameB* KoreanGameB::createLayer(const std::string& folder, int courseIdx, int playNo) {
  return createRef<KoreanGameB>(
      [&](KoreanGameB& game) { return game.initLayer(folder, courseIdx, playNo); });
}

bool KoreanGameB::initLayer(const std::string& folder, int courseIdx, int playNo) {
  if (!KoreanFormat::init()) return false;
  _path = folder;
  _courseIdx = courseIdx;
  _playNo = playNo;
  listenToTouches();
  initGame();
  return true;
}

// Builds the scene once, from loading the data to dealing. The buttons, small bubbles and
// characters must exist before makeBg, which fills them in by slot.
void KoreanGameB::initGame() {
  const float H = _winSize.height;
  _matchCnt = 0;
  _bgLayer = Layer::create();
  addChild(_bgLayer);
  log("gamePath === %s", _path.c_str());

  const std::string file = _path + "data.json";
  GameBData data =
      readGameBData(file, FileUtils::getInstance().readText(file), _path, _courseIdx, _playNo);
  log("correctIdx == %d", data.group);
  if (!data.error.empty()) {
    // Nothing to deal: startGame ends the activity so the course moves on.
    logDataError(file, "KoreanGameB: " + data.error);
  }
  for (const KOREAN_GAMEB_DATA& answer : data.answers) {
    log("str === %s", answer.word.c_str());
    log("data.snd === %s", answer.sound.c_str());
  }
  _answerList = std::move(data.answers);
  _wrongList = std::move(data.wrong);
  // The shuffle decides which answers are played, since makeBg makes bubbles only from the first
  // three.
  engine::shuffle(_answerList);
  engine::shuffle(_wrongList);

  SpriteFrameCache& frames = SpriteFrameCache::getInstance();
  for (const char* sheet : {"data_item", "data_item_big", "data_item_small"}) {
    frames.addSheet(_path + sheet + ".plist", _path + sheet + ".png");
  }

  if (Sprite* back = Sprite::create(_path + "2_back.jpg")) {
    back->setAnchorPoint(Vec2(0, 0));
    back->setPosition(0, 0);
    _bgLayer->addChild(back);
  }
  Sprite* frame = frameSprite("2_c_1.png");
  frame->setAnchorPoint(Vec2(0, 0));
  frame->setPosition(0, 0);
  _bgLayer->addChild(frame, 2);

  _wordMenu = Menu::create();
  _wordMenu->setPosition(0, 0);
  _wordMenu->setAnchorPoint(Vec2(0, 0));
  _bgLayer->addChild(_wordMenu, 3);

  // Buttons and small bubbles start with tag -1, and makeBg overwrites it just for the slots that
  // get an answer. The small bubbles lie behind the characters and stay hidden until their match.
  for (int k = 0; k < kSlotCount; ++k) {
    const Slot& slot = kSlots[k];
    char name[32];
    std::snprintf(name, sizeof name, "2_d_%d.png", k + 1);
    MenuItemImage* button = MenuItemImage::create();
    SpriteFrame* buttonFrame = frames.get(name);
    if (!buttonFrame) log("KoreanGameB: frame %s missing", name);
    button->setNormalSpriteFrame(buttonFrame);
    button->setSelectedSpriteFrame(buttonFrame);
    button->setTag(-1);
    button->setPosition(slot.buttonX, H - 554);
    button->setRotation(slot.buttonRotation);
    button->setCallback([this](Ref* sender) { onWordButton(sender); });
    _wordMenu->addChild(button);
    _wordBtns.push_back(button);

    Sprite* small = frameSprite("2_b_1.png");
    small->setPosition(slot.smallBubbleX, H - 399);
    small->setTag(-1);
    small->setVisible(false);
    _bgLayer->addChild(small, 0);
    _smallBubbles.push_back(small);
  }

  for (int k = 0; k < kSlotCount; ++k) {
    const Slot& slot = kSlots[k];
    SkeletonAnimation* character = SkeletonAnimation::createWithJsonFile(
        _path + slot.skeleton + ".json", _path + slot.skeleton + ".atlas", 1);
    character->setPosition(slot.x, H - 438);
    character->setName(slot.name);
    _bgLayer->addChild(character, 1);
    character->setAnimation(0, "1", true);
    // The character is captured because one handler serves all five and the track entry is used
    // only for its track number.
    character->setCompleteListener([this, character](SkeletonAnimation::TrackEntry* entry) {
      onCharacterComplete(character, entry);
    });
    _characters.push_back(character);
  }

  _bubblePos = {Vec2(278, H - 120), Vec2(532, H - 151), Vec2(794, H - 120)};
  // Shuffled before dealing, then left alone: _bubblePos[i] is where bubble i starts and also
  // where onTouchEnded sends it back.
  engine::shuffle(_bubblePos);
  makeBg();
}

// Meant to run once, from initGame: it appends to _bubbles and adds labels without removing
// earlier ones. When there are no candidates, _dealt stays false and startGame ends the activity.
void KoreanGameB::makeBg() {
  const std::vector<KOREAN_GAMEB_DATA> candidates = gameBCandidates(_answerList, _wrongList);
  _dealt = !candidates.empty();
  if (!_dealt) return;

  std::vector<std::string> colours = {"1", "2", "3"};
  engine::shuffle(colours);

  for (int i = 0; i < kBubbleCount; ++i) {
    Sprite* bubble = frameSprite("2_a_" + colours[i] + ".png");
    bubble->setPosition(_bubblePos[i]);
    // The tag equals the index in both _bubbles and _answerList, and the matching, the hints and
    // recordAnswer all rely on it. Bubbles are therefore hidden after a match, not removed.
    bubble->setTag(i);
    _bgLayer->addChild(bubble, 10);
    _bubbles.push_back(bubble);
    bubbleAction(bubble);
    bubble->setUserValue(_answerList[i].sound);
    centreOn(bubble, frameSprite(_answerList[i].image));
  }

  // Slot k gets candidate p[k], and candidates 0 to 2 have to be the bubbles' answers in the same
  // order. With p = 3, 0, 4, 2, 1, slots 0 and 2 hold distractors and keep tag -1, while slots 1,
  // 3 and 4 get tags 0, 2 and 1.
  std::vector<int> p = {0, 1, 2, 3, 4};
  engine::shuffle(p);
  for (int k = 0; k < kSlotCount; ++k) {
    const KOREAN_GAMEB_DATA& candidate = candidates[p[k]];
    MenuItemImage* button = _wordBtns[k];
    button->setName(candidate.word);
    button->setUserValue(candidate.hearSound);
    Label* label =
        Label::createWithTTF(candidate.word, kFont, kWordSize, Size(), TextAlign::Center);
    label->setTextColor(Color4B(0, 0, 0, 255));
    label->setName("label");
    centreOn(button, label);
    if (p[k] < kBubbleCount) {
      button->setTag(p[k]);
      Sprite* small = _smallBubbles[k];
      // The small bubble takes the colour of the big one with the same answer, so the picture
      // seems to move into it.
      const std::string colourFrame = "2_b_" + colours[p[k]] + ".png";
      small->setSpriteFrame(colourFrame);
      small->setTag(p[k]);
      // Its picture fades in with it at the match.
      small->setCascadeOpacityEnabled(true);
      centreOn(small, frameSprite(candidate.smallImage));
      // The same frame is laid faintly over the picture, making it look as if it were inside the
      // bubble. It has to be added after the picture to lie on top.
      Sprite* gloss = frameSprite(colourFrame);
      gloss->setOpacity(70);
      centreOn(small, gloss);
      bubbleAction(small);
    }
  }
}

// Bobs a bubble on the spot with its own rhythm, so that the bubbles do not move in step. The time
// is 1 to 2.99 s and the height 10 to 19.9: r2 = 250 gives 1.5 s and r1 = 250 gives 15. Other
// actions on the bubble are dropped first.
void KoreanGameB::bubbleAction(Node* bubble) {
  bubble->stopAllActions();
  const int r1 = std::rand();
  const int r2 = std::rand();
  const float duration = 1 + static_cast<float>(r2 % 200) * 0.01f;
  const float height = 10 + static_cast<float>(r1 % 100) * 0.1f;
  bubble->runAction(RepeatForever::create(JumpBy::create(duration, Vec2(0, 0), height, 1)));
}

void KoreanGameB::startBgm() {
  Audio::music().play(_rootPath + "music_3.mp3", true);
}

void KoreanGameB::startGame() {
  _isPlay = false;
  if (!_dealt) {
    endGame();
    return;
  }
  playEffect(_path + "narr_game_b.mp3", false, 1.0f);
  replaceGame(true);
}

// The bubbles are visible from the start, so showing only delays the moment at which touches
// count.
void KoreanGameB::replaceGame(bool show) {
  if (!show) return;  // nothing hides the game
  runAction(
      Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { _isPlay = true; })));
}

int KoreanGameB::getCharacterName(const std::string& nodeName) {
  return characterNumberOf(nodeName);
}

// Closes both ways of playing, the touches and the word menu, then celebrates after 1 s and ends
// the activity after 3 s.
void KoreanGameB::success() {
  _isPlay = false;
  _wordMenu->setEnabled(false);
  runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] {
                               showBling(Vec2(_winSize.width / 2, _winSize.height / 2), 1,
                                         _winSize * 0.8f, Color3B(255, 255, 0));
                             }),
                             DelayTime::create(2.0f), CallFunc::create([this] { endGame(); })));
}

// Gives the slot index, or -1 when no character is closer than 1000; on a tie the lower slot wins.
// Matched characters take part too, so a drop on one is not passed to its neighbour.
int KoreanGameB::nearestCharacter(const Vec2& at) const {
  int nearest = -1;
  float best = 1000;
  for (size_t i = 0; i < _characters.size(); ++i) {
    const float d = _characters[i]->getPosition().distance(at);
    if (d < best) {
      best = d;
      nearest = static_cast<int>(i);
    }
  }
  return nearest;
}

bool KoreanGameB::onTouchBegan(Touch* touch, Event*) {
  if (touch->getId() != 0 || !_isPlay) return false;
  const Vec2 at = touch->getLocation();
  showEffect(at);
  // A touch that hits no bubble is still accepted, and the -1 makes the move and end handlers
  // ignore it.
  _selectIdx = -1;
  for (size_t i = 0; i < _bubbles.size(); ++i) {
    Sprite* bubble = _bubbles[i];
    if (bubble->getPosition().distance(at) > kPick) continue;
    _selectIdx = static_cast<int>(i);
    playEffect("sound/snd_click.mp3", false, 1.0f);
    bubble->setLocalZOrder(bubble->getLocalZOrder() + 1);
    // Puts the bubble under the finger and sets its "ani" or "no" name even if no move event
    // follows, because onTouchEnded judges by that name.
    onTouchMoved(touch, nullptr);
    enableHintOf(bubble);
    break;
  }
  return true;
}

void KoreanGameB::onTouchMoved(Touch* touch, Event*) {
  if (_selectIdx < 0) return;
  Sprite* bubble = _bubbles[_selectIdx];
  bubble->setPosition(touch->getLocation());
  // Height alone decides here: at y 260 a release is judged, at 261 the bubble just goes home.
  // Which character is meant is worked out at the release.
  if (bubble->getPositionY() <= kJudgeY) {
    // Starts the pulse once on entering the zone; without the name check each move event would add
    // another.
    if (bubble->getName() != "ani") {
      bubble->setName("ani");
      bubble->runAction(RepeatForever::create(
          Sequence::create(ScaleTo::create(0.2f, 1.1f), ScaleTo::create(0.2f, 1.0f))));
    }
  } else {
    bubble->stopAllActions();
    bubble->setName("no");
  }
}

void KoreanGameB::onTouchEnded(Touch* touch, Event*) {
  if (_selectIdx < 0) return;
  const int idx = _selectIdx;
  _selectIdx = -1;
  Sprite* bubble = _bubbles[idx];
  bubble->stopAllActions();
  bubble->setScale(1.0f);
  enableHintOf(bubble);
  // Records a drop only for a character still without its picture. _tries is kept per bubble, so
  // mistakes with one do not bring on the hint for another.
  if (bubble->getName() == "ani") {
    const int target = nearestCharacter(touch->getLocation());
    SkeletonAnimation* character = target >= 0 ? _characters[target] : nullptr;
    MenuItemImage* button = target >= 0 ? _wordBtns[target] : nullptr;
    if (character && character->getTag() != kMatched) {
      recordAnswer("B", _answerList[static_cast<size_t>(bubble->getTag())].word,
                   _answerList[static_cast<size_t>(bubble->getTag())].word, button->getName(),
                   button->getTag() == bubble->getTag(), ++_tries[static_cast<size_t>(idx)]);
    }
    if (!character || character->getTag() == kMatched) {
      // Already has its picture: the bubble just goes home.
    } else if (button->getTag() == bubble->getTag()) {
      Sprite* small = _smallBubbles[target];
      // Made transparent before it becomes visible, so that it fades in without a flash at full
      // strength.
      small->setOpacity(0);
      small->setVisible(true);
      small->runAction(FadeIn::create(1.0f));
      bubble->setVisible(false);
      character->setTag(kMatched);
      character->setToSetupPose();
      character->clearTracks();
      // The cheer loops on, since onCharacterComplete resets only track 2.
      character->setAnimation(3, "3", true);
      showBling(character->getPosition(), 2, Size(100, 100));
      playCharacterSnd(getCharacterName(character->getName()), 0);
      ++_matchCnt;
      playEffect(bubble->getUserString(), false, 1.0f);
      if (_matchCnt == kBubbleCount) success();
      // Skips the flight home below, as the bubble is now hidden and its small copy has taken
      // over.
      return;
    } else {
      const int said = getCharacterName(character->getName());
      // When this returns false, the usual reaction plays once on track 2 and onCharacterComplete
      // brings back the resting loop. When it returns true, the second drop of the same bubble
      // also makes the button with the right word pulse.
      if (!thinkInsteadOfCrying(character, said, button->getUserString())) {
        playCharacterSnd(said, 2);
        character->setToSetupPose();
        character->clearTracks();
        character->setAnimation(2, "2", false);
      } else if (_tries[static_cast<size_t>(idx)] >= 2) {
        for (MenuItemImage* right : _wordBtns) {
          if (right->getTag() == bubble->getTag()) pulseTheAnswer(right);
        }
      }
      const float h = button->getContentSize().height;
      showX(button->getPosition(), Size(h, h));
    }
  }
  const Vec2 home = _bubblePos[idx];
  const float duration = bubble->getPosition().distance(home) / kFlightSpeed;
  // The landing undoes the raised z order from onTouchBegan and restarts the bobbing. The time
  // follows the distance: 700 points take 0.2 s.
  Action* flight =
      Sequence::create(MoveTo::create(duration, home), CallFunc::create([this, bubble] {
                         bubble->setLocalZOrder(bubble->getLocalZOrder() - 1);
                         bubbleAction(bubble);
                       }));
  flight->setTag(kFlightTag);
  bubble->runAction(flight);
}

// onWordButton disables its button and counts on the end of the bubble's hint to enable it again.
// Taking the bubble can stop that hint midway, so the touch handlers call this to keep the button
// from staying disabled.
void KoreanGameB::enableHintOf(Sprite* bubble) {
  for (MenuItemImage* button : _wordBtns) {
    if (button->getTag() == bubble->getTag()) button->setEnabled(true);
  }
}

// Answers a tap on a word by making its bubble pulse. With tapToHear the word is spoken first, for
// distractors too; their tag of -1 then ends the call without showing a bubble.
void KoreanGameB::onWordButton(Ref* sender) {
  auto* button = dynamic_cast<MenuItemImage*>(sender);
  if (!button) return;
  if (host::appConfig().tapToHear) playEffect(button->getUserString(), false, 1.0f);
  const int c = button->getTag();
  if (c < 0 || c >= static_cast<int>(_bubbles.size()) || _bubbles[c]->getTag() == -1) return;
  Sprite* bubble = _bubbles[c];
  button->setEnabled(false);
  bubble->stopAllActions();
  // Three pulses of 0.3 s keep the button disabled for 0.9 s, so repeated taps do not restart the
  // hint. Bobbing was stopped above and is resumed at the end.
  bubble->runAction(Sequence::create(
      Repeat::create(Sequence::create(ScaleTo::create(0.2f, 1.1f), ScaleTo::create(0.1f, 1.0f)), 3),
      CallFunc::create([this, bubble, button] {
        bubbleAction(bubble);
        button->setEnabled(true);
      })));
}

void KoreanGameB::onCharacterComplete(SkeletonAnimation* character,
                                      SkeletonAnimation::TrackEntry* entry) {
  if (entry->getTrackIndex() != 2) return;
  character->clearTracks();
  character->setToSetupPose();
  character->setAnimation(0, "1", true);
}

// Picks the first visible bubble that is not flying home. For a mistake it aims at the first slot
// whose button still has tag -1, otherwise at the one sharing the bubble's tag. The button's index
// serves as the character's index.
AutoplayGesture KoreanGameB::autoplayGesture(const AutoplayTurn& turn) {
  if (!_isPlay || _selectIdx >= 0) return AutoplayGesture::wait();
  for (Sprite* bubble : _bubbles) {
    if (!bubble->isVisible() || bubble->getActionByTag(kFlightTag)) continue;
    // The character over the bubble's word, or for a mistake one over a distractor.
    int target = -1;
    for (size_t k = 0; k < _wordBtns.size(); ++k) {
      const int tag = _wordBtns[k]->getTag();
      if (turn.mistake ? tag == -1 : tag == bubble->getTag()) {
        target = static_cast<int>(k);
        break;
      }
    }
    if (target < 0) continue;
    return AutoplayGesture::drag(worldPosition(bubble), worldPosition(_characters[target]));
  }
  return AutoplayGesture::wait();
}
