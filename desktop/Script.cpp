/*
 * Parses a script's text into commands sorted by time. Each line loses its comment, is split at
 * whitespace and is matched against a table that says how many numbers, which optional touch id
 * and which file name the command takes. The first bad line ends the parse with its file and line
 * number, and the caller's list is replaced only when the whole text was good.
 */
#include "desktop/Script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace desktop {
namespace {

bool toNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Reads through the number parser, so "2.0" is accepted as 2 and "1.5" is refused. The range is
// checked before the cast, which would be undefined for a huge value.
bool toTouchId(const std::string& text, int* out) {
  double v = 0;
  if (!toNumber(text, &v) || v < 0 || v > 1000 || v != std::floor(v)) return false;
  *out = static_cast<int>(v);
  return true;
}

struct Form {
  const char* word;
  ScriptCommand::Kind kind;
  int numbers;   // numbers that must follow
  bool touchId;  // an optional touch id after them
  bool file;     // a file name follows
};

// A new command usually needs only a row here, plus its Kind. No row has both a touch id and a
// file, as the argument count below allows just one extra word.
const Form kForms[] = {
    {"tap", ScriptCommand::Kind::Tap, 2, true, false},
    {"down", ScriptCommand::Kind::Down, 2, true, false},
    {"move", ScriptCommand::Kind::Move, 2, true, false},
    {"up", ScriptCommand::Kind::Up, 2, true, false},
    {"drag", ScriptCommand::Kind::Drag, 5, true, false},
    {"back", ScriptCommand::Kind::Back, 0, false, false},
    {"background", ScriptCommand::Kind::Background, 0, false, false},
    {"foreground", ScriptCommand::Kind::Foreground, 0, false, false},
    {"resume-host", ScriptCommand::Kind::ResumeHost, 0, false, false},
    {"dump", ScriptCommand::Kind::Dump, 0, false, true},
    {"screenshot", ScriptCommand::Kind::Screenshot, 0, false, true},
    {"quit", ScriptCommand::Kind::Quit, 0, false, false},
};

}  // namespace

bool parseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptCommand>* commands, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<ScriptCommand> out;
  while (std::getline(in, line)) {
    ++number;
    auto fail = [&](const std::string& what) {
      if (error) *error = fileName + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    const size_t hash = line.find('#');
    // The cut happens before the split, so a file name can contain neither '#' nor spaces.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    ScriptCommand c;
    c.line = number;
    if (w[0] != "at" || w.size() < 3) return fail("expected \"at SECONDS COMMAND ...\"");
    if (!toNumber(w[1], &c.time) || c.time < 0) return fail("bad time \"" + w[1] + "\"");
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      if (w[2] == f.word) form = &f;
    }
    if (!form) return fail("unknown command \"" + w[2] + "\"");
    c.kind = form->kind;
    const size_t given = w.size() - 3;
    // For a drag least is 5 and most is 6: "at 6 drag 100 200 500 300 0.5 2" has 9 words, so given
    // is 6 and the last word is touch id 2. For a file command both are 1.
    const size_t most = static_cast<size_t>(form->numbers) + (form->touchId || form->file ? 1 : 0);
    const size_t least = static_cast<size_t>(form->numbers) + (form->file ? 1 : 0);
    if (given < least || given > most) return fail("wrong number of arguments for " + w[2]);
    for (int i = 0; i < form->numbers; ++i) {
      double v = 0;
      // Kept as floats: a number past float's range would not convert.
      if (!toNumber(w[3 + i], &v) || std::fabs(v) > std::numeric_limits<float>::max()) {
        return fail("bad number \"" + w[3 + i] + "\"");
      }
      c.numbers.push_back(static_cast<float>(v));
    }
    if (form->touchId && given == most && !toTouchId(w.back(), &c.touchId)) {
      return fail("bad touch id \"" + w.back() + "\"");
    }
    if (form->file) c.file = w[3];
    // Index 4 exists because the count check above guarantees a drag its five numbers.
    if (c.kind == ScriptCommand::Kind::Drag && c.numbers[4] < 0) {
      return fail("a drag takes a duration >= 0");
    }
    out.push_back(std::move(c));
  }
  // Stable, so a down and a move written for the same time stay in that order.
  std::stable_sort(out.begin(), out.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
  *commands = std::move(out);
  return true;
}

}  // namespace desktop
