/*
 * Turns reports into SQL text, column values and summary changes, and groups them into
 * transactions on background threads. The column list drives both the CREATE TABLE and the INSERT,
 * and reportValues has to follow its order. Reports queue in BatchWriter::add; run takes them out
 * in batches, passes each batch to the store's write function and then tells every report's
 * callback the outcome. A mutex guards the queue and the stop flag, and is not held during a
 * write.
 */
#include "server/ReportBatch.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <ctime>
#include <set>

namespace hangulserver {
namespace {

// The keys with columns of their own; the rest of a body goes to `extra` as a JSON object.
const std::set<std::string> kOwnColumns = {
    "package", "os",    "country",       "language",      "home", "list",
    "banner",  "popup", "click_package", "popup_package", "type", "event_name"};

// Gives "{}" when no other keys are left, so the NOT NULL column always has a value. Sizes are
// passed along, so a zero byte inside a value does not end it early.
std::string extraJson(const std::map<std::string, std::string>& fields) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  for (const auto& [key, value] : fields) {
    if (kOwnColumns.count(key)) continue;
    w.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
  }
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The day is in UTC, whatever the server's time zone: 86399999 ms is second 86399, still
// 1970-01-01, and 86400000 ms is 1970-01-02. gmtime_r fills a local struct, so several writer
// threads can call this at once.
std::string dayOf(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday);
  return text;
}

// An absent field reads as an empty string, because the summary's key columns are NOT NULL;
// reportValues keeps absent fields as NULL.
std::string field(const Report& r, const char* key) {
  const auto it = r.fields.find(key);
  return it == r.fields.end() ? std::string() : it->second;
}

}  // namespace

// A change here needs the same change at the same position in reportValues. A table that already
// exists keeps its old columns, because the schema only creates missing tables.
const std::vector<Column>& reportColumns() {
  static const std::vector<Column> columns = {
      {"received_ms", ColumnType::Integer},
      {"day", ColumnType::Text},
      {"kind", ColumnType::Text},
      {"package", ColumnType::Text},
      {"os", ColumnType::Text},
      {"country", ColumnType::Text},
      {"language", ColumnType::Text},
      {"home", ColumnType::Integer},
      {"list", ColumnType::Integer},
      {"banner", ColumnType::Integer},
      {"popup", ColumnType::Integer},
      {"target", ColumnType::Text},
      {"event_type", ColumnType::Text},
      {"event_name", ColumnType::Text},
      {"extra", ColumnType::Text},
  };
  return columns;
}

std::vector<std::optional<std::string>> reportValues(const Report& r) {
  auto of = [&r](const char* key) -> std::optional<std::string> {
    const auto it = r.fields.find(key);
    if (it == r.fields.end()) return std::nullopt;
    return it->second;
  };
  return {std::to_string(r.receivedMs),
          dayOf(r.receivedMs),
          r.kind,
          of("package"),
          of("os"),
          of("country"),
          of("language"),
          of("home"),
          of("list"),
          of("banner"),
          of("popup"),
          of(r.kind == "click" ? "click_package" : "popup_package"),
          of("type"),
          of("event_name"),
          extraJson(r.fields)};
}

