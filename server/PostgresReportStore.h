#pragma once

// The report store on PostgreSQL (libpq), for several server processes sharing one database:
// the same tables and reads as the SQLite store, prepared statements only, each batch of
// reports one transaction sent as a pipeline (one round trip), and the statistics on a
// connection of their own. Only `hangul-server` links it; the embedded module does not.

#include <memory>
#include <string>

#include "server/ReportStore.h"

namespace hangulserver {

// postgresql://... or postgres://...
bool isPostgresAddress(const std::string& where);

// Null (and *error) when the database cannot be reached or cannot hold the tables. The
// address goes to libpq as it is (a password in it is never logged: errors name the host).
std::unique_ptr<ReportStore> openPostgresStore(const std::string& url, std::string* error);

// The address with any password in it left out, for messages.
std::string shownAddress(const std::string& where);

// PostgreSQL for its addresses, else SQLite: what `hangul-server --db` takes.
std::unique_ptr<ReportStore> openAnyStore(const std::string& where, std::string* error);

}  // namespace hangulserver
