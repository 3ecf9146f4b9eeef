// The game library as a Java host loads it, as a phone's activity does: its GL thread starts
// the game, creates the surface, draws every frame, pauses and resumes it and lets the surface
// go; its UI thread sends touches and the back key. The host serves the assets; the game calls
// the host's methods through the host bridge. Options are the desktop program's (a phone passes
// none): a test host plays scripted and autoplayed runs with a trace, as `hangul` does.
//
// Java: package com.hangulcourse.game; class GameLibrary {
//   static native String nativeStart(Object assets, String dataDir, String[] args);  GL thread
//   static native boolean nativeSurfaceCreated(int width, int height);               GL thread
//   static native boolean nativeDrawFrame();                                         GL thread
//   static native void nativePause(); static native void nativeResume();             GL thread
//   static native void nativeSurfaceDestroyed();                                     GL thread
//   static native int nativeStop();                                                  GL thread
//   static native void nativeTouch(int action, int id, float x, float y);            any thread
//   static native void nativeBack();                                                 any thread
// }

#include <jni.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/app/AppDelegate.h"
#include "desktop/Automation.h"
#include "desktop/Options.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/HostLoop.h"
#include "engine/platform/jni/Jni.h"
#include "engine/platform/jni/JniAssetReader.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Director.h"
#include "engine/setup/Backends.h"
#include "engine/setup/Common.h"
#include "engine/setup/OffscreenContext.h"
#include "host/jni/JniBridge.h"

