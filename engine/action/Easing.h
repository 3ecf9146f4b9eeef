#pragma once

namespace engine {

// Shapes that remap the progress of an interval action. Every curve maps 0 to 0 and 1 to 1;
// back, elastic and bounce leave 0..1 on the way.
enum class EaseCurve {
  Linear,
  In,  // t^rate
  Out,
  InOut,
  SineIn,
  SineOut,
  SineInOut,
  ExponentialIn,
  ExponentialOut,
  ExponentialInOut,
  BackIn,
  BackOut,
  BackInOut,
  ElasticIn,  // rate is the period (0.3 when not given)
  ElasticOut,
  ElasticInOut,
  BounceIn,
  BounceOut,
  BounceInOut,
};

// Progress t in 0..1 through the curve. `rate` is the power of In/Out/InOut and the period of
// the elastic curves; the others ignore it. A rate <= 0 takes the curve's default.
float applyEase(EaseCurve curve, float t, float rate = 0.f);

}  // namespace engine
