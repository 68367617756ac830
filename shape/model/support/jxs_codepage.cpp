// Code-page converters of quillet: an iconv stage, an ICU stage or both (iconv to UTF-8,
// then ICU UTF-8 to UTF-16, through a scratch buffer), composed once per process from the
// code page of LANG. Converts 8-bit text to UTF-16 and back.
#include "shape/model/support/jxs_codepage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// iconv_open answers (iconv_t)-1 on failure, so this one value stands for both a failed open and
// an absent stage.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
constexpr int kScratchBytes = 1024;

// Indexed directly by the JXS_CP_ ids, 0 (BIG5HKSCS) to 22 (UTF-16), so the order must follow the
// enum in the header.
constexpr const char* kCodepageNames[] = {
    "BIG5HKSCS", "EUCTW",      "GB18030",    "SJIS-WIN",   "euc-JP",     "EUC-KR",
    "TIS620",    "ISO8859-1",  "ISO8859-2",  "ISO8859-3",  "ISO8859-4",  "ISO8859-5",
    "ISO8859-6", "ISO8859-7",  "ISO8859-8",  "ISO8859-9",  "ISO8859-10", "ISO8859-13",
    "ISO8859-14", "ISO8859-15", "",          "UTF-8",      "UTF-16"};

// How every converter of this process is composed; settled by the first open.
struct Setup {
    int source = -1;              // iconv source code page, -1 for none
    int target = JXS_CP_UTF16;    // iconv target
    const char* icu_name = nullptr;
};

Setup g_setup;
std::once_flag g_setup_once;

// Sorts the code page into three shapes. Ids 0 to 6 go through iconv to UTF-8 and then ICU;
// ISO8859-1 and UTF-8 use ICU alone, with source put back to -1 so that no iconv stage is opened;
// the rest keep the default target and go through iconv straight to UTF-16. LANG=ko_KR gives id 5,
// hence EUC-KR to UTF-8 to UTF-16.
void settle_setup()
{
    g_setup.source = JXS_get_codepage_id();
    if (g_setup.source >= JXS_CP_BIG5HKSCS && g_setup.source <= JXS_CP_TIS620) {
        g_setup.target = JXS_CP_UTF8;
        g_setup.icu_name = "utf-8";
    } else if (g_setup.source == JXS_CP_ISO8859_1) {
        g_setup.icu_name = "ISO-8859-1";
        g_setup.source = -1;
    } else if (g_setup.source == JXS_CP_UTF8) {
        g_setup.icu_name = "utf-8";
        g_setup.source = -1;
    }
}

bool has_iconv(iconv_t cd) { return cd != kNoIconv; }

void close_iconv(iconv_t& cd)
{
    if (has_iconv(cd)) iconv_close(cd);
    cd = kNoIconv;
}

// Opens the iconv stages of cnv; a status.
int open_iconv_stages(cpgcnv* cnv)
{
    // Needs a real id in g_setup.source: -1 would index before the table, which is why
    // JXS_cpgcnv_open tests it first.
    const char* source = kCodepageNames[g_setup.source];
    const char* target = kCodepageNames[g_setup.target];
    cnv->iconv_to = iconv_open(target, source);
    if (!has_iconv(cnv->iconv_to)) {
        std::fprintf(stderr, " JXS_iconv_open(%s,%s) failed) \n", target, source);
        return JXS_CPG_OPEN_FAILED;
    }
    // Converting once lets a UTF-16 target write its byte-order mark here, not into text.
    char space[] = " ";
    // Holds a two-byte mark and the space as one UTF-16 unit.
    char out[4];
    char* in_p = space;
    char* out_p = out;
    size_t in_left = 1, out_left = sizeof out;
    if (iconv(cnv->iconv_to, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1)) {
        close_iconv(cnv->iconv_to);
        return JXS_CPG_OPEN_FAILED;
    }
    cnv->iconv_from = iconv_open(source, target);
    if (!has_iconv(cnv->iconv_from)) {
        // JXS_cpgcnv_open returns at once when this function fails, without closing cnv, so the
        // handle already opened has to be released here.
        close_iconv(cnv->iconv_to);
        std::fprintf(stderr, " JXS_iconv_open(%s,%s) failed) \n", source, target);
        return JXS_CPG_OPEN_FAILED;
    }
    return JXS_CPG_OK;
}

