#pragma once

#include <string>
#include <vector>

#include "Classes/app/Preload.h"
#include "Classes/course/KoreanFormat.h"
#include "Classes/course/KoreanGameCData.h"
#include "engine/base/RefVector.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/skeleton/SkeletonAnimation.h"

class MyMenuItem;

// The word-choice game: each question shows a scene through a window, a phrase with a gap and
// four characters over word cards; the child taps the card that fills the gap. Up to three
// questions a play, in random order; the next slides in under the one answered.
class KoreanGameC : public KoreanFormat {
 public:
  // The fonts and sizes its labels write in, made ahead by the course.
  static std::vector<SceneFiles::Face> faces();
  static KoreanGameC* createLayer(const std::string& path, int courseIdx, int playNo);

  const char* getTypeName() const override { return "KoreanGameC"; }

  bool initLayer(const std::string& path, int courseIdx, int playNo);
  void initGame();
  void makeBg();
  void startBgm() override;
  void startGame() override;

  void menuClick(engine::Ref* sender);
  void success();
  void replaceGame();
  void itemFade(MyMenuItem* item, float opacity, float duration);
  void setText(MyMenuItem* item, const std::string& text);
  static int getCharacterName(const std::string& key);

  // The right card, or with a mistake a wrong one still open; nothing while no card takes taps.
  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

  // Only the first finger while the game takes taps; moves and releases do nothing.
  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

  // What a test or the autoplay looks at.
  const std::vector<KOREAN_GAMEC_DATA>& getGameData() const { return _gameData; }
  const std::vector<int>& getDataOrder() const { return _dataOrder; }
  int getDataIdx() const { return _dataIdx; }
  int getLayerIdx() const { return _layerIdx; }
  const engine::RefVector<MyMenuItem>& getItems() const { return _items; }
  engine::Menu* getMenu() const { return _menu; }
  const engine::RefVector<engine::SkeletonAnimation>& getCharacters() const { return _characters; }
  int getNarrId() const { return _narrId; }

 private:
  void onCharacterComplete(engine::SkeletonAnimation* character,
                           engine::SkeletonAnimation::TrackEntry* entry);
  // The end of a loop of the cheer after the right card: the word is heard after the first,
  // the next question comes after the fifth.
  void cheerLooped(engine::SkeletonAnimation* character, int loops);
  const KOREAN_GAMEC_DATA& current() const { return _gameData[_dataIdx]; }
  // The current question's whole phrase, said after the right card (and on a tap on it).
  std::string phraseSound() const;

  int _courseIdx = 0;
  int _playNo = 1;
  engine::Layer* _bgLayer = nullptr;
  engine::RefVector<engine::ClippingNode> _clipNodes;
  engine::RefVector<engine::Layer> _textLayers;
  int _layerIdx = 0;
  std::vector<KOREAN_GAMEC_DATA> _gameData;
  std::vector<int> _dataOrder;
  int _dataIdx = 0;
  engine::RefVector<engine::SkeletonAnimation> _characters;
  engine::RefVector<MyMenuItem> _items;
  engine::Menu* _menu = nullptr;               // in the current text layer
  engine::SkeletonAnimation* _leaf = nullptr;  // in _bgLayer
  int _narrId = -1;
  int _tries = 0;  // cards tapped for the current question
};
