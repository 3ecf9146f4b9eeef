#pragma once

#include <string>

#include "Classes/course/KoreanFormat.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"

// The bubble game that closes a course: bubbles with a picture and its word drift down past a
// hanging character; a tap marks a bubble, a second pops it and speeds everything up. Bombs
// drift down too: tapping one blows it up and slows everything back down. Eighteen pops end it
// with one of two endings, taken in turn from play to play.
class KoreanGameD : public KoreanFormat {
 public:
  static KoreanGameD* createLayer(const std::string& path, int courseIdx);

  const char* getTypeName() const override { return "KoreanGameD"; }

  // The ending of the next play: -1 before the first, then 0 and 1 in turn (process-wide).
  static int s_finishType;

  static constexpr int kBubbles = 18;
  static constexpr float kBaseSpeed = 150;

  bool initLayer(const std::string& path, int courseIdx);
  void initGame();
  void makeBg();
  void startBgm() override;
  void startGame() override;
  void update(float dt) override;
  void moveBomb();
  void moveBubble();
  void changeSpeed();
  void success();
  void makeFinish();
  int getCharacter();
  int getSndKind(bool bomb);

  // A marked bubble still on screen gets its second tap; else a tap on the lowest bubble
  // wholly on screen that stays long enough for a second one. With a mistake a bomb on screen
  // instead, if there is one. Bubbles are left alone during a blast.
  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

  // Only the first finger while the game takes taps; moves and releases do nothing.
  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

  // What a test or the autoplay looks at.
  const engine::RefVector<engine::Sprite>& getBubbles() const { return _bubbles; }
  const engine::RefVector<engine::Sprite>& getBombs() const { return _bombs; }
  float getSpeed() const { return _speed; }
  int getPopCount() const { return _popCount; }
  int getBlastCount() const { return _blastCount; }
  engine::Node* getScrollNode() const { return _scrollNode; }
  engine::SkeletonAnimation* getCharacterNode() const { return _character; }

 private:
  // Sends a bubble or bomb from above the screen to below it at the current speed, then calls
  // `landed`; the whole flight is the node's tag-0 speed action.
  void launch(engine::Node* node, bool bomb, std::function<void()> landed);
  // The bubble a tap at `at` reaches: the first in flight within reach, in list order.
  engine::Sprite* bubbleAt(const engine::Vec2& at) const;
  void blowUp(engine::Sprite* bomb);
  void hitBubble(engine::Sprite* bubble);
  // The character's reaction: setup pose, one animation, bobbing stopped, tag = animation.
  void react(int track, const char* animation, bool loop, int tag);
  void setBobbing(float factor);
  float speedFactor() const { return _speed / kBaseSpeed; }

  int _courseIdx = 0;
  engine::Layer* _bgLayer = nullptr;
  engine::Node* _scrollNode = nullptr;
  engine::SkeletonAnimation* _character = nullptr;
  engine::RefVector<engine::Sprite> _bubbles;
  engine::RefVector<engine::Sprite> _bombs;
  float _speed = kBaseSpeed;
  float _spawnTime = 0;
  int _tickCount = 0;
  int _popCount = 0;
  int _blastCount = 0;
  bool _isSpawning = true;
  bool _side = false;
  bool _charToggle = false;
};
