/*
 * Plays a series of word-choice questions, each built by makeBg into its own clipping node and
 * text layer. startGame opens the cards; a tap goes to menuClick, which either dims a wrong card
 * or starts the cheer and calls success. The cheer's loops, reported through onCharacterComplete,
 * drive cheerLooped, which says the phrase and then calls replaceGame or ends the play. _dataOrder
 * holds the questions still to come, so an empty list means the one on screen is the last. _isPlay
 * and the menu's enabled state are switched together, so taps count only between a question's
 * opening and its right answer.
 */
#include "Classes/course/KoreanGameC.h"

#include <cmath>
#include <cstdlib>

#include "Classes/course/FormatText.h"
#include "Classes/course/GameParts.h"
#include "Classes/widgets/MyMenuItem.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/Speed.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "host/AppConfig.h"

using namespace engine;

namespace {

constexpr int kQuestions = static_cast<int>(kGameCMaxQuestions);
constexpr const char* kCardFont = "BMJUA_ttf.ttf";
constexpr float kCardSize = 45;
const float kCharacterX[4] = {156, 405.5f, 640, 864.5f};
const float kCardX[4] = {152, 390, 632, 870};
const float kCardRotation[4] = {1, 0, -2, 0};

// The success move of an element: horizontal when it has one, else vertical, in whole
// seconds of distance over speed (at once without a speed).
void moveOnSuccess(Node* node, int moveX, int moveY, int speed) {
  if (!node) return;
  const int distance = moveX != 0 ? moveX : moveY;
  if (distance == 0) return;
  // The division drops fractions: 250 units at speed 100 take 2 seconds, and 80 units at speed 100
  // take none.
  const float seconds = speed == 0 ? 0.0f : static_cast<float>(std::llabs(distance) / speed);
  const Vec2 delta =
      moveX != 0 ? Vec2(static_cast<float>(moveX), 0) : Vec2(0, static_cast<float>(moveY));
  node->runAction(MoveBy::create(seconds, delta));
}

}  // namespace

std::vector<SceneFiles::Face> KoreanGameC::faces() {
  return {{kCardFont, kCardSize}};
}

KoreanGameC* KoreanGameC::createLayer(const std::string& path, int courseIdx, int playNo) {
  return createRef<KoreanGameC>(
      [&](KoreanGameC& game) { return game.initLayer(path, courseIdx, playNo); });
}

// The path and numbers must be stored before initGame, which builds file names from them. A play
// without questions still returns true; startGame deals with that.
bool KoreanGameC::initLayer(const std::string& path, int courseIdx, int playNo) {
  if (!KoreanFormat::init()) return false;
  _path = path;
  _courseIdx = courseIdx;
  _playNo = playNo;
  listenToTouches();
  initGame();
  return true;
}

void KoreanGameC::initGame() {
  const float h = _winSize.height;
  _leaf = nullptr;
  _layerIdx = 0;
  _bgLayer = Layer::create();
  addChild(_bgLayer);
  // Layers for the full number of questions are made ahead. Clips get z orders 3, 2, 1 and text
  // layers 20, 19, 18, so a later question lies beneath the earlier one while that one fades out.
  for (int i = 0; i < kQuestions; ++i) {
    auto* clip = ClippingNode::create();
    clip->setAnchorPoint(Vec2(0, 0));
    clip->setPosition(0, 0);
    clip->setInverted(false);
    clip->setAlphaThreshold(255);
    _bgLayer->addChild(clip, kQuestions - i);
    _clipNodes.pushBack(clip);
    auto* text = Layer::create();
    _bgLayer->addChild(text, 20 - i);
    _textLayers.pushBack(text);
  }

  _gameData = readGameCData(formatText("%s%d/data.json", _path.c_str(), _playNo));
  // Shuffles indices and leaves _gameData in place, so current() can look a question up by
  // _dataIdx.
  for (size_t i = 0; i < _gameData.size(); ++i) _dataOrder.push_back(static_cast<int>(i));
  engine::shuffle(_dataOrder);

  auto& frames = SpriteFrameCache::getInstance();
  for (const char* sheet : {"data_item", "data_item_big", "data_item_small"}) {
    frames.addSheet(_path + sheet + ".plist", _path + sheet + ".png");
  }

  if (auto* back = Sprite::create(_path + "3_bg.jpg")) {
    back->setAnchorPoint(Vec2(0, 0));
    back->setPosition(0, 0);
    _bgLayer->addChild(back);
  }
  if (auto* window = Sprite::createWithSpriteFrameName("3_a_1.png")) {
    window->setPosition(512, h - 270.5f);
    _bgLayer->addChild(window, 5);
  }
  if (auto* shelf = Sprite::createWithSpriteFrameName("3_b_1.png")) {
    shelf->setPosition(512, h - 555);
    _bgLayer->addChild(shelf, 7);
  }

  std::vector<KOREAN_GAMEC_CHARACTER_DATA> cast = {
      {"bamsi", 436}, {"dodam", 447.5f}, {"hallu", 435.5f}, {"nyara", 439.5f}};
  // Each character carries its own vertical offset through the shuffle, while the horizontal place
  // comes from the slot. The position in _characters therefore equals the tag of the card below
  // it.
  engine::shuffle(cast);
  for (size_t i = 0; i < cast.size(); ++i) {
    const std::string file = _path + "character/" + cast[i].name;
    auto* character = SkeletonAnimation::createWithJsonFile(file + ".json", file + ".atlas", 1);
    character->setPosition(kCharacterX[i], h - cast[i].offsetY);
    character->setName(cast[i].name);
    _bgLayer->addChild(character, 6);
    character->setAnimation(0, "1", true);
    _characters.pushBack(character);
    character->setCompleteListener(
        [this, character](SkeletonAnimation::TrackEntry* e) { onCharacterComplete(character, e); });
  }

  // Without a question _menu and _leaf stay null.
  if (!_dataOrder.empty()) makeBg();
}

