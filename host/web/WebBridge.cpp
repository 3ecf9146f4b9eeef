#include "host/web/WebBridge.h"

#include <emscripten.h>

#include "engine/base/Log.h"

namespace host {
namespace {

// clang-format off
EM_JS(int, hangul_host_online, (), {
  return navigator.onLine === false ? 0 : 1;
});

// The Network Information API where the browser has it; elsewhere an online browser counts as
// on Wi-Fi, as a desktop's wired network does.
EM_JS(int, hangul_host_wifi, (), {
  if (navigator.onLine === false) return 0;
  var c = navigator.connection;
  if (!c || !c.type || c.type === "unknown") return 1;
  return c.type === "wifi" || c.type === "ethernet" ? 1 : 0;
});

EM_JS(void, hangul_host_open, (const char* url), {
  var w = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
  if (w) w.opener = null;
});
// clang-format on

}  // namespace

WebBridge::WebBridge(AppConfig config) : _config(std::move(config)) {}

void WebBridge::open(const std::string& url) {
  if (!isWebAddress(url)) {
    engine::log("host: not opening '%s': not an http(s) address", url.c_str());
    return;
  }
  hangul_host_open(url.c_str());
}

std::optional<Answer> WebBridge::invoke(const Call& call) {
  const PageHost host{[] { return hangul_host_wifi() != 0; },
                      [] { return hangul_host_online() != 0; },
                      [this](const std::string& url) { open(url); }};
  return answerAsPageHost(call, _config, host);
}

}  // namespace host
