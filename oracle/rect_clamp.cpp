// Clamping of an axis-parallel rectangle to the plane extent a coordinate reference can hold.
// The WKB reader uses it when a single five-point ring does not convert to system units, so
// that rectangles meant as "everything" still load: each side that leaves the reference's
// range is moved onto the nearer edge of the extent the reference can hold.
#include "oracle/shape_routines.h"
#include "shape/model/sg_kinds.h"

namespace mv_clamp {

bool wide_range(const SgCoordRef* cr) { return (cr->precision_flags & 3) != 0; }

// Largest system value of the extent, and the limit of the range test.
double largest_value(const SgCoordRef* cr) { return wide_range(cr) ? 9007199254740991.0 : 2147483646.0; }
double range_limit(const SgCoordRef* cr) { return wide_range(cr) ? 9007199254740992.0 : 2147483647.0; }

// -1 below the range (not above 0), 1 above it, 0 inside; a NaN counts as inside and is left.
int side_of(double v, double limit)
{
    if (v <= 0) return -1;
    if (v > limit) return 1;
    return 0;
}

}  // namespace mv_clamp

extern "C" {

int is_envelope(const double* r, int* orientation)
{
    // x0..x4 at r[0], r[2], r[4], r[6], r[8]; y0..y4 at the odd positions.
    if (!(r[0] == r[8])) return 0;
    if (r[0] == r[6] && r[1] == r[3] && r[4] == r[2] && r[5] == r[7]) {
        if (orientation) *orientation = 0;
        return 1;
    }
    if (r[0] == r[2] && r[1] == r[7] && r[6] == r[4] && r[3] == r[5]) {
        if (orientation) *orientation = 1;
        return 1;
    }
    return 0;
}

void JXS_get_system_extent(const SgCoordRef* cr, double* e)
{
    const double u = cr->xyunits + 0.5;
    const double big = mv_clamp::largest_value(cr);
    e[0] = 1 / u + cr->falsex;
    e[1] = 1 / u + cr->falsey;
    e[2] = big / u + cr->falsex;
    e[3] = big / u + cr->falsey;
}

void JXS_get_current_extent(const double* r, const SgCoordRef* cr, double* c)
{
    c[0] = (r[0] - cr->falsex) * cr->xyunits + 0.5;
    c[1] = (r[1] - cr->falsey) * cr->xyunits + 0.5;
    c[2] = (r[4] - cr->falsex) * cr->xyunits + 0.5;
    c[3] = (r[5] - cr->falsey) * cr->xyunits + 0.5;
}

void JXS_update_envelope(double* r, const SgCoordRef* cr, const double* e, const double* c, int orientation)
{
    const double limit = mv_clamp::range_limit(cr);
    // Index of x (or y) of point k in the ring.
    auto x = [](int k) { return 2 * k; };
    auto y = [](int k) { return 2 * k + 1; };
    // A corner is moved onto the extent's edge on the side it leaves: point 0 is the minimum
    // corner in well-formed input, but a rectangle given from its maximum corner must not be
    // flipped across the whole range.
    if (int s = mv_clamp::side_of(c[0], limit)) {
        const double v = s < 0 ? e[0] : e[2];
        r[x(0)] = r[x(4)] = v;
        r[x(orientation == 1 ? 1 : 3)] = v;
    }
    if (int s = mv_clamp::side_of(c[1], limit)) {
        const double v = s < 0 ? e[1] : e[3];
        r[y(0)] = r[y(4)] = v;
        r[y(orientation == 1 ? 3 : 1)] = v;
    }
    if (int s = mv_clamp::side_of(c[2], limit)) {
        const double v = s > 0 ? e[2] : e[0];
        r[x(2)] = v;
        r[x(orientation == 1 ? 3 : 1)] = v;
    }
    if (int s = mv_clamp::side_of(c[3], limit)) {
        const double v = s > 0 ? e[3] : e[1];
        r[y(2)] = v;
        r[y(orientation == 1 ? 1 : 3)] = v;
    }
}

void check_out_of_bound(const SgShape* shape, JxsPolygonDescription* polygon)
{
    if (!shape || !shape->coordref || !polygon || !polygon->coords) return;
    if (polygon->type != GEO_KIND_POLYGON || polygon->point_count != 5) return;
    int orientation = 0;
    if (!is_envelope(polygon->coords, &orientation)) return;
    double extent[4], current[4];
    JXS_get_system_extent(shape->coordref, extent);
    JXS_get_current_extent(polygon->coords, shape->coordref, current);
    JXS_update_envelope(polygon->coords, shape->coordref, extent, current, orientation);
}

}  // extern "C"
