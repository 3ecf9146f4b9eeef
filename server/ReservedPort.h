#pragma once

#include <string>

namespace hangulserver {

// A loopback port held for a server that binds it later (with SO_REUSEPORT, as the HTTP layer
// does): the address is known before the server's libraries are even loaded, and no other
// user's socket can take it meanwhile. Nothing listens on it until the server does.
class ReservedPort {
 public:
  // Any free port on `host` (an IPv4 address); port() is 0 and *error says why when none.
  ReservedPort(const std::string& host, std::string* error);
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  int port() const { return _port; }

 private:
  int _fd = -1;
  int _port = 0;
};

}  // namespace hangulserver
