#pragma once

// The base of every activity of the letter course (the story page and the mini-games): how
// the controller creates, starts and is told the end of one, and the effects and voices they
// share so that all look and sound alike.
//
// A subclass provides a static createLayer(folder, ...) that runs its own initLayer, which
// first calls KoreanFormat::init() (and fails if it fails), stores the folder in _path and
// builds the content. It implements startGame() and startBgm() (each called once by the
// controller), manages _isPlay, calls endGame() once when it is over, and answers
// autoplayGesture() (Classes/app/Autoplay.h) from its own state.

#include <functional>
#include <string>
#include <vector>

#include "Classes/app/Autoplay.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/skeleton/SkeletonAnimation.h"

class KoreanFormat;

// The controller's side: an activity has finished.
class KoreanFormatDelegate {
 public:
  virtual ~KoreanFormatDelegate() = default;
  virtual void endFormat(KoreanFormat* format) = 0;
};

enum KOREAN_GAME_CHARACTER {
  KOREAN_GAME_CHARACTER_BAMSI = 0,
  KOREAN_GAME_CHARACTER_DODAM = 1,
  KOREAN_GAME_CHARACTER_NYARA = 2,
  KOREAN_GAME_CHARACTER_GOMU = 3,
  KOREAN_GAME_CHARACTER_HALLA = 4,
};

enum KOREAN_GAME_CHARACTER_SOUND_KIND {
  KOREAN_GAME_CHARACTER_SOUND_SMILE = 0,
  KOREAN_GAME_CHARACTER_SOUND_YAHO = 1,
  KOREAN_GAME_CHARACTER_SOUND_CRY = 2,
};

// The sound keys of a character and of a kind; empty outside the tables.
const char* characterKey(int character);
const char* characterSoundKindKey(int kind);

class KoreanFormat : public engine::Layer, public AutoplaySource {
 public:
  ~KoreanFormat() override;
  bool init() override;
  const char* getTypeName() const override { return "KoreanFormat"; }

  // How long the characters' cheer (animation "3") takes.
  static constexpr float kCheerLoopSeconds = 0.8f;

  virtual void startGame() = 0;
  virtual void startBgm() = 0;

  // Stops the id-based player's sounds, drops the frames of _path + "data_item.plist" and
  // tells the delegate. Only the first call does anything.
  void endGame();
  bool isEnded() const { return _ended; }

  // Plays at volume 1.0 while sound is on (the volume argument is not used); the id or -1.
  int playEffect(const std::string& path, bool loop, float volume);
  // Star burst.
  void showEffect(const engine::Vec2& pos);
  // Fades the node and its whole subtree to `opacity` together; null does nothing.
  void fadeAll(engine::Node* node, float duration, uint8_t opacity);
  // Sparkle of type idx (1 blinking stars, 2 burst) over `size`, centred at pos.
  void showBling(const engine::Vec2& pos, int idx, const engine::Size& size);
  void showBling(const engine::Vec2& pos, int idx, const engine::Size& size,
                 const engine::Color3B& color);
  // Cross mark of a wrong answer, stretched to `size`.
  void showX(const engine::Vec2& pos, const engine::Size& size);
  // _rootPath + "sound/<character>_<kind>.mp3".
  void playCharacterSnd(int character, int kind);

  // Nothing to do by default.
  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

  // With "gentle_feedback" on, a wrong answer: the character thinks (animation "think" on
  // track 2, so that its completion there brings back the idle as the cry's does) with its
  // think voice, then `chosen` (the sound of what was chosen, if any) and "다시 해 볼까요?" are
  // said in turn. Without the switch it does nothing and returns false.
  bool thinkInsteadOfCrying(engine::SkeletonAnimation* character, int characterNumber,
                            const std::string& chosen);
  // The right answer shown after the second wrong try: it pulses four times.
  void pulseTheAnswer(engine::Node* answer);
  static constexpr int kAnswerPulseTag = 41;
  // Plays the files one after another, each once the one before has finished (sound on).
  void sayInTurn(std::vector<std::string> files);
  // Stops what sayInTurn is saying, and the rest of its files.
  void stopSaying();

  // Into the learning record: an answer to `item` (its right answer `answer`, the choice made,
  // which try) of this activity (`activity` "A", "B" or "C") at _courseStep of the course.
  // Every answer comes through here, so it also ends what sayInTurn still says about the last.
  void recordAnswer(const char* activity, const std::string& item, const std::string& answer,
                    const std::string& choice, bool right, int attempt);

  KoreanFormatDelegate* _delegate = nullptr;
  int _courseStep = -1;  // set by the controller: the step of the course plan it plays
  bool _isPlay = false;
  std::string _rootPath;
  std::string _path;
  engine::Size _winSize;

 protected:
  KoreanFormat() = default;

  // Calls onLoop(1), onLoop(2), ... onLoop(loops), one every `seconds`: stands in for the loop
  // ends of an animation that could not be set (its skeleton did not load), so that the play
  // waiting on them still goes on.
  void standInForLoops(float seconds, int loops, std::function<void(int)> onLoop);

  // For activities that take touches: one finger at a time, swallowed, routed to the hooks
  // below while the activity runs; a cancelled touch ends where it was.
  void listenToTouches();
  virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
  virtual void onTouchMoved(engine::Touch* touch, engine::Event* event);
  virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);

 private:
  void addBling(const engine::Vec2& pos, int idx, const engine::Size& size,
                const engine::Color3B* color);

  bool _ended = false;
  int _saying = -1;  // the id of what sayInTurn says now
};
