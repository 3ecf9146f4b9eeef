/*
 * Keeps reports and their per-day counts in a SQLite database. openSqliteStore() prepares the
 * tables and opens the connections; after that add() passes reports to a BatchWriter, whose thread
 * writes each batch in one transaction, and stats() reads pages of the counts. A file has a
 * connection for writing and another for reading, while an in-memory database has one for both,
 * and stats() then takes the write mutex as well.
 */
#include <sqlite3.h>

#include <memory>
#include <mutex>

#include "server/ReportBatch.h"
#include "server/ReportStore.h"

namespace hangulserver {
namespace {

// Owns one prepared statement, which is reused for many runs. When preparing fails the pointer
// stays null, and ready() finds that before the store is handed out; finalizing a null statement
// does nothing.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    sqlite3_prepare_v2(db, sql.c_str(), -1, &_stmt, nullptr);
  }
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return _stmt; }

  // Runs it to its end with these values; false when it fails.
  bool run(const std::vector<std::optional<std::string>>& values,
           const std::vector<Column>* types = nullptr) {
    sqlite3_reset(_stmt);
    for (size_t i = 0; i < values.size(); ++i) {
      const int at = static_cast<int>(i) + 1;
      // Tested before the type, so an absent value becomes NULL in an integer column as well.
      if (!values[i]) {
        sqlite3_bind_null(_stmt, at);
      } else if (types && (*types)[i].type == ColumnType::Integer) {
        // The text has to start with a number, as std::stoll throws otherwise. `types` needs an
        // entry for each value, in the same order.
        sqlite3_bind_int64(_stmt, at, std::stoll(*values[i]));
      } else {
        sqlite3_bind_text(_stmt, at, values[i]->data(), static_cast<int>(values[i]->size()),
                          SQLITE_TRANSIENT);
      }
    }
    const int rc = sqlite3_step(_stmt);
    // Resets at once so the finished statement holds no lock or transaction open until its next
    // run.
    sqlite3_reset(_stmt);
    return rc == SQLITE_DONE;
  }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

// The _v2 close waits for statements that are still open instead of refusing.
struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

// The parameter number is ignored: SQLite numbers plain "?" marks from left to right, so values
// are bound in the order in which the marks appear.
const Sql& sql() {
  static const Sql s = reportSql("INTEGER PRIMARY KEY", [](int) { return std::string("?"); });
  return s;
}

bool exec(sqlite3* db, const std::string& text, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  // SQLite may leave the message null, for instance when memory runs out; the connection's own
  // text is used then. Freeing null is harmless.
  if (error) *error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

// Members are built in the order of their declaration, which the constructor relies on: the
// statements need the connections, reader() needs _read, and the writer thread may start once the
// rest exists.
class SqliteReportStore : public ReportStore {
 public:
  // `read` null: the statistics read through `write` (an in-memory database has one).
  SqliteReportStore(Db write, Db read)
      : _write(std::move(write)),
        _read(std::move(read)),
        _insert(_write.get(), sql().insert),
        _count(_write.get(), sql().count),
        _page(reader(), sql().countPage),
        _writer([this](size_t, const std::vector<Report>& batch, std::string* error) {
          return writeBatch(batch, error);
        }) {}

  bool ready() const { return _insert.get() && _count.get() && _page.get(); }

  void add(Report report, Committed done) override {
    _writer.add(std::move(report), std::move(done));
  }

  bool stats(size_t page, size_t rows, Stats* out, std::string* error) override {
    // With a single connection a read during a batch would see its uncommitted rows, so it waits
    // for the transaction to end. The write mutex is taken before the read mutex, and writeBatch()
    // takes just the first, so the two cannot block each other.
    std::unique_lock<std::mutex> shared(_writeMutex, std::defer_lock);
    if (!_read) shared.lock();
    // Callers share the one _page statement, so they have to take turns with it.
    std::lock_guard<std::mutex> lock(_readMutex);
    const bool ok = readPage(kPromotionSection, page, rows, &out->promotions, &out->more) &&
                    readPage(kEventSection, page, rows, &out->events, &out->more);
    if (!ok && error) *error = sqlite3_errmsg(reader());
    return ok;
  }

 private:
  sqlite3* reader() const { return _read ? _read.get() : _write.get(); }

  // Reports and counts go into one transaction, so the summary cannot differ from the reports
  // after a failure: either the whole batch is kept or none of it.
  bool writeBatch(const std::vector<Report>& batch, std::string* error) {
    std::lock_guard<std::mutex> lock(_writeMutex);
    sqlite3* db = _write.get();
    // IMMEDIATE takes the write lock now, so waiting for another process happens here and not
    // halfway through the batch.
    if (!exec(db, "BEGIN IMMEDIATE", error)) return false;
    bool ok = true;
    for (const Report& r : batch) {
      if (!(ok = _insert.run(reportValues(r), &reportColumns()))) break;
    }
    if (ok) {
      for (const auto& [key, change] : countChanges(batch)) {
        const auto& [section, day, language, name] = key;
        if (!(ok = _count.run({section, day, language, name, std::to_string(change.first),
                               std::to_string(change.second)},
                              &countTypes()))) {
          break;
        }
      }
    }
    if (ok && exec(db, "COMMIT", error)) return true;
    // Read before the ROLLBACK, which would replace the message. When COMMIT failed, `ok` is still
    // true and exec() has already filled *error.
    if (ok == false && error) *error = sqlite3_errmsg(db);
    exec(db, "ROLLBACK", nullptr);
    return false;
  }

  // Same order as the values passed to _count.run(); the two counts are bound as integers.
  static const std::vector<Column>& countTypes() {
    static const std::vector<Column> types = {
        {"section", ColumnType::Text},  {"day", ColumnType::Text},
        {"language", ColumnType::Text}, {"name", ColumnType::Text},
        {"shows", ColumnType::Integer}, {"clicks", ColumnType::Integer}};
    return types;
  }

  bool readPage(const char* section, size_t page, size_t rows, std::vector<CountRow>* out,
                bool* more) {
    sqlite3_stmt* s = _page.get();
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, section, -1, SQLITE_STATIC);
    // One row more than the page holds tells whether the list goes on. Page 1 of 500 rows asks for
    // 501 from offset 500; the 501st just sets *more.
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(rows + 1));
    sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(page * rows));
    auto column = [s](int i) {
      // The text is fetched before its size, as SQLite may convert the value and the size then
      // counts the converted bytes.
      const auto* t = sqlite3_column_text(s, i);
      return t ? std::string(reinterpret_cast<const char*>(t),
                             static_cast<size_t>(sqlite3_column_bytes(s, i)))
               : std::string();
    };
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      // Relies on `out` being empty at the start. The loop runs on to the end, so that rc tells a
      // finished read from a failed one.
      if (out->size() == rows) {
        *more = true;
        continue;
      }
      out->push_back({column(0), column(1), column(2), sqlite3_column_int64(s, 3),
                      sqlite3_column_int64(s, 4)});
    }
    // Ends the read transaction; left open, it would keep the WAL from being fully checkpointed.
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }

  Db _write;
  Db _read;
  std::mutex _writeMutex;
  std::mutex _readMutex;
  Statement _insert;
  Statement _count;
  Statement _page;
  BatchWriter _writer;  // last: its thread stops before the statements and connections go
};

