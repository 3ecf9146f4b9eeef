// The desktop host: who the app is from the settings file, network state from the interfaces,
// pages opened by a program started without a shell, and only for http(s) addresses.

#include "host/desktop/DesktopBridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Interface = host::DesktopBridge::NetworkInterface;

host::AppConfig config() {
  host::AppConfig c;
  c.packageId = "com.hangulcourse.game";
  c.versionCode = 31;
  c.initServer = "http://10.1.2.3:2021";
  c.reportServer = "http://10.1.2.3:2021";
  c.storePageTemplate = "https://store.example/details?id={id}";
  return c;
}

// A folder with an opener that writes its argument count and arguments, one a line.
class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hangul-opener-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    _dir = pattern;
    _opener = _dir + "/open";
    std::ofstream(_opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << _dir
                           << "/out.tmp\"\nmv \"" << _dir << "/out.tmp\" \"" << _dir << "/out\"\n";
    chmod(_opener.c_str(), 0755);
  }
  void TearDown() override { std::system(("rm -rf '" + _dir + "'").c_str()); }

  // What the opener was given; empty when it did not run within a few seconds.
  std::string opened() {
    for (int i = 0; i < 300; ++i) {
      std::ifstream in(_dir + "/out");
      if (in) {
        std::stringstream s;
        s << in.rdbuf();
        std::remove((_dir + "/out").c_str());
        return s.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }
  bool nothingOpened() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    struct stat st;
    return stat((_dir + "/out").c_str(), &st) != 0;
  }

  std::string _dir;
  std::string _opener;
};

TEST_F(OpenerTest, PagesOpenAsOneArgumentWithoutAShell) {
  host::DesktopBridge b(config(), _opener);
  // Shell syntax stays literal: no shell ever sees the address.
  const std::string url = "https://a.example/x?q=$(touch${IFS}" + _dir + "/pwned)&r=`id`;ls|cat";
  EXPECT_TRUE(b.showWebView(url));
  EXPECT_EQ(opened(), "1\n" + url + "\n");
  struct stat st;
  EXPECT_NE(stat((_dir + "/pwned").c_str(), &st), 0);

  EXPECT_TRUE(b.moveWebView("http://a.example/event"));
  EXPECT_EQ(opened(), "1\nhttp://a.example/event\n");
  EXPECT_TRUE(b.moveYoutube("https://video.example/c/한글"));
  EXPECT_EQ(opened(), "1\nhttps://video.example/c/한글\n");
}

TEST_F(OpenerTest, StoreTargetsBecomeStorePagesWithTheTargetEncoded) {
  host::DesktopBridge b(config(), _opener);
  b.moveAppStore("com.other.app");
  EXPECT_EQ(opened(), "1\nhttps://store.example/details?id=com.other.app\n");
  b.moveAppStore("x&id=evil#frag");
  EXPECT_EQ(opened(), "1\nhttps://store.example/details?id=x%26id%3Devil%23frag\n");
  b.forceUpdateApp();  // this app's own page
  EXPECT_EQ(opened(), "1\nhttps://store.example/details?id=com.hangulcourse.game\n");
}

TEST_F(OpenerTest, OnlyHttpAndHttpsAddressesAreOpened) {
  host::DesktopBridge b(config(), _opener);
  int returns = 0;
  b.setPageOpenedHandler([&returns] { ++returns; });
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-h", "", "ftp://a.example/",
                          "https://a.example/with space", "http://", "/usr/bin/id"}) {
    EXPECT_TRUE(b.showWebView(url));  // the host has the method; it just declines
  }
  EXPECT_TRUE(nothingOpened());
  EXPECT_EQ(returns, 0);  // the game never left
  b.moveAppStore("com.other.app");
  EXPECT_EQ(opened(), "1\nhttps://store.example/details?id=com.other.app\n");
  EXPECT_EQ(returns, 1);
}

TEST(DesktopBridge, IdentityComesFromTheSettingsFile) {
  host::DesktopBridge b(config(), "/nonexistent/opener");
  EXPECT_EQ(b.getPackageID(), "com.hangulcourse.game");
  EXPECT_EQ(b.getVersionCode(), 31);
  int returns = 0;
  b.setPageOpenedHandler([&returns] { ++returns; });
  EXPECT_TRUE(b.showWebView("https://a.example/"));  // an opener that cannot start only logs
  EXPECT_EQ(returns, 1);  // and the game still comes back from the page it was sent to
}

TEST(DesktopBridge, NetworkStateFromTheInterfaces) {
  const Interface lo{"lo", "127.0.0.1", true, true, false};
  const Interface eth{"eth0", "192.168.1.5", true, false, false};
  const Interface ethDown{"eth0", "192.168.1.5", false, false, false};
  const Interface ethNoAddress{"eth0", "", true, false, false};
  const Interface wlan{"wlan0", "192.168.1.6", true, false, true};
  const Interface wlanDown{"wlan0", "192.168.1.6", false, false, true};
  struct Case {
    std::vector<Interface> interfaces;
    std::vector<std::string> servers;
    bool online;
    bool wifi;
  };
  const Case cases[] = {
      {{lo}, {"http://10.0.0.1:80"}, false, false},
      {{lo, eth}, {}, true, false},
      {{lo, ethDown}, {}, false, false},
      {{lo, ethNoAddress}, {}, false, false},
      {{lo, wlan}, {}, true, true},
      {{lo, wlanDown}, {}, false, false},
      // A server on this machine counts as reachable without any other network.
      {{lo}, {"http://127.0.0.1:2021"}, true, false},
      {{lo}, {"http://localhost:2021/x"}, true, false},
      {{lo}, {"http://[::1]:2021"}, true, false},
      {{lo, ethDown}, {"http://192.168.1.5:8080"}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::DesktopBridge::isOnline(c.interfaces, c.servers), c.online)
        << c.interfaces.size() << " " << (c.servers.empty() ? "" : c.servers[0]);
    EXPECT_EQ(host::DesktopBridge::isOnWifi(c.interfaces), c.wifi);
  }
  // The machine's own view answers without failing.
  host::DesktopBridge b(config(), "/nonexistent/opener");
  EXPECT_TRUE(b.isNetWorkConnected().has_value());
  EXPECT_TRUE(b.isWifiConnected().has_value());
}

TEST(DesktopBridge, HostOfAnAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:2021", "127.0.0.1"},
      {"https://a.example/p?q", "a.example"},
      {"http://user:pw@b.example:1/x", "b.example"},
      {"http://[::1]:2021/", "::1"},
      {"c.example:80", "c.example"},
      {"http://", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(host::DesktopBridge::hostOf(url), host) << url;
}

}  // namespace
