// libFuzzer target of the shape-buffer reader. Input: one control byte (bit 0 keep, bit 1
// report, bit 2 clean, bit 3 coordinate-reference flavour), then the record. A shape the
// reader accepts must write back with exactly the size its size routine promised.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "shape/model/shape_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    const unsigned control = data[0];
    std::vector<unsigned char> record(data + 1, data + size);
    fuzz::ShapeScope in(control >> 3);
    int32_t type = 0;
    const SgStatus st =
        SgShapeFromBinaryEx(record.data(), static_cast<int32_t>(record.size()), &type, in.shape,
                            control & 1, (control >> 1) & 1, (control >> 2) & 1);
    if (st != 0) return 0;

    int32_t need = 0;
    FUZZ_CHECK(SgShapeGetBinarySize(in.shape, &need) == 0);
    std::vector<unsigned char> out(static_cast<size_t>(need));
    int32_t written = 0;
    FUZZ_CHECK(SgShapeToBinary(in.shape, need, &written, out.data()) == 0);
    FUZZ_CHECK(written == need);

    fuzz::ShapeScope again(control >> 3);
    SgShapeFromBinaryEx(out.data(), written, &type, again.shape, 0, 0, 0);
    return 0;
}
