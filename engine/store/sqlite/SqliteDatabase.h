#pragma once

// The Database backend on SQLite (libsqlite3).

#include <memory>
#include <string>

#include "engine/store/Database.h"

namespace engine {

// Opens or creates `path` in WAL mode with normal syncing, waiting up to a second for a lock;
// null with *error naming the file when it cannot be opened or is not a database.
std::unique_ptr<Database> openSqliteDatabase(const std::string& path, std::string* error);

}  // namespace engine
