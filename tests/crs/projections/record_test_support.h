// Test support for projection records: the reports a validation routine files (through the
// process-wide message callback), parameter slots built from names and values, parameter
// arrays in radians, and projected systems over a given spheroid.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_spheroid.h"

namespace rectest {

constexpr double kDeg = 0.017453292519943295;
constexpr double kE2Limit = 1.0 / 281474976710656.0;  // 2^-48: the first e2 treated as an ellipsoid
const qo_spheroid_ae kWgs84{6378137.0, 0.0066943799901413165};

// Collects "level:parameter" of every report 347 filed while it lives.
class ReportLog {
public:
    ReportLog()
    {
        qo_msg_getrtn(&old_user_, &old_levels_, &old_categories_, &old_routine_);
        qo_msg_setrtn(this, QO_ERR_LEVEL_INFO | QO_ERR_LEVEL_WARNING | QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, record);
    }
    ~ReportLog() { qo_msg_setrtn(old_user_, old_levels_, old_categories_, old_routine_); }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;
    const std::vector<std::string>& missing() const { return missing_; }

private:
    static int record(void* self, qo_errext* e)
    {
        if (e->code == 347)
            static_cast<ReportLog*>(self)->missing_.push_back(std::to_string(e->level) + ":" + e->message);
        return 0;
    }
    std::vector<std::string> missing_;
    void* old_user_ = nullptr;
    int old_levels_ = 0;
    int old_categories_ = 0;
    qo_msg_rtn old_routine_ = nullptr;
};

// 24 parameter slots from (name, value) pairs; freed with the object unless a system took them.
class Slots {
public:
    explicit Slots(std::initializer_list<std::pair<const char*, double>> values)
    {
        for (const auto& [name, value] : values) {
            qo_parameter* p = qo_parameter_new(name, value);
            EXPECT_NE(p, nullptr) << name;
            if (p) slots_[qo_parameter_index(p)] = p;
        }
    }
    ~Slots()
    {
        for (qo_parameter* p : slots_)
            if (p) qo_parameter_del(p);
    }
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    qo_parameter** get() { return slots_; }
    void release()
    {
        for (qo_parameter*& p : slots_)
            p = nullptr;
    }

private:
    qo_parameter* slots_[QO_PARM_COUNT] = {};
};

// The record's validation of the named parameters: its answer and its reports in order.
inline std::pair<int, std::vector<std::string>> validate(const qo_prj_vector& rec,
                                                         std::initializer_list<std::pair<const char*, double>> parms,
                                                         qo_errext* err = nullptr)
{
    Slots slots(parms);
    ReportLog log;
    const int ok = rec.validfunc(slots.get(), "Test", err);
    return {ok, log.missing()};
}

// A parameter array in radians and metres; angles given in degrees.
struct Parm {
    double v[QO_PARM_COUNT] = {};
    Parm& deg(int slot, double degrees)
    {
        v[slot] = degrees * kDeg;
        return *this;
    }
    Parm& set(int slot, double value)
    {
        v[slot] = value;
        return *this;
    }
};

struct ProjcsDeleter {
    void operator()(qo_projcs* p) const { qo_projcs_del(p); }
};
using ProjcsPtr = std::unique_ptr<qo_projcs, ProjcsDeleter>;

// A projected system in metres on a geographic system in degrees over (a, 1/f; 0 a sphere).
inline ProjcsPtr make_system(const char* method, double a, double rf,
                             std::initializer_list<std::pair<const char*, double>> parms)
{
    Slots slots(parms);
    const double f = rf == 0.0 ? 0.0 : 1.0 / rf;
    qo_geogcs* gcs = qo_geogcs_new("GCS_Test", qo_datum_new("D_Test", qo_spheroid_new("Test", a, f)),
                                   qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", kDeg));
    qo_projection* prj = qo_projection_new(method);
    qo_linunit* unit = qo_linunit_new("Meter", 1.0);
    qo_projcs* pcs = qo_projcs_new("Test", gcs, prj, slots.get(), unit);
    if (pcs) {
        slots.release();
    } else {  // a refused system leaves everything with the caller
        qo_geogcs_del(gcs);
        qo_projection_del(prj);
        qo_object_del(unit);
    }
    return ProjcsPtr(pcs);
}

// Number of doubles a constants routine stores for the spheroid and parameters.
inline int constants_count(const qo_prj_vector& rec, const qo_spheroid_ae& sph, const double* parm)
{
    qo_constants* c = qo_constants_new();
    const int n = rec.constfunc(c, &sph, parm);
    qo_constants_del(c);
    return n;
}

}  // namespace rectest
