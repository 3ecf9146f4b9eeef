// The game on a web page: the same automation interface as the desktop program (options from
// the page's query string, a script, a JSON Lines trace on the console), on the browser's
// canvas, sound, storage and network.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/app/AppDelegate.h"
#include "desktop/Automation.h"
#include "desktop/Options.h"
#include "desktop/TreeDump.h"
#include "engine/base/Log.h"
#include "engine/platform/web/WebLoop.h"
#include "engine/platform/web/WebStorage.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Director.h"
#include "engine/setup/Backends.h"
#include "engine/store/SettingsStore.h"
#include "host/AppConfig.h"
#include "host/web/WebBridge.h"

namespace {

// The page's asset folder (packed by web/pack.py) and its persistent folder.
constexpr const char* kAssets = "/assets";
constexpr const char* kData = "/data";
constexpr const char* kTreeNow = "/tree-now.json";

// Everything lives as long as the page: main returns while the browser runs the frames.
struct Page {
  desktop::Options options;
  desktop::Automation automation;
  std::unique_ptr<AppDelegate> app;
  std::unique_ptr<engine::WebLoop> loop;
  desktop::LoopControl control;
  engine::ObserverToken flushes;
  long steps = 0;
  // The rest of the asset folder (all but the first scene's files) comes once the first frame
  // is on the canvas; the splash's end waits for it.
  bool restArrived = false;
  bool holding = false;
};

// Game time the splash holds at while the rest of the asset folder is on its way: before it
// covers itself and goes on to the next scene, which reads the rest.
constexpr double kHoldForRestAt = 2.5;

Page* g_page = nullptr;

// clang-format off
EM_JS(void, hangul_page_ended, (int status), {
  if (Module.hangulEnded) Module.hangulEnded(status);
});

EM_JS(void, hangul_page_exit, (int status), {
  if (Module.onExit) Module.onExit(status);
});

EM_JS(void, hangul_page_first_frame, (), {
  if (Module.hangulFirstFrame) Module.hangulFirstFrame();
});

EM_JS(void, hangul_page_holding, (), {
  if (Module.hangulHolding) Module.hangulHolding();
});
// clang-format on

void end(int status) {
  g_page->automation.exit(status);
  hangul_page_ended(status);
}

void start(bool /*stored*/) {
  Page& p = *g_page;
  std::string error;
  p.automation.setWindowedHost(
      [](const host::AppConfig& config) { return std::make_shared<host::WebBridge>(config); });
  if (!p.automation.setUp(p.options, kAssets, &error)) {
    std::fprintf(stderr, "hangul: %s\n", error.c_str());
    hangul_page_ended(2);
    return;
  }
  // The game's own exit: the trace's last line, then the page says the game has ended (the
  // process exit that follows stops the frames).
  host::setExitHandler([](int status) {
    g_page->automation.exit(status);
    hangul_page_exit(status);
  });
  // Every flush of the settings file is copied to the browser's storage.
  p.flushes = engine::SettingsStore::getInstance().addObserver([](const engine::SettingsEvent& e) {
    if (e.kind == engine::SettingsEvent::Kind::Flush) engine::persistFolders();
  });
  engine::installHttpClient();
  // Web Audio's context takes the browser a good part of a tenth of a second to make: the
  // first frame does not wait for it, and the splash plays its first sound at 1.5 s.

  p.app = std::make_unique<AppDelegate>();
  p.loop = std::make_unique<engine::WebLoop>(*p.app, engine::createGlRenderer);
  p.control.enterBackground = [] { g_page->app->applicationDidEnterBackground(); };
  p.control.enterForeground = [] { g_page->app->applicationWillEnterForeground(); };
  p.control.screenshot = [](const std::string& path) {
    engine::Renderer* renderer = g_page->loop->renderer();
    if (!renderer) return false;
    engine::requestScreenshot(*renderer, path);
    return true;
  };
  p.loop->setBeforeFrame([](double time) {
    // Before the second step the first frame has been drawn.
    if (++g_page->steps == 2) {
      hangul_page_first_frame();
      engine::installAudioBackend(false);
    }
    if (!g_page->restArrived && !g_page->holding && time >= kHoldForRestAt) {
      engine::log("page: the splash waits for the rest of the asset folder");
      engine::Director::getInstance()->pause();
      g_page->holding = true;
      hangul_page_holding();
    }
    g_page->automation.beforeFrame(time, g_page->control);
  });
  p.loop->setShouldEnd(
      [] { return g_page->automation.finished(engine::Director::getInstance()->getTotalTime()); });
  if (!p.loop->launch("#canvas")) {
    end(1);
    return;
  }
  p.loop->run([] { end(0); });
}

}  // namespace

// The page has taken the rest of the asset folder into its file system.
extern "C" EMSCRIPTEN_KEEPALIVE void hangul_web_rest_arrived() {
  if (!g_page || g_page->restArrived) return;
  g_page->restArrived = true;
  if (g_page->holding) {
    g_page->holding = false;
    engine::Director::getInstance()->resume();
  }
}

// For benchmarks of the build's speed: `frames` steps of 1/60 s at once, the milliseconds
// they took (the game goes on from where they leave it).
extern "C" EMSCRIPTEN_KEEPALIVE double hangul_web_step_ms(int frames) {
  const double start = emscripten_get_now();
  for (int i = 0; i < frames; ++i) engine::Director::getInstance()->mainLoopStep(1.0f / 60);
  return emscripten_get_now() - start;
}

// The scene shown now, as the script's dump gives it, in the page's files (for tests that aim
// real mouse events at what is drawn).
extern "C" EMSCRIPTEN_KEEPALIVE int hangul_web_dump() {
  return desktop::writeTreeDump(kTreeNow) ? 1 : 0;
}

int main(int argc, char** argv) {
  g_page = new Page;
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  if (!desktop::parseOptions(args, &g_page->options, &error)) {
    std::fprintf(stderr, "hangul: %s\n", error.c_str());
    hangul_page_ended(2);
    return 0;
  }
  if (g_page->options.dataDir.empty()) g_page->options.dataDir = kData;
  engine::mountPersistentFolder(g_page->options.dataDir, start);
  return 0;
}
