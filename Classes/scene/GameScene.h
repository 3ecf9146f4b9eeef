#pragma once

// The base layer of the course scene: the content folder and its strings.json, the sheets and
// the star animation, the option button, the opening, the exit question and the course end.
// GameKorean (Classes/course) derives from it; it is never shown alone.

#include <string>

#include "Classes/app/Autoplay.h"
#include "Classes/app/Preload.h"
#include "Classes/app/StringTable.h"
#include "Classes/widgets/ToastBox.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/schedule/Scheduler.h"

// Where a face picture sits on the opening picture.
struct FACE_PLACE {
  engine::Vec2 pos;  // y already measured from the bottom
  int width = 0;     // on-screen width; negative mirrors it
  int angle = 0;     // degrees clockwise
  int faceNum = 0;   // -1: no face
};

// Loads the sheets every activity and the game scene draw from and (re)builds "effect_anim".
void loadEffectSheetsAndStarAnimation();

class GameScene : public engine::Layer, public ToastBoxDelegate, public AutoplaySource {
 public:
  static constexpr int kExitQuestionTag = 9180;

  // Clears Util's _currentGame when it still points here (a scene left without exitGame).
  ~GameScene() override;
  bool init() override;
  const char* getTypeName() const override { return "GameScene"; }

  // The content folder of the course the shared state selects ("game9_1/").
  static std::string coursePath();
  // What the opening shows: the course folder's own pictures and the title's font (the
  // sheets are the asset root's, which the splash has ready).
  static SceneFiles openingFiles();

  // Fills the texts and places from strings.json text. Text that does not parse leaves them
  // as they are; a missing array gives faceNum -1; a missing or mistyped text is empty and a
  // short array gives zeros for what it lacks.
  void readStrings(const std::string& json);

  // --- sounds ---
  void playNarration(const std::string& path);
  void stopEffect();
  void resumeBackgroundMusic();

  // --- opening ---
  void initOpeningScene();
  void startNarration();
  void menuEnableCallback(engine::Node* node);
  void menuStartCallback(engine::Ref* sender);
  void startGame(engine::Node* node);
  void removeSprite(engine::Node* node);
  // The face of one place as a child of `parent` (the start button), or nothing (one log line
  // when the picture is missing or unreadable).
  static engine::Sprite* placeFace(const FACE_PLACE& place, int faceSet, engine::Node* parent);

  // --- pause and exit ---
  void menuStopCallback(engine::Ref* sender);
  // The exit question's message and buttons from the string table; the box needs all three,
  // so a key the table lacks takes the shipped wording of the language.
  struct ExitQuestionTexts {
    std::string message, no, yes;
  };
  static ExitQuestionTexts exitQuestionTexts(const StringTable& table, bool korean);
  void clickedButtonAtIndex(ToastBox* box, int index) override;
  void menuResumeCallback();
  void exitGame();
  void onKeyReleased(engine::KeyCode key, engine::Event* event);

  // --- course end ---
  void initEndingScene();
  void menuReStartCallback(engine::Ref* sender);

  // Presses the opening's start picture once it can be pressed; answers the exit question
  // with its first button ("no") once it is fully shown.
  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;
  bool autoplayFinished() const override { return _coursesEnded > 0 && _isWait; }

  std::string _gamePath;
  std::string _opImg;
  engine::Size _visibleSize;
  std::string _opText;
  std::string _edText;
  FACE_PLACE _opVal;
  FACE_PLACE _opSubVal;
  FACE_PLACE _edVal;
  engine::Menu* _optionMenu = nullptr;  // a child
  bool _isLock = false;
  bool _isGameBegin = false;
  bool _isPopup = false;
  bool _isWait = false;

 protected:
  GameScene() = default;
  // The opening layer while it is shown (named "opening"), and its start picture.
  engine::Node* openingLayer() const;
  engine::MenuItem* startButton() const;

  // Courses that reached their end in this visit.
  int _coursesEnded = 0;

 private:
  // What the exit question froze, thawed again when it closes.
  engine::Scheduler::TargetSet _frozen;
};
