// Life, copy and comparison of the coordinate reference: create and reset to the basic
// defaults, free with the owned coordinate systems and text, value copy with cloned systems,
// equality within half a system unit, and the nested-grid compatibility test.
#include "shape/model/sg_coordref.h"

#include <cmath>
#include <cstring>

#include "shape/model/sg_memory.h"

namespace {

constexpr char kMagic[4] = {'C', 'r', 'S', '\0'};
constexpr double kUnitsTolerance = 5.551115123125784e-17; // the double just above 2^-54
constexpr double kOriginTolerance = 0.5;                  // half a system unit
constexpr double kEpsilon52 = 2.220446049250313e-16;      // 2^-52

// Two values differ when they are not identical, their distance in system units exceeds
// the tolerance and it is more than rounding noise relative to their size.
bool differ(double a, double b, double scale, double tolerance)
{
    if (a == b) return false;
    const double d = std::fabs(a - b);
    return d * scale > tolerance && d > ((std::fabs(a) + std::fabs(b)) / 2.0 + 1.0) * kEpsilon52;
}

// Units factor and origin of one axis of both references.
bool axis_differs(double units_a, double origin_a, double units_b, double origin_b)
{
    const double scale = std::fmin(units_a, units_b);
    return differ(units_a, units_b, scale, kUnitsTolerance) ||
           differ(origin_a, origin_b, scale, kOriginTolerance);
}

bool values_differ(const SgCoordRef* a, const SgCoordRef* b)
{
    const double xy = std::fmin(a->xyunits, b->xyunits);
    if (differ(a->xyunits, b->xyunits, xy, kUnitsTolerance)) return true;
    if (differ(a->falsex, b->falsex, xy, kOriginTolerance)) return true;
    if (differ(a->falsey, b->falsey, xy, kOriginTolerance)) return true;
    return axis_differs(a->zunits, a->falsez, b->zunits, b->falsez) ||
           axis_differs(a->munits, a->falsem, b->munits, b->falsem);
}

// Basic matches 64-bit; 32-bit matches only 32-bit (or a word holding both bits).
bool precisions_match(int32_t a, int32_t b)
{
    if (a == b) return true;
    if ((a & ~0x3) != (b & ~0x3)) return false;
    const int32_t both = a | b;
    return (both & SG_PRECISION_BASIC) && (both & SG_PRECISION_64BIT);
}

bool systems_match(const SgCoordRef* a, const SgCoordRef* b)
{
    if (a->coordsys || b->coordsys) {
        if (!qo_coordsys_eq(a->coordsys, b->coordsys)) return false;
        if (a->vertcs || b->vertcs) return qo_vertcs_eq(a->vertcs, b->vertcs) != 0;
        return true;
    }
    if (!a->srtext || !b->srtext) return a->srtext == b->srtext;
    return std::strcmp(a->srtext, b->srtext) == 0;
}

// The second units factor must be a whole multiple of the first, to within half of
// 1/2147483647 (computed in extended precision so large ratios stay exact).
bool units_nest(double first, double second)
{
    if (first == second) return true;
    const long double k = truncl(static_cast<long double>(second / first) * 2147483647.0L + 0.5L);
    return fmodl(k, 2147483647.0L) == 0.0L;
}

}  // namespace