// Makes the scratch buffer at least `need` bytes and clears it; a status.
int prepare_scratch(cpgcnv* cnv, size_t need)
{
    if (static_cast<size_t>(cnv->scratch_len) < need) {
        // The result goes to a local first: when realloc fails the old buffer is still allocated,
        // and scratch and scratch_len must go on describing it.
        auto* grown = static_cast<char*>(std::realloc(cnv->scratch, need));
        if (!grown) return JXS_CPG_NOMEM;
        cnv->scratch = grown;
        cnv->scratch_len = static_cast<int>(need);
    }
    std::memset(cnv->scratch, 0, cnv->scratch_len);
    return JXS_CPG_OK;
}

// Runs one iconv stage; on failure writes the error line and answers its status.
int run_iconv(iconv_t cd, const char* src, size_t in_bytes, char* out, size_t room,
              size_t* written, bool towards_utf16)
{
    char* in_p = const_cast<char*>(src);
    char* out_p = out;
    size_t in_left = in_bytes, out_left = room;
    const size_t rc = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    *written = room - out_left;
    if (rc != static_cast<size_t>(-1)) return JXS_CPG_OK;
    // The output room ran out (E2BIG), the input ends inside a character (EINVAL) or it holds an
    // invalid sequence (EILSEQ). Only the last depends on the direction: -468 towards UTF-16, -394
    // on the way back.
    switch (errno) {
    case E2BIG:
        std::fprintf(stderr, " JXS_iconv_open():ErrorCode(E2BIG) \n");
        return JXS_CPG_TOO_SMALL;
    case EINVAL:
        std::fprintf(stderr, " JXS_iconv_open():ErrorCode(EINVAL) \n");
        return JXS_CPG_CONVERSION;
    case EILSEQ:
        std::fprintf(stderr, " JXS_iconv_open():ErrorCode(EILSEQ) \n");
        return towards_utf16 ? JXS_CPG_ILLEGAL_SEQUENCE : JXS_CPG_CONVERSION;
    default:
        std::fprintf(stderr, " JXS_iconv_open():ErrorCode(UNDEFINED) \n");
        return JXS_CPG_CONVERSION;
    }
}

void set_out(int* outlen, int value)
{
    if (outlen) *outlen = value;
}

}  // namespace

// Overwrites the fields without releasing them, so it belongs on fresh memory or after the stages
// have been closed.
extern "C" void JXS_cpgcnv_initialize(cpgcnv* cnv)
{
    cnv->iconv_to = kNoIconv;
    cnv->iconv_from = kNoIconv;
    cnv->ucnv = nullptr;
    cnv->scratch_len = 0;
    cnv->scratch = nullptr;
}

// On failure whatever was opened is released and the fields are back in their empty state, so the
// caller has only the struct's own memory to free, as S_getDefaultCpg does. The setup is settled
// once, so a later change of LANG does not reach new converters.
extern "C" int JXS_cpgcnv_open(cpgcnv* cnv)
{
    std::call_once(g_setup_once, settle_setup);
    JXS_cpgcnv_initialize(cnv);
    if (g_setup.source != -1) {
        const int status = open_iconv_stages(cnv);
        if (status != JXS_CPG_OK) return status;
    }
    if (g_setup.target == JXS_CP_UTF8 || g_setup.source == -1) {
        int status = 0;
        // Stored before the status is looked at, since a converter can come back together with a
        // failing status; the close below then frees it.
        cnv->ucnv = JXS_ucnv_open(g_setup.icu_name, &status);
        if (status != 0) {
            JXS_cpgcnv_close(cnv);
            return JXS_CPG_OPEN_FAILED;
        }
    }
    if (g_setup.target == JXS_CP_UTF8) {
        cnv->scratch = static_cast<char*>(std::calloc(kScratchBytes, 1));
        if (!cnv->scratch) {
            JXS_cpgcnv_close(cnv);
            return JXS_CPG_NOMEM;
        }
        cnv->scratch_len = kScratchBytes;
    }
    return JXS_CPG_OK;
}

extern "C" void JXS_cpgcnv_close(cpgcnv* cnv)
{
    close_iconv(cnv->iconv_to);
    close_iconv(cnv->iconv_from);
    JXS_ucnv_close(cnv->ucnv);
    std::free(cnv->scratch);
    JXS_cpgcnv_initialize(cnv);
}

