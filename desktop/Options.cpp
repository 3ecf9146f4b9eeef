/*
 * Turns the command line into an Options record and builds the texts for --version and --help.
 * parseOptions walks the arguments once, left to right, and stores what it finds without acting on
 * it; the first bad argument ends the walk with a message. Numbers go through parseSeed or
 * parseSeconds, and the branch of each option narrows the range further where it needs to. The
 * help is a template whose placeholders are filled from the app's switch table and the course
 * plan, so those parts follow the code they describe.
 */
#include "desktop/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Classes/course/CoursePlan.h"
#include "host/AppConfig.h"

namespace desktop {
namespace {

// Reads a whole decimal number that fits 32 bits, and leaves *out untouched on failure. --course
// and --start-step use it too and add their own upper bounds.
bool parseSeed(const std::string& text, unsigned* out) {
  // strtoul accepts a leading minus and wraps the value round instead of failing, so the sign is
  // refused before the call.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  // strtoul sets errno on overflow but never clears it, so a value left by an earlier call would
  // look like a failure here.
  errno = 0;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  // The end pointer must have reached the terminator: "12x" stops at the x, and "abc" converts
  // nothing and stops at the a. The explicit limit matters where unsigned long has 64 bits:
  // 4294967296 converts there without an error, and the cast below would turn it into 0.
  if (errno != 0 || *end != '\0' || v > 0xffffffffUL) return false;
  *out = static_cast<unsigned>(v);
  return true;
}

// Reads a finite number that is not negative, with 0 allowed, and leaves *out untouched on
// failure. It serves for probabilities as well as for times.
bool parseSeconds(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // strtod also understands "inf" and "nan" and reports no error for them. NaN would slip past v <
  // 0, since every comparison with it is false, hence the isfinite test.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  *out = v;
  return true;
}

// `text` broken at spaces into lines of at most `width` characters, each indented by `indent`.
std::string wrapped(const std::string& text, size_t indent, size_t width) {
  // The current line starts out as the bare indent, so a size above `indent` means that it already
  // holds something. Empty text gives one line of spaces.
  std::string out, line(indent, ' ');
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The indent counts towards the width, and the 1 is the space before the word. At width 94 a
    // line of 90 characters still takes a word of 3 (94 in all), while one of 4 moves to the next
    // line. A word too long for any line is not broken: it gets a line of its own that runs past
    // the width.
    if (line.size() > indent && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.assign(indent, ' ');
    }
    if (line.size() > indent) line += ' ';
    line += word;
    // Steps over the space. After the last word this is one past the end of the text, which ends
    // the loop.
    start = end + 1;
  }
  return out + line + "\n";
}

}  // namespace

// `args` must not include the program's name, because element 0 is already parsed as an option. On
// failure *o keeps what the earlier arguments set, so it should be used only after true; `error`
// may be null. When an option is repeated the last value wins, except for --set and --host, which
// collect every one.
bool parseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Parsing goes on after --help, so a mistake later on the line still makes the call fail.
    if (a == "--help" || a == "-h") {
      o->help = true;
      continue;
    }
    if (a == "--verbose") {
      o->verbose = true;
      continue;
    }
    if (a == "--version") {
      o->version = true;
      continue;
    }
    if (a == "--headless") {
      o->headless = true;
      continue;
    }
    if (a == "--autoplay") {
      o->autoplay = true;
      continue;
    }
    if (a == "--learning-report") {
      o->learningReport = true;
      continue;
    }
    // Every option that takes a value must be listed here and also have a branch below. Without
    // the entry it is refused as unknown; without the branch it would be accepted and its value
    // dropped silently.
    static const char* const kWithValue[] = {
        "--assets",     "--data-dir", "--set",           "--host",        "--config",
        "--seed",       "--script",   "--trace",         "--until",       "--autoplay-mistakes",
        "--start-step", "--server",   "--server-answer", "--first-frame", "--http-timeout",
        "--ca-file",    "--learning-export", "--course"};
    bool known = false;
    for (const char* name : kWithValue) known = known || a == name;
    // Tested before the value is looked for, so a mistyped option at the end of the line is called
    // unknown rather than short of a value.
    if (!known) return fail("unknown option " + a + " (see --help)");
    if (i + 1 >= args.size()) return fail(a + " needs a value");
    // The next argument is taken whatever it looks like: "--assets --headless" names a folder
    // "--headless" and does not set the flag. Moving i here keeps the loop from parsing the value
    // as an option.
    const std::string& v = args[++i];
    if (a == "--assets") {
      o->assets = v;
    } else if (a == "--data-dir") {
      o->dataDir = v;
    } else if (a == "--set" || a == "--host") {
      // Only the form is checked, and the pair is stored whole. "KEY=" passes with an empty value,
      // "=1" is refused for its empty key, and further equals signs simply belong to the value.
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return fail(a + " " + v + ": expected KEY=VALUE");
      (a == "--set" ? o->settings : o->host).push_back(v);
    } else if (a == "--config") {
      o->config = v;
    } else if (a == "--learning-export") {
      o->learningExport = v;
    } else if (a == "--seed") {
      unsigned seed = 0;
      if (!parseSeed(v, &seed)) return fail("--seed " + v + ": expected a number 0..4294967295");
      o->seed = seed;
    } else if (a == "--script") {
      o->script = v;
    } else if (a == "--trace") {
      o->trace = v;
    } else if (a == "--first-frame") {
      o->firstFrame = v;
    } else if (a == "--server") {
      o->server = v;
    } else if (a == "--server-answer") {
      o->serverAnswer = v;
    } else if (a == "--until") {
      double seconds = 0;
      if (!parseSeconds(v, &seconds)) return fail("--until " + v + ": expected seconds >= 0");
      o->until = seconds;
    } else if (a == "--autoplay-mistakes") {
      double p = 0;
      // parseSeconds has already ruled out negative and non-finite values, so only the upper bound
      // is left to test; 1 itself is allowed.
      if (!parseSeconds(v, &p) || p > 1) {
        return fail("--autoplay-mistakes " + v + ": expected a probability 0..1");
      }
      o->autoplayMistakes = p;
    } else if (a == "--ca-file") {
      o->caFile = v;
    } else if (a == "--http-timeout") {
      double seconds = 0;
      // 0 would mean no limit at all to the transport.
      if (!parseSeconds(v, &seconds) || seconds <= 0) {
        return fail("--http-timeout " + v + ": expected seconds > 0");
      }
      o->httpTimeout = seconds;
    } else if (a == "--course") {
      unsigned course = 0;
      // The range is checked while the value is still unsigned, so the cast to int below cannot
      // overflow.
      if (!parseSeed(v, &course) || course < 1 || course > 99) {
        return fail("--course " + v + ": expected a course number 1..99");
      }
      o->course = static_cast<int>(course);
    } else if (a == "--start-step") {
      unsigned step = 0;
      // The last step itself is a valid start. The bound and the message both come from the course
      // plan, so a longer plan needs no change here.
      if (!parseSeed(v, &step) || step > static_cast<unsigned>(kLastCourseStep)) {
        return fail("--start-step " + v + ": expected 0.." + std::to_string(kLastCourseStep));
      }
      o->startStep = static_cast<int>(step);
    }
  }
  return true;
}

