/*
 * Runs the server, PostgreSQL and nginx as separate processes tied to the lifetime of C++ objects.
 * The constructors wait until their program is up or has failed, and show failure by an empty
 * url() or a false running(). PostgresCluster and Nginx each work in a ServiceFolder, which must
 * be handed to the unprivileged user before a program runs as that user. The folder is a member,
 * so it is removed only after the destructor's body has stopped the program using it.
 */
#include "server/load/LocalServices.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace hangulserver {
namespace {

namespace fs = std::filesystem;

// These must be the ids of the nobody and nogroup that setpriv gets by name, or the services could
// not write to the folders handed over.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

bool asRoot() {
  return geteuid() == 0;
}

// The last 2000 bytes at most, as errors stand at the end of a log; a file that cannot be read
// gives empty text.
std::string readTail(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// Makes one shell word of s, which must hold no single quote itself.
std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

}  // namespace

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& options,
                             const std::string& db, const std::string& log)
    : _log(log) {
  // Port 0 leaves the choice to the system; the real one is read from the log below.
  std::vector<std::string> args = {program, "--port", "0", "--db", db};
  args.insert(args.end(), options.begin(), options.end());
  // Emptied before the child starts: a log of an earlier server at the same path would give
  // its address, dead by now, while the child is yet to open the file.
  std::ofstream(log, std::ios::trunc);
  _pid = fork();
  if (_pid == 0) {
    // Codes 98 and 99 tell a log that cannot be opened from a program that cannot be run. _Exit
    // keeps the child from running the parent's exit handlers or flushing its copied buffers.
    if (!std::freopen(log.c_str(), "w", stderr)) std::_Exit(98);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::_Exit(99);
  }
  // Up to 1000 rounds of 10 ms, about ten seconds.
  for (int i = 0; i < 1000 && _url.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = this->log();
    // Only a whole line: the server may be writing it as it is read.
    const size_t at = text.find("serving ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      _url = text.substr(at + 8, text.find(' ', at + 8) - at - 8);
    }
    // Already reaped here, so _pid is cleared and stop() cannot signal a number the system may
    // have given to another process.
    if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
      _pid = 0;
      break;
    }
  }
}

int ServerProcess::port() const {
  return _url.empty() ? 0 : std::atoi(_url.c_str() + _url.rfind(':') + 1);
}

