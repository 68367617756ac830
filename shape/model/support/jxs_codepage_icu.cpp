// The ICU stage of quillet's code-page converters: opening converters by name and one
// conversion between a code page and UTF-16, with the error lines written to standard error.
#include "shape/model/support/jxs_codepage.h"

#include <unicode/uloc.h>
#include <unicode/utypes.h>
#include <cstdio>

namespace {

// Status of one ICU conversion: 0, or -394 after writing the line; sets `fatal` for an
// illegal argument, after which nothing was converted.
int icu_status(UErrorCode err, int srclen, const char* line, bool* fatal)
{
    *fatal = false;
    // A full buffer without a terminator is accepted only for an explicit srclen: "ab" into
    // capacity 2 is fine with srclen 2, but with -1 the terminator is part of the text and the
    // answer is -394. Other warnings count as failures too.
    if (err == U_ZERO_ERROR || (err == U_STRING_NOT_TERMINATED_WARNING && srclen != -1))
        return JXS_CPG_OK;
    std::fprintf(stderr, line, static_cast<int>(err), u_errorName(err));
    *fatal = err == U_ILLEGAL_ARGUMENT_ERROR;
    return JXS_CPG_CONVERSION;
}

}  // namespace

extern "C" UConverter* JXS_ucnv_open(const char* name, int* status)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* ucnv = ucnv_open(name, &err);
    *status = 0;
    // Warnings fail here as well, and with a warning ICU still hands back a converter; it is
    // returned regardless so that the caller can close it.
    if (err != U_ZERO_ERROR) {
        std::fprintf(stderr, " JXS_conv_open():ucnv_open() uErrorCode(%d) = %s\n",
                     static_cast<int>(err), u_errorName(err));
        *status = -1;
    }
    return ucnv;
}

// Accepts null because JXS_cpgcnv_close passes null for a converter without an ICU stage.
extern "C" void JXS_ucnv_close(UConverter* ucnv)
{
    if (ucnv) ucnv_close(ucnv);
}

extern "C" void JXS_ucnv_reset(UConverter* ucnv) { ucnv_reset(ucnv); }

extern "C" const char* JXS_icu_getDefaultLocaleID(void) { return uloc_getDefault(); }

extern "C" int JXS_ucnv_toWChars(UConverter* ucnv, WChar* dst, int capacity, const char* src,
                                 int srclen, int* outlen)
{
    UErrorCode err = U_ZERO_ERROR;
    const int n = ucnv_toUChars(ucnv, dst, capacity, src, srclen, &err);
    bool fatal = false;
    int status = icu_status(err, srclen,
                            " JXS_ucnv_toWChars().ucnv_toUChars() uErrorCode(%d) = %s\n", &fatal);
    if (fatal) return status;
    // On overflow n is the full length needed. ICU's own error has by then been written and turned
    // into -394; this second line adds the sizes, and -393 replaces the status.
    if (n > capacity) {
        std::fprintf(stderr, " JXS_ucnv_toWChars(): wDstStrCapacity %d too small, need %d\n",
                     capacity, n);
        status = JXS_CPG_TOO_SMALL;
    } else if (n < capacity) {
        dst[n] = 0;
    }
    // n leaves the terminator out, while a srclen of -1 asks for it in the count, so "ab" gives 3.
    if (outlen) *outlen = srclen == -1 ? n + 1 : n;
    return status;
}

// Mirror of JXS_ucnv_toWChars with capacity and count in bytes: one UTF-16 unit can become
// several, as U+20AC becomes three in UTF-8.
extern "C" int JXS_ucnv_fromWChars(UConverter* ucnv, char* dst, int capacity, const WChar* src,
                                   int srclen, int* outlen)
{
    UErrorCode err = U_ZERO_ERROR;
    const int n = ucnv_fromUChars(ucnv, dst, capacity, src, srclen, &err);
    bool fatal = false;
    int status = icu_status(err, srclen,
                            " JXS_ucnv_fromWChars().ucnv_fromUChars() uErrorCode(%d) = %s\n",
                            &fatal);
    if (fatal) return status;
    if (n > capacity) {
        std::fprintf(stderr, " JXS_ucnv_fromWChars(): dstStrCapacity %d too small, need %d\n",
                     capacity, n);
        status = JXS_CPG_TOO_SMALL;
    } else if (n < capacity) {
        dst[n] = 0;
    }
    if (outlen) *outlen = srclen == -1 ? n + 1 : n;
    return status;
}
