#include "Classes/app/AppDelegate.h"

#include "Classes/app/LearningRecord.h"
#include "Classes/app/LogoScene.h"
#include "Classes/app/Navigation.h"
#include "Classes/app/Settings.h"
#include "engine/asset/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Director.h"
#include "engine/schedule/Scheduler.h"
#include "engine/store/SettingsStore.h"
#include "host/HostBridge.h"

const std::string FONT_NAME = "font/BMJUA_ttf.ttf";

MainScene* mainScene = nullptr;

void endApplication() {
  engine::SettingsStore::getInstance().flush();
  engine::Director::getInstance()->end();
}

AppDelegate::AppDelegate() {
  // The splash's picture decodes on the engine's worker while the window opens, instead of on
  // the way to the splash's first frame.
  engine::TextureCache::getInstance().preload({LogoScene::kPicture});
}

AppDelegate::~AppDelegate() {
  host::setResumeHandler(nullptr);
  host::setMainThreadQueue(nullptr);
}

void AppDelegate::initGLContextAttrs() {
  engine::GLContextAttrs attrs;
  attrs.red = 8;
  attrs.green = 8;
  attrs.blue = 8;
  attrs.alpha = 8;
  attrs.depth = 24;
  attrs.stencil = 8;
  attrs.multisamplingCount = 0;
  engine::Application::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
  engine::Director* director = engine::Director::getInstance();
  // The platform loop owns the window (the desktop program names it); nothing to create here.

  engine::SettingsStore& store = engine::SettingsStore::getInstance();
  if (store.getInt(settings::kIsKorean, settings::kIsKoreanAtStartup) == -1) {
    store.setInt(settings::kIsKorean, 1);
    store.flush();
  }

  director->setAnimationInterval(1.0 / 60);
  director->setDesignResolutionSize(1024, 614);

  // The host resumes on its own thread; the main menu's step runs in the next frame.
  host::setMainThreadQueue([](std::function<void()> function) {
    engine::Director::getInstance()->getScheduler()->performInMainThread(std::move(function));
  });
  host::setResumeHandler([] { navigation::resumeMainMenu(); });

  // Its file is read on a worker while the splash shows.
  LearningRecord::getInstance();

  director->runWithScene(LogoScene::createScene());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  engine::Director* director = engine::Director::getInstance();
  director->pause();
  director->stopAnimation();
  engine::Audio::effects().pauseAll();
  engine::Audio::music().pause();
  engine::Audio::player().pauseAll();
}

void AppDelegate::applicationWillEnterForeground() {
  engine::Director* director = engine::Director::getInstance();
  director->startAnimation();
  director->resume();
  engine::Audio::effects().resumeAll();
  engine::Audio::music().resume();
  engine::Audio::player().resumeAll();
}
