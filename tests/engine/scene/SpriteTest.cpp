/*
 * Checks the quad a Sprite hands to the renderer: corner positions, texture coordinates and vertex
 * colours for whole files, trimmed frames and turned frames, and after changes of picture. The
 * fixture loads a small sheet, runs a scene and puts a recorder in place of the renderer; a test
 * then adds a sprite, and drawnQuad() steps a frame and returns what was recorded. Further tests
 * make sure that a quad kept between frames is never out of date and that missing pictures leave
 * things as they were.
 */
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"
#include "tests/engine/scene/VertexRecorder.h"

namespace engine {
namespace {

// sheet.png is 64 x 32; in sheet_format3.plist "a.png" is stored at (0, 0) 10 x 8, trimmed
// from 14 x 12 with offset (1, -1); "b.png" is 12 x 6 stored turned at (16, 2).
class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // File names in the tests are relative to this folder, so it has to be set before the sheet is
    // loaded.
    FileUtils::getInstance().setSearchRoot(std::string(HANGUL_SOURCE_DIR) +
                                           "/tests/fixtures/asset");
    ASSERT_TRUE(SpriteFrameCache::getInstance().addSheet("sheet_format3.plist"));
    scene = Scene::create();
    h.run(scene);
    h.director().setRenderer(&recorder);
  }
  void TearDown() override {
    // The recorder is declared after the harness and so destroyed before it; the director must not
    // be left pointing at it.
    h.director().setRenderer(nullptr);
    // Both caches are shared by the whole process, so they are emptied to keep one test's pictures
    // out of the next.
    SpriteFrameCache::getInstance().removeAll();
    TextureCache::getInstance().removeAll();
  }
  // The one quad drawn by the next frame.
  const VertexRecorder::Call& drawnQuad() {
    // Every call draws a new frame, so changes made since the last one show up. The returned
    // reference points into the recorder; copy the vertices to keep them beyond the next step.
    h.step();
    EXPECT_EQ(recorder.calls.size(), 1u);
    // With nothing drawn, an empty call is added so that front() is valid. expectCorners() then
    // fails on the vertex count.
    if (recorder.calls.empty()) recorder.calls.emplace_back();
    return recorder.calls.front();
  }
  // The anchor defaults to the bottom-left corner, not the sprite's own centre, so expected
  // corners can be read as offsets from the position.
  Sprite* add(Sprite* sprite, Vec2 anchor = Vec2(), Vec2 position = Vec2()) {
    EXPECT_NE(sprite, nullptr);
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    scene->addChild(sprite);
    return sprite;
  }

  testing::Harness h;
  VertexRecorder recorder;
  Scene* scene = nullptr;
};

// Corners bottom-left, bottom-right, top-left, top-right.
void expectCorners(const VertexRecorder::Call& quad, const std::vector<Vec2>& positions,
                   const std::vector<Vec2>& texCoords) {
  // Stops the helper before it indexes the vertices of an empty quad.
  ASSERT_EQ(quad.vertices.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("corner " + std::to_string(i));
    EXPECT_TRUE(quad.vertices[i].position.fuzzyEquals(positions[i], 1e-4f))
        << quad.vertices[i].position.x << ", " << quad.vertices[i].position.y;
    EXPECT_TRUE(quad.vertices[i].texCoord.fuzzyEquals(texCoords[i], 1e-6f))
        << quad.vertices[i].texCoord.x << ", " << quad.vertices[i].texCoord.y;
  }
}

// Texture v runs downwards, so the bottom corners have v = 1 and the top ones v = 0.
const std::vector<Vec2> kWholeTexture = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

