// Scenes of real nodes drawn offscreen through the GL renderer, sampled pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/asset/SpriteFrame.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"
#include "tests/engine/render/Offscreen.h"

namespace engine {
namespace {

using namespace offscreen;

// One colour for the whole picture, so a probe anywhere inside it expects the same value and
// scaling cannot blur an edge into it.
Texture* solid(int w, int h, Rgba c) {
  return texture(w, h, [c](int, int) { return c; });
}

// With the anchor at (0, 0) the position is the lower-left corner, so the edges a probe tests can
// be read off the numbers. Returning the sprite lets the call sit inside addChild. This is not
// offscreen::at, which reads a pixel.
Sprite* at(Sprite* s, float x, float y) {
  s->setAnchorPoint(Vec2(0, 0));
  s->setPosition(x, y);
  return s;
}

// A design point, counted from the bottom-left, and the colour due there. expectPixel compares
// red, green and blue within 3 and leaves alpha out.
struct Probe {
  int x, y;
  Rgba want;
};

// build is a function rather than a ready scene because its nodes must be made after the loop has
// set up the harness and the renderer for that case.
struct Case {
  const char* name;
  std::function<void(Scene*)> build;
  std::vector<Probe> probes;
};

class SceneRenderTest : public OffscreenTest {};

TEST_F(SceneRenderTest, NodesDrawWhereAndHowTheySay) {
  const Case cases[] = {
      {"a full-screen colour layer",
       [](Scene* s) { s->addChild(LayerColor::create(Color4B(10, 200, 30, 255))); },
       {{0, 0, {10, 200, 30, 255}},
        {1023, 613, {10, 200, 30, 255}},
        {512, 307, {10, 200, 30, 255}}}},
      {"a sprite at anchor (0, 0) covers exactly its rectangle",
       [](Scene* s) {
         // 64 x 32 from (100, 100) ends at column 163 and row 131. The probes take both extreme
         // corners and the first pixel outside each side, so a shift of one pixel fails.
         s->addChild(at(Sprite::createWithTexture(solid(64, 32, kRedPx)), 100, 100));
       },
       {{100, 100, kRedPx},
        {163, 131, kRedPx},
        {99, 110, kBlackPx},
        {164, 110, kBlackPx},
        {110, 99, kBlackPx},
        {110, 132, kBlackPx}}},
      {"opacity 128 blends half",
       [](Scene* s) {
         // White at 128/255 over blue: red and green rise to 128, while blue gets 128 from the
         // sprite and 127 from below, 255 again. The probe at x = 150 is past the sprite and shows
         // the layer untouched.
         s->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
         Sprite* white = at(Sprite::createWithTexture(solid(100, 100, kWhitePx)), 0, 0);
         white->setOpacity(128);
         s->addChild(white);
       },
       {{50, 50, {128, 128, 255, 255}}, {150, 50, kBluePx}}},
      {"a mirrored sprite shows its right edge on the left",
       [](Scene* s) {
         Sprite* sprite = Sprite::createWithTexture(
             texture(20, 20, [](int x, int) { return x < 10 ? kRedPx : kGreenPx; }));
         sprite->setPosition(200, 200);
         // The sprite spans x from 100 to 300 and its colours meet at 200. Red is on the left in
         // the texture, so finding green at 150 proves the flip; 95 lies just outside.
         sprite->setScale(-10, 1);  // 200 wide, centred on x = 200
         s->addChild(sprite);
       },
       {{150, 200, kGreenPx}, {250, 200, kRedPx}, {95, 200, kBlackPx}}},
      {"a rotated frame from a sheet draws upright",
       [](Scene* s) {
         // A 20 x 40 picture, red above blue, stored turned clockwise: red on the right.
         Texture* sheet = texture(40, 20, [](int x, int) { return x >= 20 ? kRedPx : kBluePx; });
         // The rectangle gives the upright size, 20 x 40, though the sheet holds the picture as 40
         // x 20; the true flag marks it as turned. Drawn upright, blue fills y 100 to 119 and red
         // 120 to 139, and x = 321 is already outside.
         SpriteFrame* frame =
             SpriteFrame::create(sheet, Rect(0, 0, 20, 40), true, Vec2(), Size(20, 40));
         s->addChild(at(Sprite::createWithSpriteFrame(frame), 300, 100));
       },
       {{310, 105, kBluePx}, {310, 135, kRedPx}, {321, 110, kBlackPx}}},
      {"a trimmed frame sits at its offset inside its original size",
       [](Scene* s) {
         // 20 x 20 stored pixels of a 40 x 40 picture, 5 right of and 5 above its centre.
         SpriteFrame* frame = SpriteFrame::create(solid(20, 20, kGreenPx), Rect(0, 0, 20, 20),
                                                  false, Vec2(5, 5), Size(40, 40));
         // The original 40 x 40 has its centre at 420; the offset moves the stored pixels' centre
         // to 425, so they cover 415 to 434 both ways. 413 and 436 fall within the original size
         // but in its trimmed, empty border.
         Sprite* sprite = at(Sprite::createWithSpriteFrame(frame), 400, 400);
         // Size and anchor follow the untrimmed picture, so trimming a frame in the sheet does not
         // move the sprite.
         EXPECT_EQ(sprite->getContentSize(), Size(40, 40));
         s->addChild(sprite);
       },
       {{416, 416, kGreenPx}, {434, 434, kGreenPx}, {413, 420, kBlackPx}, {420, 436, kBlackPx}}},
      {"tint and cascaded opacity",
       [](Scene* s) {
         // A white texture multiplied by the tint gives the tint itself, so the probe can expect
         // pure red.
         Sprite* tinted = at(Sprite::createWithTexture(solid(50, 50, kWhitePx)), 800, 500);
         tinted->setColor(Color3B(255, 0, 0));
         s->addChild(tinted);
         Node* parent = Node::create();
         // The child's own opacity is never set. Its grey of 128 over the black background can
         // only come from the parent's 128 passed down.
         parent->setCascadeOpacityEnabled(true);
         parent->setOpacity(128);
         parent->addChild(at(Sprite::createWithTexture(solid(50, 50, kWhitePx)), 900, 500));
         s->addChild(parent);
       },
       {{825, 525, kRedPx}, {925, 525, {128, 128, 128, 255}}}},
      {"a nine-slice panel keeps its corners unscaled",
       [](Scene* s) {
         // 30 x 30: red 10 x 10 corners, green edges, blue centre.
         Texture* panel = texture(30, 30, [](int x, int y) {
           const bool edgeX = x < 10 || x >= 20, edgeY = y < 10 || y >= 20;
           return edgeX && edgeY ? kRedPx : edgeX || edgeY ? kGreenPx : kBluePx;
         });
         // The second rectangle is the stretchable centre, which leaves a border of 10 on each
         // side. At 200 x 100 the centre covers x 510 to 689 and y 310 to 389; with stretched
         // corners the probes at x = 540 and x = 660 would be red instead of green.
         Scale9Sprite* nine = Scale9Sprite::createWithSpriteFrame(
             SpriteFrame::create(panel, Rect(0, 0, 30, 30)), Rect(10, 10, 10, 10));
         nine->setContentSize(Size(200, 100));
         nine->setAnchorPoint(Vec2(0, 0));
         nine->setPosition(500, 300);
         s->addChild(nine);
       },
       // Stretched corners would reach 66 x 33 points; the edges between them stretch.
       {{505, 305, kRedPx},
        {695, 395, kRedPx},
        {540, 305, kGreenPx},
        {505, 340, kGreenPx},
        {660, 395, kGreenPx},
        {600, 350, kBluePx}}},
      {"a clipping node shows its child only where the stencil is opaque",
       [](Scene* s) {
         Texture* half = texture(100, 50, [](int x, int) {
           return x < 50 ? kWhitePx : Rgba{0, 0, 0, 0};
         });
         // The stencil's position is relative to the clipping node, so its opaque half lands on x
         // 600 to 649 and y 100 to 149.
         ClippingNode* clip = ClippingNode::create(at(Sprite::createWithTexture(half), 0, 0));
         clip->setAlphaThreshold(0.5f);
         clip->setPosition(600, 100);
         // The child covers x 500 to 799 and y 0 to 299, more than the stencil on every side. Each
         // black probe would therefore be red without clipping: 660 is under the transparent half,
         // 590 left of the stencil, and y = 160 above it.
         clip->addChild(at(Sprite::createWithTexture(solid(300, 300, kRedPx)), -100, -100));
         s->addChild(clip);
       },
       {{610, 110, kRedPx}, {660, 110, kBlackPx}, {590, 110, kBlackPx}, {610, 160, kBlackPx}}},
      {"an invisible parent hides its children",
       [](Scene* s) {
         Node* parent = Node::create();
         parent->setVisible(false);
         parent->addChild(at(Sprite::createWithTexture(solid(50, 50, kRedPx)), 0, 0));
         s->addChild(parent);
         // A visible sibling shows that the frame was drawn at all; black at (25, 25) alone would
         // also fit an empty frame.
         s->addChild(at(Sprite::createWithTexture(solid(50, 50, kGreenPx)), 100, 0));
       },
       {{25, 25, kBlackPx}, {125, 25, kGreenPx}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness for each case, so that no scene or node of one case shows in the next.
    testing::Harness h;
    Director::getInstance()->setRenderer(&renderer());
    Scene* scene = Scene::create();
    c.build(scene);
    h.run(scene);
    Image frame;
    // The capture has to be requested before the step whose frame it takes; the callback has
    // filled the image by the time step returns.
    renderer().requestCapture([&](Image image) { frame = std::move(image); });
    h.step();
    // Stops the test before the probes index into an image that never arrived or has another
    // width.
    ASSERT_EQ(frame.width, 1024);
    for (const Probe& p : c.probes) expectPixel(frame, p.x, p.y, p.want);
  }
}

}  // namespace
}  // namespace engine