std::string ServerProcess::log() const {
  std::ifstream in(_log, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits without a limit for the process to end. Later calls, such as the destructor's, return the
// remembered result.
bool ServerProcess::stop() {
  if (_pid <= 0) return _stoppedCleanly;
  kill(_pid, SIGTERM);
  int status = 0;
  waitpid(_pid, &status, 0);
  _pid = 0;
  _stoppedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return _stoppedCleanly;
}

// Binding to port 0 makes the system choose, and getsockname tells which it was. A result of 0
// means failure.
int freeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
    port = ntohs(a.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

ServiceFolder::ServiceFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place. On failure _path stays empty, which the
  // users of the folder test for.
  if (mkdtemp(pattern.data())) _path = pattern;
}

ServiceFolder::~ServiceFolder() {
  std::error_code ec;
  if (!_path.empty()) fs::remove_all(_path, ec);
}

// Belongs after the files are written and before the service starts, since what root adds later
// stays root's. lchown changes a link itself, not what it points to.
void ServiceFolder::handOver() const {
  if (!asRoot() || _path.empty()) return;
  std::error_code ec;
  if (chown(_path.c_str(), kNobody, kNogroup) != 0) return;
  for (const auto& entry : fs::recursive_directory_iterator(_path, ec)) {
    if (lchown(entry.path().c_str(), kNobody, kNogroup) != 0) return;
  }
}

std::string asServiceUser() {
  return asRoot() ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
}

PostgresCluster::PostgresCluster() {
  std::error_code ec;
  int best = 0;
  // The highest version that has initdb wins: of 15 and 17, 17 is taken. Names that are no numbers
  // read as 0 and are passed over.
  for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const int v = std::atoi(version.path().filename().c_str());
    if (v > best && fs::exists(version.path() / "bin" / "initdb", ec)) {
      best = v;
      _bin = (version.path() / "bin").string();
    }
  }
  if (_bin.empty()) {
    _missing = true;
    _why = "no PostgreSQL server programs under /usr/lib/postgresql (scripts/setup installs them)";
    return;
  }
  const std::string dir = _folder.path();
  const int port = freeLoopbackPort();
  if (dir.empty() || port == 0) {
    _why = "no temporary folder or free port";
    return;
  }
  _folder.handOver();
  const std::string user = asServiceUser();
  // The user named here is the one in _url, and trust lets it connect without a password. The
  // shell opens the output file before setpriv runs, thus still as the calling user.
  const std::string init = user + quoted(_bin + "/initdb") + " -D " + quoted(dir + "/data") +
                           " -U hangul -A trust -E UTF8 --locale=C --no-sync --no-instructions >" +
                           quoted(dir + "/initdb.log") + " 2>&1";
  if (std::system(init.c_str()) != 0) {
    _why = "initdb failed: " + readTail(dir + "/initdb.log");
    return;
  }
  // -w makes pg_ctl wait until the server is ready, here at most 30 seconds. -k puts the Unix
  // socket in this folder, which the service's user can write to.
  const std::string start =
      user + quoted(_bin + "/pg_ctl") + " -D " + quoted(dir + "/data") + " -l " +
      quoted(dir + "/postgres.log") + " -w -t 30 -o \"-c listen_addresses=127.0.0.1 -p " +
      std::to_string(port) + " -k " + dir + " -c max_connections=200\" start >" +
      quoted(dir + "/pg_ctl.log") + " 2>&1";
  if (std::system(start.c_str()) != 0) {
    _why = "PostgreSQL did not start: " + readTail(dir + "/postgres.log") +
           readTail(dir + "/pg_ctl.log");
    return;
  }
  // Set last, so an address means a started server; the destructor relies on this to know whether
  // to stop one.
  _url = "postgresql://hangul@127.0.0.1:" + std::to_string(port) + "/postgres";
}

PostgresCluster::~PostgresCluster() {
  if (_url.empty() && _bin.empty()) return;
  // An immediate stop skips the orderly shutdown, which is fine for data about to be deleted.
  const std::string stop = asServiceUser() + quoted(_bin + "/pg_ctl") + " -D " +
                           quoted(_folder.path() + "/data") +
                           " -m immediate -w stop >/dev/null 2>&1";
  if (!_url.empty() && std::system(stop.c_str()) != 0) {
    // Nothing else to do: the folder goes all the same.
  }
}

Nginx::Nginx(const std::string& config,
             const std::vector<std::pair<std::string, std::string>>& files) {
  const char* program = "/usr/sbin/nginx";
  if (access(program, X_OK) != 0) {
    _missing = true;
    _why = "no /usr/sbin/nginx (scripts/setup installs it)";
    return;
  }
  const std::string dir = _folder.path();
  std::error_code ec;
  fs::create_directories(dir + "/temp", ec);
  fs::create_directories(dir + "/cache", ec);
  std::ofstream(dir + "/nginx.conf") << config;
  for (const auto& [name, text] : files) {
    // A name may include folders, as tls/cert.pem does.
    fs::create_directories(fs::path(dir + "/" + name).parent_path(), ec);
    std::ofstream(dir + "/" + name) << text;
  }
  _folder.handOver();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen((dir + "/nginx.out").c_str(), "w", stderr)) std::_Exit(98);
    std::vector<std::string> args;
    // setpriv replaces itself with nginx, so the pid from fork is nginx's own. No shell splits
    // words here, so they are given one by one.
    if (asRoot()) {
      args = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    // With "daemon off;" nginx stays in this process; otherwise it would go to the background and
    // the loop below would take it for ended.
    for (const char* a : {program, "-p", "", "-c", "", "-e", "", "-g", "daemon off;"}) {
      args.emplace_back(a);
    }
    // Finds the program's place with or without the four setpriv words: 13 - 9 = 4 or 9 - 9 = 0.
    // The empty strings after -p, -c and -e are then filled in.
    const size_t at = args.size() - 9;
    args[at + 2] = dir + "/";
    args[at + 4] = dir + "/nginx.conf";
    args[at + 6] = dir + "/error.log";
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::_Exit(99);
  }
  if (pid < 0) {
    _why = "cannot start nginx";
    return;
  }
  // Up once it has written its pid file; gone when it exited (a bad configuration).
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      _why = "nginx ended at once: " + readTail(dir + "/nginx.out") + readTail(dir + "/error.log");
      return;
    }
    // The configuration must put its pid file here, or a working nginx is killed after about five
    // seconds.
    if (fs::exists(dir + "/nginx.pid", ec)) {
      _pid = pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its workers
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  _why = "nginx did not come up: " + readTail(dir + "/error.log");
}

Nginx::~Nginx() {
  if (_pid <= 0) return;
  kill(_pid, SIGTERM);
  waitpid(_pid, nullptr, 0);
}

// The configuration has to include the two hangul-*.conf files made here for them to count. The
// pointer is never null; running() tells whether nginx came up.
std::unique_ptr<Nginx> startSite(const Site& site) {
  std::string upstreams, listen = "listen 127.0.0.1:" + std::to_string(site.port) + ";\n";
  for (const int port : site.upstreams) {
    // One failed attempt takes a server out of the rotation for five seconds.
    upstreams += "server 127.0.0.1:" + std::to_string(port) + " max_fails=1 fail_timeout=5s;\n";
  }
  std::vector<std::pair<std::string, std::string>> files = {{"hangul-upstreams.conf", upstreams}};
  if (site.tlsPort) {
    listen += "listen 127.0.0.1:" + std::to_string(site.tlsPort) +
              " ssl;\nssl_certificate tls/cert.pem;\nssl_certificate_key tls/key.pem;\n";
    files.push_back({"tls/cert.pem", site.certificate});
    files.push_back({"tls/key.pem", site.key});
  }
  files.push_back({"hangul-listen.conf", listen});
  return std::make_unique<Nginx>(site.config, files);
}

}  // namespace hangulserver