TEST_F(SpriteTest, AFileSpriteCoversItsRectangleFromItsAnchor) {
  // The bounds follow from position minus anchor times size: for the centre, 100 - 0.5 * 64 = 68
  // and 50 - 0.5 * 32 = 34.
  struct Case {
    Vec2 anchor;
    Rect bounds;
  } cases[] = {
      {{0, 0}, {100, 50, 64, 32}},
      {{0.5f, 0.5f}, {68, 34, 64, 32}},
      {{1, 1}, {36, 18, 64, 32}},
  };
  for (const Case& c : cases) {
    // The previous case's sprite has to go, as drawnQuad() expects exactly one quad.
    scene->removeAllChildren();
    Sprite* sprite = add(Sprite::create("sheet.png"), c.anchor, Vec2(100, 50));
    const VertexRecorder::Call& quad = drawnQuad();
    EXPECT_EQ(recorder.getDraws()[0].bounds, c.bounds);
    EXPECT_EQ(quad.texture, sprite->getTexture());
    const Rect& b = c.bounds;
    expectCorners(quad,
                  {{b.getMinX(), b.getMinY()},
                   {b.getMaxX(), b.getMinY()},
                   {b.getMinX(), b.getMaxY()},
                   {b.getMaxX(), b.getMaxY()}},
                  kWholeTexture);
  }
  EXPECT_EQ(Sprite::create("sheet.png")->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(SpriteTest, ATrimmedFrameDrawsItsPixelsAtTheirPlaceAndMirrorsWithTheFlip) {
  Sprite* sprite = add(Sprite::createWithSpriteFrameName("a.png"));
  EXPECT_EQ(sprite->getContentSize(), Size(14, 12));
  const float u = 10 / 64.0f, v = 8 / 32.0f;
  // The trimmed pixels are centred in the full size and then moved by the offset: x = (14 - 10) /
  // 2 + 1 = 3 and y = (12 - 8) / 2 - 1 = 1.
  expectCorners(drawnQuad(), {{3, 1}, {13, 1}, {3, 9}, {13, 9}}, {{0, v}, {u, v}, {0, 0}, {u, 0}});

  sprite->setFlippedX(true);
  // The flip mirrors the trimmed margin too, not just the texture: the left gap becomes 14 - 3 -
  // 10 = 1.
  expectCorners(drawnQuad(), {{1, 1}, {11, 1}, {1, 9}, {11, 9}}, {{u, v}, {0, v}, {u, 0}, {0, 0}});
  sprite->setFlippedX(false);
  sprite->setFlippedY(true);
  // Likewise upright: the bottom gap becomes 12 - 1 - 8 = 3, and v is swapped between the bottom
  // and top corners.
  expectCorners(drawnQuad(), {{3, 3}, {13, 3}, {3, 11}, {13, 11}},
                {{0, 0}, {u, 0}, {0, v}, {u, v}});
}

TEST_F(SpriteTest, ARotatedFrameIsReadSidewaysAndDrawnUpright) {
  Sprite* sprite = add(Sprite::createWithSpriteFrameName("b.png"));
  EXPECT_EQ(sprite->getContentSize(), Size(12, 6));
  EXPECT_TRUE(sprite->isTextureRectRotated());
  // Stored 6 wide and 12 high at (16, 2): the picture's left edge is the region's top edge.
  const float left = 16 / 64.0f, right = 22 / 64.0f, top = 2 / 32.0f, bottom = 14 / 32.0f;
  // Moving right in the picture moves down in the sheet, and moving up in the picture moves right
  // in it.
  expectCorners(drawnQuad(), {{0, 0}, {12, 0}, {0, 6}, {12, 6}},
                {{left, top}, {left, bottom}, {right, top}, {right, bottom}});

  // Rotation and mirroring of the node apply on top: scale x -1 around the centre.
  sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
  sprite->setPosition(100, 100);
  sprite->setScaleX(-1);
  // The box spans 94 to 106 around x = 100. The mirrored left corners land at 106 but keep their
  // texture coordinates, since the node's scale moves positions only.
  expectCorners(drawnQuad(), {{106, 97}, {94, 97}, {106, 103}, {94, 103}},
                {{left, top}, {left, bottom}, {right, top}, {right, bottom}});
}

TEST_F(SpriteTest, ColourAndOpacityCascadeIntoPremultipliedVertices) {
  Layer* parent = Layer::create();
  parent->setCascadeOpacityEnabled(true);
  parent->setCascadeColorEnabled(true);
  parent->setOpacity(102);  // 0.4
  parent->setColor(Color3B(255, 255, 0));
  scene->addChild(parent);
  Sprite* sprite = Sprite::create("sheet.png");
  sprite->setColor(Color3B(255, 0, 255));
  parent->addChild(sprite);
  // Sprite and parent colours multiply to pure red, as green is 0 in the one and blue in the
  // other; premultiplying by 0.4 gives 102.
  EXPECT_EQ(drawnQuad().vertices[0].color, Color4B(102, 0, 0, 102));  // 0.4 of red

  parent->setVisible(false);
  h.step();
  EXPECT_TRUE(recorder.calls.empty());
}

// A sprite draws the quad it made last while nothing it is made from changed; whatever did
// change (its own transform or a parent's, its size, colour, opacity, flip, rectangle or
// frame), the next frame's quad is the one made afresh for it.
TEST_F(SpriteTest, AKeptQuadIsNeverStale) {
  Layer* parent = Layer::create();
  parent->setCascadeOpacityEnabled(true);
  scene->addChild(parent);
  Sprite* sprite = add(Sprite::createWithSpriteFrameName("a.png"), Vec2(0.5f, 0.5f), Vec2(40, 30));
  // The sprite has no parent for a moment, but no frame ends before it is added again, so the pool
  // still keeps it alive.
  sprite->removeFromParent();
  parent->addChild(sprite);
  struct Case {
    const char* change;
    std::function<void()> make;
  } cases[] = {
      {"nothing", [] {}},
      {"a move", [&] { sprite->setPosition(45, 33); }},
      {"a parent's move", [&] { parent->setPosition(7, -3); }},
      {"a turn", [&] { sprite->setRotation(30); }},
      {"a parent's scale", [&] { parent->setScale(1.5f); }},
      {"its size", [&] { sprite->setContentSize(Size(20, 20)); }},
      {"its colour", [&] { sprite->setColor(Color3B(10, 200, 30)); }},
      {"a parent's opacity", [&] { parent->setOpacity(100); }},
      {"a flip", [&] { sprite->setFlippedX(true); }},
      {"its rectangle", [&] { sprite->setTextureRect(Rect(2, 2, 8, 6)); }},
      {"its frame", [&] { sprite->setSpriteFrame("b.png"); }},
      {"a move after all that", [&] { sprite->setPosition(60, 20); }},
  };
  // The changes add up on one sprite, so each is checked against the state left by those before
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    // A copy of the recorded vertices, so the comparison does not depend on the recorder's own
    // storage.
    const std::vector<Vertex> drawn = drawnQuad().vertices;
    ASSERT_EQ(drawn.size(), 4u);
    Vertex fresh[4];
    sprite->quadVertices(sprite->getNodeToWorldTransform(), fresh);
    // Compared byte by byte without a tolerance: the drawn quad must be exactly what a fresh
    // calculation gives.
    EXPECT_EQ(std::memcmp(drawn.data(), fresh, sizeof(fresh)), 0);
  }
}

TEST_F(SpriteTest, PicturesCanBeSwappedAndNameWhereTheyCameFrom) {
  Sprite* sprite = add(Sprite::create("sheet.png"));
  EXPECT_EQ(sprite->getResourceName(), "sheet.png");
  // The alias leads to the same frame as "a.png", as checked below, but the sprite reports the
  // name it was given.
  sprite->setSpriteFrame("a_alias.png");
  EXPECT_EQ(sprite->getResourceName(), "a_alias.png");
  EXPECT_EQ(sprite->getContentSize(), Size(14, 12));
  EXPECT_TRUE(sprite->isFrameDisplayed(SpriteFrameCache::getInstance().get("a.png")));
  sprite->setSpriteFrame(SpriteFrameCache::getInstance().get("b.png"));  // as Animate does
  EXPECT_EQ(sprite->getResourceName(), "b.png");

  sprite->setTexture("sheet.png");
  // A new texture resets the rectangle to the whole picture and clears the turned state left over
  // from b.png.
  EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 64, 32));
  EXPECT_FALSE(sprite->isTextureRectRotated());
  sprite->setTextureRect(Rect(8, 4, 16, 8));
  EXPECT_EQ(sprite->getContentSize(), Size(16, 8));
  // The rectangle divided by the sheet's size: u from 8 / 64 to 24 / 64, v from 4 / 32 to 12 / 32,
  // with the larger v at the bottom.
  expectCorners(drawnQuad(), {{0, 0}, {16, 0}, {0, 8}, {16, 8}},
                {{0.125f, 0.375f}, {0.375f, 0.375f}, {0.125f, 0.125f}, {0.375f, 0.125f}});

  // The frame describing a file sprite restores it exactly (Animate's original frame).
  RefPtr<SpriteFrame> original(sprite->getSpriteFrame());
  // b.png differs in rectangle, size and rotation, so going back has to restore more than the
  // texture.
  sprite->setSpriteFrame("b.png");
  sprite->setSpriteFrame(original.get());
  EXPECT_EQ(sprite->getTextureRect(), Rect(8, 4, 16, 8));
  EXPECT_EQ(sprite->getContentSize(), Size(16, 8));

  Sprite* empty = Sprite::create();
  ASSERT_NE(empty, nullptr);
  scene->removeAllChildren();
  scene->addChild(empty);
  h.step();
  EXPECT_TRUE(recorder.calls.empty()) << "an empty sprite draws nothing";
}

TEST_F(SpriteTest, MissingPicturesGiveNullAndALogLine) {
  LogCapture log;
  EXPECT_EQ(Sprite::create("nothing.png"), nullptr);
  EXPECT_EQ(Sprite::createWithSpriteFrameName("nothing_frame.png"), nullptr);
  // A null frame is answered with null as well, so callers can pass on a failed lookup and check
  // once.
  EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
  EXPECT_EQ(log.count({"nothing.png"}), 1u);
  EXPECT_EQ(log.count({"nothing_frame.png"}), 1u);

  Sprite* sprite = Sprite::createWithSpriteFrameName("a.png");
  // Both kinds of swap fail here, by frame name and by file name, and neither may clear what the
  // sprite already shows.
  sprite->setSpriteFrame("nothing_frame.png");
  sprite->setTexture("nothing.png");
  EXPECT_EQ(sprite->getResourceName(), "a.png") << "a failed swap keeps the picture";
}

}  // namespace
}  // namespace engine
