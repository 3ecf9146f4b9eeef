#pragma once

// Where the promotion and event reports go, and the counts the statistics page shows. The
// handlers see only this interface, so the store can move to another database.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hangulserver {

// One decoded report. `kind` is "click", "show" or "event"; `fields` holds every key of the
// body, the unknown ones included.
struct Report {
  std::string kind;
  int64_t receivedMs = 0;  // server clock, ms since 1970 (UTC)
  std::map<std::string, std::string> fields;
};

// Shows and clicks of one promoted app or event on one day (UTC) in one language.
struct CountRow {
  std::string day;  // YYYY-MM-DD
  std::string language;
  std::string name;  // the promoted app's target, or the event's name
  int64_t shows = 0;
  int64_t clicks = 0;
};

struct Stats {
  std::vector<CountRow> promotions;
  std::vector<CountRow> events;
};

class ReportStore {
 public:
  virtual ~ReportStore() = default;
  // False (and *error) when the report could not be kept.
  virtual bool add(const Report& report, std::string* error) = 0;
  virtual Stats stats() = 0;
};

// SQLite: one table, WAL, prepared statements only; the file is created on first start.
// Thread-safe. Null (and *error naming the file) when it cannot be opened.
std::unique_ptr<ReportStore> openSqliteStore(const std::string& path, std::string* error);

}  // namespace hangulserver
