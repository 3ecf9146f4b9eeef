/*
 * Holds one mutex-guarded function that opens database files: setDatabaseOpener installs it,
 * openDatabase calls it or fails when there is none, and dbInt and dbText read row columns with a
 * fallback.
 */
#include "engine/store/Database.h"

#include <mutex>

namespace engine {
namespace {

struct Opener {
  std::mutex mutex;
  DatabaseOpener open;
};

Opener& opener() {
  static Opener o;
  return o;
}

}  // namespace

void setDatabaseOpener(DatabaseOpener open) {
  std::lock_guard<std::mutex> lock(opener().mutex);
  opener().open = std::move(open);
}

std::unique_ptr<Database> openDatabase(const std::string& path, std::string* error) {
  // Copied under the lock but called after its release, so a slow open does not block other
  // callers and the opener may itself use these functions.
  DatabaseOpener open;
  {
    std::lock_guard<std::mutex> lock(opener().mutex);
    open = opener().open;
  }
  if (!open) {
    if (error) *error = path + ": this build keeps no database files";
    return nullptr;
  }
  return open(path, error);
}

bool canOpenDatabases() {
  std::lock_guard<std::mutex> lock(opener().mutex);
  return static_cast<bool>(opener().open);
}

int64_t dbInt(const DbRow& row, size_t column, int64_t fallback) {
  if (column >= row.size()) return fallback;
  if (const auto* v = std::get_if<int64_t>(&row[column])) return *v;
  // Cut toward zero: 2.9 gives 2.
  if (const auto* d = std::get_if<double>(&row[column])) return static_cast<int64_t>(*d);
  return fallback;
}

std::string dbText(const DbRow& row, size_t column) {
  if (column >= row.size()) return "";
  if (const auto* s = std::get_if<std::string>(&row[column])) return *s;
  return "";
}

}  // namespace engine
