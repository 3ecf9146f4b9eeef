#pragma once

// The host on a desktop: who the app is comes from the app's settings file, the network state
// from the operating system, and pages open in the desktop's browser.

#include <functional>
#include <string>
#include <vector>

#include "host/AppConfig.h"
#include "host/HostBridge.h"

namespace host {

class DesktopBridge : public HostBridge {
 public:
  // `opener` is the program that opens an address (started with the address as its only
  // argument, never through a shell).
  explicit DesktopBridge(AppConfig config, std::string opener = "xdg-open");

  struct NetworkInterface {
    std::string name;
    std::string address;  // numeric, empty when it has none
    bool up = false;
    bool loopback = false;
    bool wireless = false;
  };
  static std::vector<NetworkInterface> systemInterfaces();

  // Online when an interface that is up, not loopback, has an address; or when one of the
  // servers ("scheme://host:port") runs on this machine.
  static bool isOnline(const std::vector<NetworkInterface>& interfaces,
                       const std::vector<std::string>& servers);
  static bool isOnWifi(const std::vector<NetworkInterface>& interfaces);

  // Called on the calling thread after a page was opened (or its opener failed to start). On a
  // phone the app leaves for the page and comes back (background, foreground, the resume entry
  // point); on a desktop the page opens beside the window, so the program lets the game come back
  // at once.
  void setPageOpenedHandler(std::function<void()> handler) { _pageOpened = std::move(handler); }

  // The host part of "scheme://host:port/path" (brackets of an IPv6 literal removed).
  static std::string hostOf(const std::string& url);

 protected:
  std::optional<Answer> invoke(const Call& call) override;

 private:
  // Starts the opener for an http(s) address; anything else is refused with a log line.
  void open(const std::string& url);
  void startOpener(const std::string& url);

  AppConfig _config;
  std::string _opener;
  std::function<void()> _pageOpened;
};

}  // namespace host
