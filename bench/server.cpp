// hangul-server under load on loopback, one process: init requests over 64 kept-alive
// connections, and reports (each acknowledged once committed) into SQLite and into
// PostgreSQL (a cluster of the benchmark's own; skipped where there is none). The load lasts
// HANGUL_SERVER_LOAD_SECONDS (default 0.2; scripts/bench sets 3).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "server/load/HttpLoad.h"
#include "server/load/LocalServices.h"

namespace {

// Falls back to 0.2 when the variable is unset, zero, negative or not a number, since atof returns
// 0 for text it can't read.
double loadSeconds() {
  const char* s = std::getenv("HANGUL_SERVER_LOAD_SECONDS");
  return s && std::atof(s) > 0 ? std::atof(s) : 0.2;
}

// 64 kept-alive connections sending the same POST, answers counted and timed.
void loadAndReport(benchmark::State& state, int port, const std::string& path,
                   const std::string& body) {
  hangulserver::LoadOptions load;
  load.port = port;
  load.connections = 64;
  load.threads = 4;
  load.seconds = loadSeconds();
  const std::string request = hangulserver::postRequest(path, body);
  // The request is built once, so formatting it costs the load nothing. The lambda holds it by
  // reference, which is valid because runLoad is called while the string is still in scope.
  load.request = [&](uint64_t) { return request; };
  hangulserver::LoadResult r;
  // The load's length comes from load.seconds, not from the iteration count; each benchmark here
  // is registered with one iteration, and r would keep only the last result.
  for (auto _ : state) r = hangulserver::runLoad(load);
  state.counters["per_second"] = r.perSecond;
  state.counters["p99_ms"] = r.p99Ms;
  state.counters["p50_ms"] = r.p50Ms;
  state.counters["refused"] = static_cast<double>(r.refused);
  state.counters["broken"] = static_cast<double>(r.broken);
}

// `db` empty: a SQLite file of the run's own.
void run(benchmark::State& state, const std::string& db, const std::string& path,
         const std::string& body) {
  // Declared before the server so that it is destroyed after it: the folder holds the log and, for
  // SQLite, the database the process writes to.
  hangulserver::ServiceFolder folder("hangul-bench-server");
  hangulserver::ServerProcess server(HANGUL_SERVER_PROGRAM, {"--quiet"},
                                     db.empty() ? folder.path() + "/reports.sqlite" : db,
                                     folder.path() + "/log");
  // An empty address is the sign of a failed start; the log goes into the message because it tells
  // why.
  if (server.url().empty()) {
    state.SkipWithError(("hangul-server did not start: " + server.log()).c_str());
    return;
  }
  loadAndReport(state, server.port(), path, body);
}

// Shared by all the report benchmarks, so their figures differ by database and setup, not by
// request.
const char* kReport = "country=korean&event_name=e&os=android&package=p&type=show&language=korean";

void BM_InitKeepAlive(benchmark::State& state) {
  run(state, "", "/rpc/mobile/other/main/init/v2",
      "os=android&package_name=com.hangulcourse.game&language=korean");
}
BENCHMARK(BM_InitKeepAlive)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReportsSqlite(benchmark::State& state) {
  run(state, "", "/rpc/mobile/advertise/event", kReport);
}
BENCHMARK(BM_ReportsSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReportsPostgres(benchmark::State& state) {
  // Lives until run() has returned, so the database outlasts the server that uses it.
  hangulserver::PostgresCluster pg;
  if (pg.url().empty()) {
    state.SkipWithError(pg.why().c_str());
    return;
  }
  run(state, pg.url(), "/rpc/mobile/advertise/event", kReport);
}
BENCHMARK(BM_ReportsPostgres)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Two servers on one PostgreSQL behind nginx (server/deploy/), reports and cached init answers.
void behindNginx(benchmark::State& state, const std::string& path, const std::string& body) {
  // Declaration order matters: destruction runs backwards, so nginx goes first, then the servers,
  // then the folder and the database they depend on.
  hangulserver::PostgresCluster pg;
  if (pg.url().empty()) {
    state.SkipWithError(pg.why().c_str());
    return;
  }
  hangulserver::ServiceFolder folder("hangul-bench-site");
  std::vector<std::unique_ptr<hangulserver::ServerProcess>> servers;
  hangulserver::Site site;
  for (int i = 0; i < 2; ++i) {
    // Both servers get the same database address but separate logs, log0 and log1.
    servers.push_back(std::make_unique<hangulserver::ServerProcess>(
        HANGUL_SERVER_PROGRAM,
        std::vector<std::string>{"--quiet", "--per-address-connections", "0"}, pg.url(),
        folder.path() + "/log" + std::to_string(i)));
    if (servers.back()->url().empty()) {
      state.SkipWithError(("hangul-server did not start: " + servers.back()->log()).c_str());
      return;
    }
    // Reached only by a server that has started, so nginx is later given two live ports.
    site.upstreams.push_back(servers.back()->port());
  }
  std::ifstream in(std::string(HANGUL_SOURCE_DIR) + "/server/deploy/nginx.conf");
  std::stringstream text;
  text << in.rdbuf();
  site.config = text.str();
  // Picked here rather than by nginx because the load below must know where to connect.
  site.port = hangulserver::freeLoopbackPort();
  const auto nginx = hangulserver::startSite(site);
  if (!nginx->running()) {
    state.SkipWithError(nginx->why().c_str());
    return;
  }
  // The load goes to nginx's port, never straight to a server's.
  loadAndReport(state, site.port, path, body);
}

void BM_ReportsTwoServersBehindNginx(benchmark::State& state) {
  behindNginx(state, "/rpc/mobile/advertise/event", kReport);
}
BENCHMARK(BM_ReportsTwoServersBehindNginx)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sends the same path and body as BM_InitKeepAlive, so the two can be compared to see what nginx
// in front changes.
void BM_InitCachedByNginx(benchmark::State& state) {
  behindNginx(state, "/rpc/mobile/other/main/init/v2",
              "os=android&package_name=com.hangulcourse.game&language=korean");
}
BENCHMARK(BM_InitCachedByNginx)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
