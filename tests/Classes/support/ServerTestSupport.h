#pragma once

// The configuration and reporting server inside the test: an HTTP transport for the game's
// client that answers the init request with a chosen text, serves pictures from the built
// development server's folder and takes reports, and records every request. Installed for the
// life of the object; the server client starts afresh.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/net/CommonRPC.h"
#include "engine/asset/FileUtils.h"
#include "engine/http/HttpClient.h"
#include "engine/testing/Harness.h"
#include "host/AppConfig.h"

namespace gametest {

// Pictures as the development server has them: "/icon/home_apps.png" and so on.
inline std::string serverPicture(const std::string& path) {
  const auto bytes = engine::FileUtils::getInstance().readBytes(std::string(HANGUL_ASSET_DIR) +
                                                                "/../server-assets" + path);
  return std::string(bytes.begin(), bytes.end());
}

class TestServer {
 public:
  static constexpr const char* kBase = "http://server.test";

  TestServer() : _state(std::make_shared<State>()) {
    host::AppConfig config = host::appConfig();
    config.initServer = kBase;
    config.reportServer = kBase;
    host::setAppConfig(config);
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    engine::HttpClient::getInstance().setTransport(std::make_unique<Transport>(_state));
  }
  ~TestServer() {
    release();
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    engine::HttpClient::getInstance().setTransport(nullptr);
    host::setAppConfig(host::AppConfig());
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void answer(const std::string& text, int status = 200) {
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->init = text;
    _state->initStatus = status;
  }
  // The init request gets no answer until release(): a network that is up but goes nowhere.
  void hold() {
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->holding = true;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(_state->mutex);
      _state->holding = false;
    }
    _state->released.notify_all();
  }

  // "POST /path body" or "GET /path", in order: every request sent so far, for the call waits
  // (5 s at most) until the client's worker has handed each one over.
  std::vector<std::string> requests() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine::HttpClient::getInstance().outstanding() > 0 &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->requests;
  }
  // The reports: "show home=1&...", "click ...", "event ..." (the path's last part, the body).
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const std::string& r : requests()) {
      const std::string prefix = "POST /rpc/mobile/advertise/";
      if (r.rfind(prefix, 0) == 0) out.push_back(r.substr(prefix.size()));
    }
    return out;
  }

  // Frames with real time in between for the client's worker, until `done` holds (5 s at most).
  template <typename Pred>
  static bool stepUntil(engine::testing::Harness& h, Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) {
      h.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::string init = R"({"time": 0})";
    int initStatus = 200;
    bool holding = false;
    std::condition_variable released;
    std::vector<std::string> requests;
  };
  class Transport : public engine::HttpTransport {
   public:
    explicit Transport(std::shared_ptr<State> state) : _state(std::move(state)) {}
    engine::HttpResponse perform(const engine::HttpRequest& request, const engine::HttpSettings&,
                                 const std::atomic<bool>&) override {
      // A held init request waits for release(), which the server's end calls too.
      const std::string base = kBase;
      const std::string path =
          request.url.rfind(base, 0) == 0 ? request.url.substr(base.size()) : request.url;
      engine::HttpResponse response;
      std::unique_lock<std::mutex> lock(_state->mutex);
      if (request.method == engine::HttpMethod::Post) {
        _state->requests.push_back("POST " + path + " " + request.body);
        if (path == "/rpc/mobile/other/main/init/v2") {
          _state->released.wait(lock, [this] { return !_state->holding; });
        }
        response.status = path == "/rpc/mobile/other/main/init/v2" ? _state->initStatus : 200;
        response.body = path == "/rpc/mobile/other/main/init/v2" ? _state->init : "{}";
      } else {
        _state->requests.push_back("GET " + path);
        response.body = serverPicture(path);
        response.status = response.body.empty() ? 404 : 200;
      }
      response.succeeded = response.status >= 200 && response.status < 300;
      if (!response.succeeded) response.error = "status " + std::to_string(response.status);
      return response;
    }

   private:
    std::shared_ptr<State> _state;
  };

  std::shared_ptr<State> _state;
};

}  // namespace gametest