Sql reportSql(const std::string& idColumn, const std::function<std::string(int)>& placeholder) {
  Sql sql;
  std::string columns, values;
  int i = 0;
  for (const Column& c : reportColumns()) {
    // At the first column i is 0, so no comma is written; the increment then makes it the
    // parameter number, counted from 1.
    if (i++) {
      columns += ", ";
      values += ", ";
    }
    columns += c.name;
    values += placeholder(i);
    sql.schema += std::string(", ") + c.name +
                  (c.type == ColumnType::Integer ? " BIGINT" : " TEXT") +
                  (c.name == std::string("received_ms") || c.name == std::string("day") ||
                           c.name == std::string("kind") || c.name == std::string("extra")
                       ? " NOT NULL"
                       : "");
  }
  sql.schema = "CREATE TABLE IF NOT EXISTS reports (id " + idColumn + sql.schema +
               ");\n"
               "CREATE TABLE IF NOT EXISTS report_counts (section TEXT NOT NULL, day TEXT NOT "
               "NULL, language TEXT NOT NULL, name TEXT NOT NULL, shows BIGINT NOT NULL, clicks "
               "BIGINT NOT NULL, PRIMARY KEY (section, day, language, name));\n";
  sql.insert = "INSERT INTO reports (" + columns + ") VALUES (" + values + ")";
  // A new key inserts its row; an existing one is added to, where "excluded" is the row that was
  // offered: 10 shows and 4 clicks plus (3, 1) become 13 and 5.
  sql.count = "INSERT INTO report_counts (section, day, language, name, shows, clicks) VALUES (" +
              placeholder(1) + ", " + placeholder(2) + ", " + placeholder(3) + ", " +
              placeholder(4) + ", " + placeholder(5) + ", " + placeholder(6) +
              ") ON CONFLICT (section, day, language, name) DO UPDATE SET shows = "
              "report_counts.shows + excluded.shows, clicks = report_counts.clicks + "
              "excluded.clicks";
  // Within one section day, language and name are unique, so the order is total and pages of an
  // unchanged table neither overlap nor skip rows.
  sql.countPage = "SELECT day, language, name, shows, clicks FROM report_counts WHERE section = " +
                  placeholder(1) + " ORDER BY day, language, name LIMIT " + placeholder(2) +
                  " OFFSET " + placeholder(3);
  // Has to group as countChanges does, with NULL turned into an empty string, or later changes
  // would go to different rows than the filled ones.
  sql.fillCounts =
      std::string("INSERT INTO report_counts (section, day, language, name, shows, clicks) ") +
      "SELECT '" + kPromotionSection +
      "', day, coalesce(language, ''), coalesce(target, ''), "
      "sum(CASE WHEN kind = 'show' THEN 1 ELSE 0 END), "
      "sum(CASE WHEN kind = 'click' THEN 1 ELSE 0 END) FROM reports "
      "WHERE kind IN ('show', 'click') GROUP BY day, coalesce(language, ''), coalesce(target, "
      "'');\n"
      "INSERT INTO report_counts (section, day, language, name, shows, clicks) SELECT '" +
      kEventSection +
      "', day, coalesce(language, ''), coalesce(event_name, ''), "
      "sum(CASE WHEN event_type = 'show' THEN 1 ELSE 0 END), "
      "sum(CASE WHEN event_type = 'click' THEN 1 ELSE 0 END) FROM reports "
      "WHERE kind = 'event' GROUP BY day, coalesce(language, ''), coalesce(event_name, '');\n";
  return sql;
}

// Reports with the same key merge into one change: two shows and a click of one package on the
// same day in the same language give (2, 1), so the row is updated once per batch.
std::map<CountKey, std::pair<int64_t, int64_t>> countChanges(const std::vector<Report>& batch) {
  std::map<CountKey, std::pair<int64_t, int64_t>> changes;
  for (const Report& r : batch) {
    const std::string day = dayOf(r.receivedMs), language = field(r, "language");
    if (r.kind == "event") {
      const std::string type = field(r, "type");
      auto& c = changes[{kEventSection, day, language, field(r, "event_name")}];
      c.first += type == "show";
      c.second += type == "click";
    } else {
      auto& c = changes[{kPromotionSection, day, language,
                         field(r, r.kind == "click" ? "click_package" : "popup_package")}];
      c.first += r.kind == "show";
      c.second += r.kind == "click";
    }
  }
  return changes;
}

BatchWriter::BatchWriter(Write write, size_t writers, size_t maxBatch, size_t maxWaiting)
    : _write(std::move(write)), _maxBatch(maxBatch), _maxWaiting(maxWaiting) {
  for (size_t i = 0; i < writers; ++i) _threads.emplace_back([this, i] { run(i); });
}

BatchWriter::~BatchWriter() {
  {
    // Setting the flag under the lock keeps a thread from missing it between testing its condition
    // and going to sleep.
    std::lock_guard<std::mutex> lock(_mutex);
    _stopping = true;
  }
  _changed.notify_all();
  for (std::thread& t : _threads) t.join();
}

void BatchWriter::add(Report report, Committed done) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_waiting.size() < _maxWaiting) {
      _waiting.emplace_back(std::move(report), std::move(done));
      _changed.notify_one();
      return;
    }
  }
  // A refusal calls back on the caller's own thread, after the lock is released, so the callback
  // may call add again without a deadlock. Reports already taken into a batch do not count towards
  // the limit.
  done(false, "too many reports waiting to be written");
}

void BatchWriter::run(size_t writer) {
  std::vector<Report> batch;
  std::vector<Committed> dones;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(_mutex);
      _changed.wait(lock, [this] { return _stopping || !_waiting.empty(); });
      if (_waiting.empty()) return;  // stopping, and everything written
      // Takes what is there without waiting for a full batch: a lone report is written at once,
      // while 1200 waiting reports make batches of 512, 512 and 176 if one thread takes them all.
      while (!_waiting.empty() && batch.size() < _maxBatch) {
        batch.push_back(std::move(_waiting.front().first));
        dones.push_back(std::move(_waiting.front().second));
        _waiting.pop_front();
      }
    }
    std::string error;
    const bool kept = _write(writer, batch, &error);
    // The whole batch shares one outcome, and callbacks run on this writer's thread, so a slow one
    // delays its next batch.
    for (Committed& done : dones) done(kept, error);
    batch.clear();
    dones.clear();
  }
}

}  // namespace hangulserver
