#pragma once

#include <string>

#include "server/Server.h"

namespace hangulserver {

// What a server's options tell at once, without reading a file: the public address is plain,
// the answers folder, the chosen situation's folder and the pictures folder exist. False with
// *error naming the option or the folder.
bool checkAtOnce(const ServerOptions& options, std::string* error);

// The message for a chosen situation the answers do not have.
std::string noSuchSituation(const ServerOptions& options);

}  // namespace hangulserver
