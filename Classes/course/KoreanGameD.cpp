/*
 * Runs a tapping game in which word bubbles and bombs fall over a scrolling sky. update launches
 * them on a timer, and onTouchBegan sends a tap to blowUp or hitBubble. Both change _speed, which
 * changeSpeed passes on to whatever is moving. A bubble needs two taps; when the last one has
 * popped, success changes the sky and makeFinish plays one of two endings. Moving nodes carry a
 * Speed action under tag 0, while a node's own name and tag hold its game state.
 */
#include "Classes/course/KoreanGameD.h"

#include <algorithm>
#include <cstdlib>

#include "Classes/course/FormatText.h"
#include "Classes/course/GameParts.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/Animate.h"
#include "engine/action/Speed.h"
#include "engine/asset/AnimationCache.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Random.h"

using namespace engine;

// Shared by all layers of the running program: -1 until the first one is made, then 0 or 1 for the
// ending to show.
int KoreanGameD::s_finishType = -1;

namespace {

// How far from its centre a bomb and a bubble take a tap.
constexpr float kBombReach = 130;
// Reaches this wide can overlap, so a tap may lie within several bubbles at once; bubbleAt settles
// which one gets it.
constexpr float kBubbleReach = 200;

// Forever: to `peak` times the scale in `up` seconds, back in `down`.
void pulse(Node* node, float scale, float peak, float up, float down) {
  node->runAction(RepeatForever::create(
      Sequence::create(ScaleTo::create(up, scale * peak), ScaleTo::create(down, scale))));
}

// Looks up the action with tag 0, which is unrelated to the node's own tag. A null node or one
// without such an action is left alone.
void setSpeedOf(Node* node, float factor) {
  if (auto* speed = node ? dynamic_cast<Speed*>(node->getActionByTag(0)) : nullptr) {
    speed->setSpeed(factor);
  }
}

}  // namespace

KoreanGameD* KoreanGameD::createLayer(const std::string& path, int courseIdx) {
  return createRef<KoreanGameD>([&](KoreanGameD& game) { return game.initLayer(path, courseIdx); });
}

bool KoreanGameD::initLayer(const std::string& path, int courseIdx) {
  if (!KoreanFormat::init()) return false;
  // The starting value is random and is flipped for each new layer, so after a random first ending
  // the two take turns.
  if (s_finishType == -1) s_finishType = std::rand() % 2;
  s_finishType = s_finishType == 0 ? 1 : 0;
  _path = path;
  _courseIdx = courseIdx;
  listenToTouches();
  initGame();
  return true;
}

void KoreanGameD::initGame() {
  _bgLayer = Layer::create();
  addChild(_bgLayer);
  _speed = kBaseSpeed;
  _spawnTime = 0;
  _blastCount = 0;
  _isSpawning = true;
  _tickCount = 0;
  _charToggle = std::rand() % 100 > 50;
  makeBg();
}

