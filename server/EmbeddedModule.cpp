/*
 * Wraps a server's start and stop in two functions with C linkage; a failed start frees the
 * server, a successful one hands ownership to the caller.
 */
#include "server/EmbeddedModule.h"

#include <memory>

extern "C" {

hangulserver::Server* hangul_server_start(const hangulserver::ServerOptions* options,
                                          std::string* error) {
  auto server = std::make_unique<hangulserver::Server>();
  if (!server->start(*options, error)) return nullptr;
  return server.release();
}

void hangul_server_stop(hangulserver::Server* server) {
  delete server;
}
}
