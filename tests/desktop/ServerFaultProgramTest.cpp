// The home screen in whole headless runs against a development server that misbehaves (each
// fault switch of `hangul-server`, and no server at all). The child must see the notice the
// failure calls for, on top and answering the back key and its button, never a loading overlay
// left spinning; nothing half-fetched is kept; and the next start, against a mended server,
// plays as usual.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"

namespace {

using programtest::has;
using programtest::Line;
using Node = rapidjson::Value;

constexpr const char* kNetworkError = "네트워크 연결이 불안정해요.\n앱을 재실행해 주세요.";
constexpr const char* kMaintenance = "서비스 점검 중이에요.";

// Points a finger taps (design coordinates): the exit prompt's "no" and a notice's confirm.
constexpr float kNoX = 384, kNoY = 277;
constexpr float kConfirmX = 512, kConfirmY = 187;

class ServerFaultProgramTest : public programtest::ProgramTest {
 protected:
  rapidjson::Document dump(const std::string& name) {
    rapidjson::Document d = programtest::parseJson(read(path(name)));
    EXPECT_TRUE(d.IsObject()) << name;
    return d;
  }
  std::string runArgs(const std::string& server) const {
    return "--set isCheckPrivacy=true --set is_korean=1 --server " + server;
  }
  // When the init request's completion reached the game, or -1.
  static double initAnsweredAt(const std::vector<Line>& t) {
    for (const Line& l : t) {
      if (l.type == "http-done" && has(l, "/init/v2")) return l.t;
    }
    return -1;
  }
  // The dump at 4.2 s shows the loading overlay on top when the answer was still out then.
  // Game time runs no faster than the wall clock while a request is out, so on a loaded machine
  // the answer may be in by then.
  void expectOverlayWhileWaiting(double answered);
};

const Node* findNode(const Node& n, const std::function<bool(const Node&)>& match) {
  if (match(n)) return &n;
  for (const Node& c : n["children"].GetArray()) {
    if (const Node* found = findNode(c, match)) return found;
  }
  return nullptr;
}

bool isType(const Node& n, const char* type) {
  return std::string(n["type"].GetString()) == type;
}

// An empty tree stands in for what is not there, so that a missing node fails the checks
// instead of the test.
const Node& nothing() {
  static const rapidjson::Document empty = programtest::parseJson(
      R"({"type": "", "name": "", "tag": -1, "z": 0, "bbox": [0, 0, 0, 0], "children": []})");
  return empty;
}

const Node& mainScene(const Node& root) {
  if (!root.IsObject()) return nothing();
  const Node* scene = findNode(root, [](const Node& n) { return isType(n, "MainScene"); });
  return scene ? *scene : nothing();
}

// What is drawn above everything else on the home screen: its child of the highest z (the
// later one of equal z).
const Node& topmost(const Node& scene) {
  const Node* top = &nothing();
  for (const Node& c : scene["children"].GetArray()) {
    if (top == &nothing() || c["z"].GetInt() >= (*top)["z"].GetInt()) top = &c;
  }
  return *top;
}

const Node* withText(const Node& n, const std::string& text) {
  return findNode(
      n, [&](const Node& x) { return x.HasMember("text") && x["text"].GetString() == text; });
}

bool covers(const Node& n, float x, float y) {
  const auto& b = n["bbox"];
  return x >= b[0].GetFloat() && x <= b[0].GetFloat() + b[2].GetFloat() && y >= b[1].GetFloat() &&
         y <= b[1].GetFloat() + b[3].GetFloat();
}

// The loading overlay, or its spinner, anywhere in the tree.
bool loadingShown(const Node& root) {
  const Node* scene = &mainScene(root);
  return findNode(*scene, [scene](const Node& n) {
           const bool overlay = &n != scene && n["tag"].GetInt() == 2 && isType(n, "LayerColor");
           const bool spinner =
               n.HasMember("image") && std::string(n["image"].GetString()).rfind("load_", 0) == 0;
           return overlay || spinner;
         }) != nullptr;
}

// The development server's pictures by file name.
std::map<std::string, std::string> serverPictures() {
  std::map<std::string, std::string> out;
  const std::filesystem::path root =
      std::filesystem::path(HANGUL_ASSET_DIR) / ".." / "server-assets";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      out[entry.path().filename().string()] = programtest::readAll(entry.path().string());
    }
  }
  return out;
}

void ServerFaultProgramTest::expectOverlayWhileWaiting(double answered) {
  if (answered <= 4.25) return;
  const rapidjson::Document wait = dump("wait.json");
  EXPECT_EQ(topmost(mainScene(wait))["tag"].GetInt(), 2) << "the loading overlay on top";
  EXPECT_TRUE(loadingShown(wait));
}

