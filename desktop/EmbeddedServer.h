#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/Server.h"

namespace hangulserver {
class ReservedPort;
}

namespace desktop {

// The development server inside the program, off the way to the first frames. Its port is
// reserved at once, so the game's address is known before anything else; later a thread opens
// the server's module (with it the HTTP layer and SQLite, which would otherwise be
// loaded before main) and starts the server on that port, reading its files in the
// background. Opening a library holds the dynamic loader's lock, which the window's own
// libraries and the driver's shader compiler wait for: the program opens it once its first
// frames are on the screen.
class EmbeddedServer {
 public:
  EmbeddedServer();
  ~EmbeddedServer();  // stops
  EmbeddedServer(const EmbeddedServer&) = delete;
  EmbeddedServer& operator=(const EmbeddedServer&) = delete;

  // Checks what can be told at once (a folder, the situation, the address; false with *error)
  // and reserves the port. What fails later is logged through options.log; the game's
  // requests then fail.
  bool start(hangulserver::ServerOptions options, const std::string& module, std::string* error);
  // Opens the module and starts the server on a thread, unless done already.
  void open();
  // http://host:port, known once started.
  const std::string& url() const { return _url; }
  // Opens it if not yet, and returns once the server listens, or has failed to. Call before
  // each request of the game: before that, a connection would be refused rather than wait.
  void waitUntilListening();
  void stop();

 private:
  hangulserver::ServerOptions _options;
  std::string _module;
  bool _opened = false;
  std::string _url;
  std::unique_ptr<hangulserver::ReservedPort> _port;
  std::thread _starting;
  hangulserver::Server* _server = nullptr;  // the module's, once started
  void (*_stopServer)(hangulserver::Server*) = nullptr;
};

}  // namespace desktop
