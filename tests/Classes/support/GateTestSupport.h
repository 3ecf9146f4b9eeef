#pragma once

// The parental gate switched on for a test, and an adult's (or a child's) answer to it.

#include <vector>

#include "../support/PopupTestSupport.h"
#include "Classes/widgets/ParentalGate.h"
#include "engine/testing/Harness.h"
#include "host/AppConfig.h"

namespace gametest {

// "parental_gate": true in the program's settings while it lives.
class GateOn {
 public:
  GateOn() : _before(host::appConfig()) {
    host::AppConfig on = _before;
    on.parentalGate = true;
    host::setAppConfig(on);
  }
  ~GateOn() { host::setAppConfig(_before); }
  GateOn(const GateOn&) = delete;
  GateOn& operator=(const GateOn&) = delete;

 private:
  host::AppConfig _before;
};

inline ParentalGate* gateShown(const engine::testing::Harness& h) {
  auto gates = h.findAll<ParentalGate>();
  return gates.empty() ? nullptr : gates.front();
}

// Taps the digits' keys in turn, a frame apart, as a finger would.
inline void tapDigits(engine::testing::Harness& h, const std::vector<int>& digits) {
  for (int digit : digits) {
    ParentalGate* gate = gateShown(h);
    if (!gate || !gate->keyFor(digit)) return;
    tapNode(h, gate->keyFor(digit));
  }
}

// The digits asked, tapped in order.
inline void passGate(engine::testing::Harness& h) {
  if (ParentalGate* gate = gateShown(h)) tapDigits(h, gate->getAnswer());
}

// The digits asked with the last one wrong.
inline std::vector<int> wrongAnswer(const ParentalGate& gate) {
  std::vector<int> digits = gate.getAnswer();
  digits.back() = digits.back() % 9 + 1;
  return digits;
}

}  // namespace gametest