TEST_F(ServerFaultProgramTest, EachFaultShowsItsNoticeAndTheNextStartPlays) {
  struct Case {
    const char* fault;
    std::vector<std::string> switches;  // of hangul-server
    bool noServer;                      // nothing listens at the address
    std::string program;                // more options of the program
    const char* notice;
    std::string notStored;  // a picture that must not be in the data folder
    // The answer takes long enough for the child to press back while the overlay is up, at
    // 4.2 s (0.2 s after the request, however slow the machine's frames); otherwise back comes
    // once the notice is there.
    bool slow = false;
  };
  const Case cases[] = {
      {"status 500", {"--status", "500"}, false, "", kNetworkError, ""},
      {"dropped mid-body", {"--drop-mid-body"}, false, "", kNetworkError, ""},
      {"a picture 404s",
       {"--missing-picture", "event/event_02.png"},
       false,
       "",
       kNetworkError,
       "event_02.png"},
      // Nothing is read from it, so the service counts as off, as with no "status_info".
      {"not JSON", {"--answer", "not-json"}, false, "", kMaintenance, ""},
      // The short timeout stands for the 30 s one of a device.
      {"slower than the client waits",
       {"--delay", "5"},
       false,
       "--http-timeout 4",
       kNetworkError,
       "",
       true},
      {"no server", {}, true, "", kNetworkError, ""},
  };
  const auto pictures = serverPictures();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Late enough for a loaded machine: game time runs no faster than the wall clock while a
    // request is out, and races ahead once the failure is in.
    const std::string script =
        "at 4.2 dump " + path("wait.json") + "\n" + (c.slow ? "at 4.2 back\n" : "") +
        "at 20 dump " + path("notice.json") + "\n" + (c.slow ? "" : "at 20.5 back\n") +
        "at 21.5 dump " + path("prompt.json") + "\n" + "at 22 tap " + std::to_string(kNoX) + " " +
        std::to_string(kNoY) + "\n" + "at 23 dump " + path("closed.json") + "\n" + "at 23.5 tap " +
        std::to_string(kConfirmX) + " " + std::to_string(kConfirmY) + "\n";
    ASSERT_EQ(std::system(("rm -rf '" + path("data") + "'").c_str()), 0);
    {
      std::string url = "http://127.0.0.1:1";
      std::unique_ptr<programtest::ServerProcess> server;
      if (!c.noServer) {
        server = std::make_unique<programtest::ServerProcess>(c.switches, path("reports.sqlite"),
                                                              path("server.txt"));
        url = server->url();
        ASSERT_FALSE(url.empty()) << server->log();
      }
      ASSERT_EQ(run(runArgs(url) + " " + c.program + " --until 40", script), 0)
          << read(path("err.txt"));
    }

    const std::vector<Line> t = trace();
    ASSERT_FALSE(t.empty());
    // Ended by the notice's button, not by --until, and never into the course.
    EXPECT_TRUE(has(t.back(), "\"type\":\"exit\",\"status\":0")) << t.back().text;
    EXPECT_GE(t.back().t, 23.5);
    EXPECT_LT(t.back().t, 24.0);
    for (const Line& l : t) EXPECT_FALSE(has(l, "\"scene\":\"GameKorean\"")) << l.text;

    const double answered = initAnsweredAt(t);
    if (c.slow) {
      EXPECT_GT(answered, 4.25) << "back was pressed while the answer was out";
    }
    expectOverlayWhileWaiting(answered);
    const rapidjson::Document notice = dump("notice.json");
    EXPECT_FALSE(loadingShown(notice));
    EXPECT_NE(withText(mainScene(notice), c.notice), nullptr) << c.notice;

    // The exit question is on top, asked before or after the notice came; "no" leaves the
    // notice on top as it was, its button in reach.
    const rapidjson::Document prompt = dump("prompt.json");
    const Node& box = topmost(mainScene(prompt));
    EXPECT_STREQ(box["name"].GetString(), "toast");
    const Node* no = withText(box, "아니요");
    ASSERT_NE(no, nullptr);
    EXPECT_TRUE(covers(*no, kNoX, kNoY));
    const rapidjson::Document closed = dump("closed.json");
    const Node& top = topmost(mainScene(closed));
    EXPECT_STREQ(top["type"].GetString(), "CommonPopup");
    EXPECT_NE(withText(top, c.notice), nullptr) << c.notice;
    EXPECT_FALSE(loadingShown(closed));
    EXPECT_EQ(findNode(closed, [](const Node& n) { return isType(n, "ToastBox"); }), nullptr);
    const Node* confirm = withText(top, "확인");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(covers(*confirm, kConfirmX, kConfirmY));

    // Every picture kept is the server's, whole.
    for (const auto& entry : std::filesystem::directory_iterator(path("data"))) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 4 || name.substr(name.size() - 4) != ".png") continue;
      EXPECT_NE(name, c.notStored);
      const auto it = pictures.find(name);
      ASSERT_NE(it, pictures.end()) << name;
      EXPECT_TRUE(read(entry.path().string()) == it->second) << name << " is not the server's";
    }

    // Started again, as the notice asks, with the server mended: the child gets to the course.
    ASSERT_EQ(run(runArgs("embedded") + " --autoplay --until 30"), 0) << read(path("err.txt"));
    bool course = false;
    for (const Line& l : trace()) course = course || has(l, "\"scene\":\"GameKorean\"");
    EXPECT_TRUE(course);
  }
}

TEST_F(ServerFaultProgramTest, ASlowServerWithinTheTimeoutsKeepsTheOverlayUpThenTheCoursePlays) {
  programtest::ServerProcess server({"--delay", "0.3"}, path("reports.sqlite"), path("server.txt"));
  ASSERT_FALSE(server.url().empty()) << server.log();
  ASSERT_EQ(run(runArgs(server.url()) + " --autoplay --until 30",
                "at 4.2 dump " + path("wait.json") + "\n"),
            0)
      << read(path("err.txt"));
  const std::vector<Line> t = trace();
  expectOverlayWhileWaiting(initAnsweredAt(t));
  int done = 0;
  double firstAnswer = -1, course = -1;
  for (const Line& l : t) {
    if (l.type == "http-done") {
      ++done;
      EXPECT_TRUE(has(l, "\"ok\":true")) << l.text;
      if (firstAnswer < 0) firstAnswer = l.t;
    }
    if (course < 0 && has(l, "\"scene\":\"GameKorean\"")) course = l.t;
  }
  EXPECT_GE(done, 7) << "the answer and its six pictures";
  EXPECT_GT(course, firstAnswer);
}

}  // namespace
