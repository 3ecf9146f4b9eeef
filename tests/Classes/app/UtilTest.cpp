// The shared state: its settings-backed fields, the host wrappers with their defaults, picture
// names and the popup rotation.

#include "Classes/app/Util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "../support/GameTestSupport.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;

TEST(Util, CreatedOnFirstUseReadingTheSoundFlagOnce) {
  GameState g;
  EXPECT_EQ(Util::s_player, nullptr);
  Util* u = Util::getInstance();
  EXPECT_EQ(Util::getInstance(), u);
  EXPECT_EQ(Util::s_player, u);
  EXPECT_TRUE(u->_soundOn);  // absent: on
  EXPECT_EQ(u->_gameSuffix, "");
  EXPECT_EQ(u->_currentGame, nullptr);
  EXPECT_EQ(u->_currentToastBox, nullptr);
  EXPECT_EQ(u->_serverTime, 0.0f);
  EXPECT_TRUE(u->_popupList.empty());

  g.store().setBool("isBackSound", false);
  EXPECT_TRUE(u->_soundOn);  // read at creation only
  // Deleting the instance and clearing the pointer makes the next getInstance build a new one,
  // which reads the flag now stored as false. The pointer u is dangling from here on.
  delete Util::s_player;
  Util::s_player = nullptr;
  EXPECT_FALSE(Util::getInstance()->_soundOn);
}

// Only a stored 1 is Korean, and so is a missing value; a stored -1 is English, so it cannot stand
// for "absent" here.
TEST(Util, LanguageReadsOneAsKoreanWithKoreanWhenAbsent) {
  GameState g;
  EXPECT_EQ(Util::getInstance()->getLanguage(), "korean");
  const std::pair<int, const char*> cases[] = {
      {1, "korean"}, {0, "english"}, {2, "english"}, {-1, "english"}};
  for (const auto& [stored, language] : cases) {
    // The same Util answers for each value, which shows that the language is read from the store
    // at every call and not kept.
    g.store().setInt("is_korean", stored);
    EXPECT_EQ(Util::getInstance()->getLanguage(), language) << stored;
  }
  EXPECT_EQ(Util::getInstance()->getOS(), "android");
}

TEST(Util, HostWrappersPassTheirArgumentsAndFallBackToTheirDefaults) {
  GameState g;
  Util* u = Util::getInstance();
  // The two connection answers differ, so a mix-up between the wrappers would show.
  g.bridge->answers() = {true, false, 57, "com.hangulcourse.game", {}};
  EXPECT_TRUE(u->isWifiConnected());
  EXPECT_FALSE(u->isNetWorkConnected());
  EXPECT_EQ(u->getVersionCode(), 57);
  EXPECT_EQ(u->getPackageID(), "com.hangulcourse.game");
  u->openNativeWebView("https://a.example/terms");
  u->moveEventWebView("https://a.example/event");
  u->move_app("com.other");
  const std::vector<std::pair<host::Method, std::string>> expected = {
      {host::Method::ShowWebView, "https://a.example/terms"},
      {host::Method::MoveWebView, "https://a.example/event"},
      {host::Method::MoveAppStore, "com.other"}};
  // Four questions and three requests make seven calls, hence the offset of 4 below.
  ASSERT_EQ(g.bridge->calls().size(), 7u);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g.bridge->calls()[4 + i].method, expected[i].first);
    EXPECT_EQ(g.bridge->calls()[4 + i].args, std::vector<std::string>{expected[i].second});
  }

  // With every method marked as missing, each wrapper has to give its own default: no Wi-Fi, but a
  // network, and an empty package name.
  for (const host::MethodInfo& m : host::allMethods()) g.bridge->answers().missing.insert(m.method);
  EXPECT_FALSE(u->isWifiConnected());
  EXPECT_TRUE(u->isNetWorkConnected());
  EXPECT_EQ(u->getPackageID(), "");
  // Never older than any version the server names: no update prompt without a host.
  EXPECT_GT(u->getVersionCode(), 1000000000);
}

TEST(Util, UpdateAppOpensTheStoreAndEndsTheAppEvenWithoutTheMethod) {
  for (bool missing : {false, true}) {
    GameState g;
    engine::testing::Harness h;
    // In the second pass the host lacks the method. The call is still attempted, and the app must
    // flush and end all the same.
    if (missing) g.bridge->answers().missing.insert(host::Method::ForceUpdateApp);
    Util::getInstance()->updateApp();
    ASSERT_EQ(g.bridge->calls().size(), 1u);
    EXPECT_EQ(g.bridge->calls()[0].method, host::Method::ForceUpdateApp);
    EXPECT_TRUE(h.director().isEnded());
    EXPECT_EQ(g.events, std::vector<std::string>{"flush"});
  }
}

