// Fix-ups of particular definitions as they are read from WKT1: the British National
// Grid's scale factor written with too few digits is given its full value, and a few
// geographic systems and one datum whose names are ambiguous get the names of the
// definitions their other values identify.
#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/math/qo_tolerance.h"
#include "crs/wkt/qo_wkt.h"

namespace {

// Radians per unit, pi/180 and pi/200, compared below with the factor of an angular unit.
constexpr double kDegree = 0.017453292519943295;
constexpr double kGrad = 0.015707963267948967;

bool named(const void* obj, const char* name)
{
    return qo_strcmp_ci(qo_header_get_name(obj), name) == 0;
}

// A free slot, or no slot array, reads as 0.0. The values the caller compares with are all
// nonzero, so a missing parameter counts as a mismatch.
double slot_value(qo_parameter* const* slots, int k)
{
    return slots && slots[k] ? qo_parameter_value(slots[k]) : 0.0;
}

}  // namespace

// Changes the projected system in place and answers 1, or leaves it alone and answers 0. The name
// is not enough: datum system, projection, units and the other parameters must agree as well.
extern "C" int qo_wkt_projcs_special_cases(void* obj)
{
    if (!qo_projcs_p(obj) || !named(obj, "British_National_Grid"))
        return 0;
    const qo_projcs* pcs = static_cast<const qo_projcs*>(obj);
    qo_parameter** slots = qo_projcs_parameters_ptr(pcs);
    const qo_geogcs* gcs = qo_projcs_geogcs(pcs);
    // 0.999601272 is 0.9996012717 rounded to nine decimals.
    if (!qo_eq(slot_value(slots, 5), 0.999601272) || !named(gcs, "GCS_OSGB_1936") ||
        !named(qo_projcs_projection(pcs), "Transverse_Mercator") ||
        !qo_eq(qo_linunit_factor(qo_projcs_unit(pcs)), 1.0) ||
        !qo_eq(qo_angunit_factor(qo_geogcs_unit(gcs)), kDegree) || !qo_eq(slot_value(slots, 2), -2.0) ||
        !qo_eq(slot_value(slots, 6), 49.0) || !qo_eq(slot_value(slots, 0), 400000.0) ||
        !qo_eq(slot_value(slots, 1), -100000.0))
        return 0;
    // Slot 5 cannot be empty here, because an empty one would have read as 0.0 and failed the
    // first comparison.
    qo_parameter_value_set(slots[5], 0.9996012717);
    return 1;
}

extern "C" int qo_wkt_geogcs_special_cases(void* obj)
{
    static const struct {
        const char* name;
        double factor;
        // The Hong Kong row expects the name that qo_wkt_datum_special_cases gives, so a datum
        // called D_Hong_Kong_1963 must be renamed before its geographic system is tested.
        const char* datum;
        const char* renamed;
    } rows[] = {
        {"GCS_Hong_Kong_1963", kDegree, "D_Hong_Kong_1963_67", "GCS_Hong_Kong_1963_67"},
        {"GCS_Carthage", kGrad, "D_Carthage", "GCS_Carthage_Grad"},
        {"GCS_Voirol_1875", kGrad, "D_Voirol_1875", "GCS_Voirol_1875_Grad"},
        {"GCS_Voirol_1879", kGrad, "D_Voirol_1879", "GCS_Voirol_1879_Grad"},
    };
    if (!qo_geogcs_p(obj))
        return 0;
    const qo_geogcs* gcs = static_cast<const qo_geogcs*>(obj);
    for (const auto& row : rows) {
        if (!named(obj, row.name))
            continue;
        // The names in the table differ, so a mismatch ends the search. GCS_Carthage on
        // D_Carthage, with prime meridian 0 and a unit of pi/200, becomes GCS_Carthage_Grad; in
        // degrees it keeps its name.
        if (!qo_eq(qo_primem_longitude(qo_geogcs_primem(gcs)), 0.0) ||
            !qo_eq(qo_angunit_factor(qo_geogcs_unit(gcs)), row.factor) ||
            !named(qo_geogcs_datum(gcs), row.datum))
            return 0;
        qo_header_set_name(obj, row.renamed);
        return 1;
    }
    return 0;
}

// Renames the datum in place and answers 1 only if its spheroid agrees in name, axis and
// flattening; otherwise answers 0.
extern "C" int qo_wkt_datum_special_cases(void* obj)
{
    if (!qo_datum_p(obj) || !named(obj, "D_Hong_Kong_1963"))
        return 0;
    const qo_spheroid* sph = qo_datum_spheroid(static_cast<const qo_datum*>(obj));
    if (!named(sph, "International_1924") || !qo_eq(qo_spheroid_axis(sph), 6378388.0) ||
        !qo_eq(qo_spheroid_flattening(sph), 1.0 / 297.0))
        return 0;
    qo_header_set_name(obj, "D_Hong_Kong_1963_67");
    return 1;
}