extern "C" {

SgStatus SgCoordRefCreate(SgCoordRef** out)
{
    if (!out) return SG_INVALID_POINTER;
    auto* cr = static_cast<SgCoordRef*>(SgsCalloc(1, sizeof(SgCoordRef)));
    *out = cr;
    if (!cr) return SG_OUT_OF_MEMORY;
    std::memcpy(cr->magic, kMagic, sizeof kMagic);
    SgsCoordRefReset(cr);
    return SG_SUCCESS;
}

void SgsCoordRefReset(SgCoordRef* cr)
{
    cr->xyunits = cr->zunits = cr->munits = 1.0;
    cr->xycround = cr->zcround = cr->mcround = 1.0;
    cr->xyhalfsu = cr->zhalfsu = cr->mhalfsu = 0.5;
    cr->xycluster_tol = cr->zcluster_tol = cr->mcluster_tol = 0.0;
    cr->srid = 0;
    cr->precision_flags = SG_PRECISION_BASIC;
    cr->range_flags = 0;
    if (qo_coordsys_p(cr->coordsys)) qo_coordsys_del(cr->coordsys);
    if (qo_vertcs_p(cr->vertcs)) qo_vertcs_del(cr->vertcs);
    cr->coordsys = nullptr;
    cr->vertcs = nullptr;
}

int SgsCoordRefIsActive(const SgCoordRef* cr)
{
    return cr && std::memcmp(cr->magic, kMagic, sizeof kMagic) == 0;
}

void SgCoordRefFree(SgCoordRef* cr)
{
    if (!SgsCoordRefIsActive(cr)) return;
    if (cr->coordsys) qo_coordsys_del(cr->coordsys);
    if (cr->vertcs) qo_vertcs_del(cr->vertcs);
    SgsFree(cr->srtext);
    std::memset(cr->magic, 0, sizeof cr->magic);
    SgsFree(cr);
}

void SgsCoordRefMemcpy(SgCoordRef* dst, const SgCoordRef* src)
{
    if (!dst || !src || dst == src) return;
    // Clone first: src's systems stay intact even if dst shared one by mistake.
    qo_coordsys* cs = qo_coordsys_p(src->coordsys) ? qo_coordsys_clone(src->coordsys) : nullptr;
    qo_vertcs* vcs = qo_vertcs_p(src->vertcs) ? qo_vertcs_clone(src->vertcs) : nullptr;
    SgsFree(dst->srtext);
    if (qo_coordsys_p(dst->coordsys)) qo_coordsys_del(dst->coordsys);
    if (qo_vertcs_p(dst->vertcs)) qo_vertcs_del(dst->vertcs);
    *dst = *src;
    dst->srtext = nullptr;
    dst->coordsys = cs;
    dst->vertcs = vcs;
}

SgStatus SgCoordRefDuplicate(const SgCoordRef* src, SgCoordRef* dst)
{
    if (!SgsCoordRefIsActive(src) || !SgsCoordRefIsActive(dst)) return SG_INVALID_COORDREF_OBJECT;
    if (src->srid != 0 && src->srid == dst->srid) return SG_SUCCESS;
    if (!SgCoordRefIsEqual(dst, src)) SgsCoordRefMemcpy(dst, src);
    return SG_SUCCESS;
}

int SgCoordRefIsEqual(const SgCoordRef* a, const SgCoordRef* b)
{
    return SgCoordRefIsEqualEx(a, b, 0);
}

int SgCoordRefIsEqualEx(const SgCoordRef* a, const SgCoordRef* b, int mode)
{
    if (!SgsCoordRefIsActive(a) || !SgsCoordRefIsActive(b)) return 0;
    if (a->srid != 0 && b->srid != 0) return a->srid == b->srid;
    if (values_differ(a, b)) return 0;
    if (mode != 1 && !(a->xycluster_tol == b->xycluster_tol &&
                       a->zcluster_tol == b->zcluster_tol &&
                       a->mcluster_tol == b->mcluster_tol)) {
        return 0;
    }
    if (!precisions_match(a->precision_flags, b->precision_flags)) return 0;
    return systems_match(a, b) ? 1 : 0;
}

SgStatus SgCoordrefHighBasicCompatible(const SgCoordRef* first, const SgCoordRef* second,
                                       int with_z, int with_m)
{
    if (!SgsCoordRefIsActive(first) || !SgsCoordRefIsActive(second)) {
        return SG_INVALID_COORDREF_OBJECT;
    }
    if (!units_nest(first->xyunits, second->xyunits) ||
        (with_z && !units_nest(first->zunits, second->zunits)) ||
        (with_m && !units_nest(first->munits, second->munits))) {
        return SG_COORDREFS_INCOMPATIBLE;
    }
    if (second->falsex > first->falsex || second->falsey > first->falsey ||
        (with_z && second->falsez > first->falsez) || (with_m && second->falsem > first->falsem)) {
        return SG_COORDREFS_INCOMPATIBLE;
    }
    const bool same_cs = first->coordsys == second->coordsys ||
                         qo_coordsys_eq(first->coordsys, second->coordsys);
    const bool same_vcs = first->vertcs == second->vertcs ||
                          qo_vertcs_eq(first->vertcs, second->vertcs);
    return same_cs && same_vcs ? SG_SUCCESS : SG_COORDREFS_INCOMPATIBLE;
}

}  // extern "C"
