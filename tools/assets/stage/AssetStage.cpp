// asset_stage SCENE OUT.png [SECONDS [ROOT]]: built assets drawn by the engine itself, offscreen,
// after SECONDS of game time (default 1), to look at them as the game will show them. ROOT is the
// asset folder (default: the build's).
//   home        the home screen's background, jungle skeleton, start bar and settings button
//   characters  ROOT/bamsi.json ... ROOT/halla.json side by side, each playing one of 1-4
// Exit 77 when no GL context can be made (as the render demo does).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/platform/Application.h"
#include "engine/platform/HeadlessLoop.h"
#include "engine/setup/OffscreenContext.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"

namespace {

using namespace engine;

void add(Node* parent, Node* child, float x, float y, Vec2 anchor = Vec2(0.5f, 0.5f), int z = 0) {
  if (!child) return;
  child->setAnchorPoint(anchor);
  child->setPosition(x, y);
  parent->addChild(child, z);
}

Scene* homeScene() {
  Scene* scene = Scene::create();
  SpriteFrameCache::getInstance().addSheet("data_item2.plist");
  Sprite* bg = Sprite::create("back_jungle.jpg");
  add(scene, bg, 0, 0, Vec2(0, 0));
  auto* jungle = SkeletonAnimation::createWithJsonFile("jungle.json", "jungle.atlas", 1);
  if (jungle && bg) {
    jungle->setPosition(516, 315);
    bg->addChild(jungle);
    jungle->setAnimation(1, "1", true);
  }
  add(scene, Sprite::createWithSpriteFrameName("start_bar2.png"), 511, 91, Vec2(0.5f, 0.5f), 3);
  add(scene, Sprite::create("image/main/button_setup.png"), 967, 605, Vec2(0.5f, 1), 3);
  return scene;
}

Scene* charactersScene() {
  Scene* scene = Scene::create();
  add(scene, LayerColor::create(Color4B(200, 235, 255, 255)), 0, 0, Vec2(0, 0));
  const char* names[] = {"bamsi", "dodam", "nyara", "gomu", "halla"};
  for (int i = 0; i < 5; ++i) {
    const std::string base = names[i];
    auto* c = SkeletonAnimation::createWithJsonFile(base + ".json", base + ".atlas", 1);
    if (!c) continue;
    c->setPosition(112 + 200 * i, 150);
    scene->addChild(c);
    c->setAnimation(0, std::to_string(1 + i % 4), true);
  }
  return scene;
}

class StageApp : public Application {
 public:
  explicit StageApp(std::string scene) : _scene(std::move(scene)) {}
  void initGLContextAttrs() override { setGLContextAttrs(GLContextAttrs()); }
  bool applicationDidFinishLaunching() override {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    director->setDesignResolutionSize(1024, 614);
    Scene* scene = _scene == "home"         ? homeScene()
                   : _scene == "characters" ? charactersScene()
                                            : nullptr;
    if (!scene) return false;
    director->runWithScene(scene);
    return true;
  }

 private:
  std::string _scene;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: asset_stage home|characters OUT.png [SECONDS [ROOT]]\n");
    return 2;
  }
  FileUtils::getInstance().setSearchRoot(argc == 5 ? argv[4] : HANGUL_ASSET_DIR);
  std::unique_ptr<OffscreenContext> context = OffscreenContext::create();
  if (!context) return 77;
  Director::getInstance()->setRenderer(&context->renderer());
  StageApp app(argv[1]);
  HeadlessLoop loop(app);
  if (!loop.launch()) {
    std::fprintf(stderr, "asset_stage: unknown scene %s\n", argv[1]);
    return 2;
  }
  loop.runUntil(argc >= 4 ? std::atof(argv[3]) : 1.0);
  bool saved = false;
  context->renderer().requestCapture([&](Image frame) { saved = saveScreenshot(frame, argv[2]); });
  loop.step();
  Director::getInstance()->purge();
  Director::getInstance()->setRenderer(nullptr);
  return saved ? 0 : 1;
}
