#include "engine/platform/sdl/WindowLoop.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/ActionInterval.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/setup/Backends.h"

namespace engine {
namespace {

// Records what the loop hands the game: touches, keys, lifecycle calls.
class RecordingApp : public Application {
 public:
  std::vector<std::string> calls;
  GLContextAttrs asked;
  std::function<Scene*()> firstScene = [] { return Scene::create(); };

  void initGLContextAttrs() override {
    calls.push_back("attrs");
    setGLContextAttrs(asked);
  }
  bool applicationDidFinishLaunching() override {
    calls.push_back("launched");
    Director::getInstance()->runWithScene(firstScene());
    return true;
  }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
};

struct Seen {
  std::string what;
  Vec2 at;
};

class WindowLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // a real SDL window, nothing on screen
    Director::getInstance()->purge();
    loop = std::make_unique<WindowLoop>(app, createGlRenderer);
    if (!loop->launch()) GTEST_SKIP() << "no window with a GL context here";
    auto* touches = EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [this](Touch* t, Event*) {
      seen.push_back({"down", t->getLocation()});
      return true;
    };
    touches->onTouchMoved = [this](Touch* t, Event*) {
      seen.push_back({"move", t->getLocation()});
    };
    touches->onTouchEnded = [this](Touch* t, Event*) { seen.push_back({"up", t->getLocation()}); };
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode k, Event*) {
      seen.push_back({k == KeyCode::Back ? "back down" : "key", {}});
    };
    keys->onKeyReleased = [this](KeyCode k, Event*) {
      seen.push_back({k == KeyCode::Back ? "back up" : "key", {}});
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(touches, -1);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(keys, -1);
  }
  void TearDown() override {
    Director::getInstance()->purge();
    loop.reset();
  }

  static void push(SDL_Event e) { SDL_PushEvent(&e); }
  static void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    push(e);
  }
  static void key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    push(e);
  }
  static void window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    push(e);
  }

  RecordingApp app;
  std::unique_ptr<WindowLoop> loop;
  std::vector<Seen> seen;
};

