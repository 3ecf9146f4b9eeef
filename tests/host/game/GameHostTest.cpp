// The whole game driven from Java threads in a real JVM, as a phone's activity drives it: the
// plain-Java host (java/) starts the game library, serves the asset folder, draws from its GL
// thread, taps through the consent from its UI thread, pauses and resumes the activity mid-course,
// and records the host methods the game calls. The desktop program's headless run of the same
// moments is the reference.

#include <gtest/gtest.h>
#include <jni.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/asset/AssetReader.h"
#include "engine/asset/Image.h"
#include "engine/platform/jni/Jni.h"
#include "engine/platform/jni/JniAssetReader.h"
#include "host/AppConfig.h"
#include "tests/host/StartedJvm.h"

namespace {

JavaVM* vm() {
  return hosttest::startedJvm(HANGUL_JAVA_CLASSES);
}

JNIEnv* env() {
  return engine::jni::threadEnv(vm());
}

// Fails the test on a pending Java exception.
void checkJava(const char* what) {
  if (!env()->ExceptionCheck()) return;
  env()->ExceptionDescribe();
  env()->ExceptionClear();
  ADD_FAILURE() << "Java threw in " << what;
}

jclass javaClass(const char* name) {
  jclass cls = env()->FindClass(name);
  checkJava(name);
  return cls;
}

// A folder of its own, gone with the test.
struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/hangul-host-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempDir() {
    if (std::system(("rm -rf '" + path + "'").c_str()) != 0) {
    }
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of a trace of the given types, as written.
std::vector<std::string> records(const std::vector<std::string>& trace,
                                 const std::vector<std::string>& types) {
  std::vector<std::string> out;
  for (const std::string& line : trace) {
    for (const std::string& type : types) {
      if (line.find("\"type\":\"" + type + "\"") != std::string::npos) out.push_back(line);
    }
  }
  return out;
}

// "name" or "name(arg)" for every host call of a trace, as the Java stand-in records them.
std::string hostCallsOf(const std::vector<std::string>& trace) {
  std::string calls;
  for (const std::string& line : records(trace, {"host"})) {
    const size_t m = line.find("\"method\":\"") + 10;
    const std::string method = line.substr(m, line.find('"', m) - m);
    const size_t a = line.find("\"args\":[") + 8;
    std::string args = line.substr(a, line.find(']', a) - a);
    if (args.size() >= 2) args = args.substr(1, args.size() - 2);  // one quoted argument
    calls += args.empty() ? method + "\n" : method + "(" + args + ")\n";
  }
  return calls;
}

// Mean difference of two pictures of one size, in 1/255 per channel; a large number otherwise.
double meanDifference(const std::string& a, const std::string& b) {
  const engine::Image x = engine::Image::load(a);
  const engine::Image y = engine::Image::load(b);
  if (x.width == 0 || x.width != y.width || x.height != y.height) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < x.pixels.size(); ++i) sum += std::abs(x.pixels[i] - y.pixels[i]);
  return sum / static_cast<double>(x.pixels.size());
}

class GameHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(vm(), nullptr) << "the JVM did not start"; }

  jobject assetFolder(const std::string& root) {
    jclass cls = javaClass("com/hangulcourse/game/AssetFolder");
    jmethodID make = env()->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V");
    engine::jni::LocalRef path(env(), engine::jni::newString(env(), root));
    jobject folder = env()->NewObject(cls, make, path.get());
    checkJava("new AssetFolder");
    env()->DeleteLocalRef(cls);
    return folder;
  }
};

