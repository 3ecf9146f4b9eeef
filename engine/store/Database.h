#pragma once

// A small SQL database kept in one file, for records the program keeps on the device. The
// interface holds no database library's type; a backend (sqlite/) opens the files, and the
// program installs it (engine/setup). Where none is installed (the web page) every open fails
// and the caller goes on without its file.
//
// A Database is used by one thread at a time: its owner keeps it on a WorkerLane.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// A value bound to a statement's next "?" or read from a result column.
using DbValue = std::variant<std::nullptr_t, int64_t, double, std::string>;
using DbRow = std::vector<DbValue>;

class Database {
 public:
  virtual ~Database() = default;

  // One statement, `params` bound to its "?"s in order (never spliced into the text); each
  // result row goes to `onRow`. False with *error (the file and the database's reason).
  virtual bool run(const std::string& sql, const std::vector<DbValue>& params,
                   const std::function<void(const DbRow&)>& onRow, std::string* error) = 0;
  // Statements without parameters, one after another (a schema).
  virtual bool script(const std::string& sql, std::string* error) = 0;

  // run() without rows.
  bool exec(const std::string& sql, const std::vector<DbValue>& params, std::string* error) {
    return run(sql, params, nullptr, error);
  }
};

// How a backend opens a file: the database, created when absent, in write-ahead-log mode (a
// commit survives the process being killed), or null with *error saying why.
using DatabaseOpener =
    std::function<std::unique_ptr<Database>(const std::string& path, std::string* error)>;
void setDatabaseOpener(DatabaseOpener opener);
std::unique_ptr<Database> openDatabase(const std::string& path, std::string* error);
// Whether a backend is installed.
bool canOpenDatabases();

// Column values read leniently: a missing or differently typed one gives the fallback.
int64_t dbInt(const DbRow& row, size_t column, int64_t fallback = 0);
std::string dbText(const DbRow& row, size_t column);

}  // namespace engine
