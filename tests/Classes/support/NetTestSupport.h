#pragma once

// What tests of the server client share: frames stepped while the HTTP worker gets real time,
// and one init request run to its answer.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Classes/net/CommonRPC.h"
#include "engine/testing/Harness.h"

namespace gametest {

// Steps frames, giving the worker real time in between, until `done` holds (at most 5 s).
template <typename Pred>
void stepUntil(engine::testing::Harness& harness, Pred done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < end) {
    harness.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(done()) << "no answer in time";
}

// One init request to its answer, then some more frames so that a second callback would show.
// Every value the callback was called with, in order.
inline std::vector<bool> runInit(engine::testing::Harness& harness) {
  std::vector<bool> calls;
  CommonRPC::getInstance()->startNetwork([&calls](bool ok) { calls.push_back(ok); });
  stepUntil(harness, [&] { return !calls.empty(); });
  for (int i = 0; i < 20; ++i) {
    harness.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return calls;
}

}  // namespace gametest
