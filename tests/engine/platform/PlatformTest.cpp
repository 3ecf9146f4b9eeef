// Where a port draws the design area and how its pointer positions become design points: a
// port that keeps the aspect letterboxes, at the surface's own pixels on a dense one; the
// others stretch the design area over the whole surface.

#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/testing/Harness.h"

namespace {

class Port : public engine::Platform {
 public:
  Port(engine::Application& app, engine::Surface surface, bool keep)
      : Platform(app), _surface(surface), _keep(keep) {}
  engine::Surface surface() const override { return _surface; }
  using Platform::toDesign;

 protected:
  bool keepsAspect() const override { return _keep; }

 private:
  engine::Surface _surface;
  bool _keep;
};

struct NoApp : engine::Application {
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
};

TEST(Platform, TheDesignAreaKeepsItsAspectWhereThePortAsksAndInputFollowsIt) {
  struct ViewportRenderer : engine::NullRenderer {
    void setViewport(int x, int y, int w, int h) override { viewport = {x, y, w, h}; }
    std::array<int, 4> viewport{};
  } renderer;
  engine::testing::Harness h;  // 1024 x 614
  h.director().setRenderer(&renderer);
  NoApp app;
  struct Case {
    const char* what;
    engine::Surface surface;
    bool keep;
    std::array<int, 4> viewport;  // drawable pixels from the bottom-left
    engine::Vec2 point;           // the port's own pixels, y down
    engine::Vec2 design;
  } cases[] = {
      {"wide window", {2048, 614, 1}, true, {512, 0, 1024, 614}, {512, 614}, {0, 0}},
      {"tall window", {1024, 1228, 1}, true, {0, 307, 1024, 614}, {1024, 307}, {1024, 614}},
      {"dense wide window", {4096, 1228, 2}, true, {1024, 0, 2048, 1228}, {1024, 307}, {512, 307}},
      {"on a bar", {2048, 614, 1}, true, {512, 0, 1024, 614}, {256, 307}, {-256, 307}},
      {"a phone's screen stretches", {2048, 614, 1}, false, {0, 0, 2048, 614}, {1024, 0},
       {512, 614}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Port port(app, c.surface, c.keep);
    port.surfaceChanged();
    EXPECT_EQ(renderer.viewport, c.viewport);
    const engine::Vec2 at = port.toDesign(c.point.x, c.point.y);
    EXPECT_TRUE(at.fuzzyEquals(c.design, 0.01f)) << at.x << ", " << at.y;
  }
  h.director().setRenderer(nullptr);
}

}  // namespace
