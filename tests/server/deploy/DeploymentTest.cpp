// The server as it is deployed for many devices, on loopback: `hangul-server` processes on
// PostgreSQL (a cluster of the test's own), nginx in front with server/deploy/nginx.conf, TLS
// at nginx, and the game's own program reaching them over https.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <thread>

#include "server/load/HttpLoad.h"
#include "server/load/LocalServices.h"
#include "tests/desktop/ProgramTestSupport.h"

namespace {

using hangulserver::exchange;
using hangulserver::Exchange;
using hangulserver::postRequest;

// Runs real server processes, a throwaway PostgreSQL and nginx, and judges them from outside by
// HTTP answers, by rows read straight from the databases and by the game program's trace. A test
// builds its stack in order: the database, then the servers that use it, then nginx, whose
// upstream list is taken from the servers already started. The fixture owns all of these, so a
// test holds only references. Where PostgreSQL or nginx is not installed, the start helper returns
// false and the test skips itself.
std::string readFile(const std::string& path) {
  return programtest::readAll(path);
}

// Each row as "a|b|c" (NULL as "-").
std::vector<std::string> pgRows(const std::string& url, const std::string& sql) {
  // A connection or query that fails gives no rows, the same as an empty table, so callers must
  // compare with rows they expect and not take an empty result as success.
  std::vector<std::string> rows;
  PGconn* c = PQconnectdb(url.c_str());
  PGresult* r = PQexec(c, sql.c_str());
  for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
    std::string row;
    for (int j = 0; j < PQnfields(r); ++j) {
      row += (j ? "|" : "") + std::string(PQgetisnull(r, i, j) ? "-" : PQgetvalue(r, i, j));
    }
    rows.push_back(row);
  }
  PQclear(r);
  PQfinish(c);
  return rows;
}

