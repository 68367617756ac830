// Formatted output and input on UTF-16 strings with ICU's printf/scanf rules. Output is
// always bounded by the caller's capacity: a result that does not fit is refused, never cut,
// so SQL text built here cannot lose its tail.
#include "shape/model/support/jxs_wstring.h"

#include <unicode/ustdio.h>
#include <unicode/ustring.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kStackFormatUnits = 4096;

// The 8-bit format as UTF-16 invariant characters, on the stack when short.
class WideFormat {
public:
    explicit WideFormat(const char* format)
    {
        const size_t n = std::strlen(format);
        WChar* target = stack_;
        if (n >= kStackFormatUnits) {
            heap_.reset(new (std::nothrow) WChar[n + 1]);
            target = heap_.get();
        }
        if (target) u_charsToUChars(format, target, static_cast<int32_t>(n) + 1);
        text_ = target;
    }
    const WChar* text() const { return text_; }

private:
    WChar stack_[kStackFormatUnits];
    std::unique_ptr<WChar[]> heap_;
    const WChar* text_ = nullptr;
};

}  // namespace

extern "C" int32_t JXS_vwsprintf(WChar* dst, int32_t capacity, const char* format, va_list args)
{
    if (!dst || capacity <= 0 || !format) return JXS_WSTR_TOO_SMALL;
    dst[0] = 0;
    WideFormat wide(format);
    if (!wide.text()) return 0;
    // ICU writes at most capacity units and terminates the result when there is room. Its
    // answer for a result cut short is not the full length (string arguments are counted
    // only in part), so a fit is judged by the terminator it wrote.
    const int32_t n = u_vsnprintf_u(dst, capacity, wide.text(), args);
    if (n < 0 || n >= capacity || dst[n] != 0) {
        dst[0] = 0;
        return JXS_WSTR_TOO_SMALL;
    }
    return n;
}

extern "C" int32_t JXS_wsprintf(WChar* dst, int32_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t n = JXS_vwsprintf(dst, capacity, format, args);
    va_end(args);
    return n;
}

extern "C" int32_t JXS_wbigsprintf(WChar* dst, int32_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t n = JXS_vwsprintf(dst, capacity, format, args);
    va_end(args);
    return n;
}

extern "C" int JXS_wsscanf(const WChar* s, const char* format, ...)
{
    if (std::strlen(format) >= kStackFormatUnits) return 0;
    WideFormat wide(format);
    va_list args;
    va_start(args, format);
    const int n = u_vsscanf_u(s, wide.text(), args);
    va_end(args);
    return n;
}
