// Whole headless runs of the `hangul` program: a script in, the trace and the dumps out.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using programtest::has;
using programtest::Line;
using ProgramTest = programtest::ProgramTest;

// Answers the consent panel of a first launch by script and compares the filtered trace with a
// complete expected list, so a surplus scene, sound or setting fails as well as a lacking one. A
// second run in the same data folder then shows that the consent was kept.
TEST_F(ProgramTest, FirstLaunchConsentAndMainMenuTellTheStoryInTheTrace) {
  // Korean panel: rows at y 362 and 274, accept at (512, 176).
  ASSERT_EQ(run("--until 7",
                "at 5 tap 400 362\nat 5.2 tap 400 274\nat 5.4 tap 512 176\n"
                "at 6.95 dump " +
                    path("tree.json") + "\n"),
            0)
      << read(path("err.txt"));
  // Settings written once the main menu is up come from the embedded server's answer, which
  // arrives in real time: within these 7 s of virtual time or not.
  std::vector<Line> story;
  bool menu = false;
  for (const Line& l : only({"scene", "sound", "setting", "flush", "exit"})) {
    // The flag is tested before it is updated, so the MainScene line itself is still kept. Only
    // setting and flush lines after it are dropped; scenes, sounds and the exit still count.
    if (menu && (l.type == "setting" || l.type == "flush")) continue;
    menu = menu || has(l, "\"scene\":\"MainScene\"");
    story.push_back(l);
  }
  // Pairs of a line's type and a fragment of its text, in the order the trace must have them.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"setting", "\"key\":\"is_korean\",\"value\":1"},
      {"flush", ""},
      {"scene", "\"scene\":\"LogoScene\""},
      {"sound", "\"player\":\"audio\",\"op\":\"play\",\"file\":\"mobix.mp3\""},
      {"scene", "\"scene\":\"PrivacyPopupScene\""},
      {"sound", "\"file\":\"sound/ui_base_2.mp3\""},
      {"sound", "\"file\":\"sound/ui_base_2.mp3\""},
      {"sound", "\"file\":\"sound/ui_base_2.mp3\""},
      {"setting", "\"key\":\"isCheckPrivacy\",\"value\":true"},
      {"flush", ""},
      {"sound", "\"file\":\"back.mp3\",\"loop\":true"},
      {"sound", "\"file\":\"game9_1/title.mp3\",\"loop\":false"},
      {"scene", "\"scene\":\"MainScene\""},
      {"exit", "\"status\":0"},
  };
  // Stops here on a different length, since the loop and the fixed indexes below rely on it, and
  // prints the whole trace to show what was added or lost.
  ASSERT_EQ(story.size(), expected.size()) << read(path("trace.jsonl"));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(story[i].type, expected[i].first) << story[i].text;
    EXPECT_TRUE(has(story[i], expected[i].second)) << story[i].text;
  }
  // Indexes into the expected list: 3 is the splash sound, 4 the consent scene, 12 the main menu
  // and 13 the exit. The accept tap at 5.4 brings the menu 1.5 s later, at 6.9, which is just
  // before the dump at 6.95. Moving the taps means moving the dump and the end of the run too.
  EXPECT_NEAR(story[3].t, 1.5, 1e-3);
  EXPECT_NEAR(story[4].t, 4.0, 1e-3);
  EXPECT_NEAR(story[12].t, 5.4 + 1.5, 0.05);
  EXPECT_NEAR(story[13].t, 7.0, 0.02);

  const rapidjson::Document dump = programtest::parseJson(read(path("tree.json")));
  ASSERT_TRUE(dump.IsObject()) << read(path("tree.json"));
  EXPECT_STREQ(dump["type"].GetString(), "Scene");
  EXPECT_STREQ(dump["children"][0]["type"].GetString(), "MainScene");

  // The next launch goes from the splash straight to the main menu.
  ASSERT_EQ(run("--until 4.5"), 0) << read(path("err.txt"));
  // Exactly two scenes, the splash and the main menu: the consent scene of the first launch must
  // not come back.
  const std::vector<Line> scenes = only({"scene"});
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_TRUE(has(scenes[1], "MainScene"));
  // Nothing is written before the main menu; what the server's answer writes after it comes in
  // real time (in this run when the first one ended before the answer arrived).
  for (const Line& l : only({"setting"})) EXPECT_GE(l.t, scenes[1].t) << l.text;
}

