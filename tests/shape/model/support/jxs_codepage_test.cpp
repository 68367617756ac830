// Tests of the code-page choice from LANG and of the converters it composes: their stages,
// their statuses, the default converter, and conversions compared byte for byte with the
// C library's iconv converting straight to or from UTF-16LE.
#include "shape/model/support/jxs_codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fresh_process.h"

namespace {

using jxstest::ExpectInFreshProcess;

// The id is worked out from LANG on each call, so one process can step through the whole table.
// The converter tests further down need a new process for each LANG instead.
TEST(JxsCodepage, IdFromLang)
{
    struct Case { const char* lang; int id; };
    // Letter case matters in places: ja_JP.SJIS gives 3 but JA_JP.SJIS falls back to 7, and
    // Ja_JP.eucJP gives 3 where ja_JP.eucJP gives 4. The suffix does not always decide either:
    // en_US.UTF-8 stays 7 while de_DE.UTF-8 is 21. 7 is also the answer for C, POSIX and an empty
    // value.
    const Case cases[] = {
        {"en_US", 7},           {"en_US.UTF-8", 7},     {"de_DE.utf8", 21},
        {"de_DE.UTF-8", 21},    {"C.UTF-8", 21},        {"zh_TW.Big5", 0},
        {"zh_TW.eucTW", 1},     {"Zh_TW", 0},           {"zh_TW.dechanyu", 20},
        {"zh_CN.GB18030", 2},   {"zh", 2},              {"ZH.gbk", 2},
        {"chinese-t.big5", 0},  {"ja_JP.eucJP", 4},     {"ja_JP.SJIS", 3},
        {"ja_jp.sjis", 3},      {"japanese", 3},        {"Ja_JP.eucJP", 3},
        {"JA_JP.SJIS", 7},      {"ko_KR", 5},           {"th_TH", 6},
        {"pl_PL", 8},           {"ru_RU.koi8r", 11},    {"el_GR", 13},
        {"tr_TR", 9},           {"lt_LT", 17},          {"he_IL", 14},
        {"ar_EG", 12},          {"de_DE@euro.iso8859-15", 19},
        {"xx.iso8859-13", 17},  {"xx.iso885910", 16},   {"xx.iso8859-9", 15},
        {"xx.ISO8859-4", 10},   {"xx.iso8859-3", 9},    {"C", 7},
        {"POSIX", 7},           {"", 7},
    };
    const char* saved = std::getenv("LANG");
    // The text is copied because setenv may invalidate the pointer getenv returned. After the
    // loop, saved is only tested for null, to tell an unset LANG from an empty one.
    const std::string restore = saved ? saved : "";
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(JXS_get_codepage_id(), c.id) << "LANG=" << c.lang;
    }
    unsetenv("LANG");
    EXPECT_EQ(JXS_get_codepage_id(), 7) << "LANG unset";
    if (saved) setenv("LANG", restore.c_str(), 1);
}

TEST(JxsCodepage, CodepageNumberIsKept)
{
    EXPECT_EQ(JXS_get_codepage(), 1);
    JXS_set_codepage(42);
    EXPECT_EQ(JXS_get_codepage(), 42);
    // The number is process-wide, so the starting value 1 is put back for tests that run later in
    // the same process.
    JXS_set_codepage(1);
}

// The stages a converter opened under LANG has.
std::string describe_stages(const cpgcnv& c)
{
    // iconv_open reports failure as (iconv_t)-1, and the converter uses the same value for a stage
    // it does not have. A comparison with null would miss it.
    const iconv_t none = reinterpret_cast<iconv_t>(-1);
    return std::string(c.iconv_to != none ? "iconv_to " : "") +
           (c.iconv_from != none ? "iconv_from " : "") + (c.ucnv ? "ucnv " : "") +
           "scratch " + std::to_string(c.scratch_len);
}

