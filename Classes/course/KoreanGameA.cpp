/*
 * Plays one word after another: the child drags the missing syllable onto the empty box. initLayer
 * loads and orders the words, builds the scene and has makeBg deal the first one; startGame then
 * fades it in through replaceGame, which sets _isPlay a second later. onTouchMoved records in a
 * tile's node name whether it is over the box, and onTouchEnded judges by that name. A wrong or
 * stray tile flies back to tileHome, while a right one goes to success, whose cheer drives
 * cheerLooped to the next word or to endGame. _isPlay, _isBusy and _selectIdx together gate the
 * input.
 */
#include "Classes/course/KoreanGameA.h"

#include <algorithm>
#include <cstdlib>

#include "Classes/app/LearningRecord.h"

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

// The skeleton string is the stem of the .json and .atlas files, while the name becomes the node
// name from which characterNumber derives the number for the voices. The two differ in spelling,
// so one cannot stand in for the other.
struct Character {
  const char* skeleton;
  const char* name;
  float jumpDelay;  // the jump sound waits for the jump in the animation
};

// The row is the charIdx given to initLayer, so reordering rows changes which character appears.
// kCharacterCount bounds that index and must follow the number of rows.
const Character kCharacters[] = {
    {"1_nyari", "nyara", 1.0f}, {"2_dodam", "dodam", 0.0f}, {"3_bamsi", "bamsi", 0.7f},
    {"4_gomu", "gomu", 0.0f},   {"5_halla", "halla", 1.0f},
};
constexpr int kCharacterCount = 5;

const char* kFont = "BMJUA_ttf.ttf";
constexpr float kEmptySize = 45, kWordSize = 40;  // the blanks' letters, the words
constexpr float kSnap = 100;  // how near a tile must be to the empty box, or a touch to a tile
constexpr float kFlightSpeed = 3500;  // points per second of a tile flying home
constexpr uint8_t kDimmed = 150;

// The x of each box of a word of n boxes.
std::vector<float> boxXs(size_t n) {
  // makeBg indexes the result by box, so this relies on words of one to four boxes; a fifth box
  // would read past the four values of the default case.
  switch (n) {
    case 1:
      return {669};
    case 2:
      return {584, 752};
    case 3:
      return {518, 669, 816};
    default:
      return {454, 597, 740, 883};
  }
}

// A null node gives null just like a node without a label, so callers need to test only the
// result.
Label* labelOf(Node* node) {
  return node ? node->getChildByName<Label>("label") : nullptr;
}

void setOpacityWithLabel(Node* node, uint8_t opacity) {
  node->setOpacity(opacity);
  if (Label* label = labelOf(node)) label->setOpacity(opacity);
}

}  // namespace

std::vector<SceneFiles::Face> KoreanGameA::faces() {
  return {{kFont, kEmptySize}, {kFont, kWordSize}};
}

KoreanGameA* KoreanGameA::createLayer(const std::string& folder, int courseIdx, int playNo,
                                      int charIdx) {
  return createRef<KoreanGameA>(
      [&](KoreanGameA& game) { return game.initLayer(folder, courseIdx, playNo, charIdx); });
}

bool KoreanGameA::initLayer(const std::string& folder, int courseIdx, int playNo, int charIdx) {
  if (!KoreanFormat::init()) return false;
  _path = folder;
  _courseIdx = courseIdx;
  _playNo = playNo;
  // Must come before initGame, which indexes kCharacters with the value: 7, for example, is logged
  // and becomes 0.
  if (charIdx < 0 || charIdx >= kCharacterCount) {
    log("KoreanGameA: character %d unknown, showing 0", charIdx);
    charIdx = 0;
  }
  _charIdx = charIdx;
  listenToTouches();
  initGame();
  return true;
}

