/* Representative points of shapes: a point inside the first part of an area between the two
 * lowest crossings of a vertical line, the centre of gravity of the first ring, and the longest
 * segment of a line or area. Integer points in system units. */
#include <stdint.h>

#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_rings.h"

namespace {

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* The two lowest values seen. */
struct LowestTwo {
    int64_t a = INT64_MAX, b = INT64_MAX;
    int count = 0;
    void add(int64_t y)
    {
        ++count;
        int64_t& larger = a > b ? a : b;
        if (y < larger) larger = y;
    }
};

/* Crossings of the vertical line x = X with the rings of the run first .. end - 1; a ring
 * closes at the last point of the run repeating its first point. */
void collect_crossings(const SgShape* shape, int32_t first, int32_t end, int64_t X, LowestTwo* low)
{
    const sgk::RingCloser closer(shape, {first, end}, false);
    const SgSimpleIntPoint* p = shape->points;
    for (int32_t start = first; start < end;) {
        const int32_t close = closer.close(start);
        if (close < 0) { /* passed over: the next point starts a ring */
            ++start;
            continue;
        }
        for (int32_t i = start; i < close; ++i) {
            const int64_t x0 = p[i].x, y0 = p[i].y, x1 = p[i + 1].x, y1 = p[i + 1].y;
            if (!((x0 <= X && X < x1) || (x1 <= X && X < x0))) continue;
            const double t = static_cast<double>(X - x0) * static_cast<double>(y1 - y0) /
                             static_cast<double>(x1 - x0);
            low->add(static_cast<int64_t>(t + 0.5) + y0);
        }
        start = close + 1;
    }
}

/* First point of the longest segment of first .. last above best (squared), or null. */
const SgSimpleIntPoint* S_shell_longseg(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last,
                                        double* best)
{
    const SgSimpleIntPoint* found = nullptr;
    for (const SgSimpleIntPoint* p = first; p < last; ++p) {
        const double dx = static_cast<double>(p[1].x - p[0].x);
        const double dy = static_cast<double>(p[1].y - p[0].y);
        const double d = dx * dx + dy * dy;
        if (d > *best) {
            *best = d;
            found = p;
        }
    }
    return found;
}

} // namespace

extern "C" {

SgStatus S_CalcPCentroid(double fraction, const SgShape* shape, SgSimpleIntPoint* out)
{
    int64_t minx, maxx;
    int32_t end;
    if (shape->entity == SG_ENTITY_AREA) {
        minx = shape->envelope.minx;
        maxx = shape->envelope.maxx;
        end = shape->numpts;
    } else if (shape->entity == (SG_ENTITY_AREA | SG_ENTITY_MULTIPART)) {
        sgk::PartRange part = {0, 0};
        if (shape->points) sgk::next_part(shape, 0, &part);
        end = part.end;
        minx = INT64_MAX, maxx = INT64_MIN;
        for (int32_t i = 0; i < end; ++i) {
            if (shape->points[i].x < minx) minx = shape->points[i].x;
            if (shape->points[i].x > maxx) maxx = shape->points[i].x;
        }
    } else {
        return SG_NO_RESULT;
    }
    if (end <= 0 || !shape->points) return SG_INVALID_SHAPE;
    const int64_t X = static_cast<int64_t>(static_cast<double>(minx) + static_cast<double>(maxx - minx) * fraction);
    out->x = X;
    out->y = (shape->envelope.miny + shape->envelope.maxy + 1) / 2;
    LowestTwo low;
    collect_crossings(shape, 0, end, X, &low);
    if (low.count < 2) return SG_INVALID_SHAPE;
    out->y = static_cast<int64_t>((static_cast<double>(low.a) + static_cast<double>(low.b)) * 0.5 + 0.5);
    return SG_SUCCESS;
}

SgStatus SgsCalcPCentroid(const SgShape* shape, SgSimpleIntPoint* out)
{
    return S_CalcPCentroid(0.5, shape, out);
}

SgStatus SgsCalcOuterCenterOfGravity(const SgShape* shape, SgSimpleIntPoint* out)
{
    const SgSimpleIntPoint* p = shape->points;
    if (!p || shape->numpts < 1) return SG_INVALID_SHAPE;
    int32_t n = shape->numpts - 1;
    for (int32_t i = 0; i < shape->numpts; ++i)
        if (SgIsPartSeparator(p[i])) {
            n = i;
            break;
        }
    int32_t c = n;
    while (c > 0 && !same(p[c], p[0])) --c;
    if (c == 0) return SG_INVALID_SHAPE;
    if (c == 1) return SG_NO_RESULT;
    int64_t minx = p[0].x, miny = p[0].y;
    for (int32_t i = 1; i < c; ++i) {
        if (p[i].x < minx) minx = p[i].x;
        if (p[i].y < miny) miny = p[i].y;
    }
    /* Fan of triangles from the first point, relative to the lower left corner. */
    const auto rx = [&](int32_t i) { return static_cast<double>(p[i].x - minx); };
    const auto ry = [&](int32_t i) { return static_cast<double>(p[i].y - miny); };
    const double ax = rx(0), ay = ry(0);
    double s = 0.0, sx = 0.0, sy = 0.0;
    for (int32_t i = 1; i < c; ++i) {
        const double d = (rx(i - 1) - ax) * (ry(i) - ay) - (rx(i) - ax) * (ry(i - 1) - ay);
        s += d;
        sx += (rx(i) + rx(i - 1)) * d;
        sy += (ry(i) + ry(i - 1)) * d;
    }
    if (s < 1.1102230246251568e-16) return SG_NO_RESULT; /* clockwise or without area */
    out->x = static_cast<int64_t>((sx / s + ax) / 3.0 + 0.5) + minx;
    out->y = static_cast<int64_t>((ay + sy / s) / 3.0 + 0.5) + miny;
    return SG_SUCCESS;
}

SgSimpleIntPoint* SgsLongestSegment(const SgShape* shape)
{
    const int base = shape->entity & 0xff;
    const bool line = base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE;
    if ((!line && base != SG_ENTITY_AREA) || !shape->points) return nullptr;
    const SgSimpleIntPoint* p = shape->points;
    const SgSimpleIntPoint* found = nullptr;
    double best = 0.0;
    const auto run = [&](int32_t a, int32_t b) {
        if (const SgSimpleIntPoint* s = S_shell_longseg(p + a, p + b, &best)) found = s;
    };
    sgk::PartRange part;
    for (int32_t from = 0; sgk::next_part(shape, from, &part); from = part.end + 1) {
        if (part.end - part.first < 2) continue;
        if (line) {
            run(part.first, part.end - 1);
            continue;
        }
        const sgk::RingCloser closer(shape, part, false);
        for (int32_t start = part.first; start < part.end;) {
            const int32_t close = closer.close(start);
            if (close < 0) break; /* a ring that does not close ends the part */
            run(start, close);
            start = close + 1;
        }
    }
    return const_cast<SgSimpleIntPoint*>(found);
}

} // extern "C"
