// WKT1 METADATA element: the geographic extent of use, accuracy and area code of a
// coordinate system or transformation.
// METADATA["World",-180.0,-90.0,180.0,90.0,0.0,0.0174532925199433,0.0,1262].
#include <cstdlib>
#include <cstdio>

#include "crs/core/qo_extent.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_known.h"
#include "crs/core/qo_metadata.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// The leading values are known by position: name at start + 1, the four edges, central meridian
// and angular factor at start + 2 to start + 7, accuracy at start + 8 and area code at start + 9.
// Child elements follow the last of these that is present.
extern "C" void* qo_wkt_metadata_from_tokens(const qo_wkt_tokens* t, const char*, int start,
                                            int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 10, {"metadata"}, "metadata", "metadata", err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    double v[6];
    int i = start + 2;
    // Goes on after a bad number, so that each one of the six that fails is reported.
    for (int k = 0; k < 6; ++k, ++i) {
        bool ok = false;
        v[k] = number(t->tokens[i].text, &ok);
        if (!ok) {
            report(err, 475, name, t->tokens[i].text);
            failed = true;
        }
    }
    // The extent gets the factor that qo_angunit_validate returns, not the number as read.
    v[5] = qo_angunit_validate(nullptr, v[5]);
    // These two values stand when the text gives no accuracy or area code.
    double accuracy = 999.0;
    int areacode = 0;
    // The area code is looked for only behind an accuracy. With neither, children are read from
    // start + 8; with accuracy alone, from start + 9; with both, from start + 10.
    if (is_value(t, start + 8, end, depth)) {
        bool ok = false;
        accuracy = number(t->tokens[start + 8].text, &ok);
        if (!ok) {
            report(err, 475, name, t->tokens[start + 8].text);
            failed = true;
        }
        i = start + 9;
        if (is_value(t, start + 9, end, depth)) {
            // Text that does not begin with a number gives 0, the same value as an absent area
            // code.
            areacode = static_cast<int>(std::strtol(t->tokens[start + 9].text, nullptr, 10));
            i = start + 10;
        }
    } else {
        i = start + 8;
    }
    Common common;
    while (i < end && !(failed && err)) {
        if (!common.read(t, i, name, false, err, failed))
            i = skip(t, i, end);
    }
    if (failed)
        return nullptr;
    qo_gcs_extent ext{v[0], v[1], v[2], v[3], v[4], v[5]};
    qo_metadata* md = qo_metadata_new_errext(name, &ext, areacode, accuracy, err);
    if (!md)
        return nullptr;
    finish_header(md, nullptr);
    common.hand_over(md);
    return md;
}

extern "C" void* qo_wkt_metadata_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "metadata", "metadata", qo_wkt_metadata_from_tokens);
}

extern "C" int qo_wkt_metadata_to_str(const void* obj, const char*, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_metadata_p(obj), flags, size, dst, &result))
        return result;
    const qo_metadata* md = static_cast<const qo_metadata*>(obj);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    // The returned flags are not kept, as there is no child writer to pass them to; only the two
    // buffers are wanted.
    prepare_common(obj, flags, auth_buf, disp_buf);
    const qo_gcs_extent* e = qo_metadata_gcs_extent_ptr(md);
    // The order must match the reader, which tells the numbers apart by position alone.
    const double vals[7] = {e->west, e->south, e->east, e->north, e->central_meridian,
                            e->angular_factor, qo_metadata_accuracy(md)};
    char nums[7][40];
    for (int k = 0; k < 7; ++k)
        format_number(nums[k], vals[k]);
    char area[16];
    std::snprintf(area, sizeof area, "%d", qo_metadata_areacode(md));
    char header[kHeadBuf];
    qo_wkt_header(header, "METADATA", qo_header_get_name(obj));
    return compose(dst, size, header,
                   {nums[0], nums[1], nums[2], nums[3], nums[4], nums[5], nums[6], area, auth_buf,
                    disp_buf},
                   hidden_mark(obj, flags));
}
