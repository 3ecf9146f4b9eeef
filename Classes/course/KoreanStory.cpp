/*
 * Builds one story page from the data.json in its folder, then runs its narration and the tap
 * reactions of its skeleton characters. initGame reads the records and puts the background, text
 * and characters on _bgLayer; startGame plays the narration, whose end leads to the page's end.
 * _charInfo and _charAni run in parallel by index, and a node's tag says whether it is ready (1)
 * or busy with a reaction. _narrId and the action tagged kEndTag tell a tap whether the narration
 * is playing or the page is waiting to end.
 */
#include "Classes/course/KoreanStory.h"

#include <cmath>
#include <cstdio>

#include <rapidjson/document.h>

#include "Classes/app/JsonRead.h"
#include "Classes/app/Util.h"
#include "Classes/course/DataFile.h"
#include "Classes/course/GameParts.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "host/AppConfig.h"

using namespace engine;
using json::floatOf;
using json::intOf;
using json::stringOf;

namespace {

constexpr const char* kNarrationFont = "BMJUA_ttf.ttf";
constexpr float kNarrationSize = 33;
constexpr float kWrapWidth = 1010;
constexpr float kRowHeight = 42;
constexpr int kEndTag = 25;  // the wait from the narration's end to the page's

Label* narrationLabel(const std::string& text) {
  Label* label =
      Label::createWithTTF(text, kNarrationFont, kNarrationSize, Size(), TextAlign::Center);
  label->enableOutline(Color4B(0, 0, 0, 255), 2);
  label->enableShadow(Color4B(0, 0, 0, 255), Size(0, -3), 0);
  return label;
}

}  // namespace

// Has to list each font and size that narrationLabel uses, so both take them from the same
// constants.
std::vector<SceneFiles::Face> KoreanStory::faces() {
  return {{kNarrationFont, kNarrationSize}};
}

KoreanStory* KoreanStory::createLayer(const std::string& path, int storyNum, int courseIdx) {
  return createRef<KoreanStory>(
      [&](KoreanStory& story) { return story.initLayer(path, storyNum, courseIdx); });
}

// False only when the base init fails. A page whose data.json cannot be parsed still returns true,
// with an empty _bgLayer.
bool KoreanStory::initLayer(const std::string& path, int storyNum, int courseIdx) {
  if (!KoreanFormat::init()) return false;
  // Set before initGame, which builds its file paths from these three fields.
  _path = path;
  _storyNum = storyNum;
  _courseIdx = courseIdx;
  EventListenerTouchOneByOne* touches = EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(true);
  touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
  touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches,
                                                                                        this);
  initGame();
  return true;
}

std::string KoreanStory::getStoryPath() const {
  return storyPath(_path, _storyNum);
}

// The zero is literal, not padding: story 3 in "a/" gives "a/03/", story 10 gives "a/010/". `path`
// must bring its own trailing slash.
std::string KoreanStory::storyPath(const std::string& path, int storyNum) {
  char folder[512];
  std::snprintf(folder, sizeof folder, "%s0%d/", path.c_str(), storyNum);
  return folder;
}