void KoreanGameA::initGame() {
  const float H = _winSize.height;
  _bgLayer = Layer::create();
  addChild(_bgLayer);
  if (Sprite* back = Sprite::create(_path + "1_back.jpg")) {
    back->setAnchorPoint(Vec2(0, 0));
    back->setPosition(0, 0);
    _bgLayer->addChild(back);
  }
  log("gamePath === %s", _path.c_str());

  const std::string file = _path + "data.json";
  GameAData data =
      readGameAData(file, FileUtils::getInstance().readText(file), _courseIdx, _playNo);
  _gameData.clear();
  _dataOrder.clear();
  if (!data.error.empty()) {
    // Nothing to play: startGame ends the activity so the course moves on.
    logDataError(file, "KoreanGameA: " + data.error);
  }
  _gameData = std::move(data.words);
  // Indices are shuffled instead of the words, because makeBg builds the picture's file name from
  // a word's place in the data file.
  for (size_t i = 0; i < _gameData.size(); ++i) _dataOrder.push_back(static_cast<int>(i));
  engine::shuffle(_dataOrder);
  if (host::appConfig().adaptiveReview) {
    // The words the record marks to practise come first, each group in the shuffled order.
    const LearningRecord& record = LearningRecord::getInstance();
    // The word is joined from its boxes just as makeBg builds _word for recordAnswer, so both must
    // be changed together or the lookup misses. With the order 2, 0, 1 and only word 1 to
    // practise, the result is 1, 2, 0.
    std::stable_partition(_dataOrder.begin(), _dataOrder.end(), [&](int i) {
      std::string word;
      for (const KOREAN_GAMEA_DATA& box : _gameData[static_cast<size_t>(i)]) word += box.correct;
      return record.wordState("A", word) == LearningState::Practise;
    });
  }

  SpriteFrameCache::getInstance().addSheet(_path + "data_item.plist", _path + "data_item.png");

  const Character& c = kCharacters[_charIdx];
  _character = SkeletonAnimation::createWithJsonFile(_path + c.skeleton + ".json",
                                                     _path + c.skeleton + ".atlas", 1);
  _character->setPosition(186, H - 336);
  _character->setName(c.name);
  _bgLayer->addChild(_character);
  // The track number tells the animations apart: 0 is the resting loop, 2 the reaction to a wrong
  // tile and 3 the cheer. onCharacterComplete looks at nothing else.
  _character->setAnimation(0, "1", true);
  _character->setCompleteListener(
      [this](SkeletonAnimation::TrackEntry* entry) { onCharacterComplete(entry); });

  Sprite* frame = frameSprite("1_a.png");
  frame->setAnchorPoint(Vec2(0, 0));
  frame->setPosition(0, 0);
  _bgLayer->addChild(frame);
  // The tiles' layer lies above the boxes' layer, so a dragged tile passes over them. Both stay at
  // the origin, which lets onTouchMoved compare a tile's position directly with a box's; moving
  // one layer alone would shift the snap distance.
  _itemLayer = Layer::create();
  _bgLayer->addChild(_itemLayer, 2);
  _questionLayer = Layer::create();
  _bgLayer->addChild(_questionLayer, 1);

  _itemPos = {Vec2(196, H - 555.5f), Vec2(406, H - 555.5f), Vec2(615, H - 555.5f),
              Vec2(825, H - 555.5f)};
  makeBg();
}

// Replaces the word on screen with the next of _dataOrder. The vectors hold plain pointers to the
// children removed here, so they are emptied at the same time. With no word left it stops there,
// with _answerBox null.
void KoreanGameA::makeBg() {
  const float H = _winSize.height;
  _questionLayer->removeAllChildren();
  _itemLayer->removeAllChildren();
  _items.clear();
  _boxes.clear();
  _answerBox = nullptr;
  if (_dataOrder.empty()) return;

  const int index = _dataOrder.front();
  // Taken off when dealt, not when solved, so during play _dataOrder counts the words still to
  // come. success and cheerLooped depend on that.
  _dataOrder.erase(_dataOrder.begin());
  std::vector<KOREAN_GAMEA_DATA>& word = _gameData[index];

  char name[64];
  // Course index 0, play 1 and word index 2 give "a_1-1_3.png".
  std::snprintf(name, sizeof name, "a_%d-%d_%d.png", _courseIdx + 1, _playNo, index + 1);
  Sprite* picture = frameSprite(name);
  picture->setPosition(669, H - 151);
  picture->setOpacity(0);
  picture->setName("spr");
  _questionLayer->addChild(picture);
  picture->runAction(RepeatForever::create(
      Sequence::create(ScaleTo::create(0.5f, 1.05f), ScaleTo::create(0.5f, 1.0f))));

  const int n = static_cast<int>(word.size());
  const int b = n > 0 ? std::rand() % n : 0;
  KOREAN_GAMEA_DATA& empty = word[b];
  _word.clear();
  for (const KOREAN_GAMEA_DATA& box : word) _word += box.correct;
  _missing = empty.correct;
  _tries = 0;
  engine::shuffle(empty.list);

  // One tile per home position, so the list needs at least as many syllables as _itemPos has
  // entries. Tiles start transparent and wait for replaceGame(true).
  for (size_t i = 0; i < _itemPos.size(); ++i) {
    Sprite* tile = frameSprite("1_b.png");
    tile->setPosition(_itemPos[i]);
    tile->setOpacity(0);
    _itemLayer->addChild(tile);
    _items.push_back(tile);
    Label* label =
        Label::createWithTTF(empty.list[i], kFont, kEmptySize, Size(), TextAlign::Center);
    label->setPosition(tile->getContentSize().width / 2, tile->getContentSize().height / 2);
    label->setTextColor(Color4B(0, 0, 0, 255));
    label->setOpacity(0);
    label->setName("label");
    tile->addChild(label);
    // The tag is the verdict on the tile: 1 for right, -1 for wrong. It compares text, so a
    // syllable listed twice would make both tiles right.
    tile->setTag(empty.list[i] == empty.correct ? 1 : -1);
  }
  itemAnimation(true);

  const std::vector<float> xs = boxXs(word.size());
  for (size_t j = 0; j < word.size(); ++j) {
    Sprite* box = frameSprite("1_d.png");
    box->setPosition(xs[j], H - 369);
    _questionLayer->addChild(box);
    _boxes.push_back(box);
    _sndName = word[j].sound;
    Label* label =
        Label::createWithTTF(word[j].correct, kFont, kWordSize, Size(), TextAlign::Center);
    label->setPosition(box->getContentSize().width / 2, box->getContentSize().height / 2);
    label->setScale(1.75f);
    label->setTextColor(Color4B(0, 0, 0, 255));
    label->setOpacity(0);
    label->setName("label");
    box->addChild(label);
    if (static_cast<int>(j) == b) {
      // The empty box has its label from the start, merely hidden, so success only needs to reveal
      // it.
      _answerBox = box;
      label->setVisible(false);
    }
  }
}

