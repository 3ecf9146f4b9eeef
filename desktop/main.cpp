// The `hangul` desktop program: the game in a window, or headless for tests and demos.

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/app/AppDelegate.h"
#include "Classes/app/LearningRecord.h"
#include "desktop/Automation.h"
#include "desktop/LogFile.h"
#include "desktop/Options.h"
#include "engine/asset/DataFolder.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/HeadlessLoop.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Director.h"
#include "engine/setup/AudioDeviceOpener.h"
#include "engine/setup/Backends.h"
#include "engine/setup/Common.h"
#include "engine/setup/OffscreenContext.h"
#include "host/HostBridge.h"
#include "host/desktop/DesktopBridge.h"
#include "engine/platform/sdl/WindowLoop.h"
#include "engine/schedule/Scheduler.h"

namespace {

// From here on, large blocks (pictures being decoded, the driver's textures) are mapped and
// unmapped on their own at a fixed threshold, so that the pictures of a step that has ended go
// back to the system: glibc's sliding threshold would serve the next ones from a heap that then
// never shrinks. Two arenas for the program's few threads. Called once the first frame is out:
// fresh mappings cost page faults that the first frame need not pay.
void mapLargeBlocksApart() {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_ARENA_MAX, 2);
}

int runHeadless(desktop::Automation& automation) {
  engine::Director* director = engine::Director::getInstance();
  // Software rendering costs most of a headless run: only a run that takes pictures draws.
  std::unique_ptr<engine::OffscreenContext> context;
  if (automation.wantsPixels()) context = engine::OffscreenContext::create();
  if (context) {
    // Only the frames a screenshot takes are drawn; the others are recorded, not rasterised.
    context->renderer().setDrawOnlyCapturedFrames(true);
    director->setRenderer(&context->renderer());
  }

  engine::installAudioBackend(true);

  AppDelegate app;
  engine::HeadlessLoop loop(app);
  desktop::LoopControl control;
  control.enterBackground = [&loop] { loop.enterBackground(); };
  control.enterForeground = [&loop] { loop.enterForeground(); };
  // Captures still waiting for a drawn frame; the run ends only once they are written.
  int capturing = 0;
  control.screenshot = [&context, &capturing](const std::string& path) {
    if (!context) return false;
    ++capturing;
    engine::requestScreenshot(context->renderer(), path, [&capturing](bool) { --capturing; });
    return true;
  };
  loop.setBeforeFrame([&](double time) { automation.beforeFrame(time, control); });
  // A device waits for the server in real time: so does the run, so that answers arrive at the
  // game time they would there instead of after many seconds of outrun game time.
  loop.setPaceToRealTime(engine::waitingOnRealTime);

  int status = 0;
  if (!loop.launch()) {
    status = 1;
  } else {
    automation.openServer();
    mapLargeBlocksApart();
    while (!automation.finished(director->getTotalTime())) {
      loop.step();
      automation.framePresented(director->getRenderer()->getFrameStats());
    }
    // A screenshot asked for in the last frame is taken by one more drawn frame.
    if (capturing > 0) loop.step();
  }
  automation.exit(status);
  director->setRenderer(nullptr);
  return status;
}

int runWindowed(desktop::Automation& automation) {
  engine::Director* director = engine::Director::getInstance();
  // Sounds keep time on the virtual backend until the device, opened on a worker once the
  // window is up, takes them over: the first frame does not wait for the sound device.
  engine::installAudioBackend(true);

  AppDelegate app;
  engine::WindowLoop loop(app, engine::createGlRenderer);
  desktop::LoopControl control;
  control.enterBackground = [&app] { app.applicationDidEnterBackground(); };
  control.enterForeground = [&app] { app.applicationWillEnterForeground(); };
  control.screenshot = [&loop](const std::string& path) {
    if (!loop.renderer()) return false;
    engine::requestScreenshot(*loop.renderer(), path);
    return true;
  };
  loop.setBeforeFrame([&](double time) { automation.beforeFrame(time, control); });
  loop.setPresented(
      [&automation, &loop] { automation.framePresented(loop.renderer()->getFrameStats()); });
  // A page opens beside the window: the game comes back from it at once, as on a phone when the
  // child returns (the store button paused the engine; the resume goes on with the events).
  if (auto* desktopHost = dynamic_cast<host::DesktopBridge*>(&host::bridge())) {
    desktopHost->setPageOpenedHandler([director, &app] {
      director->getScheduler()->performInMainThread([&app] {
        app.applicationDidEnterBackground();
        app.applicationWillEnterForeground();
        host::hostResumed();
      });
    });
  }

  engine::WindowOptions window;
  window.title = "한글 친구들";  // the game's name, as the web page's title
  int status = 0;
  if (!loop.launch(window)) {
    status = 1;
  } else {
    // Opening the sound device's and the server's libraries holds the dynamic loader's lock,
    // which the driver's shader compiler waits for: they open once the first step (the
    // splash picture) is on the screen.
    std::unique_ptr<engine::AudioDeviceOpener> audioDevice;
    mapLargeBlocksApart();
    while (!automation.finished(director->getTotalTime()) && loop.step()) {
      if (!audioDevice) {
        audioDevice = engine::startAudioDevice();
        automation.openServer();
      }
    }
    if (loop.failed()) status = 1;
  }
  if (auto* desktopHost = dynamic_cast<host::DesktopBridge*>(&host::bridge())) {
    desktopHost->setPageOpenedHandler(nullptr);
  }
  automation.exit(status);
  return status;
}

// --learning-report / --learning-export: the record of the data folder, read as it is.
int learningOutput(const desktop::Options& options) {
  engine::FileUtils& files = engine::FileUtils::getInstance();
  if (!options.dataDir.empty()) files.setWritablePath(options.dataDir);
  const std::string record = files.writablePath() + engine::datafolder::kLearningRecord;
  std::string error;
  if (options.learningReport) {
    std::string json;
    if (!LearningRecord::reportJson(record, engine::seedClock(), &json, &error)) {
      std::fprintf(stderr, "hangul: %s\n", error.c_str());
      return 1;
    }
    std::fputs(json.c_str(), stdout);
  }
  if (!options.learningExport.empty() &&
      !LearningRecord::exportCsv(record, options.learningExport, &error)) {
    std::fprintf(stderr, "hangul: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  desktop::Options options;
  std::string error;
  if (!desktop::parseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "hangul: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(desktop::helpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(desktop::versionText().c_str());
    return 0;
  }

  engine::installDatabase();
  if (options.learningReport || !options.learningExport.empty()) return learningOutput(options);

  // The log's running commentary goes to its file; a terminal sees the warnings.
  engine::setStderrLevel(options.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  desktop::Automation automation;
  automation.setWindowedHost(
      [](const host::AppConfig& config) { return std::make_shared<host::DesktopBridge>(config); });
  if (!automation.setUp(options, HANGUL_ASSET_DIR, &error)) {
    std::fprintf(stderr, "hangul: %s\n", error.c_str());
    return 2;
  }
  desktop::LogFile logFile;
  if (!logFile.open(engine::FileUtils::getInstance().writablePath(),
                    "--- " + desktop::versionText() + ", a new run ---", &error)) {
    std::fprintf(stderr, "hangul: no log file (%s); only its warnings are shown\n",
                 error.c_str());
  }
  engine::installHttpClient();

  if (options.headless) return runHeadless(automation);
  return runWindowed(automation);
}
