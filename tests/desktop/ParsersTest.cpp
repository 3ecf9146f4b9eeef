// The command line and the script of the desktop program.

#include <gtest/gtest.h>

#include "desktop/Options.h"
#include "desktop/Script.h"

namespace {

using desktop::ScriptCommand;
using Kind = desktop::ScriptCommand::Kind;

// Gives the parser one long argument list and checks each value in its field, then parses an empty
// list to pin the defaults. The list starts at the first option, with no program name in front. A
// lone "-" after --trace or --first-frame is taken as that option's value.
TEST(Options, EveryOptionIsRead) {
  desktop::Options o;
  std::string error;
  ASSERT_TRUE(desktop::parseOptions({"--headless",
                                     "--version",
                                     "--assets",
                                     "/a",
                                     "--data-dir",
                                     "/d",
                                     "--set",
                                     "is_korean=0",
                                     "--set",
                                     "x=a=b",
                                     "--host",
                                     "wifi=1",
                                     "--host",
                                     "missing=moveWebView",
                                     "--config",
                                     "/c.json",
                                     "--seed",
                                     "4294967295",
                                     "--script",
                                     "s.txt",
                                     "--trace",
                                     "-",
                                     "--until",
                                     "12.5",
                                     "--server",
                                     "http://10.0.0.2:2021",
                                     "--server-answer",
                                     "outdated",
                                     "--autoplay",
                                     "--autoplay-mistakes",
                                     "0.25",
                                     "--start-step",
                                     "13",
                                     "--first-frame",
                                     "-",
                                     "--http-timeout",
                                     "0.5"},
                                    &o, &error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.version);
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.assets, "/a");
  EXPECT_EQ(o.dataDir, "/d");
  // Both options may be repeated, and their entries stay in the order given. Each is stored as the
  // whole KEY=VALUE text, unsplit, so "x=a=b" with its second equals sign comes through unchanged.
  EXPECT_EQ(o.settings, (std::vector<std::string>{"is_korean=0", "x=a=b"}));
  EXPECT_EQ(o.host, (std::vector<std::string>{"wifi=1", "missing=moveWebView"}));
  EXPECT_EQ(o.config, "/c.json");
  // This is 2^32 - 1, the largest value a 32-bit unsigned number holds. The test below refuses
  // 99999999999, which no longer fits.
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.trace, "-");
  // 12.5, like 0.25 and 0.5 further down, has an exact binary form, so plain equality is enough. A
  // value such as 0.1 would need care about the type it is stored in.
  EXPECT_EQ(o.until, 12.5);
  EXPECT_EQ(o.server, "http://10.0.0.2:2021");
  EXPECT_EQ(o.serverAnswer, "outdated");
  EXPECT_TRUE(o.autoplay);
  EXPECT_EQ(o.autoplayMistakes, 0.25);
  // 13 is the upper end of the accepted range 0..13; the next test shows 14 and -1 refused.
  EXPECT_EQ(o.startStep, 13);
  EXPECT_EQ(o.firstFrame, "-");
  EXPECT_EQ(o.httpTimeout, 0.5);

  // No arguments at all is a valid command line. Options that were not given must read as false
  // here, which is how "not set" is told from a value that was passed.
  desktop::Options plain;
  ASSERT_TRUE(desktop::parseOptions({}, &plain, &error));
  EXPECT_FALSE(plain.headless);
  EXPECT_FALSE(plain.seed);
  EXPECT_FALSE(plain.until);
  EXPECT_FALSE(plain.autoplay);
  EXPECT_EQ(plain.autoplayMistakes, 0);
  EXPECT_FALSE(plain.startStep);
  EXPECT_FALSE(plain.httpTimeout);
  // Asking for help is a successful parse, not an error: the caller has to look at the help field
  // itself. The same object is reused, since only that field is checked afterwards.
  ASSERT_TRUE(desktop::parseOptions({"--help"}, &plain, &error));
  EXPECT_TRUE(plain.help);
}

TEST(Options, MistakesAreNamed) {
  // Each row pairs the arguments with a fragment the message must contain, so the message may say
  // more. A value with a leading dash still belongs to the option before it: {"--seed", "-1"} is
  // reported as "--seed -1", not as an unknown option. The numeric rows sit outside the accepted
  // ranges: "inf" is refused although common number readers take it, and a timeout of 0 is refused
  // because it must be greater than 0.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--window"}, "unknown option --window"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "-1"}, "--seed -1"},
      {{"--seed", "99999999999"}, "--seed 99999999999"},
      {{"--until", "soon"}, "--until soon"},
      {{"--until", "-2"}, "--until -2"},
      {{"--until", "inf"}, "--until inf"},
      {{"--set", "novalue"}, "--set novalue: expected KEY=VALUE"},
      {{"--host", "=1"}, "--host =1: expected KEY=VALUE"},
      {{"--autoplay-mistakes", "1.5"}, "--autoplay-mistakes 1.5"},
      {{"--autoplay-mistakes", "-0.1"}, "--autoplay-mistakes -0.1"},
      {{"--start-step", "14"}, "--start-step 14: expected 0..13"},
      {{"--start-step", "-1"}, "--start-step -1"},
      {{"--http-timeout", "0"}, "--http-timeout 0: expected seconds > 0"},
      {{"--http-timeout", "soon"}, "--http-timeout soon"},
  };
  for (const auto& [args, says] : cases) {
    // Fresh objects for each row, so that a message left by an earlier row cannot satisfy this
    // one.
    desktop::Options o;
    std::string error;
    EXPECT_FALSE(desktop::parseOptions(args, &o, &error)) << says;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
}