// Needs a non-empty _dataOrder and a _layerIdx whose layers are still unused. _dataIdx is set
// first because current() reads it.
void KoreanGameC::makeBg() {
  const float h = _winSize.height;
  _dataIdx = _dataOrder.front();
  _dataOrder.erase(_dataOrder.begin());
  _tries = 0;
  const KOREAN_GAMEC_DATA& data = current();
  ClippingNode* clip = _clipNodes[_layerIdx];
  Layer* textLayer = _textLayers[_layerIdx];

  if (auto* stencil = Sprite::create(_path + "stencil.png")) {
    stencil->setPosition(525, h - 245.5f);
    clip->setStencil(stencil);
  }

  if (auto* bg = Sprite::create(_path + data.bg.name)) {
    bg->setPosition(data.bg.x, h - data.bg.y);
    bg->setName("bg");
    clip->addChild(bg);
    if (data.bg.loop) {
      const float height = bg->getContentSize().height;
      auto* bg2 = Sprite::create(_path + data.bg.name);
      bg2->setPosition(data.bg.x, h - data.bg.y - height);
      bg2->setName("bg2");
      clip->addChild(bg2);
      // One picture height upwards, then back at once: the pair scrolls without a seam.
      const float seconds = std::fabs(height / static_cast<float>(data.bg.speed));
      for (Node* node : {static_cast<Node*>(bg), static_cast<Node*>(bg2)}) {
        // Tag 0 is how success finds this action again to change its speed. The wrapper starts at
        // factor 1, so the picture scrolls at the data file's speed until then.
        auto* scroll = Speed::create(
            RepeatForever::create(Sequence::create(MoveBy::create(seconds, Vec2(0, height)),
                                                   MoveBy::create(0, Vec2(0, -height)))),
            1);
        scroll->setTag(0);
        node->runAction(scroll);
      }
    }
  }

  const std::string spineFile = _path + data.spine.name;
  auto* spine = SkeletonAnimation::createWithJsonFile(spineFile + ".json", spineFile + ".atlas", 1);
  spine->setPosition(data.spine.x, h - data.spine.y);
  spine->setName("spine");
  // From the second question on, the skeleton and the phrase start transparent for replaceGame to
  // fade in. The background needs no such start, as it lies under the outgoing clip.
  if (_layerIdx > 0) spine->setOpacity(0);
  clip->addChild(spine);
  // Kinds 3 and 4 stand still until success plays "1" for them; the other kinds idle in "1" from
  // the start.
  if (data.spine.ani != 3 && data.spine.ani != 4) spine->setAnimation(0, "1", true);

  if (auto* phrase = Sprite::create(_path + data.text.name)) {
    phrase->setPosition(520.5f, h - 57);
    phrase->setName("text");
    if (_layerIdx > 0) phrase->setOpacity(0);
    textLayer->addChild(phrase);
  }

  const std::string leafFile = _path + data.leaf.name;
  _leaf = SkeletonAnimation::createWithJsonFile(leafFile + ".json", leafFile + ".atlas", 1);
  _bgLayer->addChild(_leaf, 20);
  _leaf->setPosition(data.leaf.x, h - data.leaf.y);
  // A green copy of the leaf pulses over it, up to 1.05 and back in 1.2 seconds. It is a child
  // with tag 0 so that success can remove it and leave the leaf itself.
  auto* glow = SkeletonAnimation::createWithJsonFile(leafFile + ".json", leafFile + ".atlas", 1);
  glow->setColor(Color3B(0, 255, 0));
  glow->setTag(0);
  _leaf->addChild(glow);
  glow->runAction(RepeatForever::create(
      Sequence::create(ScaleTo::create(0.7f, 1.05f), ScaleTo::create(0.5f, 1.0f))));

  // Each question gets its own menu, which leaves the screen with its text layer. It stays
  // disabled until startGame, or until replaceGame's fade is over.
  _menu = Menu::create();
  _menu->setAnchorPoint(Vec2(0, 0));
  _menu->setPosition(0, 0);
  textLayer->addChild(_menu);
  _menu->setEnabled(false);

  _items.clear();
  // Deals the words to the slots. With {2, 0, 3, 1} the second card shows word 0, so it is named
  // "correct" and keeps user value 0, while its tag 1 still points to the second character.
  std::vector<int> words = {0, 1, 2, 3};
  engine::shuffle(words);
  for (int i = 0; i < 4; ++i) {
    auto* card = new MyMenuItem(
        formatText("3_c_%d.png", i + 1), [this](Ref* sender) { menuClick(sender); }, true);
    card->setTag(i);
    card->setPosition(kCardX[i], h - 556);
    card->setRotation(kCardRotation[i]);
    card->setName("wrong");
    _menu->addChild(card);
    _items.pushBack(card);
    const int k = words[static_cast<size_t>(i)];
    if (k == 0) card->setName("correct");
    card->setUserValue(k);
    const Size size = card->getContentSize();
    // Both button images get a label, so the word shows whether or not the card is pressed;
    // setText then fills the two together.
    for (Node* image : {card->getNormalImage(), card->getSelectedImage()}) {
      if (!image) continue;
      auto* label = Label::createWithTTF("", kCardFont, kCardSize);
      label->setAlignment(TextAlign::Center);
      label->setTextColor(Color4B(0, 0, 0, 255));
      label->setName("label");
      label->setPosition(size.width / 2, size.height / 2);
      image->addChild(label);
    }
    setText(card, data.str[static_cast<size_t>(k)]);
  }
}

