#pragma once

// The application object the engine creates at launch: rendering attributes, the first-launch
// language, the frame interval, the design resolution and the splash; background and
// foreground.

#include <string>

#include "engine/platform/Application.h"

class MainScene;

// The font file several modules share.
extern const std::string FONT_NAME;

// The current main-menu layer, or null; the host's resume entry point reaches it.
extern MainScene* mainScene;

// Ends the app through the engine: the settings are flushed and the frame loop stops, so the
// program leaves its loop and ends with status 0 (the desktop program writes its exit line).
void endApplication();

class AppDelegate : public engine::Application {
 public:
  AppDelegate();
  ~AppDelegate() override;

  void initGLContextAttrs() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
};