void KoreanStory::initGame() {
  // Made before the data is read, so that the layer exists even when the parse below gives up.
  _bgLayer = Layer::create();
  addChild(_bgLayer);

  const std::string file = getStoryPath() + "data.json";
  const std::string text = FileUtils::getInstance().readText(file);
  rapidjson::Document doc;
  std::string error;
  if (!parseDataFile(file, text, doc, error)) {
    logDataError(file, error);
    return;
  }

  // A record without its name cannot be shown; the page goes on without it.
  auto readInfo = [&](const rapidjson::Value& o, const char* list, size_t index,
                      KOREAN_STORY_INFO* info) {
    const char* name = o.IsObject() ? stringOf(o, "name") : nullptr;
    if (!name) {
      engine::log("%s: %s[%zu].name is missing; left out", file.c_str(), list, index);
      return false;
    }
    info->name = name;
    info->x = floatOf(o, "x", 0);
    info->y = floatOf(o, "y", 0);
    info->z = intOf(o, "z", 0);
    // Any value but -1 keeps the standard tap reaction, and so does a missing key.
    info->isAni = intOf(o, "isAni", 0) != -1;
    info->special = intOf(o, "special", 0);
    info->isSpr = intOf(o, "isSpr", 0) == 1;
    info->range = floatOf(o, "range", 100);
    info->moveX = intOf(o, "moveX", 0);
    info->speed = intOf(o, "speed", 0);
    return true;
  };

  _charInfo.clear();
  auto data = doc.FindMember("data");
  if (data != doc.MemberEnd() && data->value.IsArray()) {
    for (rapidjson::SizeType i = 0; i < data->value.Size(); ++i) {
      KOREAN_STORY_INFO info;
      if (readInfo(data->value[i], "data", i, &info)) _charInfo.push_back(info);
    }
  }
  const char* bg = stringOf(doc, "bg");
  if (!bg) engine::log("%s: bg is missing; no background", file.c_str());
  const float speed = floatOf(doc, "speed", 0);
  _musicNum = intOf(doc, "music", 0);
  // Read before setBg, which places these objects on its scrolling tiles.
  auto objects = doc.FindMember("bg_obj");
  if (objects != doc.MemberEnd() && objects->value.IsArray()) {
    for (rapidjson::SizeType i = 0; i < objects->value.Size(); ++i) {
      KOREAN_STORY_INFO info;
      if (readInfo(objects->value[i], "bg_obj", i, &info)) _bgObjInfo.push_back(info);
    }
  }
  setBg(bg ? bg : "", speed, 0);
  // A second background over the first, at the same speed. The bg_obj records go to the first one
  // that scrolls, as setBg empties the list once it has used it.
  if (const char* bg2 = stringOf(doc, "bg2")) setBg(bg2, speed, 10);

  const char* narration = nullptr;
  auto narr = doc.FindMember("narr");
  if (narr == doc.MemberEnd() || !narr->value.IsObject()) {
    engine::log("%s: narr is missing; no narration text", file.c_str());
  } else if (!(narration = stringOf(narr->value, "text"))) {
    engine::log("%s: narr.text is missing; no narration text", file.c_str());
  }
  _narrText = narration ? narration : "";

  char sound[512];
  // Both numbers count from 1 here, while the story folder uses the number unshifted: course 0,
  // story 2 reads its pictures from "02/" but its narration from "narr1_3.mp3".
  std::snprintf(sound, sizeof sound, "%ssound/story/narr%d_%d.mp3", _path.c_str(), _courseIdx + 1,
                _storyNum + 1);
  _narrSndPath = sound;
  engine::log("_narrSndPath === %s", _narrSndPath.c_str());
  if (narration) setNarr(narration);
  setCharacter();
}

