/* Intersection of two segments in three dimensions: the plane crossing of x and y must meet
 * at one rounded height on both segments. Collinear plane projections are decided again in
 * the plane of x and height, with y and z exchanged. */
#include <math.h>

#include "shape/kernel/sg_segment.h"

namespace {

constexpr double kTwo53 = 9007199254740992.0;

inline double diff(int64_t a, int64_t b) { return static_cast<double>(a - b); }
inline int64_t to_grid(double v) { return static_cast<int64_t>(v + 0.5); }

bool in_range(int64_t v, int64_t a, int64_t b)
{
    return (a < b ? a : b) <= v && v <= (a > b ? a : b);
}

bool ranges_meet(int64_t a0, int64_t a1, int64_t b0, int64_t b1)
{
    return (a0 < a1 ? a0 : a1) <= (b0 > b1 ? b0 : b1) && (b0 < b1 ? b0 : b1) <= (a0 > a1 ? a0 : a1);
}

bool within(const SgIntPoint3D& v, const SgIntPoint3D* s)
{
    return in_range(v.x, s[0].x, s[1].x) && in_range(v.y, s[0].y, s[1].y) &&
           in_range(v.z, s[0].z, s[1].z);
}

/* Height at (x, y) on the segment from a to b, interpolated along its longer plane axis. */
double height_at(const SgIntPoint3D& a, const SgIntPoint3D& b, double x, double y)
{
    const double dx = diff(b.x, a.x), dy = diff(b.y, a.y), dz = diff(b.z, a.z);
    if (fabs(dx) > fabs(dy)) return (x - static_cast<double>(a.x)) / dx * dz + static_cast<double>(a.z);
    return (y - static_cast<double>(a.y)) / dy * dz + static_cast<double>(a.z);
}

/* exchanged: the segments arrive with y and z swapped; then y may be negative (heights) and
 * z may not (it holds y values). */
int lsect3dr(const SgIntPoint3D* s1, const SgIntPoint3D* s2, SgIntPoint3D* out, int exchanged)
{
    const double ybound = exchanged ? -kTwo53 : 0.0;
    const double zbound = exchanged ? 0.0 : -kTwo53;
    const SgIntPoint3D &p0 = s1[0], &p1 = s1[1], &q0 = s2[0], &q1 = s2[1];
    const double dx = diff(p1.x, p0.x), dy = diff(p1.y, p0.y);
    const double ex = diff(q0.x, q1.x), ey = diff(q0.y, q1.y);
    const double wx = diff(q0.x, p0.x), wy = diff(q0.y, p0.y);
    const double det = dx * ey - dy * ex, nt = wx * ey - wy * ex, ns = dx * wy - dy * wx;
    if (det != 0.0) {
        const bool inside = (det - nt) * nt >= 0.0 && (det - ns) * ns >= 0.0;
        const double t = nt / det;
        const double x = t * dx + static_cast<double>(p0.x);
        const double y = t * dy + static_cast<double>(p0.y);
        if (!(x >= 0.0 && x <= kTwo53 && y >= ybound && y <= kTwo53)) return SG_SECT_NONE;
        const double z1 = height_at(p0, p1, x, y);
        const double z2 = height_at(q1, q0, x, y);
        if (!(z1 >= zbound && z1 <= kTwo53 && z2 >= zbound && z2 <= kTwo53)) return SG_SECT_NONE;
        if (to_grid(z1) != to_grid(z2)) return SG_SECT_NONE; /* passing at different heights */
        *out = {to_grid(x), to_grid(y), to_grid(z1)};
        if (inside) return SG_SECT_POINT;
        return within(*out, s1) && within(*out, s2) ? SG_SECT_POINT : SG_SECT_NONE;
    }
    if (nt != 0.0 || ns != 0.0) return SG_SECT_NONE;
    if (!ranges_meet(p0.x, p1.x, q0.x, q1.x) || !ranges_meet(p0.y, p1.y, q0.y, q1.y) ||
        !ranges_meet(p0.z, p1.z, q0.z, q1.z))
        return SG_SECT_NONE;
    if (exchanged) return SG_SECT_COLLINEAR;
    /* Collinear in the plane: look at the segments in the plane of x and height. */
    const SgIntPoint3D t1[2] = {{p0.x, p0.z, p0.y}, {p1.x, p1.z, p1.y}};
    const SgIntPoint3D t2[2] = {{q0.x, q0.z, q0.y}, {q1.x, q1.z, q1.y}};
    SgIntPoint3D hit;
    const int answer = lsect3dr(t1, t2, &hit, 1);
    if (answer == SG_SECT_POINT) *out = {hit.x, hit.z, hit.y};
    return answer;
}

} // namespace

extern "C" int SgsLSect3D(const SgIntPoint3D* seg1, const SgIntPoint3D* seg2, SgIntPoint3D* out)
{
    return lsect3dr(seg1, seg2, out, 0);
}
