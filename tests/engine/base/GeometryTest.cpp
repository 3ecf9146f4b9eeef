/*
 * Checks rectangle and affine-transform arithmetic against hand-worked numbers, including shared
 * edges, the order of composition and a transform without an inverse.
 */
#include "engine/base/Geometry.h"

#include <gtest/gtest.h>

using engine::AffineTransform;
using engine::Rect;
using engine::Vec2;

TEST(Geometry, RectEdgesCountAsInside) {
  const Rect r(10, 20, 100, 50);
  struct Case {
    Vec2 p;
    bool inside;
  };
  const Case cases[] = {{{10, 20}, true},
                        {{110, 70}, true},
                        {{60, 45}, true},
                        {{9.9f, 45}, false},
                        {{60, 70.1f}, false}};
  for (const Case& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
  // The first pair shares only the corner (110, 70), where 10 + 100 and 20 + 50 end.
  EXPECT_TRUE(r.intersectsRect(Rect(110, 70, 5, 5)));
  EXPECT_FALSE(r.intersectsRect(Rect(111, 70, 5, 5)));
  EXPECT_EQ(r.unionWithRect(Rect(0, 0, 5, 5)), Rect(0, 0, 110, 70));
}

TEST(Geometry, TransformsComposeInnerFirstAndInvert) {
  AffineTransform scale{2, 0, 0, 2, 0, 0};
  AffineTransform move{1, 0, 0, 1, 10, 0};
  // The right-hand factor acts first: (1, 1) doubles to (2, 2), then moves to (12, 2).
  EXPECT_EQ((move * scale).apply({1, 1}), Vec2(12, 2));
  EXPECT_EQ((scale * move).apply({1, 1}), Vec2(22, 2));
  AffineTransform t = move * AffineTransform{0, -1, 1, 0, 3, 4} * scale;
  EXPECT_TRUE(t.inverse().apply(t.apply({5, -7})).fuzzyEquals({5, -7}, 1e-4f));
  // A collapsed transform has no inverse; identity keeps points finite.
  EXPECT_EQ((AffineTransform{0, 0, 0, 0, 1, 1}).inverse().apply({3, 4}), Vec2(3, 4));
  // This maps (x, y) to (y, -x), so x spans 0..20 and y spans -10..0.
  Rect box = AffineTransform{0, -1, 1, 0, 0, 0}.applyToRect(Rect(0, 0, 10, 20));
  EXPECT_EQ(box, Rect(0, -10, 20, 10));
}