TEST_F(ProgramTest, AnAutoplayedCourseFromTheHomeScreenEndsTheRunAtTheOpening) {
  // From the last story page, so the run stays short: home screen, start, the course end.
  ASSERT_EQ(run("--autoplay --autoplay-mistakes 0.3 --seed 5 --start-step 12 --set "
                "isCheckPrivacy=true"),
            0)
      << read(path("err.txt"));
  const std::vector<Line> lines = only({"scene", "step", "log", "exit"});
  // Gives the first line holding the text, or lines.end() when there is none. The three asserts
  // below must therefore come before the iterators are compared or followed.
  auto find = [&](const std::string& part) {
    return std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return has(l, part); });
  };
  const auto course = find("\"scene\":\"GameKorean\"");
  const auto step = find("\"type\":\"step\"");
  const auto end = find("initEndingScene");
  ASSERT_NE(course, lines.end());
  ASSERT_NE(step, lines.end());
  ASSERT_NE(end, lines.end());
  // The iterators point into one vector, so "less than" means earlier in the trace: the course
  // scene opens, then a step begins, then the ending starts.
  EXPECT_LT(course, step);
  EXPECT_LT(step, end);
  EXPECT_TRUE(has(*step, "\"step\":12,\"activity\":\"KoreanStory\"")) << step->text;
  // Started at step 12, the course may report only 12 and 13, the last one. Any other number would
  // mean that it jumped back or began somewhere else.
  for (const Line& l : lines) {
    if (l.type == "step") {
      EXPECT_TRUE(has(l, "\"step\":12") || has(l, "\"step\":13")) << l.text;
    }
  }
  // No --until was given, so the program has to end this run by itself, with status 0 and the exit
  // as the last of these lines.
  EXPECT_EQ(lines.back().type, "exit");
  EXPECT_TRUE(has(lines.back(), "\"status\":0"));
  EXPECT_LT(lines.back().t - end->t, 3.0) << "the run ends once the opening is back";
}

// Autoplay on a fresh data folder answers the consent as the adult would, then plays on.
TEST_F(ProgramTest, AutoplayOnAFreshDataFolderGetsPastTheConsentIntoTheCourse) {
  ASSERT_EQ(run("--autoplay --until 40"), 0) << read(path("err.txt"));
  // Each text is cut from its "scene" key to the end, which drops the time in front. The
  // comparison then covers which scenes came and in what order, but not when.
  std::vector<std::string> scenes;
  for (const Line& l : only({"scene"})) scenes.push_back(l.text.substr(l.text.find("\"scene\":")));
  EXPECT_EQ(scenes, (std::vector<std::string>{
                        "\"scene\":\"LogoScene\"}", "\"scene\":\"PrivacyPopupScene\"}",
                        "\"scene\":\"MainScene\"}", "\"scene\":\"GameKorean\"}"}));
  bool consented = false;
  for (const Line& l : only({"setting"})) {
    consented = consented || has(l, "\"key\":\"isCheckPrivacy\",\"value\":true");
  }
  EXPECT_TRUE(consented);
}

