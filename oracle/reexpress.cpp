// Moving a shape between coordinate references of one coordinate system: the test that two
// references share their system (equal, or projected and equal but for names) and the
// re-gridding of a shape's points from one reference's system units to another's.
#include "oracle/reexpress.h"

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_projcs.h"
#include "shape/model/sg_units.h"

#include <vector>

namespace mv_reexpress {

// Converts the runs of points between separators (with their z and m values) from one
// reference's system units to another's, in place.
SgStatus regrid(SgShape* s, const SgCoordRef* from, const SgCoordRef* to)
{
    int32_t i = 0;
    while (i < s->numpts) {
        if (SgIsPartSeparator(s->points[i])) {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < s->numpts && !SgIsPartSeparator(s->points[end])) ++end;
        const size_t n = static_cast<size_t>(end - i);
        std::vector<SgSimplePoint> plane(n);
        std::vector<double> z(s->zvalues ? n : 0), m(s->mvalues ? n : 0);
        int64_t* zi = s->zvalues ? s->zvalues + i : nullptr;
        int64_t* mi = s->mvalues ? s->mvalues + i : nullptr;
        double* zp = zi ? z.data() : nullptr;
        double* mp = mi ? m.data() : nullptr;
        if (SgStatus st = SgsSimplePointsToPlane(from, end - i, 0, s->points + i, zi, mi, plane.data(), zp, mp))
            return st;
        if (SgStatus st = SgsSimplePointsToSystem(to, end - i, plane.data(), zp, mp, s->points + i, zi, mi)) return st;
        i = end;
    }
    return SG_SUCCESS;
}

bool same_system(const SgCoordRef* a, const SgCoordRef* b)
{
    if (!a->coordsys && !b->coordsys) return true;
    if (!a->coordsys || !b->coordsys) return false;
    if (qo_coordsys_eq(a->coordsys, b->coordsys)) return true;
    return qo_projcs_p(a->coordsys) && qo_projcs_p(b->coordsys) &&
           qo_projcs_eqnn(reinterpret_cast<const qo_projcs*>(a->coordsys), reinterpret_cast<const qo_projcs*>(b->coordsys));
}

}  // namespace mv_reexpress
