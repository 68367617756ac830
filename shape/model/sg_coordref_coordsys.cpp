// The coordinate systems a coordinate reference owns: set from objects, codes (object factory)
// or definition texts, handed out as clones, written back as a description, and the default
// cluster tolerances derived from the horizontal system's unit (one millimetre, at least two
// system units).
#include <cstring>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_strings.h"

namespace {

SgStatus check(const SgCoordRef* cr)
{
    return SgsCoordRefIsActive(cr) ? SG_SUCCESS : SG_INVALID_COORDREF_OBJECT;
}

void drop_coordsys(SgCoordRef* cr)
{
    if (qo_coordsys_p(cr->coordsys)) {
        qo_coordsys_del(cr->coordsys);
        cr->srid = 0;
    }
    cr->coordsys = nullptr;
}

void drop_vertcs(SgCoordRef* cr)
{
    if (qo_vertcs_p(cr->vertcs)) {
        qo_vertcs_del(cr->vertcs);
        cr->srid = 0;
    }
    cr->vertcs = nullptr;
}

// One millimetre in the horizontal system's unit, or 0 when the record has no such system.
double millimetre_in_system_unit(const qo_coordsys* cs)
{
    if (qo_projcs_p(cs)) {
        const auto* pcs = reinterpret_cast<const qo_projcs*>(cs);
        return 0.001 / qo_unit_factor(qo_projcs_unit(pcs));
    }
    if (qo_geogcs_p(cs)) {
        const auto* gcs = reinterpret_cast<const qo_geogcs*>(cs);
        const double axis = qo_spheroid_axis(qo_datum_spheroid(qo_geogcs_datum(gcs)));
        return 0.001 / (qo_unit_factor(qo_geogcs_unit(gcs)) * axis);
    }
    return 0.0;
}

// Default tolerance of an axis with the given units: one millimetre, raised to two system units.
SgStatus set_default_tolerance(SgCoordRef* cr, double& field, double units)
{
    const double floor = 2.0 / units;
    const double mm = millimetre_in_system_unit(cr->coordsys);
    field = mm < floor ? floor : mm;
    return SG_SUCCESS;
}

// Keywords a description may carry instead of a definition; compared as prefixes.
bool is_unknown_description(const char* text)
{
    return SgsStricmp(text, "UNKNOWN") == 0 || SgsStricmp(text, "UNSPECIFIED") == 0;
}

constexpr int kWkt2Format = 0x100000;

}  // namespace

