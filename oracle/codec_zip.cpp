// The zip codec over zlib's stream interface: whole-buffer inflate and deflate with the
// finishing flush, the stream reset after each buffer, and a C interface whose handle is a
// heap cell holding the codec. Results: 0 success, 1 zlib failure, 5 wrong state.
#include "oracle/codec_zip.h"

#include "oracle/extproc_context.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Drives a zlib stream through init, whole-buffer runs and end, with a state field deciding which
// calls are accepted. The C functions at the bottom are thin entry points: codec_init allocates a
// cell and a codec, codec_run gets the codec back from the handle and calls a member through a
// pointer, and codec_end ends the stream and frees both. A successful run resets the stream, so
// the next buffer starts afresh. z_uncompress and compress use neither the stream nor its state.
constexpr int kOk = 0, kZlibFailure = 1, kWrongState = 5;
constexpr int kIdle = 0, kDeflating = 1, kInflating = 2;
constexpr int kNullArgument = -65, kNoMemory = -999;

}  // namespace

CodecZip::CodecZip()
{
    // zlib reads the allocator fields during init; null there selects its default allocators.
    std::memset(&stream_, 0, sizeof stream_);
}

CodecZip::~CodecZip()
{
    // The end call must match the init that set up the stream. Both end methods set the state to
    // idle, so an explicitly ended stream is not ended again here.
    if (state == kDeflating) endDeflate();
    else if (state == kInflating) endInflate();
}

int CodecZip::initInflate()
{
    if (inflateInit_(&stream_, ZLIB_VERSION, static_cast<int>(sizeof stream_)) != Z_OK) return kZlibFailure;
    state = kInflating;
    return kOk;
}

int CodecZip::z_inflate(void* out, unsigned int& out_length, void const* in, unsigned int in_length)
{
    if (state != kInflating) return kWrongState;
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(in));
    stream_.avail_in = in_length;
    stream_.next_out = static_cast<Bytef*>(out);
    stream_.avail_out = out_length;
    // Z_FINISH asks for everything in one call, so anything but Z_STREAM_END, such as an output
    // buffer that is too small or truncated input, counts as failure and leaves out_length at the
    // capacity passed in.
    if (inflate(&stream_, Z_FINISH) != Z_STREAM_END) return kZlibFailure;
    // total_out counts since the last reset. With the reset below, outputs of 100 and then 40
    // bytes report 100 and 40, not 140; the reset also keeps zlib's memory for reuse.
    out_length = static_cast<unsigned int>(stream_.total_out);
    return inflateReset(&stream_) == Z_OK ? kOk : kZlibFailure;
}

int CodecZip::endInflate()
{
    if (state != kInflating) return kWrongState;
    state = kIdle;
    return inflateEnd(&stream_) == Z_OK ? kOk : kZlibFailure;
}

int CodecZip::initDeflate()
{
    if (deflateInit_(&stream_, Z_DEFAULT_COMPRESSION, ZLIB_VERSION, static_cast<int>(sizeof stream_)) != Z_OK)
        return kZlibFailure;
    state = kDeflating;
    return kOk;
}

int CodecZip::z_deflate(void* out, unsigned int& out_length, void const* in, unsigned int in_length)
{
    if (state != kDeflating) return kWrongState;
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(in));
    stream_.avail_in = in_length;
    stream_.next_out = static_cast<Bytef*>(out);
    stream_.avail_out = out_length;
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return kZlibFailure;
    out_length = static_cast<unsigned int>(stream_.total_out);
    return deflateReset(&stream_) == Z_OK ? kOk : kZlibFailure;
}

int CodecZip::endDeflate()
{
    if (state != kDeflating) return kWrongState;
    state = kIdle;
    return deflateEnd(&stream_) == Z_OK ? kOk : kZlibFailure;
}

int CodecZip::z_uncompress(void* out, unsigned int& out_length, void const* in, unsigned int in_length)
{
    // zlib wants a uLongf, which may be wider than unsigned int, so the length goes through a
    // local and is copied back only on success.
    uLongf produced = out_length;
    if (uncompress(static_cast<Bytef*>(out), &produced, static_cast<const Bytef*>(in), in_length) != Z_OK)
        return kZlibFailure;
    out_length = static_cast<unsigned int>(produced);
    return kOk;
}

int CodecZip::compress(void* out, unsigned int& out_length, void const* in, unsigned int in_length)
{
    uLongf produced = out_length;
    // The :: is needed: inside the class the plain name finds this member, not zlib's function.
    if (::compress(static_cast<Bytef*>(out), &produced, static_cast<const Bytef*>(in), in_length) != Z_OK)
        return kZlibFailure;
    out_length = static_cast<unsigned int>(produced);
    return kOk;
}

namespace {

using InitMethod = int (CodecZip::*)();
using StreamMethod = int (CodecZip::*)(void*, unsigned int&, void const*, unsigned int);

int codec_init(void** handle, InitMethod init)
{
    if (!handle) return kNullArgument;
    CodecZip** cell = static_cast<CodecZip**>(std::calloc(1, sizeof(CodecZip*)));
    *handle = cell;
    if (!cell) return kNoMemory;
    *cell = new (std::nothrow) CodecZip();
    if (!*cell) return kNoMemory;
    // A failed init still leaves the cell and codec allocated behind *handle, so the caller must
    // pass the handle to the matching end function.
    return ((*cell)->*init)();
}

int codec_run(void* handle, StreamMethod method, void* out, unsigned int* out_length, const void* in,
              unsigned int in_length)
{
    if (!handle || !out_length) return kNullArgument;
    CodecZip* codec = *static_cast<CodecZip**>(handle);
    if (!codec) return kNullArgument;
    // *out_length is passed by reference: capacity on entry, bytes produced on success.
    return (codec->*method)(out, *out_length, in, in_length);
}

int codec_end(void* handle, InitMethod end)
{
    if (!handle) return kNullArgument;
    CodecZip** cell = static_cast<CodecZip**>(handle);
    // The cell may be empty when allocating the codec failed; that gives 5, and the cell is still
    // freed. An end of the wrong direction also gives 5, and the destructor then closes the stream
    // according to its state. The handle is invalid after this call whatever the result.
    int rc = *cell ? ((*cell)->*end)() : kWrongState;
    delete *cell;
    std::free(cell);
    return rc;
}

}  // namespace

extern "C" {

int JXS_inflate_init(void** handle) { return codec_init(handle, &CodecZip::initInflate); }

int JXS_inflate(void* handle, void* out, unsigned int* out_length, const void* in, unsigned int in_length)
{
    return codec_run(handle, &CodecZip::z_inflate, out, out_length, in, in_length);
}

int JXS_inflate_end(void* handle) { return codec_end(handle, &CodecZip::endInflate); }

int JXS_deflate_init(void** handle) { return codec_init(handle, &CodecZip::initDeflate); }

int JXS_deflate(void* handle, void* out, unsigned int* out_length, const void* in, unsigned int in_length)
{
    return codec_run(handle, &CodecZip::z_deflate, out, out_length, in, in_length);
}

int JXS_deflate_end(void* handle) { return codec_end(handle, &CodecZip::endDeflate); }

}  // extern "C"
