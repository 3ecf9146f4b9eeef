/*
 * Checks the order in which a clipping node opens its mask, draws the stencil, switches to content
 * and closes the clip. The fixture runs an empty scene and then puts a recorder in the renderer's
 * place; tests add nodes to that scene. Each call of frame() advances one step and returns the
 * steps of that frame alone, so a test can change a node and compare again.
 */
#include "engine/scene/ClippingNode.h"

#include <gtest/gtest.h>

#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "tests/engine/scene/VertexRecorder.h"

namespace engine {
namespace {

using Steps = std::vector<std::string>;

class ClippingNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::create();
    h.run(scene);
    h.director().setRenderer(&recorder);
  }
  // The recorder is declared after the harness and so destroyed before it; the director must let
  // go of it first.
  void TearDown() override { h.director().setRenderer(nullptr); }
  Steps frame() {
    h.step();
    return recorder.steps;
  }
  static LayerColor* box(float x, float y) {
    LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255), 10, 10);
    layer->setPosition(x, y);
    return layer;
  }

  testing::Harness h;
  VertexRecorder recorder;
  Scene* scene = nullptr;
};

TEST_F(ClippingNodeTest, TheStencilIsDrawnIntoTheMaskBeforeTheChildren) {
  ClippingNode* clip = ClippingNode::create(box(5, 5));
  clip->setPosition(100, 200);
  clip->addChild(box(0, 0));
  scene->addChild(clip);
  EXPECT_EQ(frame(), (Steps{"mask 0.000", "draw", "content", "draw", "end"}));
  // The stencil moves with the clipping node without being its child.
  EXPECT_EQ(recorder.getDraws()[0].bounds, Rect(105, 205, 10, 10));
  // The stencil's own draw already counts as one level deep, because it happens after the mask is
  // opened.
  EXPECT_EQ(recorder.getDraws()[0].stencilDepth, 1);
  EXPECT_EQ(clip->getChildrenCount(), 1u);
  EXPECT_TRUE(clip->getStencil()->isRunning());

  // Thresholds of 1 and above give a mask value of 0. Below 1 the value is the threshold plus a
  // small margin, so 0 becomes 0.003 and 0.5 becomes 0.503.
  struct Case {
    float threshold;
    bool inverted;
    Steps steps;
  } cases[] = {
      {1, true, {"mask 0.000", "draw", "content inverted", "draw", "end"}},
      {255, false, {"mask 0.000", "draw", "content", "draw", "end"}},
      {0, false, {"mask 0.003", "draw", "content", "draw", "end"}},
      {0.5f, false, {"mask 0.503", "draw", "content", "draw", "end"}},
  };
  // The same node is changed between frames, so this also shows that both setters act on the next
  // frame without adding the node again.
  for (const Case& c : cases) {
    clip->setAlphaThreshold(c.threshold);
    clip->setInverted(c.inverted);
    EXPECT_EQ(frame(), c.steps) << c.threshold;
  }
}

TEST_F(ClippingNodeTest, ClipsNestAndNodesWithoutStencilOrHiddenDrawPlainly) {
  ClippingNode* outer = ClippingNode::create(box(0, 0));
  ClippingNode* inner = ClippingNode::create(box(0, 0));
  inner->addChild(box(0, 0));
  outer->addChild(inner);
  scene->addChild(outer);
  // The inner clip opens and closes entirely within the outer one's content, which is why the
  // steps end with two "end" and the last draw is at depth 2.
  EXPECT_EQ(frame(), (Steps{"mask 0.000", "draw", "content", "mask 0.000", "draw", "content",
                            "draw", "end", "end"}));
  EXPECT_EQ(recorder.getDraws().back().stencilDepth, 2);

  // Without a stencil the inner node opens no mask, but its child is still drawn under the outer
  // clip.
  inner->setStencil(nullptr);
  EXPECT_EQ(frame(), (Steps{"mask 0.000", "draw", "content", "draw", "end"}));
  outer->setVisible(false);
  EXPECT_TRUE(frame().empty());

  // The stencil follows the clipping node out of the scene.
  RefPtr<Node> stencil(outer->getStencil());
  // The reference taken above keeps the stencil alive after its node leaves the scene, so it can
  // still be asked.
  outer->removeFromParent();
  EXPECT_FALSE(stencil->isRunning());
}

}  // namespace
}  // namespace engine