void KoreanGameD::makeBg() {
  const float height = _winSize.height;
  auto& frames = SpriteFrameCache::getInstance();
  frames.addSheet(_path + "data_item.plist", _path + "data_item.png");
  frames.addSheet(_path + "data_common.plist", _path + "data_common.png");
  if (_courseIdx == 5) {
    // This course's tenth word is drawn apart from its sheet.
    if (Texture* word = TextureCache::getInstance().load(_path + "t_icon6_10.png")) {
      const Rect rect(0, 0, static_cast<float>(word->pixelsWide()),
                      static_cast<float>(word->pixelsHigh()));
      frames.add("t_icon6_10.png", SpriteFrame::create(word, rect));
    }
  }
  _side = std::rand() % 100 < 50;

  _scrollNode = Node::create();
  _scrollNode->setAnchorPoint(Vec2(0, 0));
  _bgLayer->addChild(_scrollNode);
  float h = 0;
  // Two copies of the sky are stacked, the second one picture height up. The node slides down by
  // that height and jumps back to 0, where the second copy's view is replaced by the identical
  // first. success finds the copies by tags 0 and 1.
  for (int tag = 0; tag < 2; ++tag) {
    auto* sky = Sprite::create(_path + "bg_1.jpg");
    if (!sky) break;
    h = sky->getContentSize().height;
    sky->setAnchorPoint(Vec2(0, 0));
    sky->setPosition(0, static_cast<float>(tag) * h);
    _scrollNode->addChild(sky, 0, tag);
  }
  auto* scroll = Speed::create(
      RepeatForever::create(Sequence::create(MoveTo::create(h / kBaseSpeed, Vec2(0, -h)),
                                             MoveTo::create(0, Vec2(0, 0)))),
      speedFactor());
  scroll->setTag(0);
  _scrollNode->runAction(scroll);

  _character = SkeletonAnimation::createWithJsonFile(_path + "3_a.json", _path + "3_a.atlas", 1);
  _character->setPosition(528, height - 21.5f);
  _bgLayer->addChild(_character);
  _character->setAnimation(1, "1", true);
  _character->setTag(1);
  // Reactions on tracks 2 and 3 end by returning to the idle "1" and the bobbing. The final cheer
  // runs on track 0 and the idle on track 1, so neither is interrupted here.
  _character->setCompleteListener([this](SkeletonAnimation::TrackEntry* entry) {
    const int track = entry->getTrackIndex();
    if (track != 2 && track != 3) return;
    setBobbing(1);
    _character->setToSetupPose();
    _character->clearTracks();
    _character->setAnimation(1, "1", true);
    _character->setTag(1);
  });
  // The bobbing is wrapped in Speed so that setBobbing can freeze it with factor 0 and resume it
  // with 1.
  auto* bob = Speed::create(RepeatForever::create(JumpBy::create(1, Vec2(0, 0), 5, 1)), 1);
  bob->setTag(0);
  _character->runAction(bob);

  std::vector<SpriteFrame*> burst;
  for (int i = 1; i <= 3; ++i) {
    if (SpriteFrame* f = frames.get(formatText("bubble_%d.png", i))) burst.push_back(f);
  }
  // Stored under a name that hitBubble looks up later. Three frames of 0.1 seconds last as long as
  // the 0.3-second fade of a popped bubble.
  AnimationCache::getInstance().add("animation", Animation::create(burst, 0.1f));

  const int course = _courseIdx + 1;
  // One bubble per word, made once and reused until popped. The name tells whether it is flying
  // ("move") or waiting ("normal"), the tag whether it has had its first tap (1) or not (0).
  for (int i = 1; i <= kBubbles; ++i) {
    // Without its picture a bubble is still there to be tapped.
    Sprite* bubble = frameSprite("bubble_1.png");
    bubble->setTag(0);
    bubble->setName("normal");
    // Gives scales from 0.90 to 1.10 in steps of 0.01.
    const float scale = 0.90f + static_cast<float>(std::rand() % 21) * 0.01f;
    bubble->setScale(scale);
    bubble->setVisible(false);
    pulse(bubble, scale, 1.02f, 0.5f, 0.3f);
    _bgLayer->addChild(bubble, 2);
    _bubbles.pushBack(bubble);
    const Vec2 centre(bubble->getContentSize().width / 2, bubble->getContentSize().height / 2);
    const std::pair<std::string, const char*> parts[] = {
        {formatText("icon%d_%d.png", course, i), "icon"},
        {formatText("t_icon%d_%d.png", course, i), "word"}};
    for (const auto& [frame, name] : parts) {
      if (Sprite* part = Sprite::createWithSpriteFrameName(frame)) {
        part->setPosition(centre);
        part->setName(name);
        bubble->addChild(part);
      }
    }
    // The path of the word's sound, played by hitBubble when the bubble pops.
    bubble->setUserValue(_path + formatText("icon%d_%d.mp3", course, i));
  }
  engine::shuffle(_bubbles.begin(), _bubbles.end());
}

void KoreanGameD::startBgm() {
  Audio::music().play(_rootPath + "music_4.mp3", true);
}

