// Comparisons and searches of a UTF-16 string against 8-bit text: the 8-bit side is
// converted as invariant characters or through the process code page into a work buffer,
// on the stack for short texts and on the heap for long ones.
#include "shape/model/support/jxs_wstring.h"

#include <unicode/ustring.h>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kStackChars = 150;
constexpr int32_t kStackUnits = 2 * kStackChars + 2;

// The converted 8-bit text. ok() is false when the heap buffer could not be had; status()
// is the conversion's status.
class Converted {
public:
    // The whole of a.
    Converted(const char* a, cpgcnv* cnv, int invariant)
    {
        const int32_t len = static_cast<int32_t>(std::strlen(a));
        if (!allocate(len)) return;
        if (invariant) u_charsToUChars(a, buf_, len + 1);
        else status_ = JXS_wastrcpy(buf_, a, cnv);
    }
    // The first n bytes of a, or all of it with its terminator when shorter.
    Converted(const char* a, int32_t n, cpgcnv* cnv, int invariant)
    {
        if (!allocate(n < 0 ? 0 : n)) return;
        if (n <= 0) return;
        const int32_t whole = static_cast<int32_t>(std::strlen(a)) + 1;
        compare_units_ = n;
        if (invariant) {
            u_charsToUChars(a, buf_, n < whole ? n : whole);
            return;
        }
        status_ = JXS_wastrncpy(buf_, a, n, cnv);
        // n bytes of a multi-byte code page make fewer units: compare only those, or equal
        // texts would differ at the first unit past them.
        if (status_ == 0 && n < whole) compare_units_ = u_strlen(buf_);
    }
    ~Converted()
    {
        if (buf_ != stack_) std::free(buf_);
    }
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;

    bool ok() const { return buf_ != nullptr; }
    int status() const { return status_; }
    const WChar* text() const { return buf_; }
    int32_t compare_units() const { return compare_units_; }

private:
    bool allocate(int32_t chars)
    {
        if (chars <= kStackChars) {
            buf_ = stack_;
            return true;
        }
        const size_t units = 2 * static_cast<size_t>(chars) + 2;
        buf_ = static_cast<WChar*>(std::calloc(units, sizeof(WChar)));
        return buf_ != nullptr;
    }

    WChar stack_[kStackUnits] = {};
    WChar* buf_ = nullptr;
    int status_ = 0;
    int32_t compare_units_ = 0;
};

template <typename Compare>
int compare(const Converted& c, Compare cmp)
{
    if (!c.ok()) return -1;
    if (c.status() != 0) return c.status();
    return cmp(c.text());
}

template <typename Search>
WChar* search(const Converted& c, Search find)
{
    if (!c.ok() || c.status() != 0) return nullptr;
    return find(c.text());
}

}  // namespace

extern "C" int JXS_wa_strcmp(const WChar* s, const char* a, cpgcnv* cnv, int invariant)
{
    Converted c(a, cnv, invariant);
    return compare(c, [&](const WChar* w) { return u_strcmp(s, w); });
}

extern "C" int JXS_wa_strcasecmp(const WChar* s, const char* a, cpgcnv* cnv, int invariant)
{
    Converted c(a, cnv, invariant);
    return compare(c, [&](const WChar* w) { return u_strcasecmp(s, w, 0); });
}

extern "C" int JXS_wa_strncmp(const WChar* s, const char* a, int32_t n, cpgcnv* cnv,
                              int invariant)
{
    Converted c(a, n, cnv, invariant);
    return compare(c, [&](const WChar* w) { return u_strncmp(s, w, c.compare_units()); });
}

extern "C" int JXS_wa_strncasecmp(const WChar* s, const char* a, int32_t n, cpgcnv* cnv,
                                  int invariant)
{
    Converted c(a, n, cnv, invariant);
    return compare(c, [&](const WChar* w) { return u_strncasecmp(s, w, c.compare_units(), 0); });
}

extern "C" WChar* JXS_wa_strstr(const WChar* s, const char* a, cpgcnv* cnv, int invariant)
{
    Converted c(a, cnv, invariant);
    return search(c, [&](const WChar* w) { return JXS_wstrstr(s, w); });
}

extern "C" WChar* JXS_wa_strrstr(const WChar* s, const char* a, cpgcnv* cnv, int invariant)
{
    Converted c(a, cnv, invariant);
    return search(c, [&](const WChar* w) { return JXS_wstrrstr(s, w); });
}

extern "C" WChar* JXS_wa_strcasestr(const WChar* s, const char* a, cpgcnv* cnv, int invariant)
{
    Converted c(a, cnv, invariant);
    return search(c, [&](const WChar* w) { return JXS_wstrcasestr(s, w); });
}

extern "C" WChar* JXS_wa_strrcasestr(const WChar* s, const char* a, cpgcnv* cnv, int invariant)
{
    Converted c(a, cnv, invariant);
    return search(c, [&](const WChar* w) { return JXS_wstrrcasestr(s, w); });
}

extern "C" int JXS_wa_strcat(WChar* dst, const char* a, cpgcnv* cnv, int invariant)
{
    Converted c(a, cnv, invariant);
    if (!c.ok()) return JXS_WSTR_NOMEM;
    if (c.status() == 0) u_strcat(dst, c.text());
    return 0;
}
