// Small builders shared by the coordinate-system object tests: owning pointers that
// delete through the generic object operations, and a WGS 84 geographic system in degrees.
#pragma once

#include <memory>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"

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

}  // namespace cs_test
