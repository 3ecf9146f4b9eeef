/*
 * Keeps reports in one SQLite table through three statements prepared once and reused.
 * openSqliteStore opens the file, creates the table and only then builds the store, because
 * preparing a statement needs the table to exist. add() binds one report to the insert; stats()
 * runs two grouping queries over the same rows. One mutex guards the statements, as their bindings
 * and position are shared by all callers.
 */
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "server/ReportStore.h"

namespace hangulserver {
namespace {

// The keys with columns of their own; the rest of a body goes to `extra` as a JSON object.
const std::set<std::string> kColumns = {
    "package", "os",    "country",       "language",      "home", "list",
    "banner",  "popup", "click_package", "popup_package", "type", "event_name"};

// `target` takes click_package or popup_package, whichever belongs to the kind, and `event_type`
// takes the key "type". IF NOT EXISTS lets the same text run at every start.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY,
  received_ms INTEGER NOT NULL,
  day TEXT NOT NULL,
  kind TEXT NOT NULL,
  package TEXT, os TEXT, country TEXT, language TEXT,
  home INTEGER, list INTEGER, banner INTEGER, popup INTEGER,
  target TEXT,
  event_type TEXT, event_name TEXT,
  extra TEXT NOT NULL
))";

// The receiving time is bound twice, once as it is and once for the day: 86400000 / 1000 is 86400
// seconds, which gives 1970-01-02. The order of the columns must match the indexes in add().
constexpr const char* kInsert =
    "INSERT INTO reports (received_ms, day, kind, package, os, country, language, home, list, "
    "banner, popup, target, event_type, event_name, extra) "
    "VALUES (?, date(? / 1000, 'unixepoch'), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// A comparison is 1 or 0 in SQLite, so sum() counts the matches. read() relies on this order of
// columns: day, language, name, shows, clicks.
constexpr const char* kPromotions =
    "SELECT day, ifnull(language, ''), ifnull(target, ''), sum(kind = 'show'), "
    "sum(kind = 'click') FROM reports WHERE kind IN ('show', 'click') "
    "GROUP BY 1, 2, 3 ORDER BY 1, 2, 3";

// Shows and clicks are told apart by event_type here, as all these rows have the kind 'event'. An
// event with some other type still makes a row, with 0 and 0.
constexpr const char* kEvents =
    "SELECT day, ifnull(language, ''), ifnull(event_name, ''), sum(event_type = 'show'), "
    "sum(event_type = 'click') FROM reports WHERE kind = 'event' "
    "GROUP BY 1, 2, 3 ORDER BY 1, 2, 3";

// Gives "{}" when each key has its own column, so the NOT NULL of `extra` holds.
std::string extraJson(const std::map<std::string, std::string>& fields) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  for (const auto& [key, value] : fields) {
    if (kColumns.count(key)) continue;
    w.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
  }
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Owns one prepared statement. A failed prepare leaves the pointer null, which ready() looks for
// and sqlite3_finalize accepts.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr); }
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return _stmt; }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

// Owns the connection from construction on, so whoever passes it in must not close it.
class SqliteReportStore : public ReportStore {
 public:
  explicit SqliteReportStore(sqlite3* db)
      : _db(db), _insert(db, kInsert), _promotions(db, kPromotions), _events(db, kEvents) {}
  // close_v2: the statements are members and are finalised after this body runs.
  ~SqliteReportStore() override { sqlite3_close_v2(_db); }

  bool ready() const { return _insert.get() && _promotions.get() && _events.get(); }

  bool add(const Report& r, std::string* error) override {
    std::lock_guard<std::mutex> lock(_mutex);
    sqlite3_stmt* s = _insert.get();
    // The statement is reused, and SQLite keeps its bindings across a reset; clearing them keeps
    // an earlier report's values out of this row.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    auto text = [&](int index, const char* key) {
      const auto it = r.fields.find(key);
      if (it == r.fields.end()) {
        sqlite3_bind_null(s, index);
      } else {
        sqlite3_bind_text(s, index, it->second.c_str(), static_cast<int>(it->second.size()),
                          SQLITE_TRANSIENT);
      }
    };
    auto integer = [&](int index, const char* key) {
      const auto it = r.fields.find(key);
      if (it == r.fields.end()) {
        sqlite3_bind_null(s, index);
      } else {
        sqlite3_bind_int64(s, index, std::strtoll(it->second.c_str(), nullptr, 10));
      }
    };
    sqlite3_bind_int64(s, 1, r.receivedMs);
    sqlite3_bind_int64(s, 2, r.receivedMs);
    sqlite3_bind_text(s, 3, r.kind.c_str(), static_cast<int>(r.kind.size()), SQLITE_TRANSIENT);
    text(4, "package");
    text(5, "os");
    text(6, "country");
    text(7, "language");
    integer(8, "home");
    integer(9, "list");
    integer(10, "banner");
    integer(11, "popup");
    // An event normally has neither key, which leaves its target NULL; the event query does not
    // read it.
    text(12, r.kind == "click" ? "click_package" : "popup_package");
    text(13, "type");
    text(14, "event_name");
    const std::string extra = extraJson(r.fields);
    sqlite3_bind_text(s, 15, extra.c_str(), static_cast<int>(extra.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    // After a failed step sqlite3_reset returns the same error again, so sqlite3_errmsg below
    // still describes the insert.
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
      if (error) *error = sqlite3_errmsg(_db);
      return false;
    }
    return true;
  }

  // Both queries run under one lock, so no add() of this store falls between the two lists.
  Stats stats() override {
    std::lock_guard<std::mutex> lock(_mutex);
    Stats stats;
    read(_promotions.get(), &stats.promotions);
    read(_events.get(), &stats.events);
    return stats;
  }

 private:
  static void read(sqlite3_stmt* s, std::vector<CountRow>* rows) {
    sqlite3_reset(s);
    auto column = [s](int i) {
      const auto* t = sqlite3_column_text(s, i);
      return t ? std::string(reinterpret_cast<const char*>(t),
                             static_cast<size_t>(sqlite3_column_bytes(s, i)))
               : std::string();
    };
    while (sqlite3_step(s) == SQLITE_ROW) {
      rows->push_back({column(0), column(1), column(2), sqlite3_column_int64(s, 3),
                       sqlite3_column_int64(s, 4)});
    }
    // Ends the read, so the idle statement does not hold an old snapshot open.
    sqlite3_reset(s);
  }

  sqlite3* _db;
  std::mutex _mutex;
  Statement _insert;
  Statement _promotions;
  Statement _events;
};

}  // namespace

std::unique_ptr<ReportStore> openSqliteStore(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  // The message is taken before the close because it belongs to the connection. SQLite usually
  // hands out a handle even when opening fails, so it is closed here as well; closing null does
  // nothing.
  auto fail = [&](const std::string& what) {
    if (error) *error = path + ": " + what + (db ? std::string(": ") + sqlite3_errmsg(db) : "");
    sqlite3_close(db);
    return nullptr;
  };
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    return fail("cannot be opened");
  }
  // Waits up to two seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db, 2000);
  char* message = nullptr;
  const std::string setup = std::string("PRAGMA journal_mode=WAL;") + kSchema;
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    sqlite3_free(message);
    return fail("cannot hold the report table");
  }
  auto store = std::make_unique<SqliteReportStore>(db);
  if (!store->ready()) {
    // `fail` is not used here: the store owns the connection by now and closes it on return, so a
    // second close would be wrong.
    if (error) *error = path + ": cannot prepare its statements: " + sqlite3_errmsg(db);
    return nullptr;
  }
  return store;
}

}  // namespace hangulserver