void KoreanGameD::startGame() {
  playEffect(_path + "narr_game_d.mp3", false, 1);
  // Updates and taps both start a second after the narration begins, so nothing falls before then.
  runAction(Sequence::create(DelayTime::create(1), CallFunc::create([this] {
                               scheduleUpdate();
                               _isPlay = true;
                             })));
}

// Launches one object per interval. The interval shrinks as the speed factor grows: 1.5 seconds at
// factor 1, 0.75 at factor 2. Every third turn has a 60 in 100 chance of being a bomb, otherwise a
// bubble is due.
void KoreanGameD::update(float dt) {
  _spawnTime += dt;
  if (_spawnTime < 1.5f / speedFactor()) return;
  _spawnTime = 0;
  if (++_tickCount == 3) {
    _tickCount = 0;
    if (std::rand() % 100 < 60) {
      moveBomb();
      return;
    }
  }
  moveBubble();
}

// Places a node above the screen and lets it fall straight down until it is out of sight below;
// `landed` then puts it away. Set the node's scale before the call, as its height decides the
// start and end points.
void KoreanGameD::launch(Node* node, bool bomb, std::function<void()> landed) {
  const float w = _winSize.width;
  const float h = _winSize.height;
  const float hh = node->getContentSize().height / 2 * node->getScaleY();
  const int edge = bomb ? 80 : 120;
  const int range = bomb ? 280 : 200;
  // Measured from the left or right edge: bubbles land 120 to 319 units in, bombs 80 to 359. The
  // side then changes in 80 of 100 cases for bubbles and 50 for bombs.
  const float x = _side ? static_cast<float>(edge + std::rand() % range)
                        : w - static_cast<float>(edge + std::rand() % range);
  if (std::rand() % 100 < (bomb ? 50 : 80)) _side = !_side;
  node->setPosition(x, h + hh + 10);
  // Duration is distance over speed, so big and small nodes fall equally fast. With h 768 and hh
  // 100 the way is 768 + 2 × 110 = 988 units.
  auto* flight = Speed::create(
      Sequence::create(MoveTo::create((h + 2 * (hh + 10)) / kBaseSpeed, Vec2(x, -(hh + 10))),
                       DelayTime::create(0.5f), CallFunc::create(std::move(landed))),
      speedFactor());
  flight->setTag(0);
  node->runAction(flight);
}

void KoreanGameD::moveBomb() {
  // After the last pop update keeps running for a while, but no new bombs may appear over the
  // ending.
  if (!_isSpawning) return;
  Sprite* bomb = frameSprite("bomb.png");
  const float scale = 1.20f + static_cast<float>(std::rand() % 21) * 0.01f;
  bomb->setScale(scale);
  _bgLayer->addChild(bomb, 3);
  _bombs.pushBack(bomb);
  // Runs when a bomb has fallen past the bottom untouched. It leaves the list first, while its
  // parent still holds it.
  launch(bomb, true, [this, bomb] {
    _bombs.eraseObject(bomb);
    bomb->removeFromParent();
  });
  pulse(bomb, scale, 1.1f, 0.5f, 0.3f);
  const float turn = std::rand() % 100 > 50 ? 180.0f : -180.0f;
  const auto seconds = static_cast<float>(20 + std::rand() % 10);
  bomb->runAction(RepeatForever::create(RotateBy::create(seconds, turn)));
}

void KoreanGameD::moveBubble() {
  const auto it = std::find_if(_bubbles.begin(), _bubbles.end(),
                               [](Sprite* b) { return b->getName() != "move"; });
  // With all remaining bubbles in the air this turn is simply skipped.
  if (it == _bubbles.end()) return;
  Sprite* bubble = *it;
  // To the back of the list, so the bubbles take turns.
  bubble->retain();
  _bubbles.eraseObject(bubble);
  _bubbles.pushBack(bubble);
  bubble->release();
  // A bubble that fell away after one tap comes back fresh: the tag is cleared here, and the fade
  // below undoes its half-transparent look.
  bubble->setTag(0);
  bubble->setName("move");
  launch(bubble, false, [bubble] {
    bubble->setVisible(false);
    bubble->setName("normal");
  });
  fadeAll(bubble, 0, 255);
  bubble->setVisible(true);
}

