#pragma once

// The fill-the-missing-syllable game: a word picture, a row of one to four boxes with one left
// empty, and four tiles; the child drags the missing syllable into the empty box. Every word of
// the play comes once, in random order; the activity ends after the last one's celebration.

#include <string>
#include <vector>

#include "Classes/app/Preload.h"
#include "Classes/course/KoreanFormat.h"
#include "Classes/course/KoreanGameAData.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"

class KoreanGameA : public KoreanFormat {
 public:
  // folder: the activity's content folder ("game9_1/A/"); courseIdx: 0-based course; playNo:
  // 1 or 2; charIdx: the cartoon character, 0 to 4.
  // The fonts and sizes its labels write in, made ahead by the course.
  static std::vector<SceneFiles::Face> faces();
  static KoreanGameA* createLayer(const std::string& folder, int courseIdx, int playNo,
                                  int charIdx);
  bool initLayer(const std::string& folder, int courseIdx, int playNo, int charIdx);

  const char* getTypeName() const override { return "KoreanGameA"; }

  void initGame();
  void makeBg();
  void itemAnimation(bool on);
  void startBgm() override;
  void startGame() override;
  void replaceGame(bool show);
  void playJumpSnd();
  static int getCharacterName(const std::string& nodeName);
  void success();

  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
  void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
  void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

  // The sound of a tile's syllable: "syllable/<syllable>.mp3" in the activity folder.
  std::string syllableSound(const std::string& syllable) const;

  // What is on screen, for tests and autoplay.
  const std::vector<engine::Sprite*>& items() const { return _items; }
  const std::vector<engine::Sprite*>& boxes() const { return _boxes; }
  engine::Sprite* answerBox() const { return _answerBox; }
  engine::SkeletonAnimation* character() const { return _character; }
  const std::vector<int>& dataOrder() const { return _dataOrder; }

 private:
  // The character's number for the voices.
  int characterNumber() const;
  // Tile `idx` flew home after a release: marks it and opens play again.
  void tileHome(int idx, bool failed);
  void onCharacterComplete(engine::SkeletonAnimation::TrackEntry* entry);
  // The end of a loop of the cheer after the right tile: the next word after the second.
  void cheerLooped(int loops);

  int _courseIdx = 0;
  int _playNo = 1;
  int _charIdx = 0;
  engine::Layer* _bgLayer = nullptr;
  engine::SkeletonAnimation* _character = nullptr;
  engine::Layer* _questionLayer = nullptr;
  engine::Layer* _itemLayer = nullptr;
  std::vector<engine::Sprite*> _items;
  std::vector<engine::Vec2> _itemPos;
  std::vector<engine::Sprite*> _boxes;
  engine::Sprite* _answerBox = nullptr;
  int _selectIdx = -1;
  std::string _sndName;
  int _narrId = -1;
  std::vector<std::vector<KOREAN_GAMEA_DATA>> _gameData;
  std::vector<int> _dataOrder;
  bool _isBusy = false;
  std::string _word;     // the current word, every box's syllable
  std::string _missing;  // the syllable of its empty box
  int _tries = 0;        // tiles dropped on the empty box for the current word
};