// Renders rows just as pgRows does, "|" between columns and "-" for NULL, so that the two results
// can be compared as strings. A file or statement that cannot be opened gives no rows.
std::vector<std::string> sqliteRows(const std::string& file, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int j = 0; j < sqlite3_column_count(s); ++j) {
      const auto* t = sqlite3_column_text(s, j);
      row += (j ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "-");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

// Ordered by id, since the comparison goes position by position.
const char* kRows =
    "SELECT kind, package, os, country, language, home, list, banner, popup, target, "
    "event_type, event_name, extra FROM reports ORDER BY id";

class DeploymentTest : public programtest::ProgramTest {
 protected:
  // PostgreSQL for the test, or a skip where the machine has none.
  bool startPostgres() {
    // Kept in the fixture even when it cannot start, because the skip message reads why() from it
    // afterwards.
    _pg = std::make_unique<hangulserver::PostgresCluster>();
    if (_pg->missing()) return false;
    // A missing PostgreSQL only skips the test, but one that is present and gives no url is also
    // recorded as a failure.
    EXPECT_FALSE(_pg->url().empty()) << _pg->why();
    return !_pg->url().empty();
  }

  programtest::ServerProcess& server(std::vector<std::string> options, const std::string& db) {
    // Zero lifts the cap on connections from one address. Behind nginx every client reaches the
    // server from the same loopback address, so the cap would refuse ordinary load.
    options.insert(options.end(), {"--quiet", "--per-address-connections", "0"});
    // The log's number is the count before this server is added: server0.log, then server1.log.
    _servers.push_back(std::make_unique<programtest::ServerProcess>(
        options, db, path("server" + std::to_string(_servers.size()) + ".log")));
    EXPECT_FALSE(_servers.back()->url().empty()) << _servers.back()->log();
    // The reference outlives later calls: the vector may move its pointers as it grows, but not
    // the processes they point to.
    return *_servers.back();
  }

  // nginx with the shipped configuration, its upstreams the servers started so far, on `port`
  // (and on `tlsPort` with TLS, when given).
  bool startNginx(int port, int tlsPort = 0) {
    hangulserver::Site site;
    site.config = readFile(std::string(HANGUL_SOURCE_DIR) + "/server/deploy/nginx.conf");
    for (const auto& s : _servers) site.upstreams.push_back(s->port());
    site.port = port;
    site.tlsPort = tlsPort;
    // The files come from makeCertificates, which must have run first when a TLS port is given.
    if (tlsPort) {
      site.certificate = readFile(path("cert.pem"));
      site.key = readFile(path("key.pem"));
    }
    _nginx = hangulserver::startSite(site);
    if (_nginx->missing()) return false;
    EXPECT_TRUE(_nginx->running()) << _nginx->why();
    return _nginx->running();
  }

  // A test authority and a certificate it signed for 127.0.0.1 (and one for another name).
  bool makeCertificates() {
    const std::string d = path("");
    // The keys are left without a passphrase (-nodes), so nginx can load its key with nobody there
    // to type one.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    // The address goes in through san.txt because clients match an IP against subjectAltName, and
    // signing a request does not copy extensions from it by default. other.pem is a root that
    // signed nothing here, for the case that must fail.
    const std::string commands =
        "cd '" + d +
        "' && printf 'subjectAltName=IP:127.0.0.1\\n' >san.txt && "
        "openssl req -x509" +
        ec +
        "-days 2 -subj /CN=hangul-test-ca -keyout ca.key -out ca.pem && "
        "openssl req" +
        ec +
        "-subj /CN=127.0.0.1 -keyout key.pem -out cert.csr && "
        "openssl x509 -req -in cert.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile san.txt -out cert.pem && "
        "openssl req -x509" +
        ec + "-days 2 -subj /CN=other-ca -keyout other.key -out other.pem";
    // The parentheses send the output of the whole chain to the log, and && makes the status zero
    // only if every step succeeded.
    return std::system(("(" + commands + ") >'" + d + "openssl.log' 2>&1").c_str()) == 0;
  }

  // Members are destroyed in reverse order, so nginx goes first, then the servers, and the
  // database last, when nothing uses it any more.
  std::unique_ptr<hangulserver::PostgresCluster> _pg;
  std::vector<std::unique_ptr<programtest::ServerProcess>> _servers;
  std::unique_ptr<hangulserver::Nginx> _nginx;
};

// The same reports end as the same rows and the same statistics in either store.
TEST_F(DeploymentTest, PostgresKeepsWhatSqliteKeeps) {
  if (!startPostgres()) GTEST_SKIP() << _pg->why();
  programtest::ServerProcess& lite = server({}, path("reports.sqlite"));
  programtest::ServerProcess& pg = server({}, _pg->url());
  programtest::ServerProcess& second = server({}, _pg->url());  // finds the tables made
  const std::string base =
      "os=android&package=com.hangulcourse.game&country=korean&language=korean";
  // Chosen to strain the stores: text outside ASCII, a quote that would end an SQL string, a field
  // with no column of its own holding a quote and a backslash, a negative number, and 2147483648,
  // one more than a signed 32-bit integer holds.
  const std::vector<std::pair<std::string, std::string>> reports = {
      {"show", base + "&home=0&list=0&banner=0&popup=1&popup_package=com.hangulcourse.numbers"},
      {"click", base + "&home=0&list=0&banner=0&popup=1&click_package=com.hangulcourse.numbers"},
      {"event", base + "&type=show&event_name=%EA%B2%A8%EC%9A%B8+%EC%84%A0%EB%AC%BC"},
      {"event", base + "&type=click&event_name=x%27%29%3B+DROP+TABLE+reports%3B--&zz=%22q%5C"},
      {"show", base + "&home=1&list=-2&banner=2147483648&popup=0&popup_package=a"},
  };
  for (const auto& [kind, body] : reports) {
    // One report goes to all three servers before the next is sent, so PostgreSQL receives its two
    // copies side by side.
    for (const programtest::ServerProcess* s : {&lite, &pg, &second}) {
      EXPECT_EQ(
          exchange("127.0.0.1", s->port(), postRequest("/rpc/mobile/advertise/" + kind, body), 5)
              .status,
          200)
          << kind << " " << body;
    }
  }
  std::vector<std::string> once = pgRows(_pg->url(), kRows), twice;
  // Five reports make ten rows in pairs, and indexes 0, 2, 4, 6 and 8 leave one of each.
  for (size_t i = 0; i < once.size(); i += 2) twice.push_back(once[i]);
  EXPECT_EQ(twice, sqliteRows(path("reports.sqlite"), kRows)) << "rows as SQLite has them";
  const std::string stats = "GET /stats.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::string fromLite = exchange("127.0.0.1", lite.port(), stats, 5).body;
  std::string fromPg = exchange("127.0.0.1", pg.port(), stats, 5).body;
  // The PostgreSQL servers counted everything twice.
  for (const char* n : {"\"shows\":1", "\"clicks\":1"}) {
    // Checked before the counts are rewritten below, which would hide a SQLite server that had
    // counted twice.
    EXPECT_NE(fromLite.find(n), std::string::npos) << fromLite;
  }
  for (std::string* s : {&fromLite, &fromPg}) {
    // Turns the doubled counts into single ones so the two answers can be compared whole. The
    // lengths 9 and 10 are those of the quoted name, colon and digit; the replacement no longer
    // matches, so the loop ends.
    for (size_t at; (at = s->find("\"shows\":2")) != std::string::npos;)
      s->replace(at, 9, "\"shows\":1");
    for (size_t at; (at = s->find("\"clicks\":2")) != std::string::npos;)
      s->replace(at, 10, "\"clicks\":1");
  }
  EXPECT_EQ(fromPg, fromLite);
  // The hostile event name is still there as plain text, so it was stored and not executed.
  EXPECT_NE(fromPg.find("DROP TABLE"), std::string::npos);
}

// Two servers behind nginx on one database, 64 connections of reports, one server killed
// (SIGKILL) a second in: every report that was acknowledged is stored, exactly once, and the
// summary counts exactly what is stored.
TEST_F(DeploymentTest, AKilledServerLosesNoAcknowledgedReport) {
  if (!startPostgres()) GTEST_SKIP() << _pg->why();
  programtest::ServerProcess& doomed = server({}, _pg->url());
  server({}, _pg->url());
  const int port = hangulserver::freeLoopbackPort();
  if (!startNginx(port)) GTEST_SKIP() << _nginx->why();

  hangulserver::LoadOptions load;
  load.port = port;
  load.connections = 64;
  load.seconds = 3;
  // Each request carries its own number as seq, which is stored in extra and later tells which
  // acknowledged request a row belongs to.
  load.request = [](uint64_t n) {
    return postRequest("/rpc/mobile/advertise/event",
                       "country=korean&event_name=load&os=android&package=p&type=show&"
                       "language=korean&seq=" +
                           std::to_string(n));
  };
  hangulserver::LoadResult result;
  // runLoad blocks for the whole run, so it has a thread of its own; result may be read only after
  // the join.
  std::thread client([&] { result = hangulserver::runLoad(load); });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Falls about one second into three, leaving the other server to carry the rest of the load.
  kill(doomed.pid(), SIGKILL);
  client.join();
  doomed.stop();
  std::printf("%llu acknowledged (%.0f/s, p99 %.1f ms), %llu refused, %llu broken\n",
              static_cast<unsigned long long>(result.acknowledged), result.perSecond, result.p99Ms,
              static_cast<unsigned long long>(result.refused),
              static_cast<unsigned long long>(result.broken));
  // Without a floor, a run in which hardly anything was acknowledged would pass the checks below.
  EXPECT_GT(result.acknowledged, 1000u);

  std::map<uint64_t, int> stored;
  for (const std::string& extra : pgRows(_pg->url(), "SELECT extra::json->>'seq' FROM reports")) {
    ++stored[std::stoull(extra)];
  }
  size_t missing = 0, doubled = 0;
  // Checked one way only: a row without an acknowledgement is allowed, since the kill can fall
  // between the commit and the answer.
  for (uint64_t n : result.acknowledgedRequests) missing += stored.count(n) == 0;
  for (const auto& [n, times] : stored) doubled += times > 1;
  EXPECT_EQ(missing, 0u) << "acknowledged but not stored";
  EXPECT_EQ(doubled, 0u) << "stored twice";
  // Every request is a show, so the summed shows must equal the number of distinct seq values
  // stored.
  EXPECT_EQ(pgRows(_pg->url(), "SELECT sum(shows) FROM report_counts"),
            std::vector<std::string>{std::to_string(stored.size())});
}

// nginx keeps the init answers and pictures, revalidates pictures by their ETag, ends TLS, and
// the game's program talks to it over https with the test authority, and fails without it.
TEST_F(DeploymentTest, NginxCachesAnswersAndTheGameReachesItOverTls) {
  ASSERT_TRUE(makeCertificates()) << readFile(path("openssl.log"));
  const int port = hangulserver::freeLoopbackPort(), tlsPort = hangulserver::freeLoopbackPort();
  const std::string publicUrl = "https://127.0.0.1:" + std::to_string(tlsPort);
  // The public address is nginx's TLS port and not the server's own, so that port has to be picked
  // before the server starts.
  server({"--public-url", publicUrl}, path("reports.sqlite"));
  if (!startNginx(port, tlsPort)) GTEST_SKIP() << _nginx->why();

  const std::string init =
      postRequest("/rpc/mobile/other/main/init/v2",
                  "os=android&package_name=com.hangulcourse.game&language=korean");
  const std::string picture = "GET /icon/home_apps.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // The first request must find the cache empty and the second must be served from it. The init
  // request is a POST, which nginx does not cache unless its configuration says so.
  for (const std::string* request : {&init, &picture}) {
    const Exchange first = exchange("127.0.0.1", port, *request, 5);
    const Exchange again = exchange("127.0.0.1", port, *request, 5);
    EXPECT_EQ(first.status, 200) << first.head;
    EXPECT_EQ(again.status, 200);
    EXPECT_NE(first.head.find("X-Cache: MISS"), std::string::npos) << first.head;
    EXPECT_NE(again.head.find("X-Cache: HIT"), std::string::npos) << again.head;
    EXPECT_NE(again.head.find("ETag: \""), std::string::npos);
    EXPECT_EQ(again.body, first.body);
  }
  // The body is a bare "x" and not gzip at all, so the header alone is enough for the refusal,
  // also through nginx.
  EXPECT_EQ(
      exchange("127.0.0.1", port,
               postRequest("/rpc/mobile/advertise/event", "x", "Content-Encoding: gzip\r\n"), 5)
          .status,
      415);

  struct Case {
    const char* what;
    std::string options;
    bool ok;
  } cases[] = {
      {"the test authority", "--ca-file '" + path("ca.pem") + "'", true},
      {"another authority", "--ca-file '" + path("other.pem") + "'", false},
      {"the system's", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The program must exit with 0 even when the certificate is rejected; the failure shows only
    // in its trace.
    ASSERT_EQ(run("--set isCheckPrivacy=true --set is_korean=1 --until 6 --server " + publicUrl +
                  " " + c.options),
              0)
        << readFile(path("err.txt"));
    int answered = 0, pictures = 0;
    for (const programtest::Line& l : trace()) {
      if (l.type != "http-done") continue;
      // Adds 1 for a good answer and takes 1 for a failed one, so -1 means one failed attempt,
      // while 0 would mean that no init request finished.
      if (programtest::has(l, "/init/v2")) answered += programtest::has(l, "\"ok\":true") ? 1 : -1;
      pictures += programtest::has(l, ".png") && programtest::has(l, "\"ok\":true");
    }
    EXPECT_EQ(answered, c.ok ? 1 : -1);
    EXPECT_EQ(pictures, c.ok ? 6 : 0) << "the pictures, over https too";
    // The case that succeeds runs first, so its data is removed lest files it left behind serve
    // the cases that must fail.
    std::filesystem::remove_all(path("data"));
  }
}

}  // namespace