// Brings everything already moving to the present speed. Waiting bubbles are left out because
// launch gives them the current factor when they set off.
void KoreanGameD::changeSpeed() {
  const float factor = speedFactor();
  for (Sprite* bubble : _bubbles) {
    if (bubble->getName() == "move") setSpeedOf(bubble, factor);
  }
  for (Sprite* bomb : _bombs) setSpeedOf(bomb, factor);
  setSpeedOf(_scrollNode, factor);
}

AutoplayGesture KoreanGameD::autoplayGesture(const AutoplayTurn& turn) {
  if (!_isPlay) return AutoplayGesture::wait();
  const float top = _winSize.height;
  // Compares the whole box with the height alone, as nodes fall straight down and keep their x.
  const auto onScreen = [top](Node* node) {
    const Rect box = node->getBoundingBox();
    return box.getMinY() >= 0 && box.getMaxY() <= top;
  };
  if (turn.mistake) {
    // If no bomb is fully in view, a wanted mistake falls through to an ordinary bubble tap.
    for (Sprite* bomb : _bombs) {
      if (onScreen(bomb)) return AutoplayGesture::tap(bomb->getPosition());
    }
  }
  if (_blastCount > 0) return AutoplayGesture::wait();
  // A tap there must reach this bubble: not a bomb close by, not another bubble first.
  const auto reachable = [this](Sprite* bubble) {
    if (bubbleAt(bubble->getPosition()) != bubble) return false;
    return std::none_of(_bombs.begin(), _bombs.end(), [bubble](Sprite* bomb) {
      return bomb->getPosition().distance(bubble->getPosition()) <= kBombReach;
    });
  };
  // The second tap first, while the marked bubble is still on screen.
  for (Sprite* bubble : _bubbles) {
    const float y = bubble->getPositionY();
    if (bubble->getName() == "move" && bubble->getTag() == 1 && y > 0 && y < top &&
        reachable(bubble)) {
      return AutoplayGesture::tap(bubble->getPosition());
    }
  }
  // Then the lowest bubble that will still be on screen for the second tap (at the speed of a
  // late game there is no such one low down), else the highest.
  constexpr float kSecondTapSeconds = 0.9f;
  Sprite* lowest = nullptr;
  Sprite* highest = nullptr;
  for (Sprite* bubble : _bubbles) {
    if (bubble->getName() != "move" || !onScreen(bubble) || !reachable(bubble)) continue;
    const float y = bubble->getPositionY();
    // At a speed of 300 a bubble drops 270 units in 0.9 seconds, so one at y 280 qualifies and one
    // at y 260 does not.
    if (y - _speed * kSecondTapSeconds > 0 && (!lowest || y < lowest->getPositionY())) {
      lowest = bubble;
    }
    if (!highest || y > highest->getPositionY()) highest = bubble;
  }
  Sprite* choice = lowest ? lowest : highest;
  if (!choice) return AutoplayGesture::wait();
  return AutoplayGesture::tap(choice->getPosition());
}

// Returns the first match in list order, not the nearest. moveBubble puts each launched bubble at
// the back, so among overlapping ones the earliest launched wins.
Sprite* KoreanGameD::bubbleAt(const Vec2& at) const {
  for (Sprite* bubble : _bubbles) {
    if (bubble->getName() == "move" && bubble->getPosition().distance(at) <= kBubbleReach) {
      return bubble;
    }
  }
  return nullptr;
}

bool KoreanGameD::onTouchBegan(Touch* touch, Event*) {
  if (touch->getId() != 0 || !_isPlay) return false;
  const Vec2 at = touch->getLocation();
  // Bombs come before bubbles and react even while another blast is running. The loop must be left
  // right after blowUp, which removes the bomb from the list being walked.
  for (Sprite* bomb : _bombs) {
    if (bomb->getPosition().distance(at) <= kBombReach) {
      blowUp(bomb);
      return false;
    }
  }
  // While a blast is playing, taps on bubbles are swallowed.
  if (_blastCount > 0) return false;
  if (Sprite* bubble = bubbleAt(at)) {
    hitBubble(bubble);
    return false;
  }
  showEffect(at);
  return true;
}

