#include "desktop/EmbeddedServer.h"

#ifdef HANGUL_EMBEDDED_SERVER

#include "engine/base/SharedLibrary.h"
#include "server/EmbeddedModule.h"
#include "server/ReservedPort.h"
#include "server/StartChecks.h"

namespace desktop {

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer() {
  stop();
}

bool EmbeddedServer::start(hangulserver::ServerOptions options, const std::string& module,
                           std::string* error) {
  stop();
  if (!hangulserver::checkAtOnce(options, error)) return false;
  _port = std::make_unique<hangulserver::ReservedPort>(options.host, error);
  if (_port->port() == 0) {
    _port.reset();
    return false;
  }
  options.port = _port->port();
  options.loadInBackground = true;
  // The game's own requests, a few at a time: two threads serve them.
  if (options.threads == 0) options.threads = 2;
  _url = "http://" + options.host + ":" + std::to_string(options.port);
  _options = std::move(options);
  _module = module;
  _opened = false;
  return true;
}

void EmbeddedServer::open() {
  if (_opened || !_port) return;
  _opened = true;
  _starting = std::thread([this, options = _options, module = _module] {
    engine::SharedLibrary library(module.c_str());
    decltype(&hangul_server_start) startServer = nullptr;
    library.resolve(startServer, "hangul_server_start");
    library.resolve(_stopServer, "hangul_server_stop");
    std::string why = library.error();
    if (why.empty()) _server = startServer(&options, &why);
    if (!_server) {
      const std::string line = "embedded server: " + why;
      if (options.log) options.log(line);
    }
  });
}

void EmbeddedServer::waitUntilListening() {
  open();
  if (_starting.joinable()) _starting.join();
  // The server holds the port now. One that failed to start keeps ours: the game goes on
  // sending its requests and reports there, and no other user's program may answer them.
  if (_server) _port.reset();
}

void EmbeddedServer::stop() {
  if (_starting.joinable()) _starting.join();  // never opened: nothing to open now
  _port.reset();
  if (_server) _stopServer(_server);
  _server = nullptr;
}

}  // namespace desktop

#endif
