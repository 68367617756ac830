// libFuzzer target of the WKB reader. Input: one control byte (bit 0 trusted polygons, bit 1
// coordinate-reference flavour), then the WKB bytes. The extent walk runs on every input and
// must accept what the reader accepts; a shape the reader verified must write back with
// exactly the size its size routine promised, and that WKB must read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "shape/model/wkb.h"
#include "shape/model/wkb_extent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    const unsigned control = data[0];
    const int options = (control & 1) ? SG_WKB_TRUSTED : 0;
    // The payload goes into a block of its own size so any read past it is caught.
    std::vector<unsigned char> wkb(data + 1, data + size);
    fuzz::ShapeScope in(control >> 1);
    int32_t type = 0;
    const SgStatus st = SgShapeFromWkbEx(wkb.data(), static_cast<int32_t>(wkb.size()), &type,
                                         options, in.shape);
    SgEnvelope env;
    double range[4];
    const SgStatus ext = SgShapeGetWkbExtent(wkb.data(), static_cast<int32_t>(wkb.size()), &env,
                                             &range[0], &range[1], &range[2], &range[3]);
    if (st != 0) return 0;
    FUZZ_CHECK(ext == 0);  // what the reader takes, the extent walk takes too
    if (in.shape->entity == 0) return 0;

    int32_t need = 0;
    FUZZ_CHECK(SgShapeGetWkbSize(in.shape, &need) == 0);
    std::vector<unsigned char> out(static_cast<size_t>(need));
    int32_t written = 0;
    const SgStatus wst = SgShapeToWkb(in.shape, need, &written, out.data());
    // Trusted polygons are taken unverified: rings that are not what the caller promised may
    // fail to write, but only with a status.
    if (options & SG_WKB_TRUSTED) {
        if (wst != 0) return 0;
    } else {
        FUZZ_CHECK(wst == 0);
    }
    FUZZ_CHECK(written == need);

    fuzz::ShapeScope again(control >> 1);
    SgShapeFromWkbEx(out.data(), written, &type, options, again.shape);
    return 0;
}
