// The recording host: the --host options and the calls it keeps.

#include "host/recording/RecordingBridge.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingBridge, OptionsSetTheAnswers) {
  host::RecordingBridge b;
  std::string error;
  // The options add up on one bridge: the second missing= does not replace the first, and it names
  // the method by its Java name.
  for (const char* option : {"wifi=1", "network=0", "version-code=-12", "package=한글.app",
                             "missing=moveWebView", "missing=getVersionCodeJni"}) {
    EXPECT_TRUE(b.setOption(option, &error)) << option << ": " << error;
  }
  EXPECT_EQ(b.isWifiConnected(), true);
  EXPECT_EQ(b.isNetWorkConnected(), false);
  // Version code -12 was accepted above, but a method marked missing gives no answer at all.
  EXPECT_EQ(b.getVersionCode(), std::nullopt);
  EXPECT_EQ(b.getPackageID(), "한글.app");
  EXPECT_FALSE(b.moveWebView("https://a.example/"));
  EXPECT_TRUE(b.showWebView("https://a.example/"));
  // Calls to missing methods are kept too: getVersionCode is the third of the six and moveWebView
  // the fifth, at index 4.
  ASSERT_EQ(b.calls().size(), 6u);
  EXPECT_EQ(b.calls()[4].method, host::Method::MoveWebView);
  EXPECT_EQ(b.calls()[4].args, std::vector<std::string>{"https://a.example/"});
}

TEST(RecordingBridge, BadOptionsAreRefusedWithTheOptionNamed) {
  struct Case {
    const char* option;
    const char* says;
  };
  // The integer cases cover trailing text, no digits at all, and 99999999999, which does not fit
  // in 32 bits.
  const Case cases[] = {
      {"wifi", "KEY=VALUE"},
      {"wifi=yes", "0 or 1"},
      {"network=2", "0 or 1"},
      {"version-code=12x", "integer"},
      {"version-code=", "integer"},
      {"version-code=99999999999", "integer"},
      {"missing=nope", "unknown host method"},
      {"colour=red", "unknown key"},
  };
  for (const Case& c : cases) {
    host::RecordingBridge b;
    std::string error;
    EXPECT_FALSE(b.setOption(c.option, &error)) << c.option;
    // The message must quote the whole option as given and also say which rule it broke.
    EXPECT_NE(error.find(c.option), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(RecordingBridge, DefaultAnswers) {
  host::RecordingBridge b;
  EXPECT_EQ(b.isWifiConnected(), false);
  EXPECT_EQ(b.isNetWorkConnected(), true);
  EXPECT_EQ(b.getVersionCode(), 1);
  EXPECT_EQ(b.getPackageID(), "");
}

}  // namespace