// Speed 0 shows one still picture and ignores the background objects. Any other speed scrolls two
// copies of the picture side by side, leftwards when positive and rightwards when negative.
void KoreanStory::setBg(const std::string& name, float speed, int z) {
  if (name.empty()) return;
  const std::string folder = getStoryPath();
  if (speed == 0) {
    if (Sprite* picture = Sprite::create(folder + name)) {
      picture->setAnchorPoint(Vec2(0, 0));
      picture->setPosition(0, 0);
      _bgLayer->addChild(picture, z);
    }
    return;
  }
  const float s = speed < 0 ? -1.0f : 1.0f;
  Node* container = Node::create();
  _bgLayer->addChild(container, z);
  float width = 0;
  for (int t = 0; t < 2; ++t) {
    Sprite* tile = Sprite::create(folder + name);
    if (!tile) return;
    width = tile->getContentSize().width;
    tile->setAnchorPoint(Vec2(0, 0));
    // The second copy waits on the side the picture comes in from: right of the first for a
    // positive speed, left for a negative one.
    tile->setPosition(s * width * t, 0);
    container->addChild(tile);
    for (const KOREAN_STORY_INFO& object : _bgObjInfo) {
      Node* node = nullptr;
      if (object.isSpr) {
        node = Sprite::create(folder + object.name);
      } else {
        SkeletonAnimation* skeleton = SkeletonAnimation::createWithJsonFile(
            folder + object.name + ".json", folder + object.name + ".atlas", 1);
        skeleton->setAnimation(0, "1", true);
        node = skeleton;
      }
      if (!node) continue;
      // The data measures y from the top edge, the scene from the bottom: on a page 768 high, y
      // 100 becomes 668.
      node->setPosition(object.x, _winSize.height - object.y);
      // A child of the tile, so it scrolls along. Both tiles carry the same objects, otherwise
      // they would vanish or appear at the jump back.
      tile->addChild(node, object.z);
    }
  }
  _bgObjInfo.clear();
  // One loop moves the container by exactly one picture width, then puts it back at 0, where the
  // view is the same, so the jump does not show. A picture 1000 wide at speed 50 takes 20 s a
  // loop.
  container->runAction(RepeatForever::create(Sequence::create(
      MoveBy::create(std::fabs(width / speed), Vec2(-s * width, 0)), Place::create(Vec2(0, 0)))));
}

// Plain pictures are placed and dropped from _charInfo, so that _charInfo[i] keeps describing
// _charAni[i]. The touch and autoplay code rely on that match.
void KoreanStory::setCharacter() {
  _charAni.clear();
  const std::string folder = getStoryPath();
  for (size_t i = 0; i < _charInfo.size();) {
    const KOREAN_STORY_INFO& info = _charInfo[i];
    const Vec2 position(info.x, _winSize.height - info.y);
    if (info.isSpr) {
      if (Sprite* picture = Sprite::create(folder + info.name)) {
        picture->setPosition(position);
        _bgLayer->addChild(picture, info.z);
      }
      // The next record moves into slot i, so i stays. `info` refers into the vector and must not
      // be used after this.
      _charInfo.erase(_charInfo.begin() + static_cast<long>(i));
      continue;
    }
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile(
        folder + info.name + ".json", folder + info.name + ".atlas", 1);
    node->setPosition(position);
    node->setName(info.name);
    _bgLayer->addChild(node, info.z);
    if (info.moveX != 0) {
      // Whole seconds, as both values are integers: 300 at speed 70 takes 4 s. Speed 0 gives
      // duration 0 and avoids the division.
      const int duration = info.speed != 0 ? std::abs(info.moveX) / info.speed : 0;
      node->runAction(MoveBy::create(static_cast<float>(duration), Vec2(info.moveX, 0)));
    }
    if (info.special == 2) {
      node->setVisible(false);
    } else if (info.special == 0) {
      node->setAnimation(0, "1", true);
    }
    node->setTag(1);
    // The track number says which reaction has finished: 2 goes back to the idle loop, 100 to
    // standing still, 200 to being hidden. Tag 1 then lets the next tap in. The idle loop runs on
    // track 0 and falls to the default, so it never resets itself.
    node->setCompleteListener([node](SkeletonAnimation::TrackEntry* entry) {
      switch (entry->getTrackIndex()) {
        case 2:
          node->clearTracks();
          node->setToSetupPose();
          node->setAnimation(0, "1", true);
          node->setTag(1);
          break;
        case 100:
          node->clearTracks();
          node->setToSetupPose();
          node->setTag(1);
          break;
        case 200:
          node->clearTracks();
          node->setToSetupPose();
          node->setTag(1);
          node->setVisible(false);
          break;
        default:
          break;
      }
    });
    _charAni.push_back(node);
    ++i;
  }
}

