// WKT2 ELLIPSOID element (also read as SPHEROID): semi-major axis and inverse flattening,
// 0 for a sphere, with the length unit of the axis.
// ELLIPSOID["WGS 84",6378137,298.257223563,LENGTHUNIT["metre",1]]. An axis written in
// another unit (the Indian foot of the Everest ellipsoids) is converted to metres; the
// writer always gives metres.
#include <cmath>

#include "crs/core/qo_header.h"
#include "crs/core/qo_known.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/math/qo_tolerance.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_spheroid_impl {

// About 3.55e-15. The reader applies it to the inverse flattening, the writer to the flattening
// itself.
const double kTiny = std::ldexp(1.0, -48);

// Flattening from the inverse flattening v: 0 and exactly 1e12 are spheres.
double flattening_of(double v)
{
    // Without the exact test, 1e12 would become a flattening of 1e-12, which is above kTiny, and
    // the writer would then not give the sphere's 0.
    if (v == 0.0 || v == 1e12)
        return 0.0;
    // So small a value isn't inverted: 1e-15 would turn into a flattening of 1e15.
    if (std::fabs(v) <= kTiny)
        return v;
    return 1.0 / v;
}

// Reads the numeric value at token i; 475 is reported and noted when it is not a number.
double value(const qo_wkt_tokens* t, int i, const char* name, qo_errext* err, qo_wkt2::ReadState& st,
             bool* ok)
{
    // The converted value is returned even when the text is no number, so callers must look at ok
    // before they test its range.
    const double v = qo_wkt::number(t->tokens[i].text, ok);
    if (!*ok) {
        qo_wkt2::keep_first(err, st, [&]() -> void* {
            qo_wkt::report(err, 475, name, t->tokens[i].text);
            return nullptr;
        });
        // Noting the error instead of ending the read lets the caller go on to the remaining
        // values and children; its later st.any() test then refuses the object.
        st.noted = true;
    }
    return v;
}

}  // namespace qo_wkt2_spheroid_impl

using namespace qo_wkt2_spheroid_impl;

extern "C" int qo_wkt2_spheroid_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"ellipsoid", "spheroid"}) ? 1 : 0;
}

extern "C" void* qo_wkt2_spheroid_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                             int* next, qo_errext* err)
{
    // Four tokens are needed: keyword, name, axis and inverse flattening, at start to start + 3.
    const int end = qo_wkt::begin(t, start, next, 4, {"ellipsoid", "spheroid"}, "ellipsoid",
                                  "ellipsoid", err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    // The axis has to be a plain value of this element. A token nested deeper ends the read with
    // 451 before value would try to convert it; the inverse flattening gets the same test with
    // 452.
    if (qo_wkt2::deeper(t, start + 2, end, depth)) {
        qo_wkt::report(err, 451, name, name);
        return nullptr;
    }
    qo_wkt2::ReadState st;
    bool ok = false;
    double axis = value(t, start + 2, name, err, st, &ok);
    // Testing ok first keeps text that is no number, already reported as 475, from being reported
    // again as 420. An axis of exactly 0 is refused too.
    if (ok && axis <= 0.0) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 420, name, "%s: %f", name, axis);
        st.noted = true;
    }
    if (qo_wkt2::deeper(t, start + 3, end, depth)) {
        qo_wkt2::keep_first(err, st, [&]() -> void* {
            qo_wkt::report(err, 452, name, name);
            return nullptr;
        });
        return nullptr;
    }
    const double inv = value(t, start + 3, name, err, st, &ok);
    // Accepted are 0, for a sphere, and values from 1 up; 0.5 or -300 is reported as 421.
    if (ok && inv != 0.0 && inv < 1.0) {
        qo_wkt2::keep_first(err, st, [&]() -> void* {
            qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 421, name, "%s: %f", name, inv);
            return nullptr;
        });
        st.noted = true;
    }
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x800, name, auth, orig, empty);
    double flat = flattening_of(inv);
    qo_wkt2::Own id, unit;
    for (int i = start + 4; i < end && st.go_on(err);) {
        if (qo_wkt2::read_id(t, i, end, id, name, err, st))
            continue;
        // The keyword must also open an element; a bare word of that spelling is skipped. Since
        // the linear reader takes UNIT as well, a plain UNIT here counts as a length unit.
        if (qo_wkt2_linunit_check(t->tokens[i].text) && qo_wkt::is_element(t, i, end)) {
            qo_wkt2::read_child(t, i, end, unit, 416, name, qo_wkt2_linunit_from_tokens, auth, err, st);
            continue;
        }
        i = qo_wkt::skip(t, i, end);
    }
    if (st.any())
        return nullptr;
    // The axis in metres before the known ellipsoids are matched.
    const double factor = qo_linunit_factor(static_cast<const qo_unit*>(unit.get()));
    // Without a unit the axis is taken as metres. With a factor of 1000, an axis of 6378.137
    // becomes 6378137; a factor equal to 1 leaves the value untouched.
    if (unit && !qo_eq(factor, 1.0))
        axis *= factor;
    // Both values go in by address and may be changed here, so the call has to stand between the
    // conversion to metres and the constructor.
    qo_spheroid_validate(mapped, &axis, &flat);
    qo_spheroid* s = qo_spheroid_new_errext(mapped, axis, flat, err);
    if (!s)
        return nullptr;
    qo_wkt2::finish(s, orig, id);
    return s;
}

extern "C" void* qo_wkt2_spheroid_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "ellipsoid", "spheroid", "ellipsoid",
                              qo_wkt2_spheroid_from_tokens);
}

extern "C" int qo_wkt2_spheroid_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_spheroid_p(obj) != 0, flags, size, dst, &result))
        return result;
    const qo_spheroid* s = static_cast<const qo_spheroid*>(obj);
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x800, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    qo_wkt2::id_text(obj, flags, id);
    char head[qo_wkt::kHeadBuf], axis[40], inv[40];
    qo_wkt2_header(head, "ELLIPSOID", name);
    qo_dtoa(axis, 16, qo_spheroid_axis(s));
    const double f = qo_spheroid_flattening(s);
    // A sphere has no finite inverse, so 0 is written, which flattening_of reads back as
    // flattening 0.
    qo_dtoa(inv, 16, std::fabs(f) <= kTiny ? 0.0 : 1.0 / f);
    // The unit can be fixed text because the axis is held in metres. An ellipsoid read in another
    // unit is therefore written with the converted axis, not the one first given.
    return qo_wkt::compose(dst, size, head, {axis, inv, "LENGTHUNIT[\"Meter\",1.0]", id},
                           qo_wkt::hidden_mark(obj, flags));
}