TEST(JxsCodepage, ConverterStagesFollowTheCodepage)
{
    struct Case { const char* lang; const char* stages; const char* icu; };
    // The converter comes in three shapes: iconv both ways plus an ICU converter and a 1024
    // scratch buffer, iconv alone, or ICU alone. An unset LANG must give the same shape as en_US.
    const Case cases[] = {
        {"ja_JP.eucJP", "iconv_to iconv_from ucnv scratch 1024", "UTF-8"},
        {"pl_PL", "iconv_to iconv_from scratch 0", ""},
        {"en_US", "ucnv scratch 0", "ISO-8859-1"},
        {nullptr, "ucnv scratch 0", "ISO-8859-1"},
        {"de_DE.UTF-8", "ucnv scratch 0", "UTF-8"},
    };
    for (const Case& c : cases) {
        // In the threadsafe style the child starts the program again and runs this test up to the
        // same pass of the loop, so the captured c is the same case there.
        ExpectInFreshProcess(c.lang, [&]() -> std::string {
            cpgcnv cnv;
            if (JXS_cpgcnv_open(&cnv) != 0) return "open failed";
            UErrorCode err = U_ZERO_ERROR;
            // The description is built before the close below, which resets the handles. With no
            // ICU stage the name is empty, as the pl_PL row expects.
            std::string got = describe_stages(cnv) + " / " +
                              (cnv.ucnv ? ucnv_getName(cnv.ucnv, &err) : "");
            JXS_cpgcnv_close(&cnv);
            const std::string want = std::string(c.stages) + " / " + c.icu;
            // Close must put the handles back to their absent values and the scratch length to 0,
            // so that no stale handle remains in the struct.
            if (describe_stages(cnv) != "scratch 0") return "close left stages";
            return got == want ? "" : "got '" + got + "' want '" + want + "'";
        });
    }
}

// Reference conversion with the C library's iconv; empty optional on failure.
bool iconv_reference(const char* to, const char* from, const std::string& in, std::string* out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Eight output bytes for each input byte plus 16 is ample for the encodings used here, so a
    // failure points to the text and not to a full buffer.
    std::string buf(in.size() * 8 + 16, '\0');
    char* in_p = const_cast<char*>(in.data());
    char* out_p = buf.data();
    size_t in_left = in.size(), out_left = buf.size();
    // iconv returns the number of characters it converted irreversibly, so any value other than
    // (size_t)-1 counts as success.
    const bool ok = iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<size_t>(-1);
    iconv_close(cd);
    // out_left is the unused part of the buffer, so the difference is the number of bytes written.
    buf.resize(buf.size() - out_left);
    *out = buf;
    return ok;
}

// Every byte from 0x20 to 0xFF that iconv maps alone, for a single-byte code page.
std::string representable_bytes(const char* name)
{
    std::string text;
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end. Starting at 0x20 also keeps out the zero byte, which would cut the text short when
    // it is later passed as a terminated string.
    for (int b = 0x20; b <= 0xFF; ++b) {
        std::string out;
        // Some pages leave byte values unassigned. iconv rejects those, and they are left out of
        // the sample. Naming UTF-16LE rather than UTF-16 keeps a byte order mark out of the
        // result.
        if (iconv_reference("UTF-16LE", name, std::string(1, static_cast<char>(b)), &out))
            text += static_cast<char>(b);
    }
    return text;
}

// iconv_name is the page that lang is expected to select, which need not be the one its suffix
// names: ru_RU.koi8r is compared with ISO8859-5.
struct PageCase {
    const char* lang;
    const char* iconv_name;
    const char* sample_utf8;  // null: every representable byte of a single-byte page
};

