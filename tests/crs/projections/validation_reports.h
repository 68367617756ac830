// Runs a projection record's validation routine on a parameter set and collects every report it
// files (through the message callback), so tests can check which parameters were reported
// missing, at which level and in which order, besides the answer and the error record.
#pragma once

#include <string>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_parameter.h"

namespace prj_test {

struct Report {
    int level;
    int code;
    std::string parameter;
    bool operator==(const Report& o) const
    {
        return level == o.level && code == o.code && parameter == o.parameter;
    }
};

struct Validation {
    int answer = -1;
    std::vector<Report> reports;
    qo_errext record{};
};

inline int collect_report(void* user, qo_errext* report)
{
    static_cast<std::vector<Report>*>(user)->push_back({report->level, report->code, report->message});
    return 0;
}

// Validates a system carrying the given parameters (name, value) with the record.
inline Validation validate(const qo_prj_vector* rec, const std::vector<const char*>& present)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (const char* name : present) {
        qo_parameter* p = qo_parameter_new(name, 1.0);
        if (p) slots[qo_parameter_index(p)] = p;
    }
    Validation v;
    qo_msg_setrtn(&v.reports, QO_ERR_LEVEL_WARNING | QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, collect_report);
    v.answer = rec->validfunc(slots, "Test_System", &v.record);
    qo_msg_setrtn(nullptr, 0, 0, nullptr);
    for (qo_parameter* p : slots)
        if (p) qo_parameter_del(p);
    return v;
}

}  // namespace prj_test
