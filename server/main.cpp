// `hangul-server`: the development configuration and reporting server on its own.

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/PostgresReportStore.h"
#include "server/Server.h"

namespace {

// The text is printed as it stands, so the defaults named in it are words, not settings. main
// fills in the two folders and the report file itself and leaves the others to ServerOptions, so a
// changed default has to be changed here too.
const char* kHelp = R"(Usage: hangul-server [options]

The development configuration and reporting server of the Hangul course game.

  --host ADDR             address to listen on (default 127.0.0.1)
  --port N                port (default 2021; 0 = any free port)
  --answers DIR           init answers, <situation>/<language>.json or
                          <situation>/<package>/<language>.json (default: content/server/answers)
  --pictures DIR          pictures served by their path below DIR (default: build/server-assets)
  --db FILE|URL           where the reports go: a SQLite file, created on first start
                          (default: hangul-reports.sqlite in the current folder), or a
                          PostgreSQL database, postgresql://user@host:port/name (the
                          tables are made on first start; several servers may share it)
  --answer NAME           the situation every init request gets (default normal):
                          normal, maintenance, outdated, no-status, not-json, empty,
                          popup-no-img, no-popups
  --public-url URL        where devices reach this server; the answers' picture URLs point
                          there (default http://HOST:PORT)
  --allow-origin ORIGIN   pages from this origin (scheme://host:port) may call the server
                          from a browser; repeatable
  --stats-token-file FILE a token in FILE lets clients that are not on this machine see
                          /stats (?token=... or "Authorization: Bearer ..."); without it
                          the statistics answer loopback clients only (a request a proxy
                          forwarded is never one)
  --server-name NAME      a host name /stats answers under (the Host header), beside
                          localhost, --public-url's and IP addresses; repeatable
Connections:
  --threads N             threads serving the connections (default: the cores, at most 8)
  --request-timeout SECS  for each request's headers and body, idle time before it
                          included (default 10)
  --per-address-connections N
                          connections one client address may hold (default 64; 0: no cap,
                          for a proxy in front that caps them)
  --quiet                 no line per answered request (refusals and errors still)
Faults:
  --delay SECONDS         wait this long before every answer
  --status CODE           the init answer comes with this status code
  --drop-mid-body         the init answer stops halfway and the connection closes
  --missing-picture PATH  this picture (e.g. event/event_01.png) answers 404
  --help                  this text

Endpoints: POST /rpc/mobile/other/main/init/v2, POST /rpc/mobile/advertise/{click,show,event},
GET /<picture path>, GET /stats (HTML), GET /stats.json. One line per request on standard error.
)";

// Succeeds when strtod can use the text up to its end: "2.5" and "1e3" pass, "10s" stops at the s
// and fails. *out is written either way, so a caller must look at the result before using it.
bool number(const std::string& text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  // On an empty text strtod converts nothing and leaves end on the terminator, which would
  // otherwise pass as the number 0.
  return !text.empty() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  hangulserver::ServerOptions o;
  o.answersDir = HANGUL_SERVER_ANSWERS;
  o.picturesDir = HANGUL_SERVER_PICTURES;
  o.dbPath = "hangul-reports.sqlite";
  o.openStore = hangulserver::openAnyStore;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves the loop's own index past it, since i is captured by
    // reference. The argument is taken as it is, even if it begins with dashes. When there is
    // none, the process ends with code 2.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "hangul-server: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      *out = args[++i];
    };
    // Both bounds are allowed values. "--port 70000" ends the process with code 2 and the message
    // "not a number from 0 to 65535". The name in that message is still right after value() has
    // moved i, because a refers to the element it was bound to.
    auto numeric = [&](double* out, double low, double high) {
      std::string text;
      value(&text);
      if (!number(text, out) || *out < low || *out > high) {
        std::fprintf(stderr, "hangul-server: %s %s: not a number from %g to %g\n", a.c_str(),
                     text.c_str(), low, high);
        std::exit(2);
      }
    };
    double n = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--host") {
      value(&o.host);
    } else if (a == "--port") {
      numeric(&n, 0, 65535);
      // The cast drops a fraction, so 8080.9 becomes port 8080.
      o.port = static_cast<int>(n);
    } else if (a == "--answers") {
      value(&o.answersDir);
    } else if (a == "--pictures") {
      value(&o.picturesDir);
    } else if (a == "--db") {
      value(&o.dbPath);
    } else if (a == "--answer") {
      value(&o.answer);
    } else if (a == "--public-url") {
      value(&o.publicUrl);
    } else if (a == "--allow-origin") {
      std::string origin;
      value(&origin);
      // Appended, so each further --allow-origin adds one, while a repeated --host replaces the
      // earlier value.
      o.allowedOrigins.push_back(origin);
    } else if (a == "--stats-token-file") {
      std::string file;
      value(&file);
      std::ifstream in(file);
      // The first line is the token, without its newline; later lines are not read.
      std::getline(in, o.statsToken);
      // A file that cannot be opened and one with no bytes both leave the stream failed and the
      // token empty, and end the start. A last line without a newline still counts, as it sets the
      // end-of-file state but not the failed one.
      if (!in && o.statsToken.empty()) {
        std::fprintf(stderr, "hangul-server: %s: cannot be read\n", file.c_str());
        return 2;
      }
    } else if (a == "--server-name") {
      std::string name;
      value(&name);
      o.serverNames.push_back(name);
    } else if (a == "--threads") {
      numeric(&n, 1, 256);
      o.threads = static_cast<int>(n);
    } else if (a == "--request-timeout") {
      // Kept as a double, so half a second can be asked for.
      numeric(&o.limits.requestSeconds, 0.1, 3600);
    } else if (a == "--per-address-connections") {
      numeric(&n, 0, 1e6);
      // The upper bound of a million keeps the value well inside size_t, and 0 goes through
      // unchanged to mean no cap.
      o.limits.connectionsPerAddress = static_cast<size_t>(n);
    } else if (a == "--quiet") {
      o.logRequests = false;
    } else if (a == "--delay") {
      numeric(&o.delaySeconds, 0, 600);
    } else if (a == "--status") {
      numeric(&n, 100, 599);
      o.initStatus = static_cast<int>(n);
    } else if (a == "--drop-mid-body") {
      o.dropMidBody = true;
    } else if (a == "--missing-picture") {
      value(&o.missingPicture);
    } else {
      // A stray word ends up here as well: "8080" without --port before it is refused, not
      // skipped.
      std::fprintf(stderr, "hangul-server: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
  }

  // Every connection is a descriptor: take as many as this process may have.
  rlimit files{};
  // A process may raise its soft limit up to the hard one without privileges. If either call
  // fails, the server goes on with the limit it had.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Wait for the end signal on this thread; the server's threads never see it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This has to come before server.start: new threads inherit the mask of the thread that creates
  // them. With the signals unblocked in some thread, SIGTERM could end the process there by its
  // default action, and stop() would not run.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  hangulserver::Server server;
  std::string error;
  // A failed start returns 1, whereas errors on the command line give 2.
  if (!server.start(o, &error)) {
    std::fprintf(stderr, "hangul-server: %s\n", error.c_str());
    return 1;
  }
  // The address is asked for after the start, because with port 0 the port is not known earlier.
  std::fprintf(stderr, "hangul-server: serving %s (answer %s, reports in %s)\n",
               server.url().c_str(), o.answer.c_str(),
               hangulserver::shownAddress(o.dbPath).c_str());
  int signal = 0;
  // A signal that came during the start is still pending and is taken here at once, so the server
  // then stops in the usual way.
  sigwait(&stopSignals, &signal);
  server.stop();
  std::fprintf(stderr, "hangul-server: stopped\n");
  return 0;
}
