// WKT1 PRIMEM element: a prime meridian's longitude from Greenwich in degrees, whatever
// the unit of the system that holds it. PRIMEM["Greenwich",0.0]. A unit child is refused
// (461), so a longitude written in another unit is left to the WKT2 reader.
#include "crs/core/qo_header.h"
#include "crs/core/qo_primem.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Works in the same steps as the parameter reader, with two additions: the longitude must lie
// within half a turn of Greenwich, and a unit child makes the read fail. The object is built after
// all children have been read, so no early return has a meridian to free.
extern "C" void* qo_wkt_primem_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                          int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 3, {"primem"}, "primem", "primem", err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    if (is_element(t, start + 1, end) || !is_value(t, start + 2, end, depth)) {
        report(err, 449, name, name);
        return nullptr;
    }
    bool failed = false;
    bool ok = false;
    const double lon = number(t->tokens[start + 2].text, &ok);
    if (!ok) {
        report(err, 475, name, t->tokens[start + 2].text);
        failed = true;
    } else if (lon < -180.0 || lon > 180.0) {
        // Both limits are allowed: 180.0 and -180.0 pass, while 180.5 is reported as 419. This
        // returns immediately, whereas an unreadable number sets failed and leaves the decision to
        // the check after the loop.
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 419, name, "%s: %f", name, lon);
        return nullptr;
    }
    Common common;
    int i = start + 3;
    while (i < end && !(failed && err)) {
        // A token is skipped only when both calls decline it. When either one answers true the
        // loop does not move i itself, so that call must already have advanced it.
        if (!common.read(t, i, name, false, err, failed) &&
            !refuse_unit_child(t, i, end, name, err, failed))
            i = skip(t, i, end);
    }
    if (failed)
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x400, name, auth, orig, empty);
    qo_primem* pm = qo_primem_new_errext(mapped, lon, err);
    if (!pm)
        return nullptr;
    finish_header(pm, orig);
    common.hand_over(pm);
    return pm;
}

extern "C" void* qo_wkt_primem_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "primem", "primem", qo_wkt_primem_from_tokens);
}

extern "C" int qo_wkt_primem_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_primem_p(obj), flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = written_name(obj, 0x400, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    // The flags returned by prepare_common are not needed here because no child writer is called.
    // The PROJCS writer does keep them, for its children.
    prepare_common(obj, flags, auth_buf, disp_buf);
    char header[kHeadBuf], lon[40];
    qo_wkt_header(header, "PRIMEM", name);
    format_number(lon, qo_primem_longitude(static_cast<const qo_primem*>(obj)));
    return compose(dst, size, header, {lon, disp_buf, auth_buf}, hidden_mark(obj, flags));
}
