#pragma once

// The entry points of the server's module (libhangul_server_module.so), which a program opens
// at run time: the HTTP layer and SQLite come with it, on the thread that opens it,
// instead of before the program's main.

#include <string>

#include "server/Server.h"

extern "C" {
// A started server (see Server::start), or null with *error.
hangulserver::Server* hangul_server_start(const hangulserver::ServerOptions* options,
                                          std::string* error);
// Stops and frees it.
void hangul_server_stop(hangulserver::Server* server);
}
