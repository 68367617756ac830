// Helpers of the projection method tests: parameter objects by name, the reports a validation
// routine files (collected through the message callback, in order), and calls of a record's
// routines on a spheroid and parameter array.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projection.h"

namespace prjtest {

constexpr double kDegree = 0.017453292519943295;

// The 24 parameter slots of a projected system, owning their objects.
class Slots {
public:
    Slots(std::initializer_list<std::pair<const char*, double>> parms)
    {
        for (const auto& [name, value] : parms) {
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
    qo_parameter** data() { return slots_.data(); }

private:
    std::array<qo_parameter*, QO_PARM_COUNT> slots_{};
};

// One report as the validation filed it.
struct Report {
    int level;
    int code;
    std::string parameter;
    bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Report& r)
{
    return os << "{" << r.level << ", " << r.code << ", " << r.parameter << "}";
}

// Result of one validation: its answer, every report in order, and the error record.
struct Validation {
    int answer = -1;
    std::vector<Report> reports;
    qo_errext err{};
};

inline int collect_report(void* user, qo_errext* report)
{
    static_cast<std::vector<Report>*>(user)->push_back({report->level, report->code, report->message});
    return 0;
}

// Validates through the core's entry point, as the projected-system constructor does.
inline Validation validate(int code, Slots& slots)
{
    Validation v;
    void* old_user;
    int old_levels, old_categories;
    qo_msg_rtn old_rtn;
    qo_msg_getrtn(&old_user, &old_levels, &old_categories, &old_rtn);
    qo_msg_setrtn(&v.reports, QO_ERR_LEVEL_INFO | QO_ERR_LEVEL_WARNING | QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT,
                  collect_report);
    v.answer = qo_projection_valid(slots.data(), "Sys", code, &v.err);
    qo_msg_setrtn(old_user, old_levels, old_categories, old_rtn);
    return v;
}

// The record of a method, failing the test when it or its routines are missing.
inline const qo_prj_vector* record(int code)
{
    const qo_prj_vector* rec = qo_projlist_from_code(code);
    EXPECT_NE(rec, nullptr) << code;
    if (rec) {
        EXPECT_NE(rec->forward, nullptr) << code;
        EXPECT_NE(rec->inverse, nullptr) << code;
    }
    return rec;
}

// A parameter array of zeros with the given slots set (angles already in radians).
inline std::array<double, QO_PARM_COUNT> parm_array(std::initializer_list<std::pair<int, double>> values)
{
    std::array<double, QO_PARM_COUNT> parm{};
    for (const auto& [slot, value] : values)
        parm[slot] = value;
    return parm;
}

}  // namespace prjtest
