/* Circle templates and arcs on the integer grid. A template holds n directions from -pi in
 * steps of 2pi/n with an integer angle code (6e8 per radian) and its sine and cosine; the four
 * quarters come from one sine and cosine each, so they mirror each other exactly. An arc is the
 * run of template directions between its end points' directions, scaled by the radius. */
#include <math.h>
#include <stdlib.h>

#include "shape/kernel/sg_arcs.h"

namespace {

/* Quadrant class of a vector: 0 .. 3 counter-clockwise from the positive x axis, 4 for zero. */
int quadrant(int64_t dx, int64_t dy)
{
    if (dx > 0 && dy >= 0) return 0;
    if (dx <= 0 && dy > 0) return 1;
    if (dx < 0 && dy <= 0) return 2;
    if (dx >= 0 && dy < 0) return 3;
    return 4;
}

int32_t angle_code(double radians) { return static_cast<int32_t>(radians * SG_ARC_CODES_PER_RADIAN); }

/* Direction code of p seen from the centre; +pi is taken as -pi, the template's first step. */
int32_t point_code(const SgSimpleIntPoint& p, const SgSimpleIntPoint& c, const SgCircleTemplate& t)
{
    const int32_t code = angle_code(atan2(static_cast<double>(p.y - c.y), static_cast<double>(p.x - c.x)));
    return code == -t.steps[0].angle ? t.steps[0].angle : code;
}

/* Largest step index whose code is at most code; 0 when none. */
int32_t step_index(const SgCircleTemplate& t, int32_t code)
{
    int32_t lo = 0, hi = t.n; /* first index with a code above code, by bisection */
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (t.steps[mid].angle <= code) lo = mid + 1;
        else hi = mid;
    }
    return lo > 0 ? lo - 1 : 0;
}

/* The grid value of origin + v, half up, without forming the sum in double (which beyond 2^51
 * steps by half a unit or more). */
int64_t grid(int64_t origin, double v) { return origin + static_cast<int64_t>(floor(v + 0.5)); }

} // namespace

