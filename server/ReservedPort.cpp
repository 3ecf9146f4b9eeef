/*
 * Binds a TCP socket with port 0, so the kernel picks a free port, and reads the choice back with
 * getsockname; the socket stays open, without listening, until the object goes.
 */
#include "server/ReservedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hangulserver {

ReservedPort::ReservedPort(const std::string& host, std::string* error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    *error = host + ": not an IPv4 address";
    return;
  }
  _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  socklen_t size = sizeof address;
  // SO_REUSEPORT has to be set before bind for a later socket to share the port.
  if (_fd < 0 || setsockopt(_fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes) != 0 ||
      bind(_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    *error = host + ": no port to be had: " + std::strerror(errno);
    return;
  }
  _port = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort() {
  if (_fd >= 0) close(_fd);
}

}  // namespace hangulserver