void KoreanGameD::blowUp(Sprite* bomb) {
  // Leaving the list and the parent drops their references, yet the bomb's position, scale and
  // z-order are still read below.
  RefPtr<Sprite> keep(bomb);
  playEffect(_path + "sound/snd_bomb.mp3", false, 1);
  react(3, "3", false, 3);
  playCharacterSnd(getCharacter(), getSndKind(true));
  // A counter and not a flag, as several blasts can overlap; bubbles take taps again when the last
  // is over.
  ++_blastCount;
  _bombs.eraseObject(bomb);

  auto* blast = SkeletonAnimation::createWithJsonFile(_path + "bomb.json", _path + "bomb.atlas", 1);
  blast->setScale(bomb->getScaleX(), bomb->getScaleY());
  blast->setRotation(bomb->getRotation());
  blast->setPosition(bomb->getPosition());
  _bgLayer->addChild(blast, bomb->getLocalZOrder() + 1);
  // May run inside the blast's own completion listener, so the node is hidden at once and removed
  // 0.1 seconds later.
  const auto over = [this, blast] {
    --_blastCount;
    blast->setVisible(false);
    blast->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create()));
  };
  blast->setCompleteListener([over](SkeletonAnimation::TrackEntry* entry) {
    if (entry->getTrackIndex() == 1) over();
  });
  // A blast that cannot play would block the bubbles for good.
  if (!blast->setAnimation(1, "1", false)) over();

  // A bomb costs the speed gained so far: after five pops it is 90 above the base, and falls back
  // to the base here.
  _speed = kBaseSpeed;
  changeSpeed();
  // Cancels the flight along with its `landed` step, which would otherwise remove the bomb a
  // second time.
  bomb->stopAllActions();
  bomb->removeFromParent();
}

// The first tap marks the bubble and makes it paler; the second pops it, speaks its word and
// speeds up the game.
void KoreanGameD::hitBubble(Sprite* bubble) {
  RefPtr<Sprite> keep(bubble);
  playEffect("sound/game_base_5.mp3", false, 1);
  if (bubble->getTag() == 0) {
    bubble->setTag(1);
    bubble->setOpacity(180);
  } else {
    // Out of the list at once, so it can be neither tapped nor launched again during its last 0.3
    // seconds on screen.
    _bubbles.eraseObject(bubble);
    bubble->setOpacity(0);
    playEffect(bubble->getUserString(), false, 1);
    if (Sprite* burst = Sprite::createWithSpriteFrameName("bubble_1.png")) {
      burst->setPosition(bubble->getContentSize().width / 2, bubble->getContentSize().height / 2);
      burst->setOpacity(180);
      bubble->addChild(burst);
      if (Animation* frames = AnimationCache::getInstance().get("animation")) {
        burst->runAction(Animate::create(frames));
      }
    }
    fadeAll(bubble, 0.3f, 0);
    bubble->runAction(Sequence::create(DelayTime::create(0.3f), RemoveSelf::create()));
    _speed += 18;
    changeSpeed();
    ++_popCount;
    if (_popCount == kBubbles) {
      // Track 0 and looping, so the completion listener does not send the character back to its
      // idle animation.
      react(0, "2", true, 2);
      playCharacterSnd(getCharacter(), getSndKind(false));
      // A pop during the previous pop's reaction does not restart the animation or the voice.
      success();
    } else if (_character->getTag() != 2) {
      react(2, "2", false, 2);
      playCharacterSnd(getCharacter(), getSndKind(false));
    }
  }
  showBling(bubble->getPosition(), 2, Size(100, 100));
}

// Breaks off the current animation and stops the bobbing; the listener starts it again for tracks
// 2 and 3. The tag records the running reaction: 2 for a pop, 3 for a bomb, 1 for idle.
void KoreanGameD::react(int track, const char* animation, bool loop, int tag) {
  _character->setToSetupPose();
  _character->clearTracks();
  _character->setAnimation(track, animation, loop);
  setBobbing(0);
  _character->setTag(tag);
}