// Checks that the help text mentions each word of a list kept by hand. The list covers options,
// script commands, trace line types and values such as missing=METHOD. A new one is checked only
// once it is added here.
TEST(Options, HelpExplainsEveryOptionCommandAndTraceType) {
  const std::string help = desktop::helpText();
  for (const char* word : {"--headless",
                           "--assets",
                           "--data-dir",
                           "--set",
                           "--host",
                           "--config",
                           "--seed",
                           "--script",
                           "--trace",
                           "--until",
                           "tap",
                           "down",
                           "move",
                           "up",
                           "drag",
                           "back",
                           "background",
                           "foreground",
                           "resume-host",
                           "dump",
                           "screenshot",
                           "quit",
                           "sound-end",
                           "setting",
                           "flush",
                           "http-done",
                           "exit",
                           "version-code",
                           "missing=METHOD",
                           "tracks",
                           "--server",
                           "embedded",
                           "--server-answer",
                           "no-popups",
                           "--autoplay",
                           "--autoplay-mistakes",
                           "--start-step",
                           "--http-timeout",
                           "--version",
                           "step"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// Reads a script whose lines are out of time order and holds a comment line, a comment after a
// command and an empty line. None of those three yields a command, so 14 lines of text give 12
// commands.
TEST(Script, CommandsAreReadAndSortedByTime) {
  const char* text =
      "# a run\n"
      "at 10 dump tree.json\n"
      "at 4.5 tap 512 307   # start\n"
      "\n"
      "at 5 down 100 200 1\n"
      "at 5.1 move 300 250\n"
      "at 5.6 up 300 250\n"
      "at 6 drag 100 200 500 300 0.5\n"
      "at 7 back\n"
      "at 8 background\n"
      "at 9 foreground\n"
      "at 9.5 resume-host\n"
      "at 10 screenshot shot.png\n"
      "at 20 quit\n";
  std::vector<ScriptCommand> c;
  std::string error;
  ASSERT_TRUE(desktop::parseScript(text, "s.txt", &c, &error)) << error;
  // The order expected after sorting. The dump stands first in the text, but its time of 10 puts
  // it behind the nine commands from 4.5 to 9.5, at index 9. The screenshot, also at 10, follows
  // it at index 10.
  const Kind kinds[] = {Kind::Tap,        Kind::Down, Kind::Move,       Kind::Up,
                        Kind::Drag,       Kind::Back, Kind::Background, Kind::Foreground,
                        Kind::ResumeHost, Kind::Dump, Kind::Screenshot, Kind::Quit};
  // Asserted before the loop and the indexed checks below, which would otherwise read past the end
  // of a shorter list.
  ASSERT_EQ(c.size(), std::size(kinds));
  for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i].kind, kinds[i]) << i;
  EXPECT_EQ(c[0].time, 4.5);
  EXPECT_EQ(c[0].numbers, (std::vector<float>{512, 307}));
  // The touch id is the optional third argument: "down 100 200 1" gives 1, while the move leaves
  // it out and gets 0.
  EXPECT_EQ(c[1].touchId, 1);
  EXPECT_EQ(c[2].touchId, 0);
  // A drag keeps its five numbers in the order written: start x and y, end x and y, then the
  // duration in seconds.
  EXPECT_EQ(c[4].numbers, (std::vector<float>{100, 200, 500, 300, 0.5f}));
  EXPECT_EQ(c[9].file, "tree.json");  // equal times keep their order
  EXPECT_EQ(c[10].file, "shot.png");
  EXPECT_EQ(c[9].line, 2);
}

TEST(Script, MistakesNameTheFileAndLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"tap 1 2", "s.txt:1: expected \"at SECONDS COMMAND"},
      {"\nat x tap 1 2", "s.txt:2: bad time \"x\""},
      {"at -1 back", "bad time"},
      {"at 1 jump", "unknown command \"jump\""},
      {"at 1 tap 5", "wrong number of arguments for tap"},
      {"at 1 tap 5 6 7 8", "wrong number of arguments for tap"},
      {"at 1 tap 5 y", "bad number \"y\""},
      {"at 1 tap 5 1e300", "bad number \"1e300\""},
      {"at 1 down 5 6 -1", "bad touch id"},
      {"at 1 back now", "wrong number of arguments"},
      {"at 1 dump", "wrong number of arguments for dump"},
      {"at 1 drag 1 2 3 4 -1", "duration"},
  };
  for (const auto& [text, says] : cases) {
    std::vector<ScriptCommand> c;
    std::string error;
    // One bad line is enough for the whole script to be refused. The file name passed here is used
    // only to word the message; the text itself comes from the first argument.
    EXPECT_FALSE(desktop::parseScript(text, "s.txt", &c, &error)) << text;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
}

}  // namespace
