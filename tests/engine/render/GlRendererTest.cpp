#include "engine/render/opengl/GlRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Ref.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/Screenshot.h"
#include "engine/text/TextLayout.h"
#include "tests/engine/render/Batching.h"
#include "tests/engine/render/Offscreen.h"

namespace engine {
namespace {

using namespace offscreen;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";
const Size kDesign(1024, 614);

using batching::quad;

const Color4F kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kWhite(1, 1, 1, 1);

class GlRendererTest : public offscreen::OffscreenTest {
 protected:
  // One frame recorded by `draw`, then executed and captured at the design size.
  Image frame(const std::function<void(DrawList&)>& draw) {
    record(draw);
    Image out;
    renderer().requestCapture([&](Image image) { out = std::move(image); });
    renderer().draw(list, previous);
    EXPECT_EQ(out.width, 1024);
    EXPECT_EQ(out.height, 614);
    return out;
  }
  // The next frame as `draw` records it, the one before kept.
  void record(const std::function<void(DrawList&)>& draw, const Size& design = kDesign) {
    std::swap(list, previous);
    list.begin(design);
    draw(list);
    list.end();
  }

  GlyphAtlas atlas;
  DrawList list{&atlas}, previous{&atlas};
};

TEST_F(GlRendererTest, QuadsCoverExactlyTheirRectanglesPictureUpright) {
  // Quadrants of the picture: top-left red, top-right green, bottom-left blue, bottom-right
  // white.
  Texture* tex = texture(4, 4, [](int x, int y) {
    if (y < 2) return x < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    return x < 2 ? Rgba{0, 0, 255, 255} : Rgba{255, 255, 255, 255};
  });
  Image image = frame([&](DrawList& r) {
    quad(r, Rect(0, 0, 1024, 614), Color4F(0.2f, 0.2f, 0.2f, 1));  // a full-screen layer
    quad(r, Rect(100, 100, 200, 100), kWhite, tex);
  });
  struct Probe {
    int x, y;
    Rgba want;
  } probes[] = {
      {0, 0, {51, 51, 51, 255}},    {1023, 613, {51, 51, 51, 255}},
      {99, 150, {51, 51, 51, 255}}, {300, 150, {51, 51, 51, 255}},  // just outside left / right
      {150, 99, {51, 51, 51, 255}}, {150, 200, {51, 51, 51, 255}},  // below / above
      {100, 199, kRedPx},           {299, 199, kGreenPx},           // top corners
      {100, 100, kBluePx},          {299, 100, kWhitePx},           // bottom corners
  };
  for (const Probe& p : probes) expectPixel(image, p.x, p.y, p.want);
}

TEST_F(GlRendererTest, TransformsAndOpacityBlendPremultiplied) {
  Texture* tex = texture(2, 1, [](int x, int) {
    return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
  });
  AffineTransform mirror;  // scale x -1 around x = 600
  mirror.a = -1;
  mirror.tx = 1200;
  AffineTransform quarterTurn;  // 90 degrees clockwise about (800, 300)
  quarterTurn.a = 0;
  quarterTurn.b = -1;
  quarterTurn.c = 1;
  quarterTurn.d = 0;
  quarterTurn.tx = 800 - 300;
  quarterTurn.ty = 300 + 800;
  const float half = 128 / 255.0f;
  Image image = frame([&](DrawList& r) {
    quad(r, Rect(0, 0, 1024, 614), kBlue);
    quad(r, Rect(0, 400, 200, 100), kWhite, tex);                               // plain: red left
    quad(r, Rect(500, 400, 200, 100), kWhite, tex, BlendMode::Normal, mirror);  // red right
    quad(r, Rect(700, 200, 200, 200), kWhite, tex, BlendMode::Normal, quarterTurn);
    quad(r, Rect(0, 0, 100, 100), Color4F(half, half, half, half));  // white at opacity 128
    quad(r, Rect(200, 0, 100, 100), Color4F(half, 0, 0, half), nullptr, BlendMode::Additive);
  });
  expectPixel(image, 50, 450, kRedPx);
  expectPixel(image, 150, 450, kGreenPx);
  expectPixel(image, 550, 450, kGreenPx);  // the mirrored copy shows its right edge on the left
  expectPixel(image, 650, 450, kRedPx);
  // Turned clockwise, the picture's left edge is on top.
  expectPixel(image, 800, 399, kRedPx);
  expectPixel(image, 800, 201, kGreenPx);
  expectPixel(image, 50, 50, {128, 128, 255, 255});  // half white over blue
  expectPixel(image, 250, 50, {128, 0, 255, 255});   // additive
}

TEST_F(GlRendererTest, ConsecutiveQuadsSharingStateGoOutInOneDrawCall) {
  Texture* a = texture(1, 1, [](int, int) { return Rgba{255, 0, 0, 255}; });
  Texture* b = texture(1, 1, [](int, int) { return Rgba{0, 255, 0, 255}; });
  auto font = Font::load(kFontFile, 30);
  ASSERT_NE(font, nullptr);
  const TextLayout text = TextLayout::make(*font, U"한글 Ag", TextStyle());
  for (const batching::Case& c : batching::cases(a, b, *font, text)) {
    SCOPED_TRACE(c.name);
    frame(c.draw);
    EXPECT_EQ(renderer().getFrameStats().drawCalls, c.drawCalls);
    EXPECT_EQ(renderer().getFrameStats().quads, c.quads);
  }
}

TEST_F(GlRendererTest, ClipsShowContentOnlyWhereTheStencilPasses) {
  // Opaque on the left half, transparent on the right; alpha 100 at the very left column.
  Texture* stencil = texture(4, 1, [](int x, int) {
    if (x == 0) return Rgba{100, 100, 100, 100};
    return x < 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
  });
  const Rect area(0, 0, 400, 100);  // stencil texels 100 points wide each
  auto clip = [&](DrawList& r, float threshold, bool inverted, const Color4F& content) {
    r.beginMask(threshold);
    quad(r, area, kWhite, stencil);
    r.beginContent(inverted);
    quad(r, Rect(0, 0, 1024, 614), content);
  };
  struct Case {
    const char* name;
    std::function<void(DrawList&)> draw;
    Rgba at50, at150, at250, at600;
  } cases[] = {
      {"threshold 0.5",
       [&](DrawList& r) {
         clip(r, 0.5f, false, kRed);
         r.endClip();
       },
       kBlackPx, kRedPx, kBlackPx, kBlackPx},
      {"threshold 0 takes the drawn area",
       [&](DrawList& r) {
         clip(r, 0, false, kRed);
         r.endClip();
       },
       kRedPx, kRedPx, kRedPx, kBlackPx},
      {"inverted",
       [&](DrawList& r) {
         clip(r, 0.5f, true, kRed);
         r.endClip();
       },
       kRedPx, kBlackPx, kRedPx, kRedPx},
      {"nested inside a clip",
       [&](DrawList& r) {
         r.beginMask(0);
         quad(r, Rect(100, 0, 300, 100), kWhite);  // outer: from x = 100
         r.beginContent(false);
         clip(r, 0, false, kGreen);  // inner: up to x = 400
         r.endClip();
         quad(r, Rect(500, 0, 200, 100), kBlue);  // still clipped by the outer
         r.endClip();
         quad(r, Rect(550, 0, 100, 50), kRed);  // after both: everywhere
       },
       kBlackPx, kGreenPx, kGreenPx, kRedPx},
      {"inverted inside a clip",
       [&](DrawList& r) {
         r.beginMask(0);
         quad(r, Rect(100, 0, 924, 100), kWhite);
         r.beginContent(false);
         clip(r, 0.5f, true, kGreen);  // the outer area minus the opaque half
         r.endClip();
         r.endClip();
       },
       kBlackPx, kBlackPx, kGreenPx, kGreenPx},
      {"deeper than the stencil counts: the outer clips still hold",
       [&](DrawList& r) {
         clip(r, 0.5f, false, kBlue);
         for (int i = 0; i < 200; ++i) {
           r.beginMask(0);
           quad(r, Rect(0, 0, 1024, 614), kWhite);
           r.beginContent(false);
         }
         quad(r, Rect(0, 0, 1024, 614), kRed);
         for (int i = 0; i < 200; ++i) r.endClip();
         r.endClip();
       },
       kBlackPx, kRedPx, kBlackPx, kBlackPx},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = frame(c.draw);
    expectPixel(image, 50, 50, c.at50);
    expectPixel(image, 150, 50, c.at150);
    expectPixel(image, 250, 50, c.at250);
    expectPixel(image, 600, 25, c.at600);
  }
}

// Batches whose colours are only opacity carry the colour in one value; the pixels must be
// exactly those of the four-value path, which a tinted quad in the same batch (off screen)
// forces. Turned, scaled, faded quads of a picture with soft edges, also as a mask.
TEST_F(GlRendererTest, OpacityOnlyBatchesDrawExactlyThePixelsOfTintedOnes) {
  Texture* picture = texture(64, 64, [](int x, int y) {
    const int a = (x * 4 + y * 3) % 256;
    return Rgba{(x * 9) * a / 255 % 256, (y * 5) * a / 255, 200 * a / 255, a};
  });
  auto sprites = [&](DrawList& r, bool tinted, int count, float x0) {
    for (int i = 0; i < count; ++i) {
      const float o = static_cast<float>(40 + i * 37 % 216) / 255;
      const float angle = static_cast<float>(i) * 0.37f;
      AffineTransform t;
      t.a = std::cos(angle) * (0.5f + static_cast<float>(i % 5) * 0.3f);
      t.b = std::sin(angle);
      t.c = -std::sin(angle);
      t.d = std::cos(angle) * 0.8f;
      t.tx = x0 + static_cast<float>(i * 53 % 500);
      t.ty = static_cast<float>(i * 31 % 560) + 20;
      quad(r, Rect(-20, -20, 40.5f, 40.25f), Color4F(o, o, o, o), picture, BlendMode::Normal, t);
    }
    if (tinted) quad(r, Rect(-400, -400, 10, 10), Color4F(1, 0, 0, 1), picture);
  };
  auto scene = [&](bool tinted) {
    return frame([&](DrawList& r) {
      quad(r, Rect(0, 0, 1024, 614), Color4F(0.2f, 0.3f, 0.4f, 1));
      sprites(r, tinted, 120, 0);
      r.beginMask(0.3f);
      sprites(r, tinted, 40, 520);
      r.beginContent(false);
      quad(r, Rect(500, 0, 524, 614), Color4F(0.5f, 0.5f, 0.5f, 0.5f), picture);
      r.endClip();
    });
  };
  const Image opacityOnly = scene(false), tinted = scene(true);
  ASSERT_EQ(opacityOnly.pixels.size(), tinted.pixels.size());
  size_t differ = 0;
  for (size_t i = 0; i < tinted.pixels.size(); ++i)
    differ += opacityOnly.pixels[i] != tinted.pixels[i];
  EXPECT_EQ(differ, 0u);
  expectPixel(opacityOnly, 1000, 10, {51, 77, 102, 255});  // the mask holds nothing there
}

// An opaque colour over the whole screen outside any clip becomes the frame's clear: what it
// hides is neither drawn nor uploaded, and the pixels are those of drawing everything, which
// the same cover drawn as two halves (never taken for a cover) does.
TEST_F(GlRendererTest, AnOpaqueColourOverTheScreenHidesWhatCameBeforeIt) {
  const Rect screen(0, 0, 1024, 614);
  const float almost = 254 / 255.0f;
  Texture* white = texture(1, 1, [](int, int) { return Rgba{255, 255, 255, 255}; });
  struct Case {
    const char* name;
    Rect cover;
    Color4F colour;
    bool textured, additive, clipped, colourBefore, pictureAfter;
    bool halfTwice;  // its four corners, but one triangle drawn twice: half the screen
    bool hides;
    unsigned shown;  // draw calls that reach the pixels when drawn as one quad
  } cases[] = {
      {"opaque black", screen, Color4F(0, 0, 0, 1), false, false, false, false, false, false, true,
       0},
      {"a colour, beyond the edges", Rect(-10, -20, 1100, 700), Color4F(0.2f, 0.4f, 0.6f, 1), false,
       false, false, false, false, false, true, 0},
      {"a picture drawn after it", screen, Color4F(0, 0, 0, 1), false, false, false, false, true,
       false, true, 1},
      {"a colour before it in its batch", screen, Color4F(0.5f, 0, 0, 1), false, false, false, true,
       false, false, true, 0},
      {"alpha 254", screen, Color4F(0, 0, 0, almost), false, false, false, false, false, false,
       false, 2},  // in one batch with the blue quad
      {"one pixel short", Rect(0, 0, 1023, 614), Color4F(0, 0, 0, 1), false, false, false, false,
       false, false, false, 2},
      {"one triangle twice", screen, Color4F(0, 0, 0, 1), false, false, false, false, false, true,
       false, 2},
      {"textured", screen, Color4F(0, 0, 0, 1), true, false, false, false, false, false, false, 3},
      {"additive", screen, Color4F(0, 0, 0.5f, 1), false, true, false, false, false, false, false,
       3},
      {"inside a clip", screen, Color4F(0, 0, 0, 1), false, false, true, false, false, false, false,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture* hidden = texture(2, 2, [](int x, int y) { return Rgba{x * 255, y * 255, 128, 255}; });
    Texture* top = texture(1, 1, [](int, int) { return Rgba{0, 255, 0, 255}; });
    auto scene = [&](bool halves) {
      return frame([&](DrawList& r) {
        quad(r, Rect(100, 100, 300, 200), kWhite, hidden);
        quad(r, Rect(600, 100, 300, 200), Color4F(0, 0, 1, 1));
        if (c.clipped) {
          r.beginMask(0);
          quad(r, Rect(0, 0, 700, 614), kWhite);
          r.beginContent(false);
        }
        if (c.colourBefore) quad(r, Rect(700, 400, 50, 50), Color4F(1, 1, 0, 1));
        const Texture* coverTexture = c.textured ? white : nullptr;
        const BlendMode blend = c.additive ? BlendMode::Additive : BlendMode::Normal;
        if (c.halfTwice) {
          const Color4B colour = vertexColor(c.colour);
          const Vertex v[4] = {{{0, 0}, colour, {}},
                               {{1024, 0}, colour, {}},
                               {{0, 614}, colour, {}},
                               {{1024, 614}, colour, {}}};
          const uint16_t twice[6] = {0, 1, 2, 0, 1, 2};
          r.addTriangles(nullptr, v, 4, twice, 6, blend);
        } else if (halves) {
          Rect left = c.cover, right = c.cover;
          left.size.width = 512 - c.cover.origin.x;
          right.origin.x = 512;
          right.size.width = c.cover.getMaxX() - 512;
          quad(r, left, c.colour, coverTexture, blend);
          quad(r, right, c.colour, coverTexture, blend);
        } else {
          quad(r, c.cover, c.colour, coverTexture, blend);
        }
        if (c.clipped) r.endClip();
        if (c.pictureAfter) quad(r, Rect(200, 200, 100, 100), kWhite, top);
      });
    };
    const Image once = scene(false);
    EXPECT_EQ(renderer().getFrameStats().shownDrawCalls, c.shown);
    EXPECT_EQ(hidden->backendData() == nullptr, c.hides);  // never uploaded
    const Image everything = scene(true);
    ASSERT_EQ(once.pixels.size(), everything.pixels.size());
    EXPECT_TRUE(once.pixels == everything.pixels);
    if (c.pictureAfter) expectPixel(once, 250, 250, kGreenPx);
  }
}

TEST_F(GlRendererTest, TexturesUploadOnFirstDrawAndLeaveWithTheTexture) {
  const size_t before = renderer().residentTextureCount();
  Texture* tex = texture(8, 8, [](int, int) { return Rgba{0, 0, 255, 255}; });
  tex->retain();
  AutoreleasePool::getInstance().drain();
  EXPECT_EQ(renderer().residentTextureCount(), before);  // not drawn yet

  frame([&](DrawList& r) { quad(r, Rect(0, 0, 10, 10), kWhite, tex); });
  EXPECT_EQ(renderer().getFrameStats().textureUploads, 1u);
  EXPECT_EQ(renderer().residentTextureCount(), before + 1);
  frame([&](DrawList& r) { quad(r, Rect(0, 0, 10, 10), kWhite, tex); });
  EXPECT_EQ(renderer().getFrameStats().textureUploads, 0u);

  // Prepared ahead (a preloaded picture): the frame that prepares it uploads it, the first
  // one drawing it uploads nothing and shows it right.
  Texture* early = texture(8, 8, [](int, int) { return Rgba{0, 255, 0, 255}; });
  early->retain();
  AutoreleasePool::getInstance().drain();
  frame([&](DrawList&) { renderer().prepareTexture(*early); });
  EXPECT_EQ(renderer().getFrameStats().textureUploads, 1u);
  EXPECT_EQ(renderer().residentTextureCount(), before + 2);
  const Image shown = frame([&](DrawList& r) { quad(r, Rect(0, 0, 10, 10), kWhite, early); });
  EXPECT_EQ(renderer().getFrameStats().textureUploads, 0u);
  expectPixel(shown, 5, 5, Rgba{0, 255, 0, 255});

  tex->release();  // what the texture cache does when it drops the last user
  early->release();
  EXPECT_EQ(renderer().residentTextureCount(), before);
}

// A picture of a file keeps no CPU copy once on the GPU, whichever renderer took it; asked
// for, its pixels are read again as they were, and a renderer of another context uploads them
// again. A picture made in memory has nothing to read again and keeps its pixels.
TEST_F(GlRendererTest, APictureOfAFileLetsItsPixelsGoOnceUploaded) {
  FileUtils::getInstance().setSearchRoot(std::string(HANGUL_SOURCE_DIR) + "/tests/fixtures/asset/");
  const Image decoded = Image::load("picture.jpg");
  ASSERT_FALSE(decoded.empty());
  NullRenderer null;
  struct Case {
    const char* renderer;
    std::function<void(Texture*)> draw;
  } cases[] = {
      {"GL",
       [&](Texture* t) { frame([&](DrawList& r) { quad(r, Rect(0, 0, 10, 10), kWhite, t); }); }},
      {"null",
       [&](Texture* t) {
         record([&](DrawList& r) { quad(r, Rect(0, 0, 10, 10), kWhite, t); });
         null.draw(list, previous);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderer);
    TextureCache::getInstance().removeAll();
    Texture* file = TextureCache::getInstance().load("picture.jpg");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->holdsPixels());
    c.draw(file);
    EXPECT_FALSE(file->holdsPixels());
    EXPECT_EQ(file->byteSize(), decoded.pixels.size());
    EXPECT_TRUE(file->pixels() == decoded.pixels);
    EXPECT_EQ(file->texelRgba(3, 4), Texture::create(Image(decoded), "copy")->texelRgba(3, 4));
  }
  // Another context's renderer finds the GPU copy not its own and uploads the pixels again.
  Texture* file = TextureCache::getInstance().load("picture.jpg");
  frame([&](DrawList& r) { quad(r, Rect(0, 0, 10, 10), kWhite, file); });
  ASSERT_FALSE(file->holdsPixels());
  std::unique_ptr<OffscreenContext> other = OffscreenContext::create();
  ASSERT_NE(other, nullptr);
  other->makeCurrent();
  GlRenderer& second = other->renderer();
  const Size size(static_cast<float>(decoded.width), static_cast<float>(decoded.height));
  record([&](DrawList& r) { quad(r, Rect(Vec2(), size), kWhite, file); }, size);
  Image shown;
  second.requestCapture([&](Image image) { shown = std::move(image); });
  second.draw(list, previous);
  EXPECT_EQ(second.getFrameStats().textureUploads, 1u);
  EXPECT_FALSE(file->holdsPixels());
  const Rgba want{decoded.pixels[0], decoded.pixels[1], decoded.pixels[2], 255};
  expectPixel(shown, 0, decoded.height - 1, want, 8);
  other.reset();
  context()->makeCurrent();

  Texture* memory = texture(4, 4, [](int, int) { return kRedPx; });
  frame([&](DrawList& r) { quad(r, Rect(0, 0, 10, 10), kWhite, memory); });
  EXPECT_TRUE(memory->holdsPixels());
  TextureCache::getInstance().removeAll();
}

TEST_F(GlRendererTest, GlyphsAreRasterisedOnceAndDrawnWithTheirOutline) {
  auto font = Font::load(kFontFile, 60);
  ASSERT_NE(font, nullptr);
  TextLayout layout = TextLayout::make(*font, U"한글 Ag", TextStyle());
  AffineTransform place;
  place.tx = 100;
  place.ty = 300;
  auto text = [&](DrawList& r) {
    quad(r, Rect(0, 0, 1024, 614), Color4F(0.5f, 0.5f, 0.5f, 1));
    r.addGlyphs(*font, layout, 4, Vec2(), place, Color4F(0, 0, 0, 1), BlendMode::Normal);
    r.addGlyphs(*font, layout, 0, Vec2(), place, kWhite, BlendMode::Normal);
  };
  Image image = frame(text);
  EXPECT_GT(renderer().getFrameStats().glyphsRasterised, 0u);
  // Somewhere along the text, white glyph pixels with black outline pixels beside them.
  int white = 0, black = 0;
  for (int x = 100; x < 100 + static_cast<int>(layout.width); ++x) {
    for (int y = 290; y < 360; ++y) {
      Rgba p = at(image, x, y);
      white += p.r > 240 && p.g > 240;
      black += p.r < 15 && p.g < 15;
    }
  }
  EXPECT_GT(white, 200);
  EXPECT_GT(black, 200);
  expectPixel(image, 50, 300, {128, 128, 128, 255});  // left of the text

  const uint64_t rasterised = Font::rasterisedCount();
  frame(text);
  EXPECT_EQ(Font::rasterisedCount(), rasterised);
  EXPECT_EQ(renderer().getFrameStats().glyphsRasterised, 0u);
  EXPECT_EQ(renderer().getFrameStats().textureUploads, 0u);
  EXPECT_EQ(renderer().getFrameStats().drawCalls, 2u);  // background, then all glyphs of a page
}

TEST_F(GlRendererTest, AScreenshotIsThePngOfTheDesignFrame) {
  Image image = frame([&](DrawList& r) {
    quad(r, Rect(0, 0, 512, 614), kRed);
    quad(r, Rect(512, 0, 512, 307), Color4F(0, 0.5f, 0, 0.5f));
  });
  const std::string path = ::testing::TempDir() + "render_shot.png";
  ASSERT_TRUE(saveScreenshot(image, path));
  Image back = Image::load(path);
  ASSERT_EQ(back.width, 1024);
  ASSERT_EQ(back.height, 614);
  expectPixel(back, 10, 10, kRedPx);
  expectPixel(back, 600, 10, {0, 128, 0, 255});
  expectPixel(back, 600, 500, kBlackPx);
  std::remove(path.c_str());

  // Through the renderer, as the desktop program asks for one; a renderer without pixels
  // writes nothing.
  bool saved = false;
  requestScreenshot(renderer(), path, [&](bool ok) { saved = ok; });
  frame([](DrawList&) {});
  EXPECT_TRUE(saved);
  EXPECT_EQ(Image::load(path).width, 1024);
  std::remove(path.c_str());
  NullRenderer none;
  requestScreenshot(none, path, [&](bool ok) { saved = ok; });
  EXPECT_FALSE(saved);
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(GlRendererTest, UnchangedFramesAreLeftUndrawnAndCapturedFramesAreAlwaysRight) {
  GlRenderer& r = renderer();
  Texture* tex = texture(1, 1, [](int, int) { return Rgba{0, 255, 0, 255}; });
  auto font = Font::load(kFontFile, 40);
  ASSERT_NE(font, nullptr);
  const TextLayout text = TextLayout::make(*font, U"한글", TextStyle());
  AffineTransform place;
  place.tx = 600;
  place.ty = 300;
  // One frame: a green square at x, the text; captured when asked.
  auto step = [&](float x, bool capture) {
    record([&](DrawList& l) {
      quad(l, Rect(x, 100, 100, 100), kWhite, tex);
      l.addGlyphs(*font, text, 0, Vec2(), place, kWhite, BlendMode::Normal);
    });
    Image image;
    if (capture) r.requestCapture([&](Image i) { image = std::move(i); });
    r.draw(list, previous);
    return image;
  };

  r.setSkipUnchangedFrames(true);
  struct Case {
    const char* name;
    float x;
    bool exposed, presented;
  } cases[] = {
      {"first frame", 100, false, true}, {"same again", 100, false, false},
      {"moved", 300, false, true},       {"still", 300, false, false},
      {"exposed", 300, true, true},      {"still after", 300, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exposed) r.redrawNextFrame();
    step(c.x, false);
    EXPECT_EQ(r.framePresented(), c.presented);
    EXPECT_EQ(r.getFrameStats().drawCalls, 2u);  // counted alike, drawn or not
  }
  Image still = step(300, true);  // a screenshot of an undrawn frame has the frame
  EXPECT_FALSE(r.framePresented());
  expectPixel(still, 350, 150, kGreenPx);
  r.setSkipUnchangedFrames(false);

  // Headless with screenshots: the picture and the glyphs first seen in undrawn frames are
  // uploaded in time for the captured one.
  r.setDrawOnlyCapturedFrames(true);
  Texture* red = texture(1, 1, [](int, int) { return Rgba{255, 0, 0, 255}; });
  const TextLayout other = TextLayout::make(*font, U"말", TextStyle());
  auto redFrame = [&](bool capture) {
    record([&](DrawList& l) {
      quad(l, Rect(0, 0, 50, 50), kWhite, red);
      l.addGlyphs(*font, other, 0, Vec2(), place, kWhite, BlendMode::Normal);
    });
    Image image;
    if (capture) r.requestCapture([&](Image i) { image = std::move(i); });
    r.draw(list, previous);
    return image;
  };
  redFrame(false);
  EXPECT_FALSE(r.framePresented());
  Image shot = redFrame(true);
  EXPECT_TRUE(r.framePresented());
  expectPixel(shot, 25, 25, kRedPx);
  int lit = 0;
  for (int x = 600; x < 600 + static_cast<int>(other.width); ++x) {
    for (int y = 290; y < 340; ++y) lit += at(shot, x, y).r > 240;
  }
  EXPECT_GT(lit, 50);
  r.setDrawOnlyCapturedFrames(false);
}

}  // namespace
}  // namespace engine