void KoreanGameC::startBgm() {
  Audio::music().play(_rootPath + "music_3.mp3", true);
}

void KoreanGameC::startGame() {
  // A data file with nothing to play gives no question: the play is over before it starts.
  if (_gameData.empty()) {
    endGame();
    return;
  }
  _narrId = playEffect(_path + "narr_game_c.mp3", false, 1);
  _isPlay = true;
  _menu->setEnabled(true);
}

void KoreanGameC::menuClick(Ref* sender) {
  auto* card = dynamic_cast<MyMenuItem*>(sender);
  if (!card) return;
  // The tag is the card's slot and picks the character above it; the user value read below is the
  // word's index in the question.
  const int b = card->getTag();
  SkeletonAnimation* character = _characters[static_cast<size_t>(b)];
  character->clearTracks();
  character->setToSetupPose();
  const int k = card->getUserInt();
  const std::vector<std::string>& words = current().str;
  const auto wordAt = [&words](int i) {
    return i >= 0 && static_cast<size_t>(i) < words.size() ? words[static_cast<size_t>(i)] : "";
  };
  // Counts the tap as it records it, so the _tries test further down already includes this one.
  recordAnswer("C", wordAt(0), wordAt(0), wordAt(k), card->getName() == "correct", ++_tries);
  // For course index 0, play 1, snd_idx 2 and word 3 the file is 1_c_1_2_04.mp3.
  std::string cardVoice = formatText("%s%d_c_%d_%d_0%d.mp3", _path.c_str(), _courseIdx + 1,
                                     _playNo, current().snd_idx, k + 1);
  if (card->getName() == "correct") {
    for (SkeletonAnimation* other : _characters) {
      if (other == character) continue;
      other->clearTracks();
      other->setToSetupPose();
      // Reactions use the track with the animation's number, because onCharacterComplete tells
      // them apart by track.
      other->setAnimation(4, "4", false);
    }
    for (MyMenuItem* item : _items) {
      if (item->getName() != "correct") itemFade(item, 150, 0);
    }
    showBling(card->getPosition(), 2, Size(100, 100), Color3B(255, 255, 0));
    if (!character->setAnimation(3, "3", true)) {
      standInForLoops(kCheerLoopSeconds, 5,
                      [this, character](int loops) { cheerLooped(character, loops); });
    }
    playCharacterSnd(getCharacterName(character->getName()), 1);
    success();
  } else {
    // Gently: the card's word is said after the think voice instead of at once.
    if (thinkInsteadOfCrying(character, getCharacterName(character->getName()), cardVoice)) {
      // A right tap closes the question, so in this branch _tries equals the number of wrong taps:
      // the answer starts to pulse at the second one.
      if (_tries >= 2) {
        for (MyMenuItem* item : _items) {
          if (item->getName() == "correct") pulseTheAnswer(item);
        }
      }
      // The voice was handed over above; clearing it keeps the last line of this method from
      // playing it a second time.
      cardVoice.clear();
    } else {
      playCharacterSnd(getCharacterName(character->getName()), 2);
      character->setAnimation(2, "2", false);
    }
    // A wrong card can be missed only once per question, which limits a question to three misses.
    card->setEnabled(false);
    itemFade(card, 150, 0);
    const float side = card->getContentSize().height;
    showX(card->getPosition(), Size(side, side));
  }
  if (!cardVoice.empty()) playEffect(cardVoice, false, 1);
}