// Keeps the text's own line breaks when each line fits the wrap width. If one is too wide, the
// breaks become spaces and the label has to wrap the whole text itself.
std::pair<std::string, int> KoreanStory::checkNarrationText(const std::string& text) const {
  std::vector<std::string> lines{text};
  // Ten pieces at most; further breaks stay inside the last piece.
  while (lines.size() < 10) {
    const size_t cut = lines.back().find('\n');
    if (cut == std::string::npos) break;
    std::string rest = lines.back().substr(cut + 1);
    lines.back().erase(cut);
    lines.push_back(std::move(rest));
  }
  bool tooWide = false;
  for (const std::string& line : lines) {
    engine::log("str === %s", line.c_str());
    if (narrationLabel(line)->getContentSize().width > kWrapWidth) tooWide = true;
  }
  if (!tooWide) return {text, 0};
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? " " : "") + lines[i];
  const float width = narrationLabel(joined)->getContentSize().width;
  // The row count comes from the width on a single line: 2500 / 1010 is 2.48, so 3 rows. An exact
  // multiple gets one row more, as 2020 also gives 3.
  const int rows = static_cast<int>(std::floor(width / kWrapWidth)) + 1;
  engine::log("textStr === %s", joined.c_str());
  engine::log("rowCnt === %d", rows);
  return {joined, rows};
}

void KoreanStory::setNarr(const std::string& text) {
  const auto [shown, rows] = checkNarrationText(text);
  Label* label = narrationLabel(shown);
  label->setPosition(_winSize.width * 0.5f, 80);
  // Only the joined text gets a fixed box; 3 rows make it 1010 by 126.
  if (rows != 0) label->setDimensions(kWrapWidth, rows * kRowHeight);
  _bgLayer->addChild(label, 10);
  _narrLabel = label;
}

// Does not look at _soundOn, unlike playSpineSound. A page without "music" asks for music_0.mp3.
void KoreanStory::startBgm() {
  char music[512];
  std::snprintf(music, sizeof music, "%ssound/story/music_%d.mp3", _path.c_str(), _musicNum);
  Audio::music().play(music, true);
}

float KoreanStory::readingTime(const std::string& text) {
  // About five letters a second read aloud to a child, and never less than three seconds.
  int letters = 0;
  // Skips UTF-8 continuation bytes, so a Korean syllable of three bytes counts as one letter. 20
  // letters give 4 s; 15 or fewer give the minimum of 3 s.
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80 && c != ' ' && c != '\n') ++letters;
  }
  return std::max(3.0f, letters * 0.2f);
}

void KoreanStory::endAfterNarration() {
  Action* end = Sequence::create(DelayTime::create(2.5f), CallFunc::create([this] { endGame(); }));
  // The tag lets onTouchEnded find this wait and stop it when the narration is heard again.
  end->setTag(kEndTag);
  runAction(end);
}

bool KoreanStory::playNarration() {
  const int id = Audio::player().play(_narrSndPath, false, 1.0f);
  if (id < 0) return false;
  _narrId = id;
  Audio::player().setFinishCallback(id, [this](int, const std::string&) {
    // Cleared first, because onTouchEnded takes an _narrId of 0 or more as narration still playing
    // and would refuse the replay.
    _narrId = -1;
    endAfterNarration();
  });
  return true;
}

void KoreanStory::startGame() {
  _isPlay = true;
  if (playNarration()) return;
  // No narration to wait for: give the child the time to hear the text, then end.
  // The sound player has named the file.
  engine::log("story %d: no narration to wait for; the page ends after %.1f s of reading time",
              _storyNum, readingTime(_narrText));
  // The usual 2.5 s follow the reading time, so a text of 20 letters ends the page after 6.5 s.
  runAction(Sequence::create(DelayTime::create(readingTime(_narrText)),
                             CallFunc::create([this] { endAfterNarration(); })));
}

