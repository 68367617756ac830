// Builders shared by the horizon tests: projected systems on WGS 84 or on a sphere in
// any linear and angular unit, owning pointers for horizons and information records,
// and the check that a projection's forward routine is present in this build.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "crs/core/cs_fixture.h"
#include "crs/core/qo_pcsinfo.h"
#include "crs/horizons/qo_horizon.h"

namespace hzn_test {

using cs_test::kDegree;
using cs_test::ParmList;
using cs_test::Ptr;

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kFoot = 0.3048;

struct HorizonDeleter {
    void operator()(qo_horizon* h) const { qo_horizon_del(h); }
};
using HorizonPtr = std::unique_ptr<qo_horizon, HorizonDeleter>;

struct InfoDeleter {
    void operator()(qo_pcsinfo* p) const { qo_pcsinfo_del(p); }
};
using InfoPtr = std::unique_ptr<qo_pcsinfo, InfoDeleter>;

// A projected system; flattening 0 makes the geographic system's datum a sphere. A parameter
// the method reports as missing and required is added with the value 0, so that a test states
// only the parameters its horizon depends on.
inline Ptr<qo_projcs> system(const char* projection, ParmList parms, double lin = 1.0, double ang = kDegree,
                             double flattening = cs_test::kWgs84Flattening)
{
    std::vector<std::pair<std::string, double>> all;
    for (const auto& [name, value] : parms)
        all.emplace_back(name, value);
    for (int attempt = 0; attempt <= QO_PARM_COUNT; ++attempt) {
        qo_parameter* slots[QO_PARM_COUNT] = {};
        for (const auto& [name, value] : all) {
            qo_parameter* p = qo_parameter_new(name.c_str(), value);
            slots[qo_parameter_index(p)] = p;
        }
        qo_geogcs* gcs = cs_test::geogcs(flattening == 0.0 ? "GCS_Sphere" : "GCS_WGS_1984",
                                         cs_test::wgs84_datum(flattening == 0.0 ? "D_Sphere" : "D_WGS_1984", flattening),
                                         ang, ang == kDegree ? "Degree" : "Grad");
        qo_projection* prj = qo_projection_new(projection);
        qo_linunit* unit = qo_linunit_new(lin == 1.0 ? "Meter" : "Foot", lin);
        qo_errext err = cs_test::cleared();
        qo_projcs* pcs = qo_projcs_new_errext(projection, gcs, prj, slots, unit, &err);
        if (pcs) return Ptr<qo_projcs>(pcs);
        qo_geogcs_del(gcs);
        qo_projection_del(prj);
        qo_linunit_del(unit);
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
        if (err.level != 4 || err.code != 347) break;
        qo_parameter* probe = qo_parameter_new(err.message, 0.0);
        if (!probe) break;  // not one parameter's name
        qo_parameter_del(probe);
        all.emplace_back(err.message, 0.0);
    }
    return nullptr;
}

// True when the projection of that code has a forward routine in this build.
inline bool has_forward(int code)
{
    const qo_prj_vector* p = qo_projlist_from_code(code);
    return p && p->forward;
}

inline bool has_inverse(int code)
{
    const qo_prj_vector* p = qo_projlist_from_code(code);
    return p && p->inverse;
}

#define HZN_NEEDS_FORWARD(code)                                                                   \
    do {                                                                                          \
        if (!hzn_test::has_forward(code))                                                         \
            GTEST_SKIP() << "projection " << (code) << " has no forward routine in this build yet"; \
    } while (0)

// Parameter array with the given slots set.
struct Parms {
    double v[QO_PARM_COUNT] = {};
    Parms& at(int slot, double value)
    {
        v[slot] = value;
        return *this;
    }
};

inline double x(const qo_horizon* h, int i) { return h->points[2 * i]; }
inline double y(const qo_horizon* h, int i) { return h->points[2 * i + 1]; }

// Great-circle angle between two points (radians), by the haversine form.
inline double arc(double lon1, double lat1, double lon2, double lat2)
{
    const double s1 = std::sin((lat2 - lat1) / 2), s2 = std::sin((lon2 - lon1) / 2);
    return 2 * std::asin(std::sqrt(s1 * s1 + std::cos(lat1) * std::cos(lat2) * s2 * s2));
}

}  // namespace hzn_test
