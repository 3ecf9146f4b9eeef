#pragma once

// The course controller: the course scene that runs the steps of the course plan
// (CoursePlan.h) on their own step layers, moves between them behind a black curtain and
// hands over to the course end after the last one.

#include <functional>
#include <string>
#include <vector>

#include "Classes/course/CoursePlan.h"
#include "Classes/course/KoreanFormat.h"
#include "Classes/scene/GameScene.h"
#include "engine/base/Observers.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Scene.h"

class GameKorean : public GameScene, public KoreanFormatDelegate {
 public:
  static constexpr int kStepCount = kCourseSteps;
  static constexpr int kCurtainZ = 9999;

  ~GameKorean() override;
  static engine::Scene* createScene();
  static GameKorean* create();
  bool init() override;
  const char* getTypeName() const override { return "GameKorean"; }

  void gameSchedule(float dt);
  void gameBegin();
  void initGame();
  // Builds the activity of _step on its step layer; the activity, or null when it could not
  // be made (or _step is outside the course).
  KoreanFormat* makeBg();
  void startInGame();
  void endFormat(KoreanFormat* format) override;
  void nextGame(KoreanFormat* format);
  // Takes a step that has ended off the screen and lets go of what it alone used.
  void releaseStep(int step);

  // The activity of the current step, or null.
  KoreanFormat* currentActivity() const;
  // The content folder of a step's activity (its pictures are that folder's).
  std::string stepFolder(int step) const;

  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

  // Content authors: the course begins at this step of the plan once start is pressed; the steps
  // before it are not built. Kept for the process.
  static void setStartStep(int step);
  static int getStartStep();
  // Told (step, activity class name) whenever a step's activity has been created.
  using StepObserver = std::function<void(int step, const char* activity)>;
  static void setStepObserver(StepObserver observer);

  // The Game-A character shown last, for the life of the process (-1 before the first).
  static int s_lastGameA;

  int _step = 0;
  engine::RefVector<engine::Layer> _stepLayers;
  std::vector<int> _gameAList;

 protected:
  // Creates the activity of `step` as the course plan says (for Game A showing the character
  // in s_lastGameA, drawn just before), or null when it cannot be made.
  virtual KoreanFormat* createActivity(int step);

 private:
  // Takes the next Game-A character from the list into s_lastGameA.
  int takeGameACharacter();
  // makeBg, and past a step whose activity cannot be made on to the next (one log line
  // each), as if it had ended at once. Null when no step is left.
  KoreanFormat* makeStepOrSkip();
  void showStepLayer(int step);
  // startGame, with the step's start in the learning record.
  void startStep(KoreanFormat* activity);
  // The learning record's step that started last ends (once).
  void endRecordedStep();
  int _recordedStep = -1;
  // With "progress_dots": the marks of the course's steps, the current one highlighted.
  void showProgress();
  engine::Node* _progress = nullptr;  // a child, above the curtain
  engine::ObserverToken _progressFrames;
};