// The packaged assets as the host serves them read as the folder does: the same bytes, the same
// failures, from the GL thread or a worker the JVM has never seen.
TEST_F(GameHostTest, AssetsThroughTheHostReadAsTheFolderDoes) {
  TempDir dir;
  ::mkdir((dir / "game9_1").c_str(), 0755);
  ::mkdir((dir / "game9_1/A").c_str(), 0755);
  write(dir / "splash.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  write(dir / "empty.json", "");
  write(dir / "game9_1/A/data.json", "{\"words\": [\"가방\"]}");
  write(dir / "game9_1/한글.txt", "한글");
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);

  jobject folder = assetFolder(dir.path);
  const engine::JniAssetReader host(vm(), folder);
  env()->DeleteLocalRef(folder);
  const engine::FolderReader files(dir.path);

  struct Case {
    std::string name;
    size_t limit;
  };
  const Case cases[] = {
      {"splash.png", 100},       {"empty.json", 100}, {"game9_1/A/data.json", 100},
      {"game9_1/한글.txt", 100}, {"game9_1/A/data.json", 5},  // over the limit
      {"missing.png", 100},      {"game9_1", 100},            // a folder
      {"zero", 100},             {"pipe", 100},               // no regular files
      {std::string("splash.png\0.txt", 15), 100},             // a NUL in the name
  };
  auto compare = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string fromHost, fromFolder, hostWhy, folderWhy;
      EXPECT_EQ(host.read(c.name, c.limit, fromHost, &hostWhy),
                files.read(c.name, c.limit, fromFolder, &folderWhy));
      EXPECT_EQ(fromHost, fromFolder);
      EXPECT_EQ(hostWhy, folderWhy);
      EXPECT_EQ(host.exists(c.name), files.exists(c.name));
    }
    for (const auto& [folderName, deep] : std::vector<std::pair<std::string, bool>>{
             {"", true}, {"", false}, {"game9_1/", true}, {"game9_1/A/", false}, {"nope/", true}}) {
      std::vector<std::string> a = host.list(folderName, deep);
      std::vector<std::string> b = files.list(folderName, deep);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << "'" << folderName << "' " << deep;
    }
  };
  compare();
  std::thread worker(compare);  // attaches itself to the JVM for its reads
  worker.join();
}

// Design points of the consent's two rows and its button, and the surface's pixel of each.
struct Point {
  float x, y;
};
constexpr Point kRow1{450, 362};
constexpr Point kRow2{450, 274};
constexpr Point kAccept{512, 176};
constexpr int kWidth = 1024;
constexpr int kHeight = 614;

// What happens before a frame: the UI thread's touches and pause, and the screenshots.
struct Moment {
  int frame;
  std::string what;  // down, up, pause, screenshot
  Point at{0, 0};
  std::string file;
};

