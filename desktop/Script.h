#pragma once

// The timed input of a scripted run.

#include <string>
#include <vector>

namespace desktop {

struct ScriptCommand {
  enum class Kind {
    Tap,
    Down,
    Move,
    Up,
    Drag,
    Back,
    Background,
    Foreground,
    ResumeHost,
    Dump,
    Screenshot,
    Quit
  };
  double time = 0;
  Kind kind = Kind::Quit;
  // Tap/Down/Move/Up: x y; Drag: x1 y1 x2 y2 seconds.
  std::vector<float> numbers;
  int touchId = 0;
  std::string file;  // Dump, Screenshot
  int line = 0;
};

// Commands sorted by time (equal times keep their order); false with *error naming the file
// and the line for anything it does not understand.
bool parseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptCommand>* commands, std::string* error);

}  // namespace desktop