// Starts or stops the tiles' idle ripple. Tile 0 swells after 3.0 s and tile 3 after 3.3 s, but
// each cycle lasts 3 + k + 0.4 + 2 - k = 5.4 s, so the offsets hold over time. Turning it off
// stops every action on the tiles, a flight home included.
void KoreanGameA::itemAnimation(bool on) {
  for (size_t i = 0; i < _items.size(); ++i) {
    Sprite* tile = _items[i];
    if (on) {
      const float k = 0.1f * static_cast<float>(i);
      tile->runAction(RepeatForever::create(
          Sequence::create(DelayTime::create(3 + k), ScaleTo::create(0.2f, 1.2f),
                           ScaleTo::create(0.2f, 1.0f), DelayTime::create(2 - k))));
    } else {
      tile->stopAllActions();
      tile->setScale(1.0f);
    }
  }
}

void KoreanGameA::startBgm() {
  Audio::music().play(_rootPath + "music_3.mp3", true);
}

void KoreanGameA::startGame() {
  _isPlay = false;
  if (_gameData.empty()) {
    endGame();
    return;
  }
  _narrId = playEffect(_path + "narr_game_a.mp3", false, 1.0f);
  replaceGame(true);
}

// Fades the current word in or out. Labels are listed beside their tiles and boxes because each
// gets its own fade. Showing opens play after the one-second fade; hiding goes on to deal the next
// word.
void KoreanGameA::replaceGame(bool show) {
  std::vector<Node*> nodes;
  for (Sprite* tile : _items) {
    nodes.push_back(tile);
    nodes.push_back(labelOf(tile));
  }
  nodes.push_back(_questionLayer->getChildByName("spr"));
  for (Sprite* box : _boxes) {
    nodes.push_back(box);
    nodes.push_back(labelOf(box));
  }
  for (Node* node : nodes) {
    if (!node) continue;
    node->runAction(show ? static_cast<Action*>(FadeIn::create(1.0f)) : FadeOut::create(1.0f));
  }
  if (show) {
    runAction(
        Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { _isPlay = true; })));
    return;
  }
  _character->clearTracks();
  _character->setToSetupPose();
  _character->setAnimation(0, "1", true);
  // Runs on the game layer, since makeBg removes the tiles midway and would take an action on them
  // along. The new word is dealt after 1.05 s and starts to fade in after 1.1 s, so play reopens
  // about 2.1 s after the cheer.
  runAction(Sequence::create(DelayTime::create(1.0f), DelayTime::create(0.05f),
                             CallFunc::create([this] { makeBg(); }), DelayTime::create(0.05f),
                             CallFunc::create([this] { replaceGame(true); })));
}

