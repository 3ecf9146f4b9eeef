// A whole headless run of the home screen with the parental gate switched on by --config: the
// promotion's store button and the option popup's privacy button each bring the gate, and no
// store or web page is asked of the host while nobody answers it.

#include <gtest/gtest.h>

#include "ProgramTestSupport.h"

namespace {

using programtest::has;
using programtest::Line;
using ParentalGateProgramTest = programtest::ProgramTest;

int find(const std::vector<Line>& lines, const std::string& part, int from = 0) {
  for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i) {
    if (has(lines[i], part)) return static_cast<int>(i);
  }
  return -1;
}

TEST_F(ParentalGateProgramTest, TheStorePageAndThePrivacyPageAskFirst) {
  std::string settings = read(std::string(HANGUL_ASSET_DIR) + "/app/settings.json");
  const std::string off = "\"parental_gate\": false";
  ASSERT_NE(settings.find(off), std::string::npos);
  write("gate.json", settings.replace(settings.find(off), off.size(), "\"parental_gate\": true"));
  // Late enough for the server's answer and pictures on a loaded machine: both events are
  // closed, the promotion's store button pressed, the gate closed by the back key, the
  // promotion closed, then the settings' privacy button pressed.
  const std::string script =
      "at 20 tap 852 507\n"
      "at 21 tap 852 507\n"
      "at 22 tap 512 82\n"
      "at 23 dump " +
      path("store.json") +
      "\n"
      "at 24 back\n"
      "at 25 tap 852 507\n"
      "at 26 tap 967 559\n"
      "at 27 tap 504 233\n"
      "at 28 dump " +
      path("privacy.json") + "\n";
  ASSERT_EQ(
      run("--set isCheckPrivacy=true --host wifi=1 --config '" + path("gate.json") + "' --until 29",
          script),
      0)
      << read(path("err.txt"));
  const std::vector<Line> t = trace();
  const int promo = find(t, "popup=1&popup_package=");
  ASSERT_GE(promo, 0);
  const int storeGate = find(t, "parental gate: asking", promo);
  ASSERT_GT(storeGate, promo);
  EXPECT_GT(find(t, "parental gate: asking", storeGate + 1), storeGate);
  EXPECT_NE(read(path("store.json")).find("\"ParentalGate\""), std::string::npos);
  EXPECT_NE(read(path("privacy.json")).find("\"ParentalGate\""), std::string::npos);
  EXPECT_NE(read(path("privacy.json")).find("\"OptionPopup\""), std::string::npos);
  for (const char* method : {"moveAppStoreJNI", "showWebViewJNI"}) {
    EXPECT_EQ(find(t, method), -1) << method;
  }
}

}  // namespace
