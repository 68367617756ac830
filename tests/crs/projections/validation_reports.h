// Test support for projection records: every report a validation routine files (through the
// process-wide message callback), parameter slots built from names and values in degrees, and
// the parameter array of a record's slots as the core builds it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_parameter.h"

namespace prjtest {

struct Report {
    int level;
    int code;
    std::string argument;
};

// Collects the reports filed while it lives; restores the previous callback afterwards.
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
    const std::vector<Report>& reports() const { return reports_; }
    // "level:argument" of every report 347, in order.
    std::vector<std::string> missing() const
    {
        std::vector<std::string> out;
        for (const Report& r : reports_)
            if (r.code == 347) out.push_back(std::to_string(r.level) + ":" + r.argument);
        return out;
    }

private:
    static int record(void* self, qo_errext* e)
    {
        static_cast<ReportLog*>(self)->reports_.push_back({e->level, e->code, e->message});
        return 0;
    }
    std::vector<Report> reports_;
    void* old_user_ = nullptr;
    int old_levels_ = 0;
    int old_categories_ = 0;
    qo_msg_rtn old_routine_ = nullptr;
};

// 24 parameter slots from (name, value) pairs; freed with the object.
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
    double value(int slot) const { return slots_[slot] ? qo_parameter_value(slots_[slot]) : 0.0; }

private:
    qo_parameter* slots_[QO_PARM_COUNT] = {};
};

// Runs a record's validation with a fresh report log; answers the result and the reports.
inline std::pair<int, std::vector<std::string>> validate(const qo_prj_vector& rec, Slots& slots,
                                                         qo_errext* err = nullptr)
{
    ReportLog log;
    const int ok = rec.validfunc(slots.get(), "Test", err);
    return {ok, log.missing()};
}

}  // namespace prjtest

#include <memory>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"

namespace prjtest {

constexpr double kDeg = 0.017453292519943295;

struct ProjcsDeleter {
    void operator()(qo_projcs* p) const { qo_projcs_del(p); }
};
using ProjcsPtr = std::unique_ptr<qo_projcs, ProjcsDeleter>;

// A projected system in metres on a geographic system in degrees over (a, 1/f; 0 for a
// sphere); takes the parameters out of slots on success. Null when refused.
inline ProjcsPtr make_system(const char* method, double a, double rf, Slots& slots)
{
    const double f = rf == 0.0 ? 0.0 : 1.0 / rf;
    qo_geogcs* gcs = qo_geogcs_new("GCS_Test", qo_datum_new("D_Test", qo_spheroid_new("Test", a, f)),
                                   qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", kDeg));
    qo_parameter** p = slots.get();
    qo_projcs* pcs = qo_projcs_new("Test", gcs, qo_projection_new(method), p, qo_linunit_new("Meter", 1.0));
    if (pcs)
        for (int i = 0; i < QO_PARM_COUNT; ++i) p[i] = nullptr;
    return ProjcsPtr(pcs);
}

// A parameter array in radians and metres from values by slot (angles given in degrees).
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

}  // namespace prjtest
