/*
 * Answers the game's calls on a desktop by handing answerAsPageHost three callbacks: two judge the
 * network from the system's interface list, the third starts a separate program for a page. The
 * list is read inside the callbacks, so each run of one sees the current state and nothing is
 * cached. isOnWifi and hostOf work on their arguments alone, while isOnline may also ask for the
 * machine's own name. Opening a page does not wait for the started program to finish.
 */
#include "host/desktop/DesktopBridge.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "engine/base/Log.h"

// POSIX leaves this declaration to the program; posix_spawnp takes it to pass the environment on.
extern char** environ;

namespace host {
namespace {

bool isLocalName(const std::string& host) {
  if (host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0) return true;
  // The zeroed buffer and the length one short of it keep the name terminated even when it is cut.
  char name[256] = {};
  return gethostname(name, sizeof(name) - 1) == 0 && host == name;
}

}  // namespace

DesktopBridge::DesktopBridge(AppConfig config, std::string opener)
    : _config(std::move(config)), _opener(std::move(opener)) {}

std::vector<DesktopBridge::NetworkInterface> DesktopBridge::systemInterfaces() {
  // getifaddrs gives one entry per address, so an interface can appear several times; the map
  // merges them by name and keeps the first numeric address.
  std::map<std::string, NetworkInterface> byName;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    NetworkInterface& i = byName[a->ifa_name];
    i.name = a->ifa_name;
    i.up = i.up || (a->ifa_flags & IFF_UP) != 0;
    i.loopback = i.loopback || (a->ifa_flags & IFF_LOOPBACK) != 0;
    // Flags are merged above this check because an entry may come without an address.
    if (!a->ifa_addr || !i.address.empty()) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const int family = a->ifa_addr->sa_family;
    const void* raw = nullptr;
    if (family == AF_INET) {
      raw = &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
    } else if (family == AF_INET6) {
      raw = &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
    }
    if (raw && inet_ntop(family, raw, text, sizeof(text))) i.address = text;
  }
  freeifaddrs(list);
  std::vector<NetworkInterface> out;
  for (auto& [name, i] : byName) {
    struct stat st;
    i.wireless = stat(("/sys/class/net/" + name + "/wireless").c_str(), &st) == 0;
    out.push_back(i);
  }
  return out;
}

std::string DesktopBridge::hostOf(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    return authority.substr(1, close == std::string::npos ? close : close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool DesktopBridge::isOnline(const std::vector<NetworkInterface>& interfaces,
                             const std::vector<std::string>& servers) {
  for (const NetworkInterface& i : interfaces) {
    if (i.up && !i.loopback && !i.address.empty()) return true;
  }
  // A server on this machine is reachable without any outside network, so loopback interfaces
  // count in this pass.
  for (const std::string& server : servers) {
    const std::string host = hostOf(server);
    if (host.empty()) continue;
    if (isLocalName(host)) return true;
    for (const NetworkInterface& i : interfaces) {
      if (i.up && i.address == host) return true;
    }
  }
  return false;
}

bool DesktopBridge::isOnWifi(const std::vector<NetworkInterface>& interfaces) {
  return std::any_of(interfaces.begin(), interfaces.end(), [](const NetworkInterface& i) {
    return i.up && i.wireless && !i.loopback && !i.address.empty();
  });
}

void DesktopBridge::open(const std::string& url) {
  if (!isWebAddress(url)) {
    engine::log("host: not opening \"%s\": only http and https addresses are opened", url.c_str());
    return;
  }
  startOpener(url);
  // Whether or not the browser started, the game was sent to the page and comes back.
  if (_pageOpened) _pageOpened();
}

void DesktopBridge::startOpener(const std::string& url) {
  // argv takes non-const, zero-terminated strings, so both are copied into writable buffers that
  // outlive the spawn call.
  std::vector<char> program(_opener.begin(), _opener.end());
  program.push_back('\0');
  std::vector<char> address(url.begin(), url.end());
  address.push_back('\0');
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  // The error number is returned, not left in errno, hence strerror(rc) below.
  const int rc = posix_spawnp(&pid, program.data(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    engine::log("host: cannot start %s: %s", _opener.c_str(), std::strerror(rc));
    return;
  }
  // Reap the opener without holding up the frame.
  std::thread([pid] {
    // A finished child stays a zombie until it is waited for; a signal can interrupt the wait, so
    // EINTR tries again. The exit status is not looked at.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

std::optional<Answer> DesktopBridge::invoke(const Call& call) {
  const PageHost host{
      [] { return isOnWifi(systemInterfaces()); },
      [this] {
        return isOnline(systemInterfaces(), {_config.initServer, _config.reportServer});
      },
      [this](const std::string& url) { open(url); }};
  return answerAsPageHost(call, _config, host);
}

}  // namespace host