// Closes the question to taps first, then lets the scene act out the answer. It does not move on
// to the next question: that waits for the cheer, while the scene's moves and sounds run
// alongside.
void KoreanGameC::success() {
  const KOREAN_GAMEC_DATA& data = current();
  ClippingNode* clip = _clipNodes[_layerIdx];
  _isPlay = false;
  _menu->setEnabled(false);
  if (_leaf) {
    _leaf->removeChildByTag(0);
    _leaf->setAnimation(1, "1", false);
  }
  Node* bg = clip->getChildByName("bg");
  moveOnSuccess(bg, data.bg.moveX, data.bg.moveY, data.bg.speed);
  // Changes the scroll already running instead of starting a new one. A background that does not
  // loop has no action with tag 0 and is passed over.
  if (data.bg.speed_val > 0) {
    for (const char* name : {"bg", "bg2"}) {
      Node* node = clip->getChildByName(name);
      if (auto* scroll = node ? dynamic_cast<Speed*>(node->getActionByTag(0)) : nullptr) {
        scroll->setSpeed(data.bg.speed_val);
      }
    }
  }
  playEffect(_path + data.spine.name + ".mp3", false, 1);
  auto* spine = clip->getChildByName<SkeletonAnimation>("spine");
  if (!spine) return;
  // Kind 1 plays "2" once and kind 2 loops it; kind 3 loops "1" and kind 4 plays it once. With any
  // other value the skeleton keeps its idle animation.
  switch (data.spine.ani) {
    case 1:
    case 2:
      spine->clearTracks();
      spine->setToSetupPose();
      spine->setAnimation(2, "2", data.spine.ani == 2);
      break;
    case 3:
    case 4:
      spine->setAnimation(1, "1", data.spine.ani == 3);
      break;
    default:
      break;
  }
  moveOnSuccess(spine, data.spine.moveX, data.spine.moveY, data.spine.speed);
}

// Sorts finished animations by track: 4 is the others' reaction to a right card, 3 the cheer, 2
// the reaction to a wrong card. Idle loops run on tracks 0 and 1 and fall through to the default.
void KoreanGameC::onCharacterComplete(SkeletonAnimation* character,
                                      SkeletonAnimation::TrackEntry* entry) {
  switch (entry->getTrackIndex()) {
    case 4:
      engine::log("%s", character->getName().c_str());
      character->clearTracks();
      character->setToSetupPose();
      // After the last question the character repeats "4" on track 0, so its later loops do not
      // come back to this case.
      if (_dataOrder.empty()) {
        character->setAnimation(0, "4", true);
      } else {
        character->setAnimation(1, "1", true);
      }
      break;
    case 3:
      cheerLooped(character, entry->getCompletedLoops());
      break;
    case 2:
      character->clearTracks();
      character->setToSetupPose();
      character->setAnimation(0, "1", true);
      break;
    default:
      break;
  }
}