namespace {

// On the desktop the surface's context is an offscreen one, made on the GL thread.
struct OffscreenSurface : engine::HostLoop::Context {
  std::unique_ptr<engine::OffscreenContext> context;
  engine::Renderer& renderer() override { return context->renderer(); }
};

struct Game {
  desktop::Options options;
  desktop::Automation automation;
  std::unique_ptr<AppDelegate> app;
  std::unique_ptr<engine::HostLoop> loop;
  desktop::LoopControl control;
  int capturing = 0;  // screenshots asked for and not yet drawn
  bool over = false;
};

// Made by nativeStart, gone with nativeStop, both on the GL thread; the UI thread's calls hold
// the lock while they use it.
std::atomic<Game*> g_game{nullptr};
std::mutex g_uiMutex;

std::string start(JNIEnv* env, jobject assets, jstring dataDir, jobjectArray args) {
  if (g_game.load()) return "the game runs already";
  JavaVM* vm = nullptr;
  if (env->GetJavaVM(&vm) != JNI_OK) return "no JVM";
  std::vector<std::string> arguments;
  const jsize n = args ? env->GetArrayLength(args) : 0;
  for (jsize i = 0; i < n; ++i) {
    engine::jni::LocalRef a(env, env->GetObjectArrayElement(args, i));
    arguments.push_back(engine::jni::stringOf(env, static_cast<jstring>(a.get())));
  }
  auto game = std::make_unique<Game>();
  std::string error;
  if (!desktop::parseOptions(arguments, &game->options, &error)) return error;
  if (game->options.dataDir.empty()) game->options.dataDir = engine::jni::stringOf(env, dataDir);
  engine::setStderrLevel(game->options.verbose ? engine::LogLevel::Info
                                               : engine::LogLevel::Warning);

  game->automation.setAssetReader(std::make_shared<engine::JniAssetReader>(vm, assets));
  game->automation.setHost(
      [vm](const host::AppConfig&) { return std::make_shared<host::JniBridge>(vm); });
  if (!game->automation.setUp(game->options, std::string(), &error)) return error;
  engine::installHttpClient();
  // Sounds keep time on the virtual backend: this build has no phone's sound device.
  engine::installAudioBackend(true);

  game->app = std::make_unique<AppDelegate>();
  // A headless run draws only the frames a screenshot takes, as `hangul --headless` does.
  const bool drawOnlyCaptured = game->options.headless;
  game->loop = std::make_unique<engine::HostLoop>(
      *game->app,
      [drawOnlyCaptured](int width, int height) -> std::unique_ptr<engine::HostLoop::Context> {
        auto surface = std::make_unique<OffscreenSurface>();
        surface->context = engine::OffscreenContext::create(width, height);
        if (!surface->context) return nullptr;
        surface->context->renderer().setDrawOnlyCapturedFrames(drawOnlyCaptured);
        return surface;
      });
  Game* g = game.get();
  g->control.enterBackground = [g] { g->loop->pause(); };
  g->control.enterForeground = [g] { g->loop->resume(); };
  g->control.screenshot = [g](const std::string& path) {
    engine::Renderer* renderer = g->loop->renderer();
    if (!renderer) return false;
    ++g->capturing;
    engine::requestScreenshot(*renderer, path, [g](bool) { --g->capturing; });
    return true;
  };
  g->loop->setBeforeFrame([g](double time) { g->automation.beforeFrame(time, g->control); });
  // A device waits for the server in real time, and so does a host that draws faster.
  g->loop->setPaceToRealTime(engine::waitingOnRealTime);
  g->automation.openServer();
  g_game = game.release();
  return std::string();
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_com_hangulcourse_game_GameLibrary_nativeStart(
    JNIEnv* env, jclass, jobject assets, jstring dataDir, jobjectArray args) {
  const std::string error = start(env, assets, dataDir, args);
  if (!error.empty()) std::fprintf(stderr, "hangul: %s\n", error.c_str());
  return engine::jni::newString(env, error);
}

JNIEXPORT jboolean JNICALL Java_com_hangulcourse_game_GameLibrary_nativeSurfaceCreated(
    JNIEnv*, jclass, jint width, jint height) {
  Game* g = g_game;
  return g && g->loop->surfaceCreated(width, height) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_hangulcourse_game_GameLibrary_nativeDrawFrame(JNIEnv*,
                                                                                  jclass) {
  Game* g = g_game;
  if (!g || g->over) return JNI_FALSE;
  engine::Director* director = engine::Director::getInstance();
  if (g->automation.finished(director->getTotalTime())) {
    // A screenshot asked for in the last frame is taken by one more drawn frame.
    if (g->capturing > 0) g->loop->drawFrame();
    g->over = true;
    return JNI_FALSE;
  }
  g->loop->drawFrame();
  g->automation.framePresented(director->getRenderer()->getFrameStats());
  return JNI_TRUE;
}

JNIEXPORT void JNICALL Java_com_hangulcourse_game_GameLibrary_nativePause(JNIEnv*, jclass) {
  if (Game* g = g_game) g->loop->pause();
}

JNIEXPORT void JNICALL Java_com_hangulcourse_game_GameLibrary_nativeResume(JNIEnv*, jclass) {
  if (Game* g = g_game) g->loop->resume();
}

JNIEXPORT void JNICALL Java_com_hangulcourse_game_GameLibrary_nativeSurfaceDestroyed(JNIEnv*,
                                                                                     jclass) {
  if (Game* g = g_game) g->loop->surfaceDestroyed();
}

JNIEXPORT jint JNICALL Java_com_hangulcourse_game_GameLibrary_nativeStop(JNIEnv*, jclass) {
  // Under the lock, so a touch that comes after finds everything gone before it.
  std::lock_guard<std::mutex> lock(g_uiMutex);
  std::unique_ptr<Game> g(g_game.exchange(nullptr));
  if (!g) return 1;
  g->automation.exit(0);
  g.reset();
  return 0;
}

JNIEXPORT void JNICALL Java_com_hangulcourse_game_GameLibrary_nativeTouch(JNIEnv*, jclass,
                                                                          jint action, jint id,
                                                                          jfloat x, jfloat y) {
  std::lock_guard<std::mutex> lock(g_uiMutex);
  if (Game* g = g_game) g->loop->touch(action, id, x, y);
}

JNIEXPORT void JNICALL Java_com_hangulcourse_game_GameLibrary_nativeBack(JNIEnv*, jclass) {
  std::lock_guard<std::mutex> lock(g_uiMutex);
  if (Game* g = g_game) g->loop->back();
}

}  // extern "C"
