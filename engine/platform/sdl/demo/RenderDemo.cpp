// render_demo [--headless OUT.png]: a picture, a Korean label and a clipped sprite, shown in a
// window, or rendered offscreen once and written as PNG (exit 77 when no GL context exists).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Texture.h"
#include "engine/platform/Application.h"
#include "engine/platform/HeadlessLoop.h"
#include "engine/platform/sdl/WindowLoop.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/setup/Backends.h"
#include "engine/setup/OffscreenContext.h"

namespace {

using namespace engine;

// A w x h picture painted texel by texel (premultiplied RGBA, rows from the top).
template <class Paint>
Texture* paint(int w, int h, Paint&& texel) {
  Image image;
  image.width = w;
  image.height = h;
  // Widened before multiplying, so the byte count is not computed in int.
  image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Four bytes per texel, row after row: in a picture 240 wide, texel (2, 1) starts at byte (240
    // + 2) * 4 = 968.
    for (int x = 0; x < w; ++x) texel(x, y, &image.pixels[(static_cast<size_t>(y) * w + x) * 4]);
  }
  return Texture::create(std::move(image), "demo");
}

// The game's splash when the asset folder has it, else a painted sky over hills.
Sprite* picture() {
  if (FileUtils::getInstance().exists("splash.png")) return Sprite::create("splash.png");
  Texture* sky = paint(1024, 614, [](int x, int y, uint8_t* p) {
    // The skyline swings between rows 380 and 460; rows count downwards, so a larger y is ground.
    const float hill = 420 + 40 * std::sin(static_cast<float>(x) / 90.0f);
    const bool ground = static_cast<float>(y) > hill;
    // Sky reaches row 460 at most, where red is 120 + 76 = 196 and green 180 + 46 = 226, so both
    // fit a byte.
    p[0] = ground ? 90 : static_cast<uint8_t>(120 + y / 6);
    p[1] = ground ? 170 : static_cast<uint8_t>(180 + y / 10);
    p[2] = ground ? 70 : 250;
    p[3] = 255;
  });
  return Sprite::createWithTexture(sky);
}

// The game's font wins when the asset root has it; otherwise an absolute system path is returned
// without an existence check.
std::string fontFile() {
  const char* game = "font/BMJUA_ttf.ttf";
  if (FileUtils::getInstance().exists(game)) return game;
  return "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";
}

Scene* demoScene() {
  Scene* scene = Scene::create();
  Sprite* back = picture();
  // The title and the clipped card do not depend on the backdrop, so the scene goes on without
  // one.
  if (back) {
    back->setAnchorPoint(Vec2(0, 0));
    scene->addChild(back);
  }

  Label* title =
      Label::createWithTTF("안녕하세요! 한글 놀이", fontFile(), 56, Size(), TextAlign::Center);
  title->setTextColor(Color4B(255, 230, 80, 255));
  title->enableOutline(Color4B(60, 30, 10, 255), 3);
  title->enableShadow(Color4B(0, 0, 0, 160), Size(0, -4), 0);
  title->setPosition(512, 530);
  scene->addChild(title, 2);

  // A round window onto a striped, turned card.
  Texture* disc = paint(240, 240, [](int x, int y, uint8_t* p) {
    // The middle of 240 texels lies between 119 and 120, hence 119.5. A radius of 115 keeps the
    // disc off the picture's edge.
    const float dx = static_cast<float>(x) - 119.5f, dy = static_cast<float>(y) - 119.5f;
    const uint8_t a = dx * dx + dy * dy < 115 * 115 ? 255 : 0;
    // Premultiplied white: each colour channel equals the alpha.
    p[0] = p[1] = p[2] = p[3] = a;
  });
  Texture* stripes = paint(360, 360, [](int x, int y, uint8_t* p) {
    // x + y is constant along a diagonal, so sums 0 to 29 are red, 30 to 59 near white, and 60
    // starts red again.
    const bool red = ((x + y) / 30) % 2 == 0;
    p[0] = red ? 230 : 250;
    p[1] = red ? 60 : 250;
    p[2] = red ? 70 : 250;
    p[3] = 255;
  });
  ClippingNode* clip = ClippingNode::create(Sprite::createWithTexture(disc));
  // The disc's alpha is either 0 or 255, so a threshold halfway tells inside from outside.
  clip->setAlphaThreshold(0.5f);
  clip->setPosition(512, 250);
  Sprite* card = Sprite::createWithTexture(stripes);
  card->setRotation(20);
  clip->addChild(card);
  scene->addChild(clip, 1);
  return scene;
}

class DemoApp : public Application {
 public:
  void initGLContextAttrs() override { setGLContextAttrs(GLContextAttrs()); }
  bool applicationDidFinishLaunching() override {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    // Set before the scene is built, whose positions are in these units: x = 512 is the middle of
    // 1024.
    director->setDesignResolutionSize(1024, 614);
    director->runWithScene(demoScene());
    return true;
  }
};

int headless(const char* out) {
  std::unique_ptr<OffscreenContext> context = OffscreenContext::create();
  if (!context) return 77;
  // Installed before launch, so the scene is built with this renderer in place.
  Director::getInstance()->setRenderer(&context->renderer());
  DemoApp app;
  HeadlessLoop loop(app);
  if (!loop.launch()) return 1;
  bool saved = false;
  // Requested before the only step, so that its frame is the one captured. If the callback does
  // not run, saved stays false and the exit code is 1.
  context->renderer().requestCapture([&](Image frame) { saved = saveScreenshot(frame, out); });
  loop.step();
  // Done while the GL context still exists; the renderer is then detached because context destroys
  // it on return.
  Director::getInstance()->purge();
  Director::getInstance()->setRenderer(nullptr);
  if (!saved) return 1;
  std::printf("render_demo: wrote %s\n", out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  FileUtils::getInstance().setSearchRoot(HANGUL_ASSET_DIR);
  if (argc == 3 && std::strcmp(argv[1], "--headless") == 0) return headless(argv[2]);
  if (argc != 1) {
    std::fprintf(stderr, "usage: render_demo [--headless OUT.png]\n");
    return 2;
  }
  DemoApp app;
  // Declared after app, which it refers to, so the loop is destroyed first.
  WindowLoop loop(app, createGlRenderer);
  if (!loop.launch()) return 1;
  return loop.run();
}
