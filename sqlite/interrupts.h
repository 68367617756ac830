// Stopping a running SQL function when the application interrupts its statement
// (sqlite3_interrupt, a shell's Ctrl-C). SQLite 3.41 and later tell a function so
// (sqlite3_is_interrupted); an InterruptScope around a long shape operation hands that test to
// the shape library as its cancel probe, and when the probe fired the function answers SQLite's
// own "interrupted" error (SQLITE_INTERRUPT) whatever the operation gave. On an older library
// there is no such test: the scope sets nothing and the call runs to its end.
#pragma once
#include <optional>

#include "shape/model/sg_cancel.h"
#include "sqlite/sqlite_host.h"

// The running library's interrupt test, or null when it has none (before 3.41).
int (*S_interrupt_test())(sqlite3*);

// Sets the connection's interrupt test as the thread's cancel probe for its life. At its end,
// when the statement was interrupted, the function's result becomes the interrupted error.
class InterruptScope {
public:
    explicit InterruptScope(sqlite3_context* context);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
    // Whether the statement was interrupted while the scope lasted.
    bool fired() const { return scope_ && scope_->fired(); }

private:
    static int S_probe(void* scope);
    sqlite3_context* context_;
    sqlite3* db_;
    int (*test_)(sqlite3*);
    std::optional<SgCancelScope> scope_;
};

// Answers SQLite's interrupted error as the function's result, over any result set before.
void S_result_interrupted(sqlite3_context* context);