void KoreanGameA::playJumpSnd() {
  runAction(Sequence::create(
      DelayTime::create(kCharacters[_charIdx].jumpDelay),
      CallFunc::create([this] { playEffect("sound/snd_jump.mp3", false, 1.0f); })));
}

int KoreanGameA::getCharacterName(const std::string& nodeName) {
  return characterNumberOf(nodeName);
}

int KoreanGameA::characterNumber() const {
  return getCharacterName(_character->getName());
}

// Expects onTouchEnded to have hidden the right tile already and _answerBox to be set. It closes
// play, which stays closed until replaceGame(true) has shown the next word.
void KoreanGameA::success() {
  // The opening narration would otherwise talk over the word's sound. Resetting the id keeps later
  // words from stopping it again.
  if (_narrId != -1) {
    Audio::player().stop(_narrId);
    _narrId = -1;
  }
  _isPlay = false;
  playEffect(_path + _sndName + ".mp3", false, 1.0f);
  for (Sprite* tile : _items) {
    if (tile->getTag() != 1) setOpacityWithLabel(tile, kDimmed);
  }
  if (Label* label = labelOf(_answerBox)) {
    // The fade-in of replaceGame also ran on this label while it was hidden and left it opaque, so
    // it goes back to 0 before it is shown.
    label->setOpacity(0);
    label->setVisible(true);
    fadeAll(label, 1.0f, 255);
  }
  if (Node* picture = _questionLayer->getChildByName("spr")) {
    picture->runAction(Sequence::create(JumpBy::create(0.3f, Vec2(0, 0), 30, 1),
                                        JumpBy::create(0.2f, Vec2(0, 0), 20, 1),
                                        JumpBy::create(0.1f, Vec2(0, 0), 10, 1)));
  }
  // The voice alternates with the number of words left: of three words, the first is solved with 2
  // left and passes 0, the second with 1 left and passes 1, the last passes 0.
  playCharacterSnd(characterNumber(), _dataOrder.size() % 2 == 1 ? 1 : 0);
  playJumpSnd();
  _character->clearTracks();
  _character->setToSetupPose();
  if (!_character->setAnimation(3, "3", true)) {
    standInForLoops(kCheerLoopSeconds, 2, [this](int loops) { cheerLooped(loops); });
  }
  showBling(_answerBox->getPosition(), 2, Size(100, 100));
}

void KoreanGameA::onCharacterComplete(SkeletonAnimation::TrackEntry* entry) {
  if (entry->getTrackIndex() == 3) {
    cheerLooped(entry->getCompletedLoops());
  } else if (entry->getTrackIndex() == 2) {
    _character->clearTracks();
    _character->setToSetupPose();
    _character->setAnimation(0, "1", true);
  }
}

// With words left, the first loop repeats the jump sound and the second moves on;
// replaceGame(false) clears the track, which ends the loops. After the last word the cheer keeps
// running, and the test for exactly 2 makes endGame run once.
void KoreanGameA::cheerLooped(int loops) {
  if (!_dataOrder.empty()) {
    if (loops != 2) {
      playJumpSnd();
    } else {
      replaceGame(false);
    }
  } else {
    playJumpSnd();
    if (loops == 2) endGame();
  }
}

bool KoreanGameA::onTouchBegan(Touch* touch, Event*) {
  // _isBusy covers a tile's flight home. A new pick would call itemAnimation(false), stopping the
  // flight together with the callback that clears _isBusy.
  if (touch->getId() != 0 || !_isPlay || _isBusy) return false;
  const Vec2 at = touch->getLocation();
  showEffect(at);
  _selectIdx = -1;
  for (size_t i = 0; i < _items.size(); ++i) {
    Sprite* tile = _items[i];
    // The node name doubles as the tile's state: "back" is in flight and "fail" was already tried
    // for this word, so neither can be picked.
    if (tile->getName() == "back" || tile->getName() == "fail") continue;
    if (tile->getPosition().distance(at) > kSnap) continue;
    // Has to precede the enlargement below, as it resets every tile to scale 1 and ends the ripple
    // that would overwrite the new scale.
    itemAnimation(false);
    _selectIdx = static_cast<int>(i);
    tile->setScale(1.2f);
    playEffect("sound/snd_click.mp3", false, 1.0f);
    if (host::appConfig().tapToHear) {
      if (Label* label = labelOf(tile)) playEffect(syllableSound(label->getString()), false, 1.0f);
    }
    // Centres the tile on the finger and sets its "ani" or "no" name at once, so a touch that
    // lifts without moving is still judged by a current name.
    onTouchMoved(touch, nullptr);
    return true;
  }
  if (host::appConfig().tapToHear && isTouched(_questionLayer->getChildByName("spr"), at)) {
    playEffect(_path + _sndName + ".mp3", false, 1.0f);
  }
  return true;
}

