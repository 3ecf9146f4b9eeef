#pragma once

// Where the promotion and event reports go, and the counts the statistics page shows. The
// handlers see only this interface: SQLite for one machine (and the program that embeds the
// server), PostgreSQL for several server processes.

#include <cstdint>
#include <functional>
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

// One page of each list, ordered by day, language and name.
struct Stats {
  std::vector<CountRow> promotions;
  std::vector<CountRow> events;
  bool more = false;  // either list goes on after this page
};

// Called once per report, on the store's writer thread: true once the report is committed,
// false with the reason when it is not kept.
using Committed = std::function<void(bool kept, const std::string& error)>;

class ReportStore {
 public:
  virtual ~ReportStore() = default;  // writes what is waiting first
  // Queues the report for the next transaction; reports that arrive while one is written go
  // together into the next.
  virtual void add(Report report, Committed done) = 0;
  // Rows [page * rows, (page + 1) * rows) of each list, from the summary the writes keep up to
  // date, on a connection of the statistics' own (never waiting for the writes).
  virtual bool stats(size_t page, size_t rows, Stats* out, std::string* error) = 0;
};

// SQLite: WAL, prepared statements; the file is created on first start. Null (and *error
// naming the file) when it cannot be opened.
std::unique_ptr<ReportStore> openSqliteStore(const std::string& path, std::string* error);

// A store chosen by its address: postgresql://... or postgres://... when the program was built
// with PostgreSQL (see PostgresReportStore.h), else a SQLite file.
using StoreOpener =
    std::function<std::unique_ptr<ReportStore>(const std::string& where, std::string* error)>;

}  // namespace hangulserver