TEST(Util, ImageNames) {
  // A name runs to the end of the URL, query included, as in "pic.png?x=1". One that would hold a
  // slash or a backslash comes back empty, and so does a URL without ".png" or without a scheme.
  const std::pair<const char*, const char*> cases[] = {
      {"http://cdn.example/img/icon_01.png", "icon_01.png"},
      {"http://cdn.example/img/pic.png?x=1", "pic.png?x=1"},
      {"https://cdn.example/a.png/b.png", ""},    // would name a path, not a file
      {"https://cdn.example/a.png/../../x", ""},  // would leave the writable folder
      {"https://cdn.example/a.png?\\..\\x", ""},
      {"https://cdn.example/pic.jpg", ""},
      {"pic.png", ""},
      {"", ""},
      {"http://cdn.example/.png", ".png"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(Util::getImageName(url), name) << url;
}

TEST(Util, SetPopupIndexKeepsIndicesInsideTheList) {
  GameState g;
  Util* u = Util::getInstance();
  // setPopupIndex stores these two times along with the index, which the reopened store shows
  // below.
  u->_serverTime = 1.5e12f;
  u->_popupSettingTime = 7.0e11f;
  // An empty list has no valid index, so every value given becomes 0.
  const std::pair<int, int> emptyList[] = {{-1, 0}, {0, 0}, {3, 0}};
  for (const auto& [given, stored] : emptyList) {
    u->setPopupIndex(given);
    EXPECT_EQ(u->getPopupIndex(), stored) << given;
  }
  u->_popupList.resize(3);
  // Valid indices are 0 to 2; -1 and 3 go to 0. The last entry is 1, so that the reopened store
  // has to show a value that differs from this fallback.
  const std::pair<int, int> threeEntries[] = {{-1, 0}, {0, 0}, {2, 2}, {3, 0}, {1, 1}};
  for (const auto& [given, stored] : threeEntries) {
    u->setPopupIndex(given);
    EXPECT_EQ(u->getPopupIndex(), stored) << given;
  }
  const engine::SettingsStore next = g.reopened();  // flushed
  EXPECT_EQ(next.getInt("popup_index", -1), 1);
  EXPECT_EQ(next.getFloat("interval_popup_time", 0), 1.5e12f);
  EXPECT_EQ(next.getFloat("popup_setting_time", -1), 7.0e11f);
  EXPECT_EQ(g.events.back(), "flush");
}

TEST(Util, SavePopupInfoRebasesOnlyForAFreshInstallOrANewStamp) {
  GameState g;
  Util* u = Util::getInstance();
  // -1 means that no index is stored, which keeps a fresh install apart from a stored 0.
  EXPECT_EQ(u->getPopupIndex(), -1);
  u->_popupSettingTime = 1000.0f;
  u->savePopupInfo();  // fresh install
  EXPECT_EQ(g.events, (std::vector<std::string>{"popup_index=0", "interval_popup_time=0",
                                                "popup_setting_time=1000", "flush"}));
  // Gives setPopupIndex a time other than 0 to store, so the later check can see the new stamp put
  // it back to 0.
  u->_serverTime = 5000.0f;
  u->_popupList.resize(3);
  u->setPopupIndex(2);
  g.events.clear();
  u->savePopupInfo();  // same stamp: nothing changes
  EXPECT_TRUE(g.events.empty());
  EXPECT_EQ(u->getPopupIndex(), 2);
  // A stamp that differs from the stored 1000 starts the rotation again: index 0, time 0 and the
  // new stamp.
  u->_popupSettingTime = 2000.0f;
  u->savePopupInfo();  // new stamp
  EXPECT_EQ(u->getPopupIndex(), 0);
  EXPECT_EQ(g.reopened().getFloat("popup_setting_time", -1), 2000.0f);
  EXPECT_EQ(g.reopened().getFloat("interval_popup_time", -1), 0.0f);

  // No stamp stored but an index: kept as it is.
  GameState other;
  other.store().setInt("popup_index", 1);
  other.events.clear();
  Util::getInstance()->_popupSettingTime = 3000.0f;
  Util::getInstance()->savePopupInfo();
  // Nothing is written, not even the stamp that is absent from the store.
  EXPECT_TRUE(other.events.empty());
}

TEST(Util, PopupTimeIsDueOnlyStrictlyAfterThePeriodInSinglePrecision) {
  GameState g;
  Util* u = Util::getInstance();
  u->_popupPeriodHours = 2;
  // 1.7e12 is not exact in single precision; the comparison must round the same way.
  const float last = 1.7e12f;
  g.store().setFloat("interval_popup_time", last);
  // Two hours are 7200000 ms. Between 2^40 and 2^41 neighbouring floats are 2^17 = 131072 apart,
  // so the sum is rounded. A limit worked out in double precision could fall on the other side of
  // this value.
  const float due = last + 7200000.0f;
  u->_serverTime = due;
  EXPECT_FALSE(u->isTimeToShowPopup());
  // The next float up, 131072 ms later, is the first that counts as due; the exact limit does not.
  u->_serverTime = std::nextafter(due, 2e12f);
  EXPECT_TRUE(u->isTimeToShowPopup());
  u->_serverTime = std::nextafter(due, 0.0f);
  EXPECT_FALSE(u->isTimeToShowPopup());

  g.store().remove("interval_popup_time");  // never shown: due after one period from 0
  // With the last time read as 0 and no period, the limit is 0: a server time of 0 is not after
  // it, and 1 is.
  u->_popupPeriodHours = 0;
  u->_serverTime = 0;
  EXPECT_FALSE(u->isTimeToShowPopup());
  u->_serverTime = 1;
  EXPECT_TRUE(u->isTimeToShowPopup());
  // 1000 * 3600000 would wrap to -694967296 in 32 bits, and 3.5e9 would then count as due although
  // the limit is 3.6e9.
  u->_popupPeriodHours = 1000;  // 3.6e9 ms: beyond a 32-bit int
  u->_serverTime = 3.5e9f;
  EXPECT_FALSE(u->isTimeToShowPopup());
  u->_serverTime = 3.7e9f;
  EXPECT_TRUE(u->isTimeToShowPopup());
}

}  // namespace
