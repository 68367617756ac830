// Numbers and LOBs of the morvane calling convention: OCINumber to and from machine
// integers and doubles, reading BLOBs and CLOBs into the context's reusable buffers, and
// writing output LOBs, staging large amounts through the context's temporary LOBs.
#include "oracle/extproc_context.h"
#include "oracle/geometry_args.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace jxs_internal {
// The readers below pass the bytes they need and the bytes to allocate, and go on to OCILobRead2
// only after this returns true.
bool grow_buffer(ExtProcInfo* ctx, JxsBuffer& buffer, uint64_t request, uint64_t alloc_bytes);
}

namespace {

// The test against this is strict: an amount of 63999 is written straight to the output LOB, 64000
// is staged. For text the amount counts characters, not bytes.
constexpr uint64_t kStagingThreshold = 64000;  // amounts from here go through a temporary LOB

// The OCI message goes in as an argument of "%s", so a percent sign inside it cannot act as a
// format. What the raise returns becomes the result of the calling function, where 0 stands for
// success.
int conversion_failed(ExtProcInfo* ctx)
{
    return JXS_raise_application_error(ctx, 20001, "%s", JXS_lastOciError(ctx));
}

// A number argument the caller passed as a null pointer converts to nothing: it is raised as
// a failed conversion, so that the entry then raises its own conversion error.
int null_number(ExtProcInfo* ctx)
{
    return JXS_raise_application_error(ctx, 20001, "%s", "The number argument is a null pointer");
}

// The whole length of a LOB; false after raising 20001.
bool lob_length(ExtProcInfo* ctx, OCILobLocator* lob, oraub8* length)
{
    // OCI counts a BLOB in bytes but a CLOB in characters, so the text reader has to turn this
    // length into bytes before it sizes a buffer.
    if (OCILobGetLength2(ctx->svchp, ctx->errhp, lob, length) == OCI_SUCCESS) return true;
    conversion_failed(ctx);
    return false;
}

}  // namespace

