#pragma once

// PostgreSQL and nginx as the loopback tests and benchmarks run them: Debian's programs, on
// free loopback ports, in a temporary folder of their own that goes with them. Run as root
// (as CI does), they run as `nobody`, since PostgreSQL refuses to run as root.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace hangulserver {

// `hangul-server` (the program at `program`) on a free loopback port, its reports in `db`, its
// log in `log`; stopped by the end signal when the object goes.
class ServerProcess {
 public:
  ServerProcess(const std::string& program, const std::vector<std::string>& options,
                const std::string& db, const std::string& log);
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // http://127.0.0.1:PORT, or empty when the server did not come up.
  const std::string& url() const { return _url; }
  int port() const;
  pid_t pid() const { return _pid; }
  std::string log() const;
  // True when it ended by itself with status 0.
  bool stop();

 private:
  std::string _log;
  std::string _url;
  pid_t _pid = 0;
  bool _stoppedCleanly = false;
};

// A free TCP port on 127.0.0.1 (free when asked; taken by whoever binds it first).
int freeLoopbackPort();

// A folder of its own under /tmp, removed with the object; owned by `nobody` when run as root.
class ServiceFolder {
 public:
  explicit ServiceFolder(const std::string& prefix);
  ~ServiceFolder();
  ServiceFolder(const ServiceFolder&) = delete;
  ServiceFolder& operator=(const ServiceFolder&) = delete;
  const std::string& path() const { return _path; }
  // Hands everything in it to the user the services run as.
  void handOver() const;

 private:
  std::string _path;
};

// The words that run a command as the services' user: empty, or setpriv's for `nobody`.
std::string asServiceUser();

class PostgresCluster {
 public:
  // initdb and start; url() is empty and why() says what was missing or failed.
  PostgresCluster();
  ~PostgresCluster();  // stops it (immediately) and removes its folder
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  const std::string& url() const { return _url; }  // postgresql://hangul@127.0.0.1:PORT/postgres
  const std::string& why() const { return _why; }
  // True when this machine has no PostgreSQL server programs at all (a reason to skip).
  bool missing() const { return _missing; }

 private:
  ServiceFolder _folder{"hangul-pg"};
  std::string _bin;
  std::string _url;
  std::string _why;
  bool _missing = false;
};

class Nginx {
 public:
  // Starts nginx on `config` (the text of nginx.conf) with `files` (name, text) beside it in a
  // folder of its own, which is its prefix. running() false and why() say when it did not come
  // up, missing() when there is no nginx.
  Nginx(const std::string& config, const std::vector<std::pair<std::string, std::string>>& files);
  ~Nginx();  // stops it and removes its folder
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  bool running() const { return _pid > 0; }
  bool missing() const { return _missing; }
  const std::string& why() const { return _why; }
  std::string folder() const { return _folder.path(); }

 private:
  ServiceFolder _folder{"hangul-nginx"};
  pid_t _pid = 0;
  std::string _why;
  bool _missing = false;
};

// The deployment of server/deploy/: nginx with its nginx.conf (the text `config`) balancing
// hangul-servers on 127.0.0.1 at `upstreams`, listening on 127.0.0.1:`port` and, given a
// certificate and key (PEM texts), on `tlsPort` with TLS.
struct Site {
  std::string config;
  std::vector<int> upstreams;
  int port = 0;
  int tlsPort = 0;
  std::string certificate;
  std::string key;
};
std::unique_ptr<Nginx> startSite(const Site& site);

}  // namespace hangulserver
