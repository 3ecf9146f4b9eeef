/*
 * Opens SQLite files and runs statements on them behind the Database interface. openSqliteDatabase
 * makes the connection and hands it to a SqliteDatabase, which closes it when destroyed. Each
 * run() prepares, binds, steps and finalizes its own statement, so no statement outlives the call,
 * and failures take their text from the connection's last error.
 */
#include "engine/store/sqlite/SqliteDatabase.h"

#include <sqlite3.h>

namespace engine {
namespace {

struct SqliteState {
  sqlite3* db = nullptr;
  std::string path;
};

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(SqliteState state) : _s(std::move(state)) {}
  ~SqliteDatabase() override { sqlite3_close_v2(_s.db); }
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  bool run(const std::string& sql, const std::vector<DbValue>& params,
           const std::function<void(const DbRow&)>& onRow, std::string* error) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_s.db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK) {
      return fail(error);
    }
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers parameters from 1, so params[0] binds to the first "?".
      const int at = static_cast<int>(i + 1);
      const DbValue& v = params[i];
      int rc = SQLITE_OK;
      if (const auto* n = std::get_if<int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt, at, *n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(stmt, at, *d);
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes; the explicit size keeps
        // any NUL inside the string.
        rc = sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      } else {
        rc = sqlite3_bind_null(stmt, at);
      }
      if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(error);
      }
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      // Without a callback the rows are dropped, but stepping goes on so the statement runs to its
      // end.
      if (!onRow) continue;
      DbRow row;
      const int columns = sqlite3_column_count(stmt);
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(stmt, c)));
            break;
          case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(stmt, c));
            break;
          case SQLITE_NULL:
            row.emplace_back(nullptr);
            break;
          // Text and blobs both become a string. The size is asked for after sqlite3_column_text,
          // since that call may convert the value and change its length.
          default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.emplace_back(std::string(text ? text : "",
                                         static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
          }
        }
      }
      onRow(row);
    }
    // Finalizing a statement whose step failed reports the same error again, so fail() can still
    // read its message.
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE || fail(error);
  }

  bool script(const std::string& sql, std::string* error) override {
    // Stops at the first failing statement; earlier ones stay in effect unless the script wraps
    // them in a transaction.
    return sqlite3_exec(_s.db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK || fail(error);
  }

 private:
  bool fail(std::string* error) const {
    if (error) *error = _s.path + ": " + sqlite3_errmsg(_s.db);
    return false;
  }

  SqliteState _s;
};

}  // namespace

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, std::string* error) {
  SqliteState s;
  s.path = path;
  // SQLITE_OPEN_NOMUTEX leaves the connection without SQLite's own locking, so callers must keep
  // to one thread at a time.
  const int rc = sqlite3_open_v2(path.c_str(), &s.db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = path + ": " + (s.db ? sqlite3_errmsg(s.db) : sqlite3_errstr(rc));
    // A failed open usually still yields a handle, which must be closed, and only after its
    // message is copied.
    sqlite3_close_v2(s.db);
    return nullptr;
  }
  sqlite3_busy_timeout(s.db, 1000);
  // From here the object owns the handle, so the early return below closes it too.
  auto db = std::make_unique<SqliteDatabase>(std::move(s));
  // A file that is not a database fails here, at its first read.
  if (!db->script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error)) return nullptr;
  return db;
}

}  // namespace engine
