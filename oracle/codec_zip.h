// The zip codec: one zlib stream that deflates or inflates whole buffers in one call, and
// the C interface over an opaque handle (declared in oracle/extproc_context.h).
#pragma once

#include <zlib.h>

class CodecZip {
public:
    CodecZip();
    ~CodecZip();
    CodecZip(const CodecZip&) = delete;
    CodecZip& operator=(const CodecZip&) = delete;

    int initInflate();
    int z_inflate(void* out, unsigned int& out_length, void const* in, unsigned int in_length);
    int endInflate();
    int initDeflate();
    int z_deflate(void* out, unsigned int& out_length, void const* in, unsigned int in_length);
    int endDeflate();
    int z_uncompress(void* out, unsigned int& out_length, void const* in, unsigned int in_length);
    int compress(void* out, unsigned int& out_length, void const* in, unsigned int in_length);

private:
    z_stream stream_;
    int state = 0;  // 0 idle, 1 deflating, 2 inflating
};