// Only touch id 0 counts, so a second finger cannot set off a reaction.
bool KoreanStory::onTouchBegan(Touch* touch, Event*) {
  if (touch->getId() != 0) return false;
  showEffect(touch->getLocation());
  return true;
}

// The old tracks and pose are cleared first, so that nothing of the idle loop mixes into the
// reaction. It plays once, and `track` is the number the complete listener goes by. Callers set
// the node's tag to the same number.
void KoreanStory::react(SkeletonAnimation* node, const char* animation, int track) {
  playSpineSound(node->getName());
  node->clearTracks();
  node->setToSetupPose();
  node->setAnimation(track, animation, false);
}

void KoreanStory::onTouchEnded(Touch* touch, Event*) {
  const Vec2 location = touch->getLocation();
  // The first record in data order that is in range and ready takes the tap. A busy one is passed
  // over, so a friend standing close by can still react.
  for (size_t i = 0; i < _charAni.size() && i < _charInfo.size(); ++i) {
    const KOREAN_STORY_INFO& info = _charInfo[i];
    SkeletonAnimation* node = _charAni[i];
    if (info.isSpr) continue;
    // Compares a position inside _bgLayer with a screen location, which holds only while the
    // layers stay unscaled at the origin.
    if (node->getPosition().distance(location) > info.range) continue;
    if (info.isAni) {
      if (node->getTag() != 1) continue;
      react(node, "2", 2);
      node->setTag(2);
      return;
    }
    // The special reactions are reached only with "isAni" -1, since the branch above always leaves
    // the loop body.
    if (node->getTag() == 1 && info.special == 2) {
      node->setVisible(true);
      react(node, "1", 200);
      node->setTag(200);
      return;
    }
    if (node->getTag() == 1 && info.special == 1) {
      react(node, "1", 100);
      node->setTag(100);
      return;
    }
  }
  // A tap on the text that no friend took hears the page again, once the narration is over;
  // the page then ends 2.5 s after this one.
  if (!host::appConfig().tapToHear || !_isPlay || isEnded() || _narrId >= 0) return;
  if (!isTouched(_narrLabel, location)) return;
  Action* end = getActionByTag(kEndTag);
  // A page whose narration could not be played counts its reading time instead.
  if (!end) return;
  // The old wait has to go, or it would end the page in the middle of the replay. If the replay
  // cannot start, a fresh 2.5 s wait takes its place.
  stopAction(end);
  if (!playNarration()) endAfterNarration();
}

void KoreanStory::playSpineSound(const std::string& name) {
  char path[512];
  std::snprintf(path, sizeof path, "%ssound/story/%s.mp3", _path.c_str(), name.c_str());
  engine::log("path === %s", path);
  if (Util::getInstance()->_soundOn) Audio::player().play(path, false, 1.0f);
}

AutoplayGesture KoreanStory::autoplayGesture(const AutoplayTurn& turn) {
  constexpr float kTapChance = 0.15f;
  if (!_isPlay || isEnded() || turn.chance >= kTapChance) return AutoplayGesture::wait();
  std::vector<size_t> ready;
  for (size_t i = 0; i < _charAni.size() && i < _charInfo.size(); ++i) {
    const KOREAN_STORY_INFO& info = _charInfo[i];
    // A friend with "isAni" -1 and no special reaction would ignore the tap, so it is not offered.
    const bool reacts = info.isAni || info.special == 1 || info.special == 2;
    if (reacts && _charAni[i]->getTag() == 1) ready.push_back(i);
  }
  if (ready.empty()) return AutoplayGesture::wait();
  // The same number that allowed the tap also picks the friend: with 3 ready, chance 0.06 gives
  // 0.06 / 0.15 * 3 = 1.2, so index 1. The min keeps rounding from going past the last one.
  const size_t pick =
      std::min(ready.size() - 1, static_cast<size_t>(turn.chance / kTapChance * ready.size()));
  return AutoplayGesture::tap(_charAni[ready[pick]]->convertToWorldSpaceAR(Vec2()));
}
