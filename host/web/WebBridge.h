#pragma once

// The host in a web browser: who the app is comes from the app's settings file, the network
// state from the browser, and pages (the maker's, the store's, videos) open in a new tab.

#include "host/AppConfig.h"
#include "host/HostBridge.h"

namespace host {

class WebBridge : public HostBridge {
 public:
  explicit WebBridge(AppConfig config);

 protected:
  std::optional<Answer> invoke(const Call& call) override;

 private:
  // http(s) addresses only, in a new tab without a way back to this page; anything else is
  // refused with a log line.
  void open(const std::string& url);

  AppConfig _config;
};

}  // namespace host