std::string versionText() {
  return std::string("hangul ") + HANGUL_VERSION;
}

std::string helpText() {
  // A raw string, which ends at the first closing parenthesis followed by a double quote, so the
  // text must not contain that pair. {switches} stands directly before the --seed entry on the
  // same line because its replacement ends with a line break of its own.
  std::string text = R"(Usage: hangul [options]

Plays the Hangul course game in a 1024x614 window (resizable; the picture keeps its aspect with
black bars). The mouse is touch 0; Escape or Backspace is the back key; F11 toggles full screen.
With --headless it runs without a window or sound device, on a virtual clock of 1/60 s frames,
as fast as the machine allows; while an HTTP request is in flight the frames keep pace with the
wall clock, so that answers arrive at the game time they would on a device.

Options:
  --headless          no window and no sound device: virtual audio, fixed 1/60 s frames;
                      frames are drawn offscreen when the script takes screenshots (nothing
                      is drawn when no offscreen context starts)
  --assets DIR        asset root (default: the build's asset folder)
  --data-dir DIR      writable folder for the settings file and downloaded pictures
                      (default: $XDG_DATA_HOME/hangul or ~/.local/share/hangul)
  --set KEY=VALUE     write a persisted setting before start: true/false -> bool, an integer
                      -> int, a decimal -> float, else string; repeatable
  --host KEY=VALUE    what the host answers (a recorded host replaces the desktop one):
                        wifi=0|1  network=0|1  version-code=N  package=ID
                        missing=METHOD (that host method cannot be found, e.g. moveWebView)
                      repeatable
  --config FILE       the app's settings file (server and page addresses, store page, the
                      switches below) instead of app/settings.json in the asset folder, which
                      keeps the game as designed; app/family.json turns every switch on
                      (scripts/play and the web page use it unless told otherwise)
{switches}  --seed N            the clock that seeds the random generator starts at N and counts whole
                      seconds of game time (a run with the same seed repeats)
  --script FILE       timed input, see below
  --trace FILE        JSON Lines trace of what the program does ("-" = standard output)
  --until SECONDS     end the run after this much game time
  --first-frame FILE  once the first frame is on the screen, write the monotonic clock
                      (CLOCK_MONOTONIC) in nanoseconds as one line to FILE ("-" = standard
                      output), and a second line once the first frame that draws more than
                      one colour is (the splash picture under its fading cover), for start-up
                      measurements; with --until 0.01 the run ends right after that frame
  --autoplay          play like a child who knows the answers, through the real touch input
                      (0.4-0.8 s pauses, drags over 0.5 s); it presses the course's start
                      picture, and without --until the run ends (status 0) when the course end
                      has brought the opening back
  --autoplay-mistakes P
                      with --autoplay, a wrong choice with probability P (0..1, seeded by
                      --seed) so that the wrong-answer paths run too
  --start-step N      the course begins at step N (0-{last}) once its start picture is pressed;
                      the steps before are not built (for content authors)
  --course N          course N (its folder game9_N/) is the chosen course from the start: the
                      start button begins it without the course choice
  --server URL|embedded
                      the configuration and reporting server (default: the address of the
                      app's settings file, which ships as "embedded"); "embedded" runs the
                      development server inside this program on a free loopback port, with
                      its reports in server-reports.sqlite of the data folder
  --server-answer NAME
                      the situation the embedded server answers with: normal (default),
                      maintenance, outdated, no-status, not-json, empty, popup-no-img,
                      no-popups
  --http-timeout SECONDS
                      an HTTP request fails after this long, connecting included (default:
                      10 s to connect, 30 s in all), e.g. to try a slow server quickly
  --ca-file FILE      the certificates (PEM) that https servers' certificates are checked
                      against, instead of the system's (tests of https servers)
  --verbose           the whole log on standard error too; without it only its warnings
                      are (the log always goes to hangul.log in the data folder, the one
                      before to hangul.log.1)
  --learning-report   print the learning record of the data folder as JSON, then exit:
                      {"courses_completed", "minutes_played", "words": [{"word", "activity",
                      "tries", "right_first_try", "state"}], "syllables": [{"syllable",
                      "right", "wrong"}]}; tries counts every answer, right_first_try the
                      times the word was right at its first try, state is new, learning,
                      known (right at the first try the last two times) or practise
  --learning-export FILE.csv
                      write every answer of the learning record as CSV (time, course, step,
                      activity, item, answer, choice, right, try), then exit
  --version           the program's version, then exit
  -h, --help          this text

Script: one command a line, '#' starts a comment, times in seconds of game time, points in
design coordinates (1024x614, origin bottom-left):
  at 4.5 tap 512 307                 touch down, up one frame later
  at 5 down 100 200 [ID]             touch down (touch id, default 0)
  at 5.1 move 300 250 [ID]
  at 5.6 up 300 250 [ID]
  at 6 drag 100 200 500 300 0.5 [ID] down, a move every frame along the line, up
  at 7 back                          the back key is pressed and released
  at 8 background                    the app goes to the background
  at 9 foreground                    ... and returns
  at 9.5 resume-host                 the host calls its resume entry point
  at 10 dump tree.json               the running scene as JSON
  at 10 screenshot shot.png          the current frame as PNG
  at 20 quit                         the program ends

Trace: one JSON object a line, each with "t" (game time in seconds) and "type":
  scene      "scene": class name of the new running scene's main layer
  sound      "player" (audio, effect, music), "op" (play, stop, stopAll, pause, pauseAll,
             resume, resumeAll, volume), "file", "loop", "volume", "id" where they apply
  sound-end  "id", "file": a sound of the id-based player finished
  setting    "key", "value": a persisted setting was written
  flush      the settings were written to disk
  host       "method" (the host method's name), "args" (list)
  http       "method", "url", "body"
  http-done  "url", "status", "ok", "bytes"
  log        "text": a line of the program's log
  step       "step" (0-{last}), "activity" (class name), "course" (the course index): a
             course step's activity was created
  answer     "course", "step", "activity" (A, B, C), "item", "answer", "choice", "right",
             "try": an answer went into the learning record
  exit       "status": the program ends

Tree dump: nested objects with "type", "name", "tag", "z", "pos", "world", "bbox"
([x, y, w, h] in design coordinates), "anchor", "size", "scale", "rotation", "visible",
"opacity", "image" and "text" where they apply, "enabled" for menus and menu items, "tracks"
for skeletons (track -> animation name), and "children".
)";
  std::string switches;
  for (const host::AppConfig::Switch& sw : host::AppConfig::switches()) {
    // A freshly built AppConfig holds the value a switch has when the settings file leaves it out,
    // so the help reads the default from there instead of repeating it.
    const bool on = host::AppConfig().*sw.member;
    // Column 22 is where the descriptions of the options start, which leaves 72 characters for the
    // text of each line.
    switches += wrapped(std::string("\"") + sw.key + "\": true|false (absent: " +
                            (on ? "true" : "false") + "): " + sw.help,
                        22, 94);
  }
  // 10 is the length of "{switches}". The placeholder must be in the template: without it find
  // returns npos and replace throws. The switches go in before the loop below, so a {last} in a
  // switch's help would be filled in as well.
  text.replace(text.find("{switches}"), 10, switches);
  // The course plan's last step.
  const std::string last = std::to_string(kLastCourseStep);
  // {last} occurs more than once, under --start-step and in the trace's step entry. Searching
  // again from the same position is enough to move on, since the digits just put there cannot
  // match the placeholder.
  for (size_t at = text.find("{last}"); at != std::string::npos; at = text.find("{last}", at)) {
    text.replace(at, 6, last);
  }
  return text;
}

}  // namespace desktop
