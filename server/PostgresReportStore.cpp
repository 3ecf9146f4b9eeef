/*
 * Writes reports to PostgreSQL in batches and reads pages of counts back, both through libpq. A
 * report goes from add into the BatchWriter's queue; a writer thread then takes a batch and sends
 * it with writeBatch on the connection of its own index. Statistics use one further connection,
 * shared by callers under a mutex. Opening has a fixed order: makeTables, then connect, because
 * statements can only be prepared against existing tables, and reports only after that.
 */
#include "server/PostgresReportStore.h"

#include <libpq-fe.h>

#include <mutex>
#include <optional>
#include <vector>

#include "server/ReportBatch.h"

namespace hangulserver {
namespace {

const Sql& sql() {
  static const Sql s =
      reportSql("BIGSERIAL PRIMARY KEY", [](int i) { return "$" + std::to_string(i); });
  return s;
}

// Owns one libpq result, so every return path frees it; PQclear ignores a null one.
struct Result {
  explicit Result(PGresult* r) : get(r) {}
  ~Result() { PQclear(get); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  PGresult* get;
};

std::string message(PGconn* c) {
  std::string m = c ? PQerrorMessage(c) : "out of memory";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

// PQexec runs all the statements of a text in turn, stops at the first failure and returns the
// last result, so one check covers the schema's two CREATE TABLEs.
bool exec(PGconn* c, const std::string& text, std::string* error) {
  Result r(PQexec(c, text.c_str()));
  const ExecStatusType status = PQresultStatus(r.get);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
  if (error) *error = message(c);
  return false;
}

// One connection, its statements prepared again whenever it had to be made anew.
class Connection {
 public:
  // Statement names are kept as bare pointers and must outlive the connection; the callers here
  // pass string literals. Nothing connects before get.
  Connection(std::string url, std::vector<std::pair<const char*, std::string>> statements)
      : _url(std::move(url)), _statements(std::move(statements)) {}
  ~Connection() { PQfinish(_conn); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connected with every statement prepared; false with *error.
  PGconn* get(std::string* error) {
    if (_conn && PQstatus(_conn) == CONNECTION_OK && _prepared) return _conn;
    if (_conn) {
      // Opens a new session with the same parameters. Prepared statements belong to a session, so
      // all of them have to be prepared again below.
      PQreset(_conn);
    } else {
      _conn = PQconnectdb(_url.c_str());
    }
    // Stays false unless every statement below succeeds, so a half-prepared connection is reset on
    // the next call, not used.
    _prepared = false;
    if (!_conn || PQstatus(_conn) != CONNECTION_OK) {
      if (error) *error = shownAddress(_url) + ": " + message(_conn);
      return nullptr;
    }
    PQsetClientEncoding(_conn, "UTF8");
    for (const auto& [name, text] : _statements) {
      Result r(PQprepare(_conn, name, text.c_str(), 0, nullptr));
      if (PQresultStatus(r.get) != PGRES_COMMAND_OK) {
        if (error) *error = shownAddress(_url) + ": cannot prepare " + name + ": " + message(_conn);
        return nullptr;
      }
    }
    _prepared = true;
    return _conn;
  }
  // Made anew before its next use.
  void broken() { _prepared = false; }

 private:
  std::string _url;
  std::vector<std::pair<const char*, std::string>> _statements;
  PGconn* _conn = nullptr;
  bool _prepared = false;
};

// Only queues the execution: true says nothing about the server's answer. An empty optional
// becomes a null pointer, which libpq sends as SQL NULL. The pointers lead into v, which must live
// until the call returns.
bool sendPrepared(PGconn* c, const char* name, const std::vector<std::optional<std::string>>& v) {
  std::vector<const char*> values;
  for (const auto& value : v) values.push_back(value ? value->c_str() : nullptr);
  return PQsendQueryPrepared(c, name, static_cast<int>(values.size()), values.data(), nullptr,
                             nullptr, 0) == 1;
}

class PostgresReportStore : public ReportStore {
 public:
  // Members are built in declaration order, so _writes exists when makeWrites fills it, and it is
  // full before BatchWriter starts the threads that index into it.
  explicit PostgresReportStore(const std::string& url)
      : _read(url, {{"page", sql().countPage}}),
        _writer([this](size_t writer, const std::vector<Report>& batch,
                       std::string* error) { return writeBatch(*_writes[writer], batch, error); },
                makeWrites(url)) {}

  // Every connection made and its statements prepared.
  bool connect(std::string* error) {
    std::lock_guard<std::mutex> lock(_readMutex);
    // No lock guards the write connections against their writer threads, so connect has to finish
    // before the first add.
    for (const auto& w : _writes) {
      if (!w->get(error)) return false;
    }
    return _read.get(error);
  }

  void add(Report report, Committed done) override {
    _writer.add(std::move(report), std::move(done));
  }

  bool stats(size_t page, size_t rows, Stats* out, std::string* error) override {
    std::lock_guard<std::mutex> lock(_readMutex);
    return readPage(kPromotionSection, page, rows, &out->promotions, &out->more, error) &&
           readPage(kEventSection, page, rows, &out->events, &out->more, error);
  }

 private:
  // The whole batch as one pipeline: BEGIN, its rows, the summary's changes, COMMIT, then the
  // answers read back. Any failure rolls the whole batch back.
  bool writeBatch(Connection& write, const std::vector<Report>& batch, std::string* error) {
    PGconn* c = write.get(error);
    if (!c) return false;
    if (PQenterPipelineMode(c) != 1) {
      *error = message(c);
      return false;
    }
    // Counts the queries queued, because the loop below reads one answer for each. Three reports
    // that touch two summary rows give BEGIN, 3 inserts, 2 counts and COMMIT: 7.
    size_t sent = 0;
    bool ok = PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent += ok;
    for (size_t i = 0; ok && i < batch.size(); ++i) {
      ok = sendPrepared(c, "insert", reportValues(batch[i]));
      sent += ok;
    }
    if (ok) {
      for (const auto& [key, change] : countChanges(batch)) {
        const auto& [section, day, language, name] = key;
        ok = sendPrepared(c, "count",
                          {section, day, language, name, std::to_string(change.first),
                           std::to_string(change.second)});
        sent += ok;
        if (!ok) break;
      }
    }
    if (ok) {
      ok = PQsendQueryParams(c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
      sent += ok;
    }
    if (!ok || PQpipelineSync(c) != 1) {
      *error = message(c);
      write.broken();  // the pipeline's state is unknown: a new connection next time
      return false;
    }
    bool committed = true;
    for (size_t i = 0; i < sent; ++i) {
      PGresult* r = PQgetResult(c);
      if (!r) {
        committed = false;
        if (error->empty()) *error = message(c);
        break;
      }
      if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        // After the first failure the server skips the rest up to the sync point and answers
        // "aborted" for each query. Only the first error names the cause, so later answers must
        // not replace it.
        if (committed && PQresultStatus(r) != PGRES_PIPELINE_ABORTED) {
          *error = PQresultErrorMessage(r);
        }
        committed = false;
      }
      PQclear(r);
      PQclear(PQgetResult(c));  // the null that ends each query's results
    }
    // The sync point.
    for (PGresult* r = PQgetResult(c); r; r = PQgetResult(c)) {
      const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
      PQclear(r);
      if (sync) break;
    }
    if (PQexitPipelineMode(c) != 1) write.broken();
    // When a statement fails, the queued COMMIT is skipped too and the transaction stays open;
    // without the ROLLBACK the next batch would start inside a failed transaction.
    if (PQtransactionStatus(c) != PQTRANS_IDLE) {
      exec(c, "ROLLBACK", nullptr);
      committed = false;
    }
    if (!committed && error->empty()) *error = "the batch was not committed";
    if (PQstatus(c) != CONNECTION_OK) write.broken();
    return committed;
  }

  bool readPage(const char* section, size_t page, size_t rows, std::vector<CountRow>* out,
                bool* more, std::string* error) {
    PGconn* c = _read.get(error);
    if (!c) return false;
    // Asks for one row more than the page holds, to learn whether another page follows: with 50
    // rows, page 2 reads LIMIT 51 OFFSET 100, and a 51st row only sets *more.
    const std::string limit = std::to_string(rows + 1), offset = std::to_string(page * rows);
    const char* values[] = {section, limit.c_str(), offset.c_str()};
    Result r(PQexecPrepared(c, "page", 3, values, nullptr, nullptr, 0));
    if (PQresultStatus(r.get) != PGRES_TUPLES_OK) {
      *error = message(c);
      _read.broken();
      return false;
    }
    const int n = PQntuples(r.get);
    for (int i = 0; i < n; ++i) {
      if (out->size() == rows) {
        *more = true;
        break;
      }
      out->push_back({PQgetvalue(r.get, i, 0), PQgetvalue(r.get, i, 1), PQgetvalue(r.get, i, 2),
                      std::stoll(PQgetvalue(r.get, i, 3)), std::stoll(PQgetvalue(r.get, i, 4))});
    }
    return true;
  }

  // Writers on connections of their own: a batch is sent while the last one commits.
  static constexpr size_t kWriters = 2;
  size_t makeWrites(const std::string& url) {
    for (size_t i = 0; i < kWriters; ++i) {
      _writes.push_back(
          std::make_unique<Connection>(url, std::vector<std::pair<const char*, std::string>>{
                                                {"insert", sql().insert}, {"count", sql().count}}));
    }
    return kWriters;
  }

  std::vector<std::unique_ptr<Connection>> _writes;
  Connection _read;
  std::mutex _readMutex;
  BatchWriter _writer;  // last: its thread stops before the connections go
};

// The tables, made once by whichever server comes first; a database made before the summary
// has it counted from its reports.
bool makeTables(const std::string& url, std::string* error) {
  PGconn* c = PQconnectdb(url.c_str());
  bool ok = c && PQstatus(c) == CONNECTION_OK;
  std::string why;
  if (ok) {
    // Servers that start together take turns here, as long as all use the same number. The lock
    // lasts until the transaction ends, so the next one sees the finished tables and does not fill
    // the summary again.
    ok = exec(c, "BEGIN", &why) && exec(c, "SELECT pg_advisory_xact_lock(2021063100)", &why);
    bool hadCounts = false;
    if (ok) {
      // Has to be asked before the schema runs, which creates the table if it is absent.
      Result r(PQexec(c, "SELECT to_regclass('report_counts') IS NOT NULL"));
      ok = PQresultStatus(r.get) == PGRES_TUPLES_OK && PQntuples(r.get) == 1;
      hadCounts = ok && PQgetvalue(r.get, 0, 0)[0] == 't';
      if (!ok) why = message(c);
    }
    // The summary is filled only when it was absent, since plain INSERTs over existing rows would
    // break its primary key. If a step fails, COMMIT is not reached and closing the connection
    // discards everything.
    ok = ok && exec(c, sql().schema, &why) && (hadCounts || exec(c, sql().fillCounts, &why)) &&
         exec(c, "COMMIT", &why);
  } else {
    why = message(c);
  }
  PQfinish(c);
  if (!ok && error) *error = shownAddress(url) + ": " + why;
  return ok;
}

}  // namespace

std::string shownAddress(const std::string& url) {
  // The last '@' ends the user part, so a password that itself holds an '@' is still cut whole: of
  // "app:p@w" before the host only "app" remains. Without a scheme or '@' the text is returned
  // unchanged.
  const size_t scheme = url.find("://"), at = url.rfind('@');
  if (scheme == std::string::npos || at == std::string::npos || at < scheme) return url;
  const std::string user = url.substr(scheme + 3, at - scheme - 3);
  return url.substr(0, scheme + 3) + user.substr(0, user.find(':')) + "@" + url.substr(at + 1);
}

bool isPostgresAddress(const std::string& where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ReportStore> openPostgresStore(const std::string& url, std::string* error) {
  if (!makeTables(url, error)) return nullptr;
  auto store = std::make_unique<PostgresReportStore>(url);
  if (!store->connect(error)) return nullptr;
  return store;
}

std::unique_ptr<ReportStore> openAnyStore(const std::string& where, std::string* error) {
  return isPostgresAddress(where) ? openPostgresStore(where, error) : openSqliteStore(where, error);
}

}  // namespace hangulserver