extern "C" {

SgStatus SgCoordRefSetDefaultXYClusterTol(SgCoordRef* cr)
{
    if (SgStatus st = check(cr)) return st;
    return set_default_tolerance(cr, cr->xycluster_tol, cr->xyunits);
}

SgStatus SgCoordRefSetDefaultZClusterTol(SgCoordRef* cr)
{
    if (SgStatus st = check(cr)) return st;
    return set_default_tolerance(cr, cr->zcluster_tol, cr->zunits);
}

SgStatus SgCoordRefSetDefaultMClusterTol(SgCoordRef* cr)
{
    if (SgStatus st = check(cr)) return st;
    return set_default_tolerance(cr, cr->mcluster_tol, cr->munits);
}

SgStatus SgCoordRefSetCoordSys(SgCoordRef* cr, const qo_coordsys* cs)
{
    if (SgStatus st = check(cr)) return st;
    // Clone before dropping the current object, so passing the record's own object is safe.
    // Validity is judged before the drop too, since the drop may free cs itself.
    const bool valid = qo_coordsys_p(cs);
    qo_coordsys* clone = valid ? qo_coordsys_clone(cs) : nullptr;
    drop_coordsys(cr);
    if (!valid) return SG_SUCCESS;
    cr->srid = 0;
    if (!clone) return SG_OUT_OF_MEMORY;
    cr->coordsys = clone;
    return SG_SUCCESS;
}

SgStatus SgCoordRefSetVertCs(SgCoordRef* cr, const qo_vertcs* vcs)
{
    if (SgStatus st = check(cr)) return st;
    const bool valid = qo_vertcs_p(vcs);
    qo_vertcs* clone = valid ? qo_vertcs_clone(vcs) : nullptr;
    drop_vertcs(cr);
    if (!valid) return SG_SUCCESS;
    cr->srid = 0;
    if (!clone) return SG_OUT_OF_MEMORY;
    cr->vertcs = clone;
    return SG_SUCCESS;
}

SgStatus SgCoordRefSetById(SgCoordRef* cr, int32_t code)
{
    if (SgStatus st = check(cr)) return st;
    drop_coordsys(cr);
    cr->coordsys = static_cast<qo_coordsys*>(qo_factory_coordsys(code));
    cr->srid = 0;
    return cr->coordsys ? SG_SUCCESS : SG_INVALID_COORDSYS_ID;
}

SgStatus SgCoordRefSetVertCsById(SgCoordRef* cr, int32_t code)
{
    if (SgStatus st = check(cr)) return st;
    drop_vertcs(cr);
    cr->vertcs = static_cast<qo_vertcs*>(qo_factory_vertcs(code));
    cr->srid = 0;
    return cr->vertcs ? SG_SUCCESS : SG_INVALID_COORDSYS_ID;
}

SgStatus SgCoordRefSetByDescription(SgCoordRef* cr, const char* text)
{
    if (SgStatus st = check(cr)) return st;
    if (!text) return SG_INVALID_POINTER;
    if (text[0] == '\0') return SG_INVALID_PARAM_VALUE;
    drop_coordsys(cr);
    drop_vertcs(cr);
    cr->srid = 0;
    if (is_unknown_description(text)) return SG_SUCCESS;
    cr->coordsys = qo_coordsys_from_string(text);
    cr->vertcs = qo_vertcs_from_string(text);
    if (!cr->coordsys && !cr->vertcs) return SG_INVALID_COORDSYS_DESCRIPTION;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetCoordSys(const SgCoordRef* cr, qo_coordsys** cs)
{
    if (SgStatus st = check(cr)) return st;
    if (!cs) return SG_INVALID_POINTER;
    *cs = qo_coordsys_p(cr->coordsys) ? qo_coordsys_clone(cr->coordsys) : nullptr;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetVertCs(const SgCoordRef* cr, qo_vertcs** vcs)
{
    if (SgStatus st = check(cr)) return st;
    if (!vcs) return SG_INVALID_POINTER;
    *vcs = qo_vertcs_p(cr->vertcs) ? qo_vertcs_clone(cr->vertcs) : nullptr;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetId(const SgCoordRef* cr, int32_t* code)
{
    if (SgStatus st = check(cr)) return st;
    if (!code) return SG_INVALID_POINTER;
    *code = qo_coordsys_p(cr->coordsys) ? qo_factory_code(cr->coordsys) : 0;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetVertCsId(const SgCoordRef* cr, int32_t* code)
{
    if (SgStatus st = check(cr)) return st;
    if (!code) return SG_INVALID_POINTER;
    *code = qo_vertcs_p(cr->vertcs) ? qo_factory_code(cr->vertcs) : 0;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetDescription(const SgCoordRef* cr, char* text)
{
    if (SgStatus st = check(cr)) return st;
    if (!text) return SG_INVALID_POINTER;
    if (!cr->coordsys && !cr->vertcs) {
        std::strcpy(text, "UNKNOWN");
        return SG_SUCCESS;
    }
    // A component that cannot be cloned would silently vanish from the description.
    qo_coordsys* cs = cr->coordsys ? qo_coordsys_clone(cr->coordsys) : nullptr;
    qo_vertcs* vcs = cr->vertcs ? qo_vertcs_clone(cr->vertcs) : nullptr;
    qo_hvcoordsys* hv = nullptr;
    if ((!cr->coordsys || cs) && (!cr->vertcs || vcs)) hv = qo_hvcoordsys_new(cs, vcs);
    if (!hv) {
        if (cs) qo_coordsys_del(cs);
        if (vcs) qo_vertcs_del(vcs);
        return SG_INVALID_COORDREF_OBJECT;
    }
    qo_hvcoordsys_to_string(hv, text);
    if (text[0] == '\0') qo_hvcoordsys_to_string_ext(hv, kWkt2Format, text);
    qo_hvcoordsys_del(hv);
    return SG_SUCCESS;
}

}  // extern "C"