TEST_F(GameHostTest, JavaThreadsPlayTheWholeGameAsTheDesktopProgramDoes) {
  TempDir dir;
  const std::vector<Moment> moments = {
      {250, "down", kRow1, ""},   {256, "up", kRow1, ""},     {262, "down", kRow2, ""},
      {268, "up", kRow2, ""},     {274, "down", kAccept, ""}, {280, "up", kAccept, ""},
      {480, "screenshot", {0, 0}, "home.png"},  // the home screen, its popups up
      {3600, "pause", {0, 0}, ""},              // mid-course, a story page
      {3660, "screenshot", {0, 0}, "course.png"},
  };
  // Java: the UI thread's script in frames and surface pixels; both programs: the same moments
  // as script commands (due from half a frame before).
  std::string ui, jniScript, desktopScript;
  for (const Moment& m : moments) {
    char at[32];
    std::snprintf(at, sizeof at, "at %.6f ", (m.frame - 0.5) / 60.0);
    if (m.what == "down" || m.what == "up") {
      ui += std::to_string(m.frame) + " " + m.what + " " + std::to_string(m.at.x) + " " +
            std::to_string(kHeight - m.at.y) + "\n";
      desktopScript += at + m.what + " " + std::to_string(m.at.x) + " " + std::to_string(m.at.y) +
                       "\n";
    } else if (m.what == "pause") {
      ui += std::to_string(m.frame) + " pause 150\n";
      desktopScript += std::string(at) + "background\n" + at + "foreground\n" + at + "resume-host\n";
    } else {
      jniScript += at + std::string("screenshot ") + (dir / ("jni-" + m.file)) + "\n";
      desktopScript += at + std::string("screenshot ") + (dir / ("desktop-" + m.file)) + "\n";
    }
  }
  write(dir / "jni.script", jniScript);
  write(dir / "desktop.script", desktopScript);
  ::mkdir((dir / "jni-data").c_str(), 0755);

  // The host answers as the desktop program's recording host does by default.
  std::string error;
  const auto config = host::AppConfig::load(std::string(HANGUL_ASSET_DIR) + "/app/settings.json",
                                            &error);
  ASSERT_TRUE(config) << error;
  jclass activity = javaClass("com/hangulcourse/game/AppActivity");
  ASSERT_NE(activity, nullptr);
  engine::jni::LocalRef package(env(), engine::jni::newString(env(), config->packageId));
  env()->CallStaticVoidMethod(activity, env()->GetStaticMethodID(activity, "answer",
                                                                 "(ZZILjava/lang/String;)V"),
                              JNI_FALSE, JNI_TRUE, config->versionCode, package.get());
  checkJava("answer");

  // The desktop program's run of the same moments.
  const std::string common = " --headless --autoplay --seed 7";
  const std::string desktop = std::string(HANGUL_DESKTOP_PROGRAM) + common + " --data-dir " +
                              (dir / "desktop-data") + " --script " + (dir / "desktop.script") +
                              " --trace " + (dir / "desktop.trace") + " > " + (dir / "desktop.out") +
                              " 2>&1";
  ASSERT_EQ(std::system(desktop.c_str()), 0) << desktop;

  // The Java host's run: the GL thread steps the game by its fixed 1/60 s as fast as it goes
  // (the game keeps to real time while it waits for the server, as on a device).
  std::vector<std::string> args = {"--headless", "--autoplay", "--seed", "7",
                                   "--script", dir / "jni.script", "--trace", dir / "jni.trace"};
  jclass stringClass = javaClass("java/lang/String");
  engine::jni::LocalRef jargs(env(), env()->NewObjectArray(static_cast<jsize>(args.size()),
                                                           stringClass, nullptr));
  for (size_t i = 0; i < args.size(); ++i) {
    engine::jni::LocalRef a(env(), engine::jni::newString(env(), args[i]));
    env()->SetObjectArrayElement(static_cast<jobjectArray>(jargs.get()), static_cast<jsize>(i),
                                 a.get());
  }
  jclass gameHost = javaClass("com/hangulcourse/game/GameHost");
  jmethodID play = env()->GetStaticMethodID(
      gameHost, "play",
      "(Ljava/lang/String;Ljava/lang/String;[Ljava/lang/String;IILjava/lang/String;Z)"
      "Ljava/lang/String;");
  engine::jni::LocalRef assets(env(), engine::jni::newString(env(), HANGUL_ASSET_DIR));
  engine::jni::LocalRef data(env(), engine::jni::newString(env(), dir / "jni-data"));
  engine::jni::LocalRef script(env(), engine::jni::newString(env(), ui));
  engine::jni::LocalRef report(
      env(), env()->CallStaticObjectMethod(gameHost, play, assets.get(), data.get(), jargs.get(),
                                           kWidth, kHeight, script.get(), JNI_FALSE));
  checkJava("GameHost.play");
  const std::string played = engine::jni::stringOf(env(), static_cast<jstring>(report.get()));
  std::map<std::string, std::string> facts;
  std::istringstream lines(played);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    facts[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  EXPECT_EQ(facts["status"], "0") << played;
  // A touch and the back key after the game stopped find nothing to reach.
  jclass library = javaClass("com/hangulcourse/game/GameLibrary");
  env()->CallStaticVoidMethod(library, env()->GetStaticMethodID(library, "nativeTouch", "(IIFF)V"),
                              0, 0, 1.0f, 1.0f);
  env()->CallStaticVoidMethod(library, env()->GetStaticMethodID(library, "nativeBack", "()V"));
  checkJava("a touch after the end");
  env()->DeleteLocalRef(library);
  EXPECT_EQ(facts["touches"], "6");
  EXPECT_EQ(facts["pauses"], "1");

  const std::vector<std::string> jni = linesOf(dir / "jni.trace");
  const std::vector<std::string> reference = linesOf(dir / "desktop.trace");
  ASSERT_FALSE(jni.empty());
  ASSERT_FALSE(reference.empty());
  EXPECT_GT(std::stoul(facts["frames"]), 200u * 60) << "the whole course";
  // Splash, consent, home screen, the fourteen steps, and the opening again; the pause's sounds.
  const std::vector<std::string> shape = {"scene", "step", "sound", "sound-end", "exit"};
  EXPECT_EQ(records(jni, shape), records(reference, shape));
  EXPECT_EQ(records(jni, {"step"}).size(), 14u);
  EXPECT_NE(std::find_if(jni.begin(), jni.end(),
                         [](const std::string& l) {
                           return l.find("\"op\":\"pauseAll\"") != std::string::npos;
                         }),
            jni.end());

  // The host methods the game called reached the Java activity, in the desktop run's order.
  jmethodID take = env()->GetStaticMethodID(activity, "takeCalls", "()Ljava/lang/String;");
  engine::jni::LocalRef calls(env(), env()->CallStaticObjectMethod(activity, take));
  const std::string recorded = engine::jni::stringOf(env(), static_cast<jstring>(calls.get()));
  EXPECT_FALSE(recorded.empty());
  EXPECT_EQ(recorded, hostCallsOf(reference));
  EXPECT_EQ(recorded, hostCallsOf(jni));

  for (const char* shot : {"home.png", "course.png"}) {
    SCOPED_TRACE(shot);
    EXPECT_LT(meanDifference(dir / (std::string("jni-") + shot),
                             dir / (std::string("desktop-") + shot)),
              1.0);
  }
  env()->DeleteLocalRef(activity);
  env()->DeleteLocalRef(gameHost);
  env()->DeleteLocalRef(stringClass);
}

}  // namespace
