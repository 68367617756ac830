// Filing reports: builds a report in local storage, offers it to the process-wide
// callback and to the log, and keeps it in the caller's error record only when it is
// more severe than what the record holds. Also the value formatters of the reports.
#include "crs/core/qo_error.h"

#include <cstdio>
#include <cstring>

#include "crs/core/qo_log_internal.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"

namespace {

// The callback settings; process globals without a lock, set up by the host before
// concurrent use.
struct CallbackSettings {
    // With no routine set and both masks 0, reports still reach the log and the caller's record.
    qo_msg_rtn routine = nullptr;
    void* user_data = nullptr;
    int level_mask = 0;
    int category_mask = 0;
};
CallbackSettings g_callback;

// The buffer must hold QO_ERR_TEXT_SIZE characters, and the type must match the argument passed,
// since it decides how va_arg reads it.
void format_value(char* buf, int type, va_list args)
{
    buf[0] = '\0';
    switch (type) {
    case 'd':
        std::snprintf(buf, QO_ERR_TEXT_SIZE, "%d", va_arg(args, int));
        break;
    case 'x':
        std::snprintf(buf, QO_ERR_TEXT_SIZE, "%x", va_arg(args, unsigned int));
        break;
    case 'f':
        qo_dtoa(buf, 16, va_arg(args, double));
        break;
    case 's': {
        const char* s = va_arg(args, const char*);
        // Null text becomes an empty value, which makes qo_err_arg fall back to the code's text as
        // well.
        qo_strncpy(buf, s ? s : "", QO_ERR_TEXT_SIZE);
        break;
    }
    default:  // unknown type: an empty value, so the code's text becomes the message
        break;
    }
}

}  // namespace

extern "C" {

// Resetting the level to 0 matters most: a record left at 4 would keep out later reports, since
// only a higher level replaces it.
void qo_err_clear(qo_errext* err)
{
    if (!err)
        return;
    err->level = 0;
    err->category = 0;
    err->code = 0;
    err->name[0] = '\0';
    err->message[0] = '\0';
}

// The other filing functions end here. The report is complete before it is offered anywhere, so a
// null err still leaves the callback and the log served.
void qo_err_str(qo_errext* err, int level, int category, int code, const char* name,
                const char* message)
{
    qo_errext report;
    report.level = level;
    report.category = category;
    report.code = code;
    qo_strncpy(report.name, name ? name : "", sizeof report.name);
    if (message && *message)
        qo_strncpy(report.message, message, sizeof report.message);
    else
        qo_err_num_to_str(report.message, code);

    const CallbackSettings cb = g_callback;
    // Both masks must share a bit with the report: level mask 6 passes warnings (2) and errors (4)
    // but not information (1). The report is a local, so the routine must copy what it wants to
    // keep. It runs before the log and the caller's record are served, so its changes to the
    // report carry on to them.
    if (cb.routine && (report.level & cb.level_mask) && (report.category & cb.category_mask))
        cb.routine(cb.user_data, &report);

    qo::log_report(report);

    // The comparison is strict, so the first of several equally severe reports stays: an error (4)
    // replaces a warning (2), but a second error does not replace the first.
    if (err && report.level > err->level)
        *err = report;
}

void qo_err_set(qo_errext* err, int level, int category, int code, const char* name)
{
    qo_err_str(err, level, category, code, name, nullptr);
}

void qo_err_arg(qo_errext* err, int level, int category, int code, const char* name, int type, ...)
{
    char value[QO_ERR_TEXT_SIZE];
    va_list args;
    va_start(args, type);
    format_value(value, type, args);
    va_end(args);
    qo_err_str(err, level, category, code, name, value);
}

void qo_err_var(qo_errext* err, int level, int category, int code, const char* name,
                const char* format, va_list args)
{
    char message[QO_ERR_TEXT_SIZE];
    qo_err_num_to_str(message, code);
    size_t used = std::strlen(message);
    // The three bytes copied include the terminator, so the text stays closed even without a
    // format. With a code text of 10 characters, used becomes 12 and 244 bytes remain for the
    // formatted values; longer output is cut.
    if (used + 2 < sizeof message) {
        std::memcpy(message + used, ": ", 3);
        used += 2;
    }
    if (format && used + 1 < sizeof message)
        std::vsnprintf(message + used, sizeof message - used, format, args);
    qo_err_str(err, level, category, code, name, message);
}

// The argument list is used up by qo_err_var, but starting and ending it stays the job of this
// function.
void qo_err_fmt(qo_errext* err, int level, int category, int code, const char* name,
                const char* format, ...)
{
    va_list args;
    va_start(args, format);
    qo_err_var(err, level, category, code, name, format, args);
    va_end(args);
}

char* qo_err_buf(char* buf, int /*code*/, int type, ...)
{
    if (!buf)
        return nullptr;
    va_list args;
    va_start(args, type);
    format_value(buf, type, args);
    va_end(args);
    return buf;
}

// A mask of -1 means "leave as it is", not "all bits", so a first call with -1 for either mask
// lets nothing through. A null routine also drops the user data and zeroes each mask not given as
// -1.
int qo_msg_setrtn(void* user_data, int level_mask, int category_mask, qo_msg_rtn routine)
{
    g_callback.routine = routine;
    g_callback.user_data = routine ? user_data : nullptr;
    if (level_mask != -1)
        g_callback.level_mask = routine ? level_mask : 0;
    if (category_mask != -1)
        g_callback.category_mask = routine ? category_mask : 0;
    return 0;
}

// Each output pointer may be null when that setting is not wanted.
void qo_msg_getrtn(void** user_data, int* level_mask, int* category_mask, qo_msg_rtn* routine)
{
    if (user_data)
        *user_data = g_callback.user_data;
    if (level_mask)
        *level_mask = g_callback.level_mask;
    if (category_mask)
        *category_mask = g_callback.category_mask;
    if (routine)
        *routine = g_callback.routine;
}

}  // extern "C"
