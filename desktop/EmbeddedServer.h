#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/Server.h"

namespace hangulserver {
class ReservedPort;
}

namespace desktop {

// The development server inside the program, off the way to the first frame. Its port is
// reserved at once, so the game's address is known before anything else; a thread opens the
// server's module (with it cpp-httplib, OpenSSL and SQLite, which would otherwise be loaded
// before main) and starts the server on that port, reading its files in the background.
class EmbeddedServer {
 public:
  EmbeddedServer();
  ~EmbeddedServer();  // stops
  EmbeddedServer(const EmbeddedServer&) = delete;
  EmbeddedServer& operator=(const EmbeddedServer&) = delete;

  // False with *error for what can be told at once (a folder, the situation, the address).
  // What fails on the thread is logged through options.log; the game's requests then fail.
  bool start(hangulserver::ServerOptions options, const std::string& module, std::string* error);
  // http://host:port, known once started.
  const std::string& url() const { return _url; }
  // Returns once the server listens, or has failed to. Call before each request of the game:
  // before that, a connection would be refused rather than wait.
  void waitUntilListening();
  void stop();

 private:
  std::string _url;
  std::unique_ptr<hangulserver::ReservedPort> _port;
  std::thread _starting;
  hangulserver::Server* _server = nullptr;  // the module's, once started
  void (*_stopServer)(hangulserver::Server*) = nullptr;
};

}  // namespace desktop
