/*
 * Bends linear progress into eased progress. applyEase splits a curve into a family and a mode;
 * ease then builds the out and in-out forms by flipping and halving the family's in-curve, so a
 * new family needs only a case in easeIn and its entries in applyEase. Nothing is stored between
 * calls, and t is used as given, without clamping.
 */
#include "engine/action/Easing.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBackOvershoot = 1.70158f;

enum class Family { Power, Sine, Exponential, Back, Elastic, Bounce };
enum class Mode { In, Out, InOut };

// Four arcs of one parabola. As 7.5625 is 2.75 squared, the first reaches 1 at t = 1/2.75; the
// later ones are centred on their own low points of 0.75, 0.9375 and 0.984375, and meet at 1.
float bounceOut(float t) {
  if (t < 1.f / 2.75f) return 7.5625f * t * t;
  if (t < 2.f / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

// The in-curve of each family; out and in-out are derived from it.
float easeIn(Family family, float x, float rate) {
  switch (family) {
    case Family::Power:
      return std::pow(x, rate > 0.f ? rate : 2.f);
    case Family::Sine:
      return 1.f - std::cos(x * kPi / 2.f);
    case Family::Exponential:
      // The power alone would give 2^-10, about 0.001, at x = 0, so the start is pinned to 0.
      return x <= 0.f ? 0.f : std::pow(2.f, 10.f * (x - 1.f));
    case Family::Back:
      // Negative until x is about 0.63, which is the pull back: x = 0.5 gives about -0.088.
      return x * x * ((kBackOvershoot + 1.f) * x - kBackOvershoot);
    case Family::Elastic: {
      if (x <= 0.f || x >= 1.f) return x;
      const float period = rate > 0.f ? rate : 0.3f;
      // A quarter period puts the sine at -1 when x is 1, so the swing ends on its peak, exactly
      // 1.
      const float shift = period / 4.f;
      x -= 1.f;
      return -std::pow(2.f, 10.f * x) * std::sin((x - shift) * 2.f * kPi / period);
    }
    case Family::Bounce:
      return 1.f - bounceOut(1.f - x);
  }
  return x;
}

float ease(Family family, Mode mode, float t, float rate) {
  switch (mode) {
    case Mode::In:
      return easeIn(family, t, rate);
    case Mode::Out:
      // The in-curve turned by half a circle: for a square, t = 0.25 gives 1 - 0.75^2 = 0.4375.
      return 1.f - easeIn(family, 1.f - t, rate);
    case Mode::InOut:
      // Each half runs the whole in-curve at double pace and half height, and both meet at 0.5.
      // For a square, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
      if (t < 0.5f) return easeIn(family, t * 2.f, rate) * 0.5f;
      return 1.f - easeIn(family, (1.f - t) * 2.f, rate) * 0.5f;
  }
  return t;
}

}  // namespace

float applyEase(EaseCurve curve, float t, float rate) {
  switch (curve) {
    case EaseCurve::Linear:
      return t;
    case EaseCurve::In:
      return ease(Family::Power, Mode::In, t, rate);
    case EaseCurve::Out:
      return ease(Family::Power, Mode::Out, t, rate);
    case EaseCurve::InOut:
      return ease(Family::Power, Mode::InOut, t, rate);
    case EaseCurve::SineIn:
      return ease(Family::Sine, Mode::In, t, rate);
    case EaseCurve::SineOut:
      return ease(Family::Sine, Mode::Out, t, rate);
    case EaseCurve::SineInOut:
      return ease(Family::Sine, Mode::InOut, t, rate);
    case EaseCurve::ExponentialIn:
      return ease(Family::Exponential, Mode::In, t, rate);
    case EaseCurve::ExponentialOut:
      return ease(Family::Exponential, Mode::Out, t, rate);
    case EaseCurve::ExponentialInOut:
      return ease(Family::Exponential, Mode::InOut, t, rate);
    case EaseCurve::BackIn:
      return ease(Family::Back, Mode::In, t, rate);
    case EaseCurve::BackOut:
      return ease(Family::Back, Mode::Out, t, rate);
    case EaseCurve::BackInOut:
      return ease(Family::Back, Mode::InOut, t, rate);
    case EaseCurve::ElasticIn:
      return ease(Family::Elastic, Mode::In, t, rate);
    case EaseCurve::ElasticOut:
      return ease(Family::Elastic, Mode::Out, t, rate);
    case EaseCurve::ElasticInOut:
      return ease(Family::Elastic, Mode::InOut, t, rate);
    case EaseCurve::BounceIn:
      return ease(Family::Bounce, Mode::In, t, rate);
    case EaseCurve::BounceOut:
      return ease(Family::Bounce, Mode::Out, t, rate);
    case EaseCurve::BounceInOut:
      return ease(Family::Bounce, Mode::InOut, t, rate);
  }
  return t;
}

}  // namespace engine