void KoreanGameD::setBobbing(float factor) {
  setSpeedOf(_character, factor);
}

void KoreanGameD::success() {
  _isSpawning = false;
  for (Sprite* bomb : _bombs) bomb->runAction(FadeOut::create(1));
  // Sets a lower bound for the speed that makeFinish uses to time the banner. Nodes already in
  // flight keep their rate, as changeSpeed is not called.
  _speed = std::max(_speed, 250.0f);
  _isPlay = false;
  const char* sky = s_finishType == 0 ? "bg_2.jpg" : "bg_3.jpg";
  for (int tag = 0; tag < 2; ++tag) {
    Node* old = _scrollNode->getChildByTag(tag);
    auto* next = old ? Sprite::create(_path + sky) : nullptr;
    if (!next) continue;
    next->setAnchorPoint(old->getAnchorPoint());
    next->setPosition(old->getPosition());
    next->setOpacity(0);
    // The new sky goes just beneath the old one in the same scrolling node, so it moves along
    // while the two cross-fade. If its picture is missing, the old sky stays.
    _scrollNode->addChild(next, old->getLocalZOrder() - 1);
    old->runAction(FadeOut::create(2));
    next->runAction(FadeIn::create(2));
  }
  runAction(Sequence::create(DelayTime::create(2), CallFunc::create([this] { makeFinish(); })));
}

void KoreanGameD::makeFinish() {
  const float h = _winSize.height;
  const std::string ending = _path + "ed.mp3";
  playEffect(ending, false, 1);
  runAction(Sequence::create(DelayTime::create(2),
                             CallFunc::create([this, ending] { playEffect(ending, false, 1); })));
  // Seconds until the closing step: 1.5 for the trophies, replaced by the travel time for the
  // banner.
  float e = 1.5f;
  if (s_finishType == 0) {
    auto* banner =
        SkeletonAnimation::createWithJsonFile(_path + "3_b.json", _path + "3_b.atlas", 1);
    banner->setAnimation(0, "1", true);
    // Applies the first pose so that the bounding box read next has its real size.
    banner->update(0);
    banner->setPosition(512, h + banner->getBoundingBox().size.height / 2);
    _bgLayer->addChild(banner, 10);
    banner->setOpacity(0);
    const float target = h - 313;
    // A banner 400 high starts 200 above the top and stops 313 below it: 513 units, about 2
    // seconds at speed 250.
    e = (banner->getPositionY() - target) / _speed;
    banner->runAction(FadeIn::create(e));
    banner->runAction(MoveTo::create(e, Vec2(banner->getPositionX(), target)));
  } else {
    for (const char* name : {"3_c", "3_c2"}) {
      const std::string file = _path + name;
      auto* trophy = SkeletonAnimation::createWithJsonFile(file + ".json", file + ".atlas", 1);
      trophy->setPosition(512, h - 276);
      trophy->setOpacity(0);
      _bgLayer->addChild(trophy, 10);
      trophy->setAnimation(0, "1", true);
      trophy->runAction(FadeIn::create(1));
    }
  }
  // Spawning stops for good here, and the character flies off the top while shrinking. endGame
  // follows three seconds later, leaving that one-second exit time to finish.
  runAction(Sequence::create(DelayTime::create(e), CallFunc::create([this, h] {
                               unscheduleUpdate();
                               playEffect(_path + "sound/snd_finish.mp3", false, 1);
                               _character->runAction(
                                   MoveTo::create(1, Vec2(_character->getPositionX(), h + 200)));
                               _character->runAction(ScaleTo::create(1, 0.3f));
                             }),
                             DelayTime::create(3), CallFunc::create([this] { endGame(); })));
}

// Flips the toggle on each call, so the two voices answer in turn.
int KoreanGameD::getCharacter() {
  _charToggle = !_charToggle;
  return _charToggle ? 1 : 0;
}

// A bomb has the fixed kind 2; a pop picks 0 or 1 at random.
int KoreanGameD::getSndKind(bool bomb) {
  if (bomb) return 2;
  return std::rand() % 100 <= 50 ? 1 : 0;
}
