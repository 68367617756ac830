// The firewall of the C boundary of the SQL layer: every function SQLite calls (SQL functions,
// aggregate steps and finals, virtual-table methods, the authorizer, the statement hook,
// destructors) is registered through a wrapper that catches whatever C++ or a library throws
// beneath it and answers SQLite's way: out of memory as SQLITE_NOMEM (for an SQL function,
// sqlite3_result_error_nomem), anything else as an error. A C++ exception unwinding into SQLite's
// C frames would end the process.
#pragma once
#include <exception>
#include <new>
#include "sqlite/sqlite_host.h"

namespace c_firewall {

// Sets the result of a function whose body threw: called inside a catch block.
inline void S_result_from_exception(sqlite3_context* context) noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& e) {
        const char* what = e.what();
        char* message = sqlite3_mprintf("internal error: %s", what ? what : "");
        if (message) {
            sqlite3_result_error(context, message, -1);
            sqlite3_free(message);
        } else {
            sqlite3_result_error_nomem(context);
        }
    } catch (...) {
        sqlite3_result_error(context, "internal error", -1);
    }
}

// The status code of a method whose body threw: called inside a catch block.
inline int S_code_from_exception() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (...) {
        return SQLITE_ERROR;
    }
}

template <auto F>
struct Firewall;

// SQL function or aggregate step.
template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
struct Firewall<F> {
    static void call(sqlite3_context* context, int argc, sqlite3_value** argv) noexcept
    {
        try {
            F(context, argc, argv);
        } catch (...) {
            S_result_from_exception(context);
        }
    }
};

// Aggregate final.
template <void (*F)(sqlite3_context*)>
struct Firewall<F> {
    static void call(sqlite3_context* context) noexcept
    {
        try {
            F(context);
        } catch (...) {
            S_result_from_exception(context);
        }
    }
};

// A method answering a SQLite code (virtual-table methods, the authorizer, the statement hook).
template <typename... A, int (*F)(A...)>
struct Firewall<F> {
    static int call(A... args) noexcept
    {
        try {
            return F(args...);
        } catch (...) {
            return S_code_from_exception();
        }
    }
};

// A destructor or other callback without a result: what it throws is dropped.
template <typename... A, void (*F)(A...)>
struct Firewall<F> {
    static void call(A... args) noexcept
    {
        try {
            F(args...);
        } catch (...) {
        }
    }
};

}  // namespace c_firewall

// The guarded form of F, to register with SQLite in F's place.
#define S_FIREWALL(F) (&c_firewall::Firewall<F>::call)