// Acts on exactly the first and fifth loop; the counts between pass without effect, so each step
// happens once per cheer.
void KoreanGameC::cheerLooped(SkeletonAnimation* character, int loops) {
  if (loops == 1) {
    // The opening narration may still be running when the first answer is quick; it is stopped so
    // that it does not talk over the phrase. The id is reset so that later questions skip this.
    if (_narrId != -1) {
      Audio::player().stop(_narrId);
      _narrId = -1;
    }
    playEffect(phraseSound(), false, 1);
  } else if (loops == 5) {
    if (_dataOrder.empty()) {
      endGame();
    } else {
      character->clearTracks();
      character->setToSetupPose();
      character->setAnimation(1, "1", true);
      replaceGame();
    }
  }
}

// Cross-fades to the next question. The old layers start to fade before _layerIdx moves on, and
// makeBg must run before the fade-in, which needs the new nodes. The index stays in range as long
// as _gameData holds no more than kQuestions entries.
void KoreanGameC::replaceGame() {
  const int old = _layerIdx;
  fadeAll(_textLayers[old], 1.0f, 0);
  fadeAll(_clipNodes[old], 1.0f, 0);
  ++_layerIdx;
  // The leaf hangs in _bgLayer, outside both fading layers, so it has to be removed here before
  // makeBg overwrites the pointer.
  if (_leaf) {
    _leaf->removeFromParent();
    _leaf = nullptr;
  }
  makeBg();
  fadeAll(_textLayers[_layerIdx], 1.0f, 255);
  fadeAll(_clipNodes[_layerIdx], 1.0f, 255);
  // Waits 1.1 seconds, just past the one-second fades, before taking the old layers off the screen
  // and accepting taps. The old index is captured by value because _layerIdx already names the new
  // question.
  runAction(Sequence::create(DelayTime::create(1.1f), CallFunc::create([this, old] {
                               _textLayers[old]->removeFromParent();
                               _clipNodes[old]->removeFromParent();
                               _isPlay = true;
                               _menu->setEnabled(true);
                             })));
}

// Takes an opacity from 0 to 255 and fades each image and its label separately. A duration of 0,
// as menuClick passes, dims the card at once.
void KoreanGameC::itemFade(MyMenuItem* item, float opacity, float duration) {
  const auto value = static_cast<uint8_t>(opacity);
  for (Node* image : {item->getNormalImage(), item->getSelectedImage()}) {
    if (!image) continue;
    image->runAction(FadeTo::create(duration, value));
    if (Node* label = image->getChildByName("label")) {
      label->runAction(FadeTo::create(duration, value));
    }
  }
}

void KoreanGameC::setText(MyMenuItem* item, const std::string& text) {
  for (Node* image : {item->getNormalImage(), item->getSelectedImage()}) {
    if (auto* label = image ? image->getChildByName<Label>("label") : nullptr) {
      label->setString(text);
    }
  }
}

// Gives the number that the character sound calls take. A name not listed here, such as "hallu",
// yields 4; the value 3 is not used.
int KoreanGameC::getCharacterName(const std::string& key) {
  if (key == "bamsi") return 0;
  if (key == "dodam") return 1;
  if (key == "nyara") return 2;
  return 4;
}

AutoplayGesture KoreanGameC::autoplayGesture(const AutoplayTurn& turn) {
  if (!_isPlay || !_menu || !_menu->isEnabled()) return AutoplayGesture::wait();
  MyMenuItem* choice = nullptr;
  // Remembers the right card on the way but stops at the first wrong one still enabled when a
  // mistake is wanted. Once all wrong cards are used up, even a mistaken turn taps the right card.
  for (MyMenuItem* item : _items) {
    const bool right = item->getName() == "correct";
    if (right && !choice) choice = item;
    if (turn.mistake && !right && item->isEnabled()) {
      choice = item;
      break;
    }
  }
  if (!choice) return AutoplayGesture::wait();
  return AutoplayGesture::tap(worldPosition(choice));
}

bool KoreanGameC::onTouchBegan(Touch* touch, Event*) {
  // Refuses touches during the cheer and the cross-fade, when _isPlay is false.
  if (touch->getId() != 0 || !_isPlay) return false;
  showEffect(touch->getLocation());
  if (host::appConfig().tapToHear && _layerIdx < static_cast<int>(_textLayers.size()) &&
      isTouched(_textLayers[_layerIdx]->getChildByName("text"), touch->getLocation())) {
    playEffect(phraseSound(), false, 1);
  }
  return true;
}

// Shares its stem with the card voices, which add the word's number: 1_c_1_2.mp3 is the phrase and
// 1_c_1_2_01.mp3 its right word.
std::string KoreanGameC::phraseSound() const {
  return formatText("%s%d_c_%d_%d.mp3", _path.c_str(), _courseIdx + 1, _playNo, current().snd_idx);
}