// On a fresh data folder the home screen asks the server, gets its answer and downloads every
// picture it names into the data folder: the embedded server, then a separately started one.
TEST_F(ProgramTest, TheHomeScreenTalksToTheEmbeddedOrASeparateServer) {
  // The same three taps as in the first test. They bring the home screen up at about 6.9 s, which
  // leaves some 2 s of the 9 for talking to the server.
  const std::string consent = "at 5 tap 400 362\nat 5.2 tap 400 274\nat 5.4 tap 512 176\n";
  const char* pictures[] = {"icon/video_channel.png",  "icon/home_apps.png",
                            "event/event_01.png",      "event/event_02.png",
                            "promo/promo_numbers.png", "promo/promo_english.png"};
  // Checks the trace and data folder of the latest run against one server address: the init
  // request was sent, it was answered with 200, and each picture was fetched and saved. It has to
  // be called before another run replaces that trace.
  auto expectExchange = [&](const std::string& server) {
    const std::vector<Line> http = only({"http", "http-done"});
    auto seen = [&](const std::string& part) {
      for (const Line& l : http) {
        if (has(l, part)) return true;
      }
      return false;
    };
    EXPECT_TRUE(
        seen("\"method\":\"POST\",\"url\":\"" + server + "/rpc/mobile/other/main/init/v2\""))
        << read(path("trace.jsonl"));
    EXPECT_TRUE(seen(server + "/rpc/mobile/other/main/init/v2\",\"status\":200,\"ok\":true"));
    for (const std::string picture : pictures) {
      EXPECT_TRUE(seen(server + "/" + picture + "\",\"status\":200,\"ok\":true")) << picture;
      // The server's folder is dropped when a picture is saved: "icon/video_channel.png" ends up
      // as data/video_channel.png.
      const std::string name = picture.substr(picture.find('/') + 1);
      EXPECT_TRUE(std::ifstream(path("data/" + name)).good()) << name;
    }
  };

  ASSERT_EQ(run("--until 9", consent), 0) << read(path("err.txt"));
  std::string embedded;
  for (const Line& l : only({"http"})) {
    const size_t at = l.text.find("http://127.0.0.1:");
    if (embedded.empty() && at != std::string::npos) {
      embedded = l.text.substr(at, l.text.find('/', at + 7) - at);
    }
  }
  ASSERT_FALSE(embedded.empty()) << read(path("trace.jsonl"));
  expectExchange(embedded);

  // Moves the first run's folder away. Otherwise the saved consent would skip the panel the taps
  // are meant for, and the pictures already there would pass for new downloads.
  std::filesystem::rename(path("data"), path("data-embedded"));
  programtest::ServerProcess server({}, path("reports.sqlite"), path("server.txt"));
  const std::string url = server.url();
  ASSERT_FALSE(url.empty()) << read(path("server.txt"));
  EXPECT_EQ(run("--server " + url + " --until 9", consent), 0) << read(path("err.txt"));
  expectExchange(url);
  // The run's reports are on the statistics page: the home-apps button and the first event
  // were shown.
  const size_t colon = url.rfind(':');
  httplib::Client stats(url.substr(7, colon - 7), std::stoi(url.substr(colon + 1)));
  const auto page = stats.Get("/stats.json");
  // The result is empty when no answer came, so this must hold before page->body is read.
  ASSERT_TRUE(page);
  const rapidjson::Document counts = programtest::parseJson(page->body);
  ASSERT_TRUE(counts.IsObject()) << page->body;
  // Looks up a row by name in one of the page's lists. A name that is not there counts as 0, so a
  // report that never arrived fails the check for 1 below.
  auto shows = [&](const char* list, const std::string& name) {
    for (const auto& row : counts[list].GetArray()) {
      if (row["name"].GetString() == name) return row["shows"].GetInt();
    }
    return 0;
  };
  EXPECT_EQ(shows("promotions", "com.hangulcourse.apps"), 1) << page->body;
  EXPECT_EQ(shows("events", "겨울 선물 이벤트"), 1) << page->body;
  // The server is stopped before its output is read, because the "stopped" line checked last is
  // written only as it shuts down.
  EXPECT_TRUE(server.stop());
  const std::string log = read(path("server.txt"));
  EXPECT_NE(log.find("POST /rpc/mobile/other/main/init/v2 200"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /rpc/mobile/advertise/show 200"), std::string::npos) << log;
  EXPECT_NE(log.find("hangul-server: stopped"), std::string::npos) << log;
}

// The first test has the consent scene opening at 4.0, so a dump at 4.1 catches it, here in
// English.
TEST_F(ProgramTest, DumpShowsTheTreeWithItsFields) {
  ASSERT_EQ(run("--set is_korean=0 --until 4.2", "at 4.1 dump " + path("tree.json") + "\n"), 0)
      << read(path("err.txt"));
  const rapidjson::Document d = programtest::parseJson(read(path("tree.json")));
  ASSERT_TRUE(d.IsObject());
  const rapidjson::Value& layer = d["children"][0];
  EXPECT_STREQ(layer["type"].GetString(), "PrivacyPopupScene");
  // The panel is the child with tag 1. The pointer leads into the parsed document, so d has to
  // outlive it.
  const rapidjson::Value* panel = nullptr;
  for (const auto& c : layer["children"].GetArray()) {
    if (c["tag"].GetInt() == 1) panel = &c;
  }
  ASSERT_NE(panel, nullptr);
  for (const char* key : {"type", "name", "tag", "z", "pos", "world", "bbox", "anchor", "size",
                          "scale", "rotation", "visible", "opacity", "image", "children"}) {
    EXPECT_TRUE(panel->HasMember(key)) << key;
  }
  EXPECT_STREQ((*panel)["image"].GetString(), "common/img/popup/privacy/popup_en.png");
  // The panel is 876 wide and centred on x 512: half of it is 438, so its left edge is at 512 -
  // 438 = 74.
  EXPECT_EQ((*panel)["bbox"][0].GetDouble(), 512 - 438);
  EXPECT_EQ((*panel)["bbox"][2].GetDouble(), 876);
  bool sawView = false, sawDisabledAccept = false;
  // A std::function, because the lambda has to call itself by name. It reads "tag" and "children"
  // without asking, so every node of a dump needs both, a leaf with an empty list; "text" and
  // "enabled" belong to some nodes only and are asked for first.
  std::function<void(const rapidjson::Value&)> walk = [&](const rapidjson::Value& n) {
    if (n.HasMember("text") && std::string(n["text"].GetString()) == "View") sawView = true;
    // Nothing is tapped in this run, so the button with tag 8 must still be disabled.
    if (n["tag"].GetInt() == 8 && n.HasMember("enabled") && !n["enabled"].GetBool()) {
      sawDisabledAccept = true;
    }
    for (const auto& c : n["children"].GetArray()) walk(c);
  };
  walk(d);
  EXPECT_TRUE(sawView);
  EXPECT_TRUE(sawDisabledAccept);
}

TEST_F(ProgramTest, HostCallsBackgroundAndQuitAreTraced) {
  ASSERT_EQ(run("--set is_korean=1 --host missing=showWebViewJNI",
                "at 4.5 tap 788 362\nat 5 background\nat 6 foreground\nat 6.5 resume-host\n"
                "at 7 quit\n"),
            0)
      << read(path("err.txt"));
  // The call is traced although --host declares this method missing: the trace records what was
  // asked of the host, not whether the host could do it.
  const std::vector<Line> host = only({"host"});
  ASSERT_EQ(host.size(), 1u);
  // The terms page, served by the program's own development server.
  EXPECT_TRUE(std::regex_search(
      host[0].text,
      std::regex(R"re("method":"showWebViewJNI","args":\["http://127\.0\.0\.1:[0-9]+/pages/ko/terms\.html")re")))
      << host[0].text;
  std::vector<std::string> ops;
  for (const Line& l : only({"sound"})) {
    // Leaves out the sounds of the splash and of the tap at 4.5, keeping what follows from the
    // background command at 5.
    if (l.t > 4.9) ops.push_back(l.text.substr(l.text.find("\"player\"")));
  }
  // One pause and one resume for each of the three players. The script sends both foreground and
  // resume-host, yet the sounds may resume only once.
  EXPECT_EQ(ops, (std::vector<std::string>{
                     "\"player\":\"effect\",\"op\":\"pauseAll\"}",
                     "\"player\":\"music\",\"op\":\"pause\"}",
                     "\"player\":\"audio\",\"op\":\"pauseAll\"}",
                     "\"player\":\"effect\",\"op\":\"resumeAll\"}",
                     "\"player\":\"music\",\"op\":\"resume\"}",
                     "\"player\":\"audio\",\"op\":\"resumeAll\"}",
                 }));
  // There is no --until here, so the exit at 7.0 comes from the script's quit.
  const std::vector<Line> exits = only({"exit"});
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_NEAR(exits[0].t, 7.0, 0.02);
}

TEST_F(ProgramTest, AWindowedRunPlaysOnAnOffscreenDisplay) {
  // The third argument sets environment variables that make SDL draw without a screen and play
  // without a sound device. The status is kept rather than asserted at once, so that the check
  // below can tell a machine without a usable window from a real failure.
  const int status = run("--until 0.5", "at 0.3 screenshot " + path("window.png") + "\n",
                         "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy");
  // Skips only when the program gave up with status 1 before any scene began. A failure after a
  // scene has opened still reaches the assert below.
  if (status == 1 && only({"exit"}).size() == 1 && only({"scene"}).empty()) {
    GTEST_SKIP() << "no window here: " << read(path("err.txt"));
  }
  ASSERT_EQ(status, 0) << read(path("err.txt"));
  const std::vector<Line> scenes = only({"scene"});
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_TRUE(has(scenes[0], "LogoScene"));
  // A PNG file begins with one non-text byte followed by the letters PNG, hence characters 1 to 3.
  EXPECT_EQ(read(path("window.png")).substr(1, 3), "PNG");
  const std::vector<Line> exits = only({"exit"});
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_NEAR(exits[0].t, 0.5, 0.02);
}

TEST_F(ProgramTest, MissingAssetsAndATornSettingsFileDoNotStopTheRun) {
  // An asset folder with nothing but the app's settings file.
  ASSERT_EQ(std::system(("mkdir -p '" + path("data") + "' '" + path("bare/app") + "' && cp '" +
                         HANGUL_ASSET_DIR + "/app/settings.json' '" + path("bare/app") + "'")
                            .c_str()),
            0);
  // A settings file cut off in the middle of a tag. Nothing can be taken from it, so the run has
  // to behave like a first launch and show the consent scene.
  write("data/settings.xml", "<?xml version=\"1.0\"?><settings><int key=\"is_kor");
  ASSERT_EQ(run("--assets '" + path("bare") + "' --until 4.5",
                "at 4.2 tap 400 362\nat 4.3 dump " + path("tree.json") + "\n"),
            0)
      << read(path("err.txt"));
  const std::vector<Line> scenes = only({"scene"});
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_TRUE(has(scenes[1], "PrivacyPopupScene"));
  EXPECT_FALSE(only({"log"}).empty());  // what was missing is said
  EXPECT_NE(read(path("err.txt")).find("splash.png"), std::string::npos) << "as a warning";
  EXPECT_NE(read(path("tree.json")).find("PrivacyPopupScene"), std::string::npos);
}

// The log goes to hangul.log in the data folder, line for line as the trace has it; the
// terminal hears only its warnings, or all of it with --verbose.
TEST_F(ProgramTest, TheLogGoesToItsFileAndTheTerminalHearsItsWarnings) {
  // Splits a text at its newlines. A newline at the end adds no empty entry, and an empty text
  // gives an empty list, which is what the quiet case compares with.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    // Starts each round without a log: the file keeps earlier runs, and the second round would
    // otherwise find the first one's lines in front of its own.
    std::filesystem::remove_all(path("data"));
    ASSERT_EQ(run(std::string("--set isCheckPrivacy=true --until 8") + (verbose ? " --verbose" : "")),
              0)
        << read(path("err.txt"));
    std::vector<std::string> traced;
    for (const Line& l : only({"log"})) {
      // Parsed rather than cut out of the line, so that characters escaped in JSON compare equal
      // to the plain text in the log file.
      const rapidjson::Document d = programtest::parseJson(l.text);
      traced.push_back(d["text"].GetString());
    }
    ASSERT_GT(traced.size(), 3u) << "the home screen's own lines";
    std::vector<std::string> logged = lines(read(path("data/hangul.log")));
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front().rfind("--- hangul 1.", 0), 0u) << logged.front();
    // The heading with the program's version is written to the file only. Without it, file and
    // trace must agree line for line.
    logged.erase(logged.begin());
    EXPECT_EQ(logged, traced);
    // The quiet round expects nothing at all on the terminal, so a new warning during an ordinary
    // home screen run fails here.
    EXPECT_EQ(lines(read(path("err.txt"))), verbose ? traced : std::vector<std::string>{});
  }
}

TEST_F(ProgramTest, HelpAndMistakes) {
  const std::string program = std::string("'") + HANGUL_PROGRAM + "'";
  EXPECT_EQ(std::system((program + " --help >'" + path("help.txt") + "'").c_str()), 0);
  EXPECT_NE(read(path("help.txt")).find("--headless"), std::string::npos);
  EXPECT_EQ(std::system((program + " --version >'" + path("version.txt") + "'").c_str()), 0);
  EXPECT_EQ(read(path("version.txt")).rfind("hangul 1.", 0), 0u) << read(path("version.txt"));
  write("bad.json", "{\"package_id\": 3}");
  ASSERT_EQ(std::system(("mkdir -p '" + path("empty") + "'").c_str()), 0);
  // Each stops the program with status 2 before a window opens (or a run begins) and says why,
  // in one line, leaving the default data folder (under HOME) as it was.
  const char* const homeWas = std::getenv("HOME");
  // The values are copied because setenv may invalidate what getenv returned. The old pointers
  // then serve only to tell whether each variable was set.
  const std::string home = homeWas ? homeWas : "";
  const char* const xdg = std::getenv("XDG_DATA_HOME");
  const std::string xdgData = xdg ? xdg : "";
  // HOME is pointed at a folder that does not exist, so anything the program creates in its
  // default place shows up below. XDG_DATA_HOME is removed because it would take the place of
  // HOME.
  setenv("HOME", path("home").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  const char* const kWindow = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";
  const struct {
    std::string args, script, windowed, says;
  } cases[] = {
      {"--bogus", "", "", "unknown option --bogus"},
      {"", "at 1 fly\n", "", "script.txt:1: unknown command \"fly\""},
      {"--config '" + path("bad.json") + "'", "", "", "bad.json: key \"package_id\" must be a string"},
      {"--host wifi=maybe", "", "", "--host wifi=maybe"},
      {"--server-answer nope", "", "", "--server-answer nope: no such situation"},
      {"--assets /nonexistent", "", kWindow, "--assets /nonexistent: No such file or directory"},
      {"--assets '" + path("empty") + "'", "", kWindow,
       "--assets " + path("empty") + ": not the game's asset folder (app/settings.json: "},
  };
  for (const auto& c : cases) {
    // A trace left by an earlier run would look as if this one had begun.
    std::remove(path("trace.jsonl").c_str());
    EXPECT_EQ(run("--until 1 " + c.args, c.script, c.windowed), 2) << c.args;
    const std::string said = read(path("err.txt"));
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // Exactly one newline means a message of one line, with no usage text or further warnings
    // after it.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(read(path("trace.jsonl")).empty()) << c.args << ": nothing ran";
    EXPECT_FALSE(std::filesystem::exists(path("home"))) << c.args;
  }
  // A variable that was unset is removed again, not set to an empty text, which programs can tell
  // apart. The loop above uses EXPECT instead of ASSERT, so a failing case does not return before
  // the environment is put back.
  if (homeWas) {
    setenv("HOME", home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  if (xdg) setenv("XDG_DATA_HOME", xdgData.c_str(), 1);
}

}  // namespace
