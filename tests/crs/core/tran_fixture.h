// Builders shared by the transformation and driver tests: geographic systems with a chosen
// prime meridian and angular unit, test-only method records made from a list row with
// routines swapped in, and transformations owning what they are given.
#pragma once

#include <initializer_list>
#include <utility>

#include "crs/core/qo_geogtran.h"
#include "cs_fixture.h"

namespace tran_test {

using cs_test::Ptr;

// A geographic system on WGS 84 (or on a datum of the given name) with the prime meridian
// at pm degrees.
inline qo_geogcs* gcs(const char* name, double pm = 0.0, double unit = cs_test::kDegree,
                      const char* datum = "D_WGS_1984")
{
    return qo_geogcs_new(name, cs_test::wgs84_datum(datum), qo_primem_new("Meridian", pm),
                         qo_angunit_new(unit == cs_test::kDegree ? "Degree" : "Grad", unit));
}

// A copy of the list row of that code, for a test to swap routines into. The copy accepts
// any parameters, so that the core's handling is tested apart from each method's checks.
inline qo_mth_vector row_of(int code)
{
    const qo_mth_vector* row = qo_methlist_from_code(code);
    qo_mth_vector copy = row ? *row : qo_mth_vector{};
    copy.validfunc = [](qo_parameter**, const char*, qo_errext*) { return 1; };
    return copy;
}

using ParmList = std::initializer_list<std::pair<const char*, double>>;

// A transformation between gcs1 and gcs2 by the method made from row, with each parameter
// in its list slot; null (and everything freed) when refused.
inline Ptr<qo_geogtran> geogtran(const char* name, qo_geogcs* gcs1, qo_geogcs* gcs2,
                                 const qo_mth_vector& row, ParmList parms = {})
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (const auto& [parm_name, value] : parms) {
        qo_parameter* p = qo_parameter_new(parm_name, value);
        slots[qo_parameter_index(p)] = p;
    }
    qo_method* method = qo_method_new_methlist(&row, nullptr);
    qo_geogtran* gt = qo_geogtran_new(name, gcs1, gcs2, method, slots);
    if (!gt) {
        qo_geogcs_del(gcs1);
        qo_geogcs_del(gcs2);
        qo_method_del(method);
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
    return Ptr<qo_geogtran>(gt);
}

}  // namespace tran_test