// capacity counts UTF-16 units. With srclen -1 the terminator is converted and counted, so "ab"
// gives *outlen 3; with srclen 2 it gives 2, and a terminator is added only if capacity leaves
// room.
extern "C" int JXS_cpgcnv_toWChars(cpgcnv* cnv, WChar* dst, int capacity, const char* src,
                                   int srclen, int* outlen)
{
    set_out(outlen, 0);
    // A first byte of 0 counts as empty text even when srclen is larger.
    if (srclen == 0 || !src || !*src) {
        if (dst && capacity > 0) dst[0] = 0;
        return JXS_CPG_OK;
    }
    const size_t in_bytes = srclen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srclen);
    char* out = reinterpret_cast<char*>(dst);
    size_t room = 2 * static_cast<size_t>(capacity);
    if (cnv->scratch) {
        // Six scratch bytes for each source byte: 170 bytes need 1020 and fit the initial 1024,
        // while 171 need 1026 and make the buffer grow.
        const int status = prepare_scratch(cnv, 6 * in_bytes);
        if (status != JXS_CPG_OK) return status;
        out = cnv->scratch;
        room = cnv->scratch_len;
    }
    size_t written = 0;
    if (has_iconv(cnv->iconv_to)) {
        const int status = run_iconv(cnv->iconv_to, src, in_bytes, out, room, &written, true);
        if (status != JXS_CPG_OK) {
            set_out(outlen, 2 * capacity);
            return status;
        }
        if (!cnv->scratch) {
            const int units = static_cast<int>(written / 2);
            if (units < capacity) dst[units] = 0;
            set_out(outlen, units);
        }
    }
    if (cnv->ucnv) {
        if (!has_iconv(cnv->iconv_to)) return JXS_ucnv_toWChars(cnv->ucnv, dst, capacity, src, srclen, outlen);
        // With srclen -1 the terminator has passed through iconv into scratch, so ICU can find the
        // end itself; otherwise the length is what the first stage wrote, since the UTF-8 text can
        // be longer than the source.
        return JXS_ucnv_toWChars(cnv->ucnv, dst, capacity, cnv->scratch,
                                 srclen == -1 ? -1 : static_cast<int>(written), outlen);
    }
    return JXS_CPG_OK;
}

// Runs the stages in reverse: ICU first, into scratch when iconv follows and straight into dst
// when it does not, then iconv into dst. Without an ICU stage iconv reads the UTF-16 units of src
// as bytes.
extern "C" int JXS_cpgcnv_fromWChars(cpgcnv* cnv, char* dst, int capacity, const WChar* src,
                                     int srclen, int* outlen)
{
    set_out(outlen, 0);
    if (srclen == 0 || !src || !src[0]) {
        if (dst && capacity > 0) dst[0] = 0;
        return JXS_CPG_OK;
    }
    size_t units = 0;
    if (srclen == -1) {
        while (src[units]) ++units;
        ++units;
    } else {
        units = static_cast<size_t>(srclen);
    }
    const size_t in_bytes = 2 * units;
    char* out = dst;
    int room = capacity;
    if (cnv->scratch) {
        const int status = prepare_scratch(cnv, 6 * in_bytes);
        if (status != JXS_CPG_OK) return status;
        out = cnv->scratch;
        room = cnv->scratch_len;
    }
    const char* stage2_in = reinterpret_cast<const char*>(src);
    size_t stage2_bytes = in_bytes;
    if (cnv->ucnv) {
        int n = 0;
        const int status = JXS_ucnv_fromWChars(cnv->ucnv, out, room, src, srclen, &n);
        set_out(outlen, n);
        if (status != JXS_CPG_OK) return status;
        stage2_in = out;
        // With srclen -1, n includes the terminator, so iconv carries it into dst.
        stage2_bytes = static_cast<size_t>(n);
    }
    if (has_iconv(cnv->iconv_from)) {
        size_t written = 0;
        const int status = run_iconv(cnv->iconv_from, stage2_in, stage2_bytes, dst,
                                     static_cast<size_t>(capacity), &written, false);
        if (status != JXS_CPG_OK) {
            set_out(outlen, capacity);
            return status;
        }
        if (written < static_cast<size_t>(capacity)) dst[written] = 0;
        set_out(outlen, static_cast<int>(written));
    }
    return JXS_CPG_OK;
}
