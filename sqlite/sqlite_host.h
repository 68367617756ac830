// The host's routine table for every source of the SQL layer. The SQL layer calls SQLite
// only through the table that the host hands to the entry point (kept in sqlite3_api,
// defined once in extension_entry.cpp), so the library never links libsqlite3 itself.
#pragma once
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
