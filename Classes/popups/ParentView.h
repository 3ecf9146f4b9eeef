#pragma once

// The parent view: what the learning record says, for a grown-up who has passed the parental
// gate, full screen in the app's language. The syllables of game A as a grid of cards coloured
// by what the child knows, the words known and to practise, the minutes played on each of the
// last seven days as bars, the courses finished, and a reset asked twice. The close button and
// the back key leave it; every touch below it is swallowed.

#include <vector>

#include "Classes/app/LearningRecord.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"

class ParentView : public engine::Layer {
 public:
  static constexpr int kTag = 9220;
  static constexpr int kZOrder = 9990;  // over every popup, under the gate
  static constexpr int kCloseTag = 1;
  static constexpr int kResetTag = 2;
  static constexpr size_t kMostCards = 40;

  // Over the running scene; null when there is none or the view is already shown.
  static ParentView* show();

  // Builds itself from LearningRecord::getInstance() and hands itself back auto-released.
  ParentView();
  const char* getTypeName() const override { return "ParentView"; }

  void close();
  // The first question; its yes asks the second, whose yes forgets the record.
  void askToReset();

  // What it shows, for tests.
  const std::vector<engine::Node*>& cards() const { return _cards; }
  const std::vector<engine::LayerColor*>& bars() const { return _bars; }
  engine::Menu* menu() const { return _menu; }
  static engine::Color3B colourOf(LearningState state);

 private:
  void build();
  void onButton(engine::Ref* sender);
  void ask(bool second);

  engine::Node* _content = nullptr;  // rebuilt after a reset
  engine::Menu* _menu = nullptr;
  std::vector<engine::Node*> _cards;
  std::vector<engine::LayerColor*> _bars;
};