extern "C" {

// With four signed bytes, a number outside -2147483648 to 2147483647 makes the OCI call fail and
// raises 20001 instead of wrapping.
int JXS_get_int(ExtProcInfo* ctx, const OCINumber* number, int32_t* out)
{
    if (!number) return null_number(ctx);
    return OCINumberToInt(ctx->errhp, number, 4, OCI_NUMBER_SIGNED, out) == OCI_SUCCESS ? 0 : conversion_failed(ctx);
}

// Eight bytes take values such as 2147483648, which JXS_get_int refuses.
int JXS_get_int64(ExtProcInfo* ctx, const OCINumber* number, int64_t* out)
{
    if (!number) return null_number(ctx);
    return OCINumberToInt(ctx->errhp, number, 8, OCI_NUMBER_SIGNED, out) == OCI_SUCCESS ? 0 : conversion_failed(ctx);
}

// size reaches OCI as the byte length of the result, so it has to describe the memory behind out:
// 8 fills the whole double.
int JXS_get_real(ExtProcInfo* ctx, const OCINumber* number, int size, double* out)
{
    if (!number) return null_number(ctx);
    return OCINumberToReal(ctx->errhp, number, size, out) == OCI_SUCCESS ? 0 : conversion_failed(ctx);
}

// sign_flag decides how the four bytes are read: -1 taken as signed stores -1, taken as unsigned
// it stores 4294967295.
int JXS_set_int(ExtProcInfo* ctx, OCINumber* number, int sign_flag, int32_t value)
{
    return OCINumberFromInt(ctx->errhp, &value, 4, sign_flag, number) == OCI_SUCCESS ? 0 : conversion_failed(ctx);
}

int JXS_set_int64(ExtProcInfo* ctx, OCINumber* number, int sign_flag, int64_t value)
{
    return OCINumberFromInt(ctx->errhp, &value, 8, sign_flag, number) == OCI_SUCCESS ? 0 : conversion_failed(ctx);
}

int JXS_set_real(ExtProcInfo* ctx, OCINumber* number, int size, double value)
{
    return OCINumberFromReal(ctx->errhp, &value, size, number) == OCI_SUCCESS ? 0 : conversion_failed(ctx);
}

int JXS_read_geometry_shape(ExtProcInfo* ctx, OCILobLocator* lob, void** out, int which)
{
    return JXS_read_points_blob(ctx, lob, out, which, nullptr);
}

int JXS_read_points_blob(ExtProcInfo* ctx, OCILobLocator* lob, void** out, int which, int64_t* read_length)
{
    oraub8 length = 0;
    if (!lob_length(ctx, lob, &length)) return -1;
    // Cleared before anything else can fail, so an empty LOB or a failed read reports 0 bytes.
    // Only when the length query itself fails does the caller's value stay as it was.
    if (read_length) *read_length = 0;
    // Two buffers let a caller hold two shapes at once. A second read with the same choice reuses
    // the buffer, so the earlier pointer must no longer be used by then.
    JxsBuffer& b = which == 1 ? ctx->points1 : ctx->points2;
    // Allocating one byte more than requested means that even an empty LOB asks for a block of at
    // least one byte.
    if (!jxs_internal::grow_buffer(ctx, b, length, length + 1)) {
        ociepmsg(ctx->with_context, 20000,
                 which == 1 ? "Failed to get POINTS1 buffer memory" : "Failed to get POINTS2 buffer memory", 0);
        return -1;
    }
    *out = b.current;
    if (length == 0) return 0;
    oraub8 bytes = length, chars = 0;
    if (OCILobRead2(ctx->svchp, ctx->errhp, lob, &bytes, &chars, 1, b.current, length, OCI_ONE_PIECE, nullptr,
                    nullptr, ctx->charset_id, SQLCS_IMPLICIT) != OCI_SUCCESS)
        return JXS_raise_application_error(ctx, 20003, "%s", JXS_lastOciError(ctx));
    if (read_length) *read_length = static_cast<int64_t>(bytes < length ? bytes : length);
    return 0;
}

int JXS_read_geometry_string(ExtProcInfo* ctx, OCILobLocator* lob, char** out)
{
    oraub8 length = 0;
    if (!lob_length(ctx, lob, &length)) return -1;
    // The largest length let through is 1073741823 characters: four bytes each plus the terminator
    // make 4294967293, which still fits in 32 bits.
    if (length > (UINT32_MAX - 1) / 4) {  // the byte count must fit one process block
        ociepmsg(ctx->with_context, 20000, "Failed to get Geometry text Memory", 0);
        return -1;
    }
    oraub8 offered = ctx->charset_id == 1000 ? length : 4 * length;
    // One byte more than offered for the terminator written after the text.
    if (!jxs_internal::grow_buffer(ctx, ctx->geometry_text, offered + 1, offered + 1)) {
        ociepmsg(ctx->with_context, 20000, "Failed to get Geometry text Memory", 0);
        return -1;
    }
    char* text = static_cast<char*>(ctx->geometry_text.current);
    *out = text;
    if (length == 0) return 0;
    // The amount is given in characters because the length was counted in characters; bytes comes
    // back from OCI as the number of bytes stored.
    oraub8 bytes = 0, chars = length;
    sword rc = OCILobRead2(ctx->svchp, ctx->errhp, lob, &bytes, &chars, 1, text, offered, OCI_ONE_PIECE, nullptr,
                           nullptr, ctx->charset_id, SQLCS_IMPLICIT);
    if (rc != OCI_SUCCESS)
        return JXS_raise_application_error(ctx, 20001, "OCILobRead2: (%d) Length: %llu nbytes: %llu", rc,
                                           static_cast<unsigned long long>(offered),
                                           static_cast<unsigned long long>(bytes));
    // The terminator goes after the bytes received, not after the character count. Three
    // characters stored as five bytes end at text[5]; a completely filled buffer ends at
    // text[offered], the extra byte.
    text[bytes < offered ? bytes : offered] = '\0';
    return 0;
}

int JXS_read_xml_blob(ExtProcInfo* ctx, OCILobLocator* lob, void** out, int mode)
{
    oraub8 length = 0;
    if (!lob_length(ctx, lob, &length)) return -1;
    // Mode 1 keeps the present block if it is large enough; other modes replace it on each call.
    if (mode != 1 || ctx->xml_capacity < length) {
        JxsBuffer b{ctx->xml_block, ctx->xml_block, ctx->xml_capacity};
        b.capacity = 0;  // replaced whatever its size
        bool ok = jxs_internal::grow_buffer(ctx, b, length, length);
        // Block and capacity go back into the context before the result is tested, as the call may
        // have changed them even when it fails.
        ctx->xml_block = b.block;
        ctx->xml_capacity = b.capacity;
        if (!ok) return conversion_failed(ctx);
    }
    if (mode == 1) *out = ctx->xml_block;
    if (length == 0) return 0;
    oraub8 bytes = length, chars = 0;
    if (OCILobRead2(ctx->svchp, ctx->errhp, lob, &bytes, &chars, 1, ctx->xml_block, ctx->xml_capacity,
                    OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT) != OCI_SUCCESS)
        return JXS_raise_application_error(ctx, 20003, "%s", JXS_lastOciError(ctx));
    ctx->xml_bytes = length;
    return 0;
}

int JXS_write_lob(ExtProcInfo* ctx, OCILobLocator* lob, const void* data, uint64_t buffer_length,
                  uint64_t amount, int text)
{
    if (amount == 0)
        return JXS_raise_application_error(ctx, 20003, "%s", "Attempting to write 0 bytes to binary (BLOB)");
    // OCI takes the amount from one of the two counters: characters for a CLOB, bytes for a BLOB.
    // The other stays 0 so that it does not compete.
    oraub8 bytes = text ? 0 : amount;
    oraub8 chars = text ? amount : 0;
    oraub8 offered = text ? buffer_length : amount;
    void* buffer = const_cast<void*>(data);
    if (amount < kStagingThreshold) {
        if (OCILobWrite2(ctx->svchp, ctx->errhp, lob, &bytes, &chars, 1, buffer, offered, OCI_ONE_PIECE, nullptr,
                         nullptr, ctx->charset_id, SQLCS_IMPLICIT) != OCI_SUCCESS)
            return JXS_raise_application_error(ctx, 20003, "%s", JXS_lastOciError(ctx));
        return 0;
    }
    // Only the amount just written is copied, from offset 1 to offset 1, so a longer text left in
    // the temporary LOB by an earlier call does not reach the output.
    OCILobLocator* staging = text ? ctx->temp_clob : ctx->temp_blob;
    if (OCILobWrite2(ctx->svchp, ctx->errhp, staging, &bytes, &chars, 1, buffer, offered, OCI_ONE_PIECE, nullptr,
                     nullptr, ctx->charset_id, SQLCS_IMPLICIT) != OCI_SUCCESS ||
        OCILobCopy2(ctx->svchp, ctx->errhp, lob, staging, text ? chars : bytes, 1, 1) != OCI_SUCCESS)
        return JXS_raise_application_error(ctx, 20003, "%s", JXS_lastOciError(ctx));
    return 0;
}

// Each byte is counted as one character. Empty text gives an amount of 0, which JXS_write_lob
// refuses by raising 20003; the text is cleared only after a successful write.
int JXS_set_shptxt(ExtProcInfo* ctx, char* text, OCILobLocator* lob, int32_t* out_length)
{
    size_t n = std::strlen(text);
    if (JXS_write_lob(ctx, lob, text, n, n, 1) != 0) return -1;
    *out_length = static_cast<int32_t>(n);
    std::memset(text, 0, n);
    return 0;
}

int JXS_set_xmltxt(ExtProcInfo* ctx, char* text, OCILobLocator* lob, int32_t* out_length)
{
    // The text is UTF-8 and the CLOB amount counts characters, not bytes.
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. For the bytes C3 A9, C3
    // masks to C0 and counts, A9 masks to 80 and does not, so n is 1.
    for (const char* p = text; *p; ++p) n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    ub2 saved = ctx->charset_id;
    ub2 utf8 = OCINlsCharSetNameToId(ctx->envhp, reinterpret_cast<const OraText*>("AL32UTF8"));
    // JXS_write_lob takes the character set from the context, hence the temporary switch. An id of
    // 0 means the name was not found, and the context's own set is then used.
    if (utf8 != 0) ctx->charset_id = utf8;
    int rc = JXS_write_lob(ctx, lob, text, ctx->xmltext_capacity, n, 1);
    // Restored before the result is looked at, so a failed write does not leave later LOB calls
    // with the wrong character set.
    ctx->charset_id = saved;
    if (rc != 0) return -1;
    *out_length = static_cast<int32_t>(n);
    std::memset(ctx->xmltext_block, 0, ctx->xmltext_capacity);
    return 0;
}

}  // extern "C"
