#pragma once

// A story page of the course: a background that may scroll, friends that react when tapped,
// the narration text and sound; the page ends 2.5 s after the narration sound has finished.
// Everything comes from the page's data.json.

#include <string>
#include <vector>

#include "Classes/app/Preload.h"
#include "Classes/course/KoreanFormat.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/skeleton/SkeletonAnimation.h"

// One character or background object of a page.
struct KOREAN_STORY_INFO {
  std::string name;
  float x = 0;
  float y = 0;  // from the top edge
  int z = 0;
  bool isAni = true;  // false only for "isAni" -1: no standard tap reaction
  int special = 0;    // 0 idle loop, 1 still until tapped, 2 hidden until tapped
  bool isSpr = false;
  float range = 100;  // tap radius
  int moveX = 0;
  int speed = 0;
};

class KoreanStory : public KoreanFormat {
 public:
  // The fonts and sizes its labels write in, made ahead by the course.
  static std::vector<SceneFiles::Face> faces();
  static KoreanStory* createLayer(const std::string& path, int storyNum, int courseIdx);
  bool initLayer(const std::string& path, int storyNum, int courseIdx);
  const char* getTypeName() const override { return "KoreanStory"; }

  void initGame();
  std::string getStoryPath() const;
  // The folder of story `storyNum` in the course folder `path`.
  static std::string storyPath(const std::string& path, int storyNum);
  void setBg(const std::string& name, float speed, int z);
  void setCharacter();
  void setNarr(const std::string& text);
  // The text to show and its row count (0: shown as it is, with its own line breaks).
  std::pair<std::string, int> checkNarrationText(const std::string& text) const;

  void startBgm() override;
  void startGame() override;

  bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
  void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
  void playSpineSound(const std::string& name);

  // Listens to the narration; now and then taps a friend that is ready.
  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

  // How long a child needs to hear `text` when its narration sound cannot be played.
  static float readingTime(const std::string& text);

  int _storyNum = 0;
  int _courseIdx = 0;
  std::vector<KOREAN_STORY_INFO> _charInfo;
  std::vector<engine::SkeletonAnimation*> _charAni;  // children of _bgLayer
  std::vector<KOREAN_STORY_INFO> _bgObjInfo;
  engine::Layer* _bgLayer = nullptr;
  std::string _narrSndPath;
  int _musicNum = 0;

 private:
  void react(engine::SkeletonAnimation* node, const char* animation, int track);
  // Plays the narration; its end starts the 2.5 s to the page's end. False when it cannot play.
  bool playNarration();
  void endAfterNarration();
  std::string _narrText;
  engine::Label* _narrLabel = nullptr;  // a child of _bgLayer
  int _narrId = -1;                     // the narration while it plays

};
