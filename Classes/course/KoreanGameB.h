#pragma once

// The picture-to-word game: three picture bubbles float at the top, five characters stand over
// word buttons (three of the pictures' words, two distractors); the child drags each bubble onto
// the character above its word. The third match ends the activity with a large sparkle.

#include <array>
#include <string>
#include <vector>

#include "Classes/app/Preload.h"
#include "Classes/course/KoreanFormat.h"
#include "Classes/course/KoreanGameBData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"

class KoreanGameB : public KoreanFormat {
 public:
  // folder: the activity's content folder ("game9_1/B/"); courseIdx: 0-based course; playNo: 1
  // or 2.
  // The fonts and sizes its labels write in, made ahead by the course.
  static std::vector<SceneFiles::Face> faces();
  static KoreanGameB* createLayer(const std::string& folder, int courseIdx, int playNo);
  bool initLayer(const std::string& folder, int courseIdx, int playNo);

  const char* getTypeName() const override { return "KoreanGameB"; }

  void initGame();
  void makeBg();
  void bubbleAction(engine::Node* bubble);
  void startBgm() override;
  void startGame() override;
  void replaceGame(bool show);
  static int getCharacterName(const std::string& nodeName);
  void success();

  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
  void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
  void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

  // What is on screen, for tests and autoplay.
  const std::vector<engine::MenuItemImage*>& wordButtons() const { return _wordBtns; }
  const std::vector<engine::SkeletonAnimation*>& characters() const { return _characters; }
  const std::vector<engine::Sprite*>& bubbles() const { return _bubbles; }
  const std::vector<engine::Sprite*>& smallBubbles() const { return _smallBubbles; }
  const std::vector<engine::Vec2>& bubbleHomes() const { return _bubblePos; }
  engine::Menu* wordMenu() const { return _wordMenu; }
  int matchCount() const { return _matchCnt; }

 private:
  void onWordButton(engine::Ref* sender);
  // A held bubble stops whatever it runs, a hint pulse with it, before the pulse's last step
  // enables its word's button again: picking it up and letting it go enable that button.
  void enableHintOf(engine::Sprite* bubble);
  void onCharacterComplete(engine::SkeletonAnimation* character,
                           engine::SkeletonAnimation::TrackEntry* entry);
  // Index of the character nearest to a point, −1 when none is nearer than 1000 points.
  int nearestCharacter(const engine::Vec2& at) const;

  engine::Layer* _bgLayer = nullptr;
  int _courseIdx = 0;
  int _playNo = 1;
  int _matchCnt = 0;
  int _selectIdx = -1;
  std::vector<KOREAN_GAMEB_DATA> _answerList;
  std::vector<KOREAN_GAMEB_DATA> _wrongList;
  engine::Menu* _wordMenu = nullptr;
  std::vector<engine::MenuItemImage*> _wordBtns;
  std::vector<engine::Vec2> _bubblePos;
  std::vector<engine::SkeletonAnimation*> _characters;
  std::vector<engine::Sprite*> _bubbles;
  std::vector<engine::Sprite*> _smallBubbles;
  bool _dealt = false;  // the data supplied three answers and two distractors
  // Judged drops of each picture bubble so far.
  std::array<int, 3> _tries = {0, 0, 0};
};
