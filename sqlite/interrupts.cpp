// The interrupt test of the running SQLite library and the scope that hands it to the shape
// library's long operations (see interrupts.h).
#include "sqlite/interrupts.h"

#include <stddef.h>
#include <string.h>

namespace interrupts {

// First version whose routine table ends with the interrupt test.
constexpr int kInterruptTestVersion = 3041000;

// The routine table of 3.41 and later as far as this file reads it: the table this extension
// is compiled against (3.40's, ending with value_encoding) followed by the interrupt test.
struct RoutinesWithInterruptTest {
    sqlite3_api_routines known;
    int (*is_interrupted)(sqlite3*);
};

}  // namespace interrupts

int (*S_interrupt_test())(sqlite3*)
{
    using namespace interrupts;
    if (!sqlite3_api || sqlite3_libversion_number() < kInterruptTestVersion) return nullptr;
    int (*test)(sqlite3*) = nullptr;
    memcpy(&test, reinterpret_cast<const char*>(sqlite3_api) + offsetof(RoutinesWithInterruptTest, is_interrupted),
           sizeof test);
    return test;
}

InterruptScope::InterruptScope(sqlite3_context* context)
    : context_(context), db_(sqlite3_context_db_handle(context)), test_(S_interrupt_test())
{
    if (test_) scope_.emplace(S_probe, this);
}

int InterruptScope::S_probe(void* scope)
{
    const auto* s = static_cast<const InterruptScope*>(scope);
    return s->test_(s->db_);
}

InterruptScope::~InterruptScope()
{
    // Asked once more at the end: an interrupt can also stop SQL the function ran itself (the
    // coordinate-system lookups), which reports SQLite's error in its own words.
    if (scope_ && SgsCancelRequested()) S_result_interrupted(context_);
}

void S_result_interrupted(sqlite3_context* context)
{
    // The message first: SQLite takes a function's error message from its result value, which
    // may hold a result already; the code then makes it SQLite's interrupt.
    sqlite3_result_error(context, sqlite3_errstr(SQLITE_INTERRUPT), -1);
    sqlite3_result_error_code(context, SQLITE_INTERRUPT);
}