std::string KoreanGameA::syllableSound(const std::string& syllable) const {
  return _path + "syllable/" + syllable + ".mp3";
}

void KoreanGameA::onTouchMoved(Touch* touch, Event*) {
  if (_selectIdx < 0 || !_answerBox) return;
  Sprite* tile = _items[_selectIdx];
  tile->setLocalZOrder(tile->getLocalZOrder() + 1);
  tile->setPosition(touch->getLocation());
  if (tile->getPosition().distance(_answerBox->getPosition()) <= kSnap) {
    // Move events keep arriving while the tile is over the box; the name check starts the pulse
    // once instead of stacking one per event.
    if (tile->getName() != "ani") {
      tile->setName("ani");
      tile->runAction(RepeatForever::create(
          Sequence::create(ScaleTo::create(0.2f, 1.32f), ScaleTo::create(0.2f, 1.2f))));
    }
  } else {
    tile->stopAllActions();
    tile->setName("no");
  }
}

void KoreanGameA::onTouchEnded(Touch*, Event*) {
  if (_selectIdx < 0) return;
  const int idx = _selectIdx;
  _selectIdx = -1;
  Sprite* tile = _items[idx];
  tile->stopAllActions();
  tile->setScale(1.0f);
  // Blocks input until tileHome, or until success has closed play by itself.
  _isBusy = true;
  const bool over = tile->getName() == "ani";
  if (over) {
    const Label* label = labelOf(tile);
    // Only drops on the box count as tries, the right one included; a tile released elsewhere
    // leaves _tries alone.
    recordAnswer("A", _word, _missing, label ? label->getString() : "", tile->getTag() == 1,
                 ++_tries);
  }
  if (over && tile->getTag() == 1) {
    tile->setVisible(false);
    success();
    _isBusy = false;
    return;
  }
  if (over) {
    const Label* label = labelOf(tile);
    if (!thinkInsteadOfCrying(_character, characterNumber(),
                              label ? syllableSound(label->getString()) : "")) {
      _character->clearTracks();
      _character->setToSetupPose();
      _character->setAnimation(2, "2", false);
      playCharacterSnd(characterNumber(), 2);
    }
  }
  tile->setName("back");
  const Vec2 home = _itemPos[idx];
  // The speed is constant, so the time follows the distance: 350 points take 0.1 s.
  const float duration = tile->getPosition().distance(home) / kFlightSpeed;
  tile->runAction(Sequence::create(MoveTo::create(duration, home),
                                   CallFunc::create([this, idx, over] { tileHome(idx, over); })));
}

// A failed tile stays dimmed and locked for the rest of the word, while a stray one becomes
// "normal" and can be picked again. The ripple restarts for all tiles because picking one stopped
// it for all.
void KoreanGameA::tileHome(int idx, bool failed) {
  Sprite* tile = _items[idx];
  if (failed) {
    tile->setName("fail");
    tile->setLocalZOrder(tile->getLocalZOrder() - 1);
    setOpacityWithLabel(tile, kDimmed);
    showX(_itemPos[idx], Size(80, 80));
  } else {
    tile->setName("normal");
  }
  itemAnimation(true);
  if (failed && _tries >= 2 && host::appConfig().gentleFeedback) {
    for (Sprite* right : _items) {
      if (right->getTag() == 1) pulseTheAnswer(right);
    }
  }
  _isBusy = false;
}

// Waits unless a touch would be accepted now. A mistake needs a wrong tile that has not failed
// yet; when none is left, the turn uses the right tile.
AutoplayGesture KoreanGameA::autoplayGesture(const AutoplayTurn& turn) {
  if (!_isPlay || _isBusy || _selectIdx >= 0 || !_answerBox) return AutoplayGesture::wait();
  auto free = [this](int tag) -> Sprite* {
    for (Sprite* tile : _items) {
      if (tile->getTag() == tag && tile->getName() != "fail" && tile->getName() != "back") {
        return tile;
      }
    }
    return nullptr;
  };
  Sprite* tile = turn.mistake ? free(-1) : nullptr;
  if (!tile) tile = free(1);
  if (!tile) return AutoplayGesture::wait();
  return AutoplayGesture::drag(worldPosition(tile), worldPosition(_answerBox));
}