// Converts text both ways with the default-composed converter and compares with iconv.
std::string check_page(const PageCase& p)
{
    // One open converter runs four conversions: to UTF-16 and back with explicit lengths, then
    // both again with terminated strings. The first failure is kept while the later calls still
    // run, so the converter is closed on each path after a successful open.
    std::string native;
    if (p.sample_utf8) {
        if (!iconv_reference(p.iconv_name, "UTF-8", p.sample_utf8, &native))
            return "sample not representable";
    } else {
        native = representable_bytes(p.iconv_name);
    }
    std::string want16;
    if (!iconv_reference("UTF-16LE", p.iconv_name, native, &want16)) return "reference failed";

    cpgcnv cnv;
    if (JXS_cpgcnv_open(&cnv) != 0) return "open failed";
    // Filled with 0xFFFF so that a missing terminator shows. The spare eight units leave room for
    // it after the text.
    std::vector<WChar> wide(native.size() + 8, 0xFFFF);
    int n = -1;
    int status = JXS_cpgcnv_toWChars(&cnv, wide.data(), static_cast<int>(wide.size()),
                                     native.c_str(), static_cast<int>(native.size()), &n);
    std::string failure;
    // n counts 16-bit units, so the byte length is twice n. A count still at -1 after a failed
    // call is taken as 0. The units are compared in host byte order, which matches UTF-16LE on a
    // little-endian machine.
    const std::string got16(reinterpret_cast<const char*>(wide.data()), 2 * (n < 0 ? 0 : n));
    if (status != 0) failure = "toWChars status " + std::to_string(status);
    else if (got16 != want16) failure = "toWChars differs from iconv";
    else if (wide[n] != 0) failure = "toWChars result not terminated";

    std::vector<char> back(native.size() * 2 + 8, '\x7f');
    int m = -1;
    // Feeds back the n units just produced, without the terminator, so m must come out as the byte
    // length of the original text.
    status = JXS_cpgcnv_fromWChars(&cnv, back.data(), static_cast<int>(back.size()),
                                   wide.data(), n, &m);
    if (failure.empty() && status != 0) failure = "fromWChars status " + std::to_string(status);
    else if (failure.empty() && std::string(back.data(), m) != native)
        failure = "fromWChars differs from iconv";

    // The same text as terminated strings (srclen -1): the terminator is converted too.
    std::vector<WChar> wide_t(native.size() + 8, 0xFFFF);
    // Here n includes the terminator: "ABC" gives n = 4, and 2 * (4 - 1) = 6 bytes must match the
    // reference.
    status = JXS_cpgcnv_toWChars(&cnv, wide_t.data(), static_cast<int>(wide_t.size()),
                                 native.c_str(), -1, &n);
    if (failure.empty() && (status != 0 || 2 * (n - 1) != static_cast<int>(want16.size()) ||
                            std::memcmp(wide_t.data(), want16.data(), want16.size()) != 0 ||
                            wide_t[n - 1] != 0))
        failure = "terminated toWChars status " + std::to_string(status);
    std::vector<char> back_t(native.size() * 2 + 8, '\x7f');
    status = JXS_cpgcnv_fromWChars(&cnv, back_t.data(), static_cast<int>(back_t.size()),
                                   wide_t.data(), -1, &m);
    // The count is again one more than the text. Comparing against the char pointer stops at the
    // first zero byte, so it also proves that the terminator is in the right place.
    if (failure.empty() && (status != 0 || m != static_cast<int>(native.size()) + 1 ||
                            native != back_t.data()))
        failure = "terminated fromWChars status " + std::to_string(status);
    JXS_cpgcnv_close(&cnv);
    return failure;
}

TEST(JxsCodepage, ConversionsAgreeWithIconv)
{
    // Multi-byte pages get a short sample, single-byte pages the full set of mapped bytes. The
    // GB18030 and UTF-8 samples include a character beyond U+FFFF, which becomes two UTF-16 units.
    const PageCase pages[] = {
        {"zh_TW.Big5", "BIG5HKSCS", "地圖座標系統 中華民國 ABC 123"},
        {"zh_TW.eucTW", "EUCTW", "地圖座標系統 臺灣"},
        {"zh_CN.GB18030", "GB18030", "地图坐标系统 € 𠀀 ABC"},
        {"ja_JP.SJIS", "SJIS-WIN", "地図の座標系　カタカナ ① ﾊﾝｶｸ"},
        {"ja_JP.eucJP", "euc-JP", "地図の座標系 ひらがな ｶﾀｶﾅ"},
        {"ko_KR", "EUC-KR", "지도 좌표계 서울"},
        {"th_TH", "TIS620", "แผนที่ประเทศไทย"},
        {"en_US", "ISO8859-1", nullptr},
        {"pl_PL", "ISO8859-2", nullptr},
        {"tr_TR", "ISO8859-3", nullptr},
        {"xx.iso8859-4", "ISO8859-4", nullptr},
        {"ru_RU.koi8r", "ISO8859-5", nullptr},
        {"ar_EG", "ISO8859-6", nullptr},
        {"el_GR", "ISO8859-7", nullptr},
        {"he_IL", "ISO8859-8", nullptr},
        {"xx.iso8859-9", "ISO8859-9", nullptr},
        {"xx.iso885910", "ISO8859-10", nullptr},
        {"lt_LT", "ISO8859-13", nullptr},
        {"xx.iso8859-15", "ISO8859-15", nullptr},
        {"de_DE.utf8", "UTF-8", "Straße, Łódź, 地図, 😀"},
    };
    for (const PageCase& p : pages) {
        SCOPED_TRACE(p.lang);
        ExpectInFreshProcess(p.lang, [&] { return check_page(p); });
    }
}