// The picture keeps its aspect in a window of any shape, black bars around it, and the mouse
// is touch 0 through the same fit: where a point is drawn is where it is touched.
TEST_F(WindowLoopTest, TheMouseIsTouchZeroInDesignPointsThroughTheLetterbox) {
  EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launched"}));
  ASSERT_NE(loop->renderer(), nullptr);
  EXPECT_EQ(Director::getInstance()->getRenderer(), loop->renderer());
  auto* white = LayerColor::create(Color4B(255, 255, 255, 255), 1024, 614);
  Director::getInstance()->getRunningScene()->addChild(white);

  struct Case {
    int width, height;  // the window
    struct {
      int x, y;  // window pixels, y down
      Vec2 design;
    } down, move, up;
    // Window pixels on the picture and on a bar (-1: none), within the bottom-left 1024 x 614
    // drawable pixels, which is all the offscreen driver's surface holds whatever the size.
    int pictureX, pictureY, barX, barY;
  } cases[] = {
      // Twice as wide: bars left and right, 512 pixels each.
      {2048, 614, {1024, 0, {512.5f, 613.5f}}, {512, 613, {0.5f, 0.5f}},
       {1535, 307, {1023.5f, 306.5f}}, 600, 300, 100, 307},
      // Twice as tall: bars above and below, 307 pixels each, the picture at its size.
      {1024, 1228, {0, 307, {0.5f, 613.5f}}, {100, 0, {100.5f, 920.5f}},
       {1023, 920, {1023.5f, 0.5f}}, 512, 800, 512, 1100},
      // Half the size: the picture at half scale, filling it.
      {512, 307, {0, 0, {1, 613}}, {256, 153, {513, 307}}, {511, 306, {1023, 1}}, 256, 153, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    seen.clear();
    loop->setWindowSize(c.width, c.height);
    loop->step();
    mouse(SDL_MOUSEBUTTONDOWN, c.down.x, c.down.y);
    mouse(SDL_MOUSEMOTION, c.move.x, c.move.y);
    mouse(SDL_MOUSEBUTTONUP, c.up.x, c.up.y);
    mouse(SDL_MOUSEMOTION, 10, 10);  // no button held: not a touch
    loop->step();
    loop->step();
    ASSERT_EQ(seen.size(), 3u);
    const Seen want[] = {{"down", c.down.design}, {"move", c.move.design}, {"up", c.up.design}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(seen[i].what, want[i].what);
      EXPECT_TRUE(seen[i].at.fuzzyEquals(want[i].at, 0.01f))
          << seen[i].what << " " << seen[i].at.x << ", " << seen[i].at.y;
    }
    // What the window shows (the offscreen driver keeps the drawn pixels after the swap).
    auto readPixels = reinterpret_cast<void (*)(int, int, int, int, unsigned, unsigned, void*)>(
        SDL_GL_GetProcAddress("glReadPixels"));
    ASSERT_NE(readPixels, nullptr);
    const Surface s = loop->surface();
    auto pixel = [&](int x, int y) {  // window pixels, y down
      const int px = static_cast<int>(static_cast<float>(x) * s.density);
      const int py = s.height - 1 - static_cast<int>(static_cast<float>(y) * s.density);
      unsigned char rgba[4] = {};
      readPixels(px, py, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, rgba);
      return static_cast<int>(rgba[0]) + rgba[1] + rgba[2];
    };
    if (pixel(c.pictureX, c.pictureY) == 0) {
      GTEST_SKIP() << "the window's pixels cannot be read back here";
    }
    EXPECT_EQ(pixel(c.pictureX, c.pictureY), 3 * 255) << "the picture";
    if (c.barX >= 0) {
      EXPECT_EQ(pixel(c.barX, c.barY), 0) << "a bar";
    }
  }
}

TEST_F(WindowLoopTest, BackKeysLifecycleAndClosing) {
  key(SDL_KEYDOWN, SDLK_ESCAPE);
  key(SDL_KEYUP, SDLK_ESCAPE);
  key(SDL_KEYDOWN, SDLK_BACKSPACE);
  key(SDL_KEYUP, SDLK_BACKSPACE);
  key(SDL_KEYDOWN, SDLK_a);  // other keys are not the game's
  window(SDL_WINDOWEVENT_MINIMIZED);
  window(SDL_WINDOWEVENT_HIDDEN);  // once in the background is enough
  window(SDL_WINDOWEVENT_RESTORED);
  EXPECT_TRUE(loop->step());
  std::vector<std::string> keys;
  for (const Seen& s : seen) keys.push_back(s.what);
  EXPECT_EQ(keys, (std::vector<std::string>{"back down", "back up", "back down", "back up"}));
  EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launched", "background", "foreground"}));

  // F11 toggles full screen, and is not the game's.
  for (const bool full : {true, false}) {
    key(SDL_KEYDOWN, SDLK_F11);
    key(SDL_KEYUP, SDLK_F11);
    EXPECT_TRUE(loop->step());
    EXPECT_EQ(loop->isFullScreen(), full);
  }
  EXPECT_EQ(seen.size(), 4u);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_FALSE(loop->step());
  EXPECT_TRUE(Director::getInstance()->isEnded());
  EXPECT_EQ(loop->run(), 0);  // returns at once once ended
}

// The first scene is on the screen as it was built, before its first step; the steps go on
// from there at the usual game times.
TEST(WindowLoopFirstFrameTest, TheLaunchedSceneIsPresentedAtGameTimeZero) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Director* director = Director::getInstance();
  director->purge();
  RecordingApp app;
  app.firstScene = [] {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 1024, 614));
    LayerColor* cover = LayerColor::create(Color4B(0, 0, 0, 255), 1024, 614);
    scene->addChild(cover);
    cover->runAction(FadeOut::create(1));
    return scene;
  };
  struct Shown {
    double time;
    unsigned drawCalls;
  };
  std::vector<Shown> shown;
  WindowLoop loop(app, createGlRenderer);
  loop.setPresented([&] {
    shown.push_back({director->getTotalTime(), loop.renderer()->getFrameStats().shownDrawCalls});
  });
  if (!loop.launch()) GTEST_SKIP() << "no window with a GL context here";
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].time, 0);
  EXPECT_EQ(director->getTotalFrames(), 0u);
  EXPECT_EQ(shown[0].drawCalls, 0u);  // all under the opaque cover: one clear

  loop.step();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].time, static_cast<double>(1.0f / 60));  // one step of float dt
  EXPECT_EQ(shown[1].drawCalls, 1u);  // the blue layer and the cover, one batch
  director->purge();
}

// A renderer that finds, drawing, that the context cannot run its shaders ends the run with
// an error instead of showing a blank window.
TEST(WindowLoopFirstFrameTest, ARendererThatCannotDrawEndsTheRunWithAnError) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Director::getInstance()->purge();
  struct Broken : NullRenderer {
    bool drewOnce = false;
    void execute(const DrawList& frame, const DrawList& previous) override {
      NullRenderer::execute(frame, previous);
      drewOnce = true;
    }
    bool broken() const override { return drewOnce; }
  };
  RecordingApp app;
  WindowLoop loop(
      app, [](const std::function<void*(const char*)>&) { return std::make_unique<Broken>(); });
  if (!loop.launch()) GTEST_SKIP() << "no window here";
  EXPECT_FALSE(loop.failed());  // the launch frame is drawn before anything is checked
  EXPECT_FALSE(loop.step());
  EXPECT_TRUE(loop.failed());
  EXPECT_TRUE(Director::getInstance()->isEnded());
  Director::getInstance()->purge();
}

}  // namespace
}  // namespace engine
