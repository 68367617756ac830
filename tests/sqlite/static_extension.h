// Test helper: a connection on which the extension's start-up ran from the layer linked
// into the test program (not the built .so), so tests can call the layer's routines
// directly; they then reach SQLite through the same routine table as the extension.
#pragma once
#include <sqlite3.h>

namespace qtest {

// Opens PATH with the linked-in start-up run on it; null on failure. Close with sqlite3_close.
sqlite3* open_with_linked_extension(const char* path = ":memory:");

}  // namespace qtest