Db open(const std::string& path, int flags, std::string* error) {
  sqlite3* db = nullptr;
  // A failed open can still give a handle, which supplies the message and has to be closed.
  // FULLMUTEX allows a connection to be used from several threads.
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    if (error)
      *error = path + ": cannot be opened" + (db ? std::string(": ") + sqlite3_errmsg(db) : "");
    sqlite3_close(db);
    return nullptr;
  }
  // Waits up to 5 seconds for another connection's lock before giving up.
  sqlite3_busy_timeout(db, 5000);
  return Db(db);
}

}  // namespace

std::unique_ptr<ReportStore> openSqliteStore(const std::string& path, std::string* error) {
  // The writing connection comes first: it creates the file, which a read-only one cannot do.
  Db write = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
  if (!write) return nullptr;
  std::string why;
  // A database made before the summary gets it filled from its reports, once.
  const bool made = exec(write.get(), "PRAGMA journal_mode=WAL", &why) &&
                    exec(write.get(), "BEGIN IMMEDIATE", &why);
  bool ok = made;
  if (ok) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(write.get(),
                       "SELECT count(*) FROM sqlite_master WHERE name = 'report_counts'", -1, &s,
                       nullptr);
    // Asked before the schema runs, as the table would exist afterwards in either case. Check and
    // filling share the transaction, so two processes starting together cannot both fill it.
    const bool hadCounts = s && sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) > 0;
    sqlite3_finalize(s);
    ok = exec(write.get(), sql().schema, &why) &&
         (hadCounts || exec(write.get(), sql().fillCounts, &why)) &&
         exec(write.get(), "COMMIT", &why);
    if (!ok) exec(write.get(), "ROLLBACK", nullptr);
  }
  if (!ok) {
    if (error) *error = path + ": cannot hold the report tables: " + why;
    return nullptr;
  }
  Db read;
  // A second connection to ":memory:" would open another, empty database, so `read` stays null and
  // the store reads through `write`.
  if (path != ":memory:" && path.rfind("file::memory:", 0) != 0) {
    read = open(path, SQLITE_OPEN_READONLY, error);
    if (!read) return nullptr;
  }
  auto store = std::make_unique<SqliteReportStore>(std::move(write), std::move(read));
  if (!store->ready()) {
    if (error) *error = path + ": cannot prepare its statements";
    return nullptr;
  }
  return store;
}

}  // namespace hangulserver