TEST(JxsCodepage, EmptyInputAndShortDestination)
{
    // One LANG for each converter shape, because the handling of empty input and of a full
    // destination has to agree whichever stages do the work.
    for (const char* lang : {"en_US", "pl_PL", "ja_JP.eucJP"}) {
        ExpectInFreshProcess(lang, []() -> std::string {
            cpgcnv cnv;
            if (JXS_cpgcnv_open(&cnv) != 0) return "open failed";
            // The first unit starts as a letter, so an empty result passes only if the call writes
            // a terminator.
            WChar dst[8] = {0x41, 0x41};
            int n = 99;
            std::string failure;
            // A length of 0 must leave "abc" unread and still succeed, with a terminated empty
            // result and a count of 0.
            if (JXS_cpgcnv_toWChars(&cnv, dst, 8, "abc", 0, &n) != 0 || dst[0] != 0 || n != 0)
                failure = "srclen 0";
            dst[0] = 0x41;
            if (JXS_cpgcnv_toWChars(&cnv, dst, 8, "", -1, &n) != 0 || dst[0] != 0)
                failure += " empty source";
            // Eight letters and the terminator need nine units, so a capacity of 4 has to be
            // refused.
            if (JXS_cpgcnv_toWChars(&cnv, dst, 4, "abcdefgh", -1, &n) != JXS_CPG_TOO_SMALL)
                failure += " to: short destination";
            char narrow[4];
            if (JXS_cpgcnv_fromWChars(&cnv, narrow, 4, u"abcdefgh", -1, &n) != JXS_CPG_TOO_SMALL)
                failure += " from: short destination";
            JXS_cpgcnv_close(&cnv);
            return failure;
        });
    }
}

TEST(JxsCodepage, InvalidBytesInAMultiByteCodepage)
{
    ExpectInFreshProcess("ja_JP.eucJP", []() -> std::string {
        cpgcnv cnv;
        if (JXS_cpgcnv_open(&cnv) != 0) return "open failed";
        WChar dst[16];
        // 0xFF cannot start a character in EUC-JP, so the conversion fails after the valid letter
        // a. The caller may pass null when it does not want the count.
        const int status = JXS_cpgcnv_toWChars(&cnv, dst, 16, "a\xff\xfe", -1, nullptr);
        JXS_cpgcnv_close(&cnv);
        return status == JXS_CPG_ILLEGAL_SEQUENCE ? "" : "status " + std::to_string(status);
    });
}

TEST(JxsCodepage, DefaultConverterSharedOrPooled)
{
    ExpectInFreshProcess("en_US", []() -> std::string {
        int s1 = -1, s2 = -1;
        // Before the pool mutex exists, both requests must get the same converter, even though the
        // first has not been given back.
        cpgcnv* a = S_getDefaultCpg(&s1);
        cpgcnv* b = S_getDefaultCpg(&s2);
        if (!a || s1 != 0 || a != b) return "shared default converter not reused";
        S_releaseDefaultCpg(a);
        S_releaseDefaultCpg(b);
        JXS_FreeCpgMutex();

        if (JXS_InitCpgMutex() != 0) return "pool mutex";
        a = S_getDefaultCpg(&s1);
        b = S_getDefaultCpg(&s2);
        // With the mutex set up, two converters in use at the same time must be different objects.
        if (!a || !b || a == b) return "pool handed out one converter twice";
        S_releaseDefaultCpg(a);
        S_releaseDefaultCpg(b);  // slot already holds a: b is freed
        // Release order decides what is kept: a went back first and took the slot, so the next
        // request has to return a.
        cpgcnv* c = S_getDefaultCpg(&s1);
        if (c != a) return "pool did not keep the first converter given back";
        S_releaseDefaultCpg(c);
        JXS_FreeCpgMutex();
        return "";
    });
}

}  // namespace
