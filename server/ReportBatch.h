#pragma once

// What both report stores share: the table and its summary in SQL that either database reads,
// a report's column values, the summary's changes for a batch, and the writer thread that
// gathers reports into transactions.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "server/ReportStore.h"

namespace hangulserver {

enum class ColumnType { Integer, Text };

struct Column {
  const char* name;
  ColumnType type;
};

// The columns of `reports` after its id, in the order reportValues gives them.
const std::vector<Column>& reportColumns();
// The values for those columns; nothing for SQL NULL.
std::vector<std::optional<std::string>> reportValues(const Report& report);

// `idColumn` is the database's auto-numbered key ("INTEGER PRIMARY KEY", "BIGSERIAL PRIMARY
// KEY"); `placeholder(i)` writes the i-th (from 1) statement parameter ("?", "$1").
struct Sql {
  std::string schema;      // both tables, IF NOT EXISTS
  std::string insert;      // one report, the values of reportValues
  std::string count;       // adds (section, day, language, name, shows, clicks) to the summary
  std::string countPage;   // (section, limit, offset) -> day, language, name, shows, clicks
  std::string fillCounts;  // the summary from the reports, for a database made before it
};
Sql reportSql(const std::string& idColumn, const std::function<std::string(int)>& placeholder);

// The summary's rows a batch changes: (section, day, language, name) -> (shows, clicks), in
// one order for every writer so that concurrent transactions lock them alike.
using CountKey = std::tuple<std::string, std::string, std::string, std::string>;
std::map<CountKey, std::pair<int64_t, int64_t>> countChanges(const std::vector<Report>& batch);

// The summary's two lists.
constexpr const char* kPromotionSection = "promotion";
constexpr const char* kEventSection = "event";

// Gathers reports on `writers` threads into batches of at most `maxBatch`: each is written in
// one transaction by `write` (told which writer it is, from 0) and then acknowledged; while one
// writer waits for its commit, the next batch goes to another. When `maxWaiting` reports
// already wait, more are refused at once.
class BatchWriter {
 public:
  using Write =
      std::function<bool(size_t writer, const std::vector<Report>& batch, std::string* error)>;
  explicit BatchWriter(Write write, size_t writers = 1, size_t maxBatch = 512,
                       size_t maxWaiting = 20000);
  ~BatchWriter();  // writes what waits, then stops
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  void add(Report report, Committed done);

 private:
  void run(size_t writer);

  Write _write;
  size_t _maxBatch;
  size_t _maxWaiting;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::deque<std::pair<Report, Committed>> _waiting;
  bool _stopping = false;
  std::vector<std::thread> _threads;
};

}  // namespace hangulserver
