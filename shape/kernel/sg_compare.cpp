/* The qsort comparators of the shape kernel: points by x and y (and z and m), links of the
 * line index by their from or to point, and vertices by the direction angle of their link.
 * All compare int64 fields as signed values. */
#include "shape/kernel/sg_segment.h"

namespace {

template <typename T> int order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

int plane(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    const int c = order(a.x, b.x);
    return c ? c : order(a.y, b.y);
}

int full(const SgIntPoint& a, const SgIntPoint& b, int mask)
{
    int c = order(a.x, b.x);
    if (!c) c = order(a.y, b.y);
    if (!c && (mask & 1)) c = order(a.z, b.z);
    if (!c && (mask & 2)) c = order(a.m, b.m);
    return c;
}

/* Angles: larger first for descending; NaN compares equal to anything. */
int angle_descending(double a, double b) { return a > b ? -1 : (a < b ? 1 : 0); }

template <typename T> const T& rec(const void* p) { return *static_cast<const T*>(p); }

} // namespace

extern "C" {

int SgsPComp(const void* a, const void* b)
{
    return plane(rec<SgSimpleIntPoint>(a), rec<SgSimpleIntPoint>(b));
}

int SgsPComp3M(const void* a, const void* b) { return full(rec<SgIntPoint>(a), rec<SgIntPoint>(b), 3); }

int SgsPCompMask(const void* a, const void* b, int mask)
{
    return full(rec<SgIntPoint>(a), rec<SgIntPoint>(b), mask);
}

int SgsLFComp(const void* a, const void* b)
{
    const SgLink &l = rec<SgLink>(a), &r = rec<SgLink>(b);
    const int c = plane(l.from, r.from);
    return c ? c : plane(l.to, r.to);
}

int SgsLBComp(const void* a, const void* b)
{
    const SgLink &l = rec<SgLink>(a), &r = rec<SgLink>(b);
    const int c = plane(l.to, r.to);
    return c ? c : plane(l.from, r.from);
}

int SgsLF3MComp(const void* a, const void* b)
{
    const SgLink3M &l = rec<SgLink3M>(a), &r = rec<SgLink3M>(b);
    const int c = full(l.from, r.from, 3);
    return c ? c : full(l.to, r.to, 3);
}

int SgsLB3MComp(const void* a, const void* b)
{
    const SgLink3M &l = rec<SgLink3M>(a), &r = rec<SgLink3M>(b);
    const int c = full(l.to, r.to, 3);
    return c ? c : full(l.from, r.from, 3);
}

int SgsVComp(const void* a, const void* b)
{
    return angle_descending(rec<SgVertex>(a).angle, rec<SgVertex>(b).angle);
}

int SgsVAComp(const void* a, const void* b)
{
    return -angle_descending(rec<SgVertex>(a).angle, rec<SgVertex>(b).angle);
}

int SgsVComp3M(const void* a, const void* b)
{
    return angle_descending(rec<SgVertex3M>(a).angle, rec<SgVertex3M>(b).angle);
}

int SgsVAComp3M(const void* a, const void* b)
{
    return -angle_descending(rec<SgVertex3M>(a).angle, rec<SgVertex3M>(b).angle);
}

} // extern "C"