extern "C" {

SgStatus SgsGenerateCircleTemplate(SgCircleTemplate* circle)
{
    const int32_t n = circle->n;
    if (n < 8 || n > 96 || n % 4 != 0) return SG_NO_RESULT;
    const int32_t q = n / 4;
    SgCircleTemplateStep* st = circle->steps;
    for (int32_t i = 0; i < q; ++i) {
        const double a = i * (M_PI / (n / 2));
        const double s = sin(a), c = cos(a);
        st[i] = {angle_code(a - M_PI), -s, -c};
        st[q + i] = {angle_code(a - M_PI_2), -c, s};
        st[2 * q + i] = {angle_code(a), s, c};
        st[3 * q + i] = {angle_code(a + M_PI_2), c, -s};
    }
    return SG_SUCCESS;
}

int32_t SgsTemplateArcSegment(const SgSimpleIntPoint* start, const SgSimpleIntPoint* end,
                              const SgSimpleIntPoint* center, const SgCircleTemplate* circle,
                              SgSimpleIntPoint* out, const SgSimpleIntPoint* out_end, double radius)
{
    int64_t tol = static_cast<int64_t>(radius * 0.5);
    if (tol <= 0) tol = 1;
    if (tol > 8) tol = 8;
    const SgSimpleIntPoint s = *start, e = *end, c = *center;
    out[0] = s;
    out[1] = e;
    const int32_t code_s = point_code(s, c, *circle);
    const int32_t code_e = (s.x == e.x && s.y == e.y) ? code_s : point_code(e, c, *circle);
    const int32_t is = step_index(*circle, code_s);
    int32_t ie = step_index(*circle, code_e);
    if (is == ie && code_s < code_e) return 2; /* within one template step */
    if (ie <= is) ie += circle->n;

    int32_t j = 1;
    for (int32_t k = is + 1; k <= ie; ++k) {
        if (out_end && out + j >= out_end) return SG_TOO_MANY_POINTS;
        const SgCircleTemplateStep& step = circle->steps[k % circle->n];
        const SgSimpleIntPoint p = {grid(c.x, radius * step.cosine), grid(c.y, radius * step.sine)};
        out[j] = p;
        /* Points closer than tol to the last kept one are overwritten by the next. */
        if (llabs(p.x - out[j - 1].x) >= tol || llabs(p.y - out[j - 1].y) >= tol) ++j;
    }
    if (j > 1) {
        /* Drop the last template point when it is next to the end or has stepped past it. */
        const SgSimpleIntPoint& last = out[j - 1];
        const SgSimpleIntPoint& before = out[j - 2];
        const bool near = llabs(e.x - last.x) < tol && llabs(e.y - last.y) < tol;
        const bool past = quadrant(e.x - last.x, e.y - last.y) != quadrant(e.x - before.x, e.y - before.y);
        if (near || past) --j;
    }
    if (out_end && out + j >= out_end) return SG_TOO_MANY_POINTS;
    out[j++] = e;
    return j;
}

void SgsCalcPosarcEnvelope(const SgBufferArc* arc, SgIntEnvelope* out)
{
    const SgSimpleIntPoint &s = arc->start, &e = arc->end, &c = arc->center;
    *out = {s.x < e.x ? s.x : e.x, s.y < e.y ? s.y : e.y, s.x > e.x ? s.x : e.x, s.y > e.y ? s.y : e.y};
    const int64_t r = static_cast<int64_t>(arc->radius) + 1;
    const int q0 = quadrant(s.x - c.x, s.y - c.y);
    int q1 = quadrant(e.x - c.x, e.y - c.y);
    if (q0 != q1) {
        if (q1 < q0) q1 += 4;
        /* Each axis the arc crosses widens the box to the circle. */
        for (int k = q0; k < q1; ++k) {
            switch (k) {
            case 0: case 4: out->maxy = c.y + r; break;
            case 1: case 5: out->minx = c.x - r; break;
            case 2: case 6: out->miny = c.y - r; break;
            case 3: out->maxx = c.x + r; break;
            default: break;
            }
        }
        return;
    }
    bool stays = false;
    switch (q0) {
    case 0: stays = e.x < s.x || s.y < e.y; break;
    case 1: stays = e.x < s.x || e.y < s.y; break;
    case 2: stays = s.x < e.x || e.y < s.y; break;
    case 3: stays = s.x < e.x || s.y < e.y; break;
    default: break;
    }
    if (!stays) *out = {c.x - r, c.y - r, c.x + r, c.y + r}; /* almost all the way around */
}

SgStatus SgsCalcDbArcCenter(double r, const SgSimplePoint* p1, const SgSimplePoint* p2, SgSimplePoint* out)
{
    const double hx = (p2->x - p1->x) * 0.5, hy = (p2->y - p1->y) * 0.5;
    const double h2 = hx * hx + hy * hy;
    const double k = r * r - h2;
    if (k <= 0.0 || h2 == 0.0) return SG_NO_RESULT;
    double t = sqrt(k / h2);
    if (r > 0.0) t = -t;
    out->x = p1->x + hx + hy * t;
    out->y = p1->y + hy - hx * t;
    return SG_SUCCESS;
}

SgStatus SgsCalcArcCenter(double r, const SgSimpleIntPoint* p1, const SgSimpleIntPoint* p2, SgSimplePoint* out)
{
    /* Half differences from int64 differences, so large coordinates keep their precision. */
    const double hx = static_cast<double>(p2->x - p1->x) * 0.5;
    const double hy = static_cast<double>(p2->y - p1->y) * 0.5;
    const double h2 = hx * hx + hy * hy;
    const double k = r * r - h2;
    if (k <= 0.0 || h2 == 0.0) return SG_NO_RESULT;
    double t = sqrt(k / h2);
    if (r > 0.0) t = -t;
    out->x = static_cast<double>(p1->x) + hx + hy * t;
    out->y = static_cast<double>(p1->y) + hy - hx * t;
    return SG_SUCCESS;
}

} // extern "C"
