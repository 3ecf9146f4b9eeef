/*
 * Checks applyEase() at both ends of each curve from Linear to BounceInOut, and at chosen points
 * whose values follow from the curves' formulas.
 */
#include "engine/action/Easing.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  // Walks the enum by number, so a curve placed before Linear or after BounceInOut would go
  // unchecked.
  for (int c = static_cast<int>(EaseCurve::Linear); c <= static_cast<int>(EaseCurve::BounceInOut);
       ++c) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(applyEase(static_cast<EaseCurve>(c), 0), 0, 1e-3);
    EXPECT_NEAR(applyEase(static_cast<EaseCurve>(c), 1), 1, 1e-6);
  }
}

TEST(Easing, KnownPoints) {
  struct Case {
    EaseCurve curve;
    // The power for In, Out and InOut, the period for ElasticOut; the other rows pass 0.
    float t, rate, want;
  };
  // Worked by hand: InOut at 0.25 is half of (2 x 0.25)^2, 0.125; ExponentialOut at 0.5 is 1 -
  // 2^-5, 0.96875; ElasticOut at half its period is 1 + 2^-1.5, 1.35355.
  const Case cases[] = {
      {EaseCurve::In, 0.5f, 2, 0.25f},
      {EaseCurve::In, 0.5f, 3, 0.125f},
      {EaseCurve::Out, 0.5f, 2, 0.75f},
      {EaseCurve::InOut, 0.25f, 2, 0.125f},
      {EaseCurve::InOut, 0.5f, 2, 0.5f},
      {EaseCurve::SineOut, 0.5f, 0, 0.70710678f},
      {EaseCurve::SineIn, 0.5f, 0, 0.29289322f},
      {EaseCurve::ExponentialOut, 0.5f, 0, 0.96875f},
      {EaseCurve::BackIn, 0.5f, 0, -0.0876975f},  // pulls back first
      {EaseCurve::BackOut, 0.5f, 0, 1.0876975f},  // overshoots, then settles
      {EaseCurve::BounceOut, 1 / 2.75f, 0, 1},    // first touch of the ground
      {EaseCurve::BounceOut, 0.5f, 0, 0.765625f},
      {EaseCurve::ElasticOut, 0.15f, 0.3f, 1.3535534f},  // first crest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.curve));
    EXPECT_NEAR(applyEase(c.curve, c.t, c.rate), c.want, 1e-4);
  }
}

}  // namespace
}  // namespace engine
