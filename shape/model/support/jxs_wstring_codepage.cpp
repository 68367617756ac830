// 8-bit text to and from UTF-16 through the process code page: each routine uses the
// caller's converter or borrows the shared default one for the length of the call.
#include "shape/model/support/jxs_wstring.h"

#include <unicode/ustring.h>
#include <cstring>

namespace {

// Runs one conversion with cnv, or with the default converter borrowed around it.
template <typename Convert>
int with_converter(cpgcnv* cnv, Convert convert)
{
    if (cnv) return convert(cnv);
    int status = 0;
    cpgcnv* borrowed = S_getDefaultCpg(&status);
    if (!borrowed) return status;
    status = convert(borrowed);
    const int released = S_releaseDefaultCpg(borrowed);
    return status != 0 ? status : released;
}

int to_wide(WChar* dst, const char* src, int srclen, cpgcnv* cnv, int capacity, int* outlen)
{
    const int status = with_converter(cnv, [&](cpgcnv* c) {
        return JXS_cpgcnv_toWChars(c, dst, capacity, src, srclen, outlen);
    });
    if (status != 0 && dst && capacity > 0) dst[0] = 0;
    return status;
}

int from_wide(char* dst, const WChar* src, int srclen, cpgcnv* cnv, int capacity, int* outlen)
{
    const int status = with_converter(cnv, [&](cpgcnv* c) {
        return JXS_cpgcnv_fromWChars(c, dst, capacity, src, srclen, outlen);
    });
    if (status != 0 && dst && capacity > 0) dst[0] = 0;
    return status;
}

// Bytes per unit that 8-bit text of the process code page may need.
int bytes_per_unit() { return JXS_get_codepage_id() == JXS_CP_UTF8 ? 6 : 2; }

}  // namespace

extern "C" int JXS_wastrcpy(WChar* dst, const char* src, cpgcnv* cnv)
{
    const int capacity = 2 * static_cast<int>(std::strlen(src)) + 1;
    return to_wide(dst, src, -1, cnv, capacity, nullptr);
}

extern "C" int JXS_toWChars(WChar* dst, const char* src, cpgcnv* cnv, int32_t capacity,
                            int32_t* outlen)
{
    return to_wide(dst, src, -1, cnv, capacity, outlen);
}

extern "C" int JXS_wastrncpy(WChar* dst, const char* src, int32_t n, cpgcnv* cnv)
{
    const int whole = static_cast<int>(std::strlen(src)) + 1;
    const int c = n < whole ? n : whole;
    return to_wide(dst, src, c, cnv, 2 * c, nullptr);
}

extern "C" int JXS_fromWChars(char* dst, const WChar* src, cpgcnv* cnv, int32_t capacity,
                              int32_t* outlen)
{
    const int status = with_converter(cnv, [&](cpgcnv* c) {
        return JXS_cpgcnv_fromWChars(c, dst, capacity, src, -1, outlen);
    });
    // The caller's buffer holds capacity + 1 bytes: a text cut for room stays terminated.
    if (status == JXS_CPG_TOO_SMALL) dst[capacity] = 0;
    else if (status != 0 && capacity > 0) dst[0] = 0;
    return status;
}

extern "C" int JXS_awstrcpy(char* dst, const WChar* src, cpgcnv* cnv)
{
    const int capacity = u_strlen(src) * bytes_per_unit() + 1;
    return from_wide(dst, src, -1, cnv, capacity, nullptr);
}

extern "C" int JXS_awstrncpy(char* dst, const WChar* src, int32_t n, cpgcnv* cnv)
{
    const int whole = u_strlen(src) + 1;
    const int c = n < whole ? n : whole;
    return from_wide(dst, src, c, cnv, c * bytes_per_unit() + 1, nullptr);
}
