#pragma once

// The gate an adult passes before the app opens anything outside itself (a web page, a store
// page, the video channel, the update): three digits written as number words, to be tapped in
// order on a keypad of the digits 1-9 in a shuffled order, and a close button. The words are
// Korean when "is_korean" is 1, English otherwise.
//
// It lies over the whole running scene, swallows every touch below it and takes the back key,
// which closes it. The third tap decides: the right digits remove the gate and then run the
// pass callback; wrong ones close it like the close button, and nothing runs. Every press
// clicks with the popups' sound.

#include <functional>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine {
class Label;
class MenuItem;
class Sprite;
}  // namespace engine

class ParentalGate : public engine::Layer {
 public:
  using Passed = std::function<void()>;

  static constexpr int kTag = 9210;
  static constexpr int kZOrder = 10000;
  static constexpr int kCloseTag = 100;
  static constexpr int kDigits = 3;

  // Shows a gate over the running scene. Null, with a log line, when there is no running scene
  // or a gate is already shown there: the call it guards is then not made.
  static ParentalGate* show(Passed passed);

  // Built whole and auto-released; the question and the keypad order come from rand().
  explicit ParentalGate(Passed passed);

  const char* getTypeName() const override { return "ParentalGate"; }

  // The digits asked, in order.
  const std::vector<int>& getAnswer() const { return _answer; }
  // The keypad's digits, row by row from the top left.
  const std::vector<int>& getKeypad() const { return _keypad; }
  // The key of a digit 1-9 (its tag is the digit), or null.
  engine::MenuItem* keyFor(int digit) const;
  engine::MenuItem* closeButton() const { return _close; }
  // The line of number words.
  engine::Label* question() const { return _words; }

  // Number words for 1-9, as the gate writes them.
  static const char* numberWord(int digit, bool korean);

 private:
  void build(bool korean);
  void keyPressed(int digit);
  void close();

  Passed _passed;
  std::vector<int> _answer;
  std::vector<int> _keypad;
  std::vector<int> _entered;
  std::vector<engine::MenuItem*> _keys;    // children, by keypad position
  std::vector<engine::Sprite*> _progress;  // one mark per digit entered
  engine::MenuItem* _close = nullptr;
  engine::Label* _words = nullptr;
};
