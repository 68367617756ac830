// Small builders shared by the coordinate-system object tests: owning pointers that
// delete through the generic object operations, a WGS 84 geographic system in degrees and
// projected systems on it from a projection name and (parameter name, value) pairs.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_projcs.h"

namespace cs_test {

struct ObjectDeleter {
    void operator()(void* obj) const { qo_object_del(obj); }
};
template <typename T>
using Ptr = std::unique_ptr<T, ObjectDeleter>;

constexpr double kWgs84Axis = 6378137.0;
constexpr double kWgs84Flattening = 1.0 / 298.257223563;
constexpr double kDegree = 0.017453292519943295;

inline qo_errext cleared()
{
    qo_errext e;
    qo_err_clear(&e);
    return e;
}

inline qo_datum* wgs84_datum(const char* name = "D_WGS_1984", double flattening = kWgs84Flattening)
{
    return qo_datum_new(name, qo_spheroid_new("WGS_1984", kWgs84Axis, flattening));
}

inline qo_geogcs* geogcs(const char* name, qo_datum* datum, double unit_factor = kDegree,
                         const char* unit_name = "Degree")
{
    return qo_geogcs_new(name, datum, qo_primem_new("Greenwich", 0.0), qo_angunit_new(unit_name, unit_factor));
}

inline qo_geogcs* wgs84(const char* name = "GCS_WGS_1984")
{
    return geogcs(name, wgs84_datum());
}

using ParmList = std::initializer_list<std::pair<const char*, double>>;

// A projected system on a WGS 84 geographic system in the given angular unit, with each
// parameter in its list slot; null when the system is refused.
inline qo_projcs* projcs(const char* name, const char* projection, ParmList parms, double lin_factor = 1.0,
                         double ang_factor = kDegree, qo_errext* err = nullptr)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (const auto& [parm_name, value] : parms) {
        qo_parameter* p = qo_parameter_new(parm_name, value);
        slots[qo_parameter_index(p)] = p;
    }
    qo_geogcs* gcs = geogcs("GCS_WGS_1984", wgs84_datum(), ang_factor, ang_factor == kDegree ? "Degree" : "Grad");
    qo_projection* prj = qo_projection_new(projection);
    qo_linunit* unit = qo_linunit_new(lin_factor == 1.0 ? "Meter" : "Foot", lin_factor);
    qo_projcs* pcs = qo_projcs_new_errext(name, gcs, prj, slots, unit, err);
    if (!pcs) {
        qo_geogcs_del(gcs);
        qo_projection_del(prj);
        qo_linunit_del(unit);
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
    return pcs;
}

// As projcs, for tests of the core's parameter handling: every parameter the method reports
// as missing and required is added with the value 0, so that a test states only the
// parameters it is about, whatever else the method needs.
inline qo_projcs* projcs_completed(const char* name, const char* projection, ParmList parms,
                                   double lin_factor = 1.0, double ang_factor = kDegree)
{
    std::vector<std::pair<std::string, double>> all;
    for (const auto& [n, v] : parms)
        all.emplace_back(n, v);
    for (int attempt = 0; attempt < QO_PARM_COUNT; ++attempt) {
        qo_errext err = cleared();
        qo_parameter* slots[QO_PARM_COUNT] = {};
        for (const auto& [n, v] : all) {
            qo_parameter* p = qo_parameter_new(n.c_str(), v);
            slots[qo_parameter_index(p)] = p;
        }
        qo_geogcs* gcs = geogcs("GCS_WGS_1984", wgs84_datum(), ang_factor, ang_factor == kDegree ? "Degree" : "Grad");
        qo_projection* prj = qo_projection_new(projection);
        qo_linunit* unit = qo_linunit_new(lin_factor == 1.0 ? "Meter" : "Foot", lin_factor);
        qo_projcs* pcs = qo_projcs_new_errext(name, gcs, prj, slots, unit, &err);
        if (pcs) return pcs;
        qo_geogcs_del(gcs);
        qo_projection_del(prj);
        qo_linunit_del(unit);
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
        if (err.level != 4 || err.code != 347) return nullptr;
        qo_parameter* probe = qo_parameter_new(err.message, 0.0);
        if (!probe) return nullptr;  // not one parameter's name
        qo_parameter_del(probe);
        all.emplace_back(err.message, 0.0);
    }
    return nullptr;
}

}  // namespace cs_test
