// WKT1 SPHEROID (also read as ELLIPSOID) element: semi-major axis in metres and inverse
// flattening, 0 for a sphere. SPHEROID["WGS_1984",6378137.0,298.257223563]. A unit child
// is refused (461): the axis would be taken in metres whatever it says, so such a text is
// left to the WKT2 reader, which converts by the unit.
#include <cmath>

#include "crs/core/qo_header.h"
#include "crs/core/qo_known.h"
#include "crs/core/qo_spheroid.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Reads two numbers, checks each, turns the inverse flattening into a flattening and lets
// qo_spheroid_validate adjust the pair before the children are read. The object is created last,
// so no earlier return has a spheroid to free.
extern "C" void* qo_wkt_spheroid_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                            int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 4, {"spheroid", "ELLIPSOID"}, "spheroid", "spheroid", err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    if (is_element(t, start + 1, end) || !is_value(t, start + 2, end, depth)) {
        report(err, 451, name, name);
        return nullptr;
    }
    bool ok = false;
    double axis = number(t->tokens[start + 2].text, &ok);
    if (!ok) {
        report(err, 475, name, t->tokens[start + 2].text);
        failed = true;
    } else if (axis <= 0.0) {
        // Zero is refused along with negative lengths. The read goes on to the second number, so
        // one call can report faults in both.
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 420, name, "%s: %f", name, axis);
        failed = true;
    }
    if (!is_value(t, start + 3, end, depth)) {
        report(err, 452, name, name);
        return nullptr;
    }
    double inv = number(t->tokens[start + 3].text, &ok);
    if (!ok) {
        report(err, 475, name, t->tokens[start + 3].text);
        failed = true;
    } else if (inv != 0.0 && inv < 1.0) {
        // An inverse below 1 would mean a flattening above 1: 0.5 would give 2. Negative values
        // are caught by the same test, and 0 is exempt because it stands for a sphere.
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 421, name, "%s: %f", name, inv);
        failed = true;
    }
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x800, name, auth, orig, empty);
    // 298.257223563 becomes about 0.00335281. Zero must be singled out to avoid dividing by it,
    // and 1e12 is also taken as a sphere.
    double flat = (inv == 0.0 || inv == 1e12) ? 0.0 : 1.0 / inv;
    // Receives pointers, so it can change both numbers in place. It needs the mapped name, which
    // is why the mapping comes before the children here, and it runs only when both numbers
    // passed.
    if (!failed)
        qo_spheroid_validate(mapped, &axis, &flat);
    Common common;
    int i = start + 4;
    while (i < end && !(failed && err)) {
        if (!common.read(t, i, name, false, err, failed) &&
            !refuse_unit_child(t, i, end, name, err, failed))
            i = skip(t, i, end);
    }
    if (failed)
        return nullptr;
    qo_spheroid* s = qo_spheroid_new_errext(mapped, axis, flat, err);
    if (!s)
        return nullptr;
    finish_header(s, orig);
    common.hand_over(s);
    return s;
}

// Tries the text as SPHEROID first and as ELLIPSOID only if that left a nonzero level. Both
// attempts fill the same record, so the report and the return code belong to the last one.
extern "C" void* qo_wkt_spheroid_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    int rc = qo_wkt_str_to_tokens(&rec, text, "spheroid");
    if (rec.level != 0)
        rc = qo_wkt_str_to_tokens(&rec, text, "ELLIPSOID");
    // The level decides whether something is reported and rc decides whether the read stops, so a
    // text can be reported and still be read.
    if (rec.level != 0)
        report_tokens(rec, "spheroid", err, false);
    if (rc != 0)
        return nullptr;
    return qo_wkt_spheroid_from_tokens(&rec, auth, 0, nullptr, err);
}

extern "C" int qo_wkt_spheroid_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_spheroid_p(obj), flags, size, dst, &result))
        return result;
    const qo_spheroid* s = static_cast<const qo_spheroid*>(obj);
    char nbuf[80];
    const char* name = written_name(obj, 0x800, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    prepare_common(obj, flags, auth_buf, disp_buf);
    char header[kHeadBuf], axis[40], inv[40];
    qo_wkt_header(header, "SPHEROID", name);
    format_number(axis, qo_spheroid_axis(s));
    const double f = qo_spheroid_flattening(s);
    // A flattening of at most 2 to the power -48, about 3.6e-15, is written as 0. This avoids a
    // division by zero and gives the value that the reader takes for a sphere.
    format_number(inv, std::fabs(f) <= std::ldexp(1.0, -48) ? 0.0 : 1.0 / f);
    return compose(dst, size, header, {axis, inv, disp_buf, auth_buf}, hidden_mark(obj, flags));
}
