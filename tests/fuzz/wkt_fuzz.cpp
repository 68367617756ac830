// libFuzzer target of the WKT reader. Input: one control byte (the expected kind, taken modulo
// 28, and the coordinate-reference flavour in bit 7), then the text. A shape the reader
// accepts must write back within the size bound its size routine gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shape/model/wkt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16)) return 0;
    const unsigned control = data[0];
    const int32_t expected = static_cast<int32_t>((control & 0x7F) % 28);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::ShapeScope in(control >> 7);
    int32_t found = 0;
    if (SgShapeFromText(expected, text.c_str(), &found, in.shape) != 0) return 0;

    int32_t bound = 0;
    FUZZ_CHECK(SgShapeGetTextSize(in.shape, &bound) == 0);
    FUZZ_CHECK(bound >= 0);
    std::vector<char> out(static_cast<size_t>(bound) + 1);
    const SgStatus st = SgShapeToText(in.shape, found, bound + 1, out.data());
    FUZZ_CHECK(st == 0);

    fuzz::ShapeScope again(control >> 7);
    int32_t found_again = 0;
    SgShapeFromText(0, out.data(), &found_again, again.shape);
    return 0;
}
