/*
 * Reshapes the progress of an interval action without changing its length. ActionEase holds the
 * inner action, the curve and the rate, and passes start, stop and eased progress on to it. The
 * Ease template fixes the curve at compile time, and the aliases name its instantiations.
 */
#pragma once

#include "engine/action/Action.h"
#include "engine/action/Easing.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Plays an interval action along an easing curve (Easing.h); same length as the action.
class ActionEase : public ActionInterval {
 public:
  // `rate`: the power of In/Out/InOut, the period of the elastic curves (<= 0: default).
  static ActionEase* create(ActionInterval* action, EaseCurve curve, float rate = 0.f);
  ActionEase* clone() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  // Takes linear progress; the eased value handed to the inner action may leave 0..1.
  void update(float t) override;

  EaseCurve getCurve() const { return _curve; }
  float getRate() const { return _rate; }
  ActionInterval* getInnerAction() const { return _inner.get(); }

 protected:
  // False for a null action. The duration is copied here, so a later setDuration() on the inner
  // action does not alter the ease.
  bool initWithAction(ActionInterval* action, EaseCurve curve, float rate);

 private:
  // Keeps the inner action alive between frames, as clones arrive autoreleased.
  RefPtr<ActionInterval> _inner;
  EaseCurve _curve = EaseCurve::Linear;
  float _rate = 0;
};

// One named type per curve: EaseBackOut::create(ScaleTo::create(0.3f, 1.f)).
template <EaseCurve C>
class Ease : public ActionEase {
 public:
  static Ease* create(ActionInterval* action, float rate = 0.f) {
    if (!action) return nullptr;
    return createRef<Ease>([&](Ease& e) { return e.initWithAction(action, C, rate); });
  }
  // Overridden so that the copy is again an Ease<C>, with an inner action of its own.
  Ease* clone() const override { return withTag(create(getInnerAction()->clone(), getRate())); }
};

using EaseIn = Ease<EaseCurve::In>;
using EaseOut = Ease<EaseCurve::Out>;
using EaseInOut = Ease<EaseCurve::InOut>;
using EaseSineIn = Ease<EaseCurve::SineIn>;
using EaseSineOut = Ease<EaseCurve::SineOut>;
using EaseSineInOut = Ease<EaseCurve::SineInOut>;
using EaseExponentialIn = Ease<EaseCurve::ExponentialIn>;
using EaseExponentialOut = Ease<EaseCurve::ExponentialOut>;
using EaseExponentialInOut = Ease<EaseCurve::ExponentialInOut>;
using EaseBackIn = Ease<EaseCurve::BackIn>;
using EaseBackOut = Ease<EaseCurve::BackOut>;
using EaseBackInOut = Ease<EaseCurve::BackInOut>;
using EaseElasticIn = Ease<EaseCurve::ElasticIn>;
using EaseElasticOut = Ease<EaseCurve::ElasticOut>;
using EaseElasticInOut = Ease<EaseCurve::ElasticInOut>;
using EaseBounceIn = Ease<EaseCurve::BounceIn>;
using EaseBounceOut = Ease<EaseCurve::BounceOut>;
using EaseBounceInOut = Ease<EaseCurve::BounceInOut>;

}  // namespace engine
