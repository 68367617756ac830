// Collects the reports filed while a projection's validation routine runs (through the
// process-wide message callback), so tests can check every missing-parameter report, its
// level and the parameter it names, not only the one the error record keeps.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_parameter.h"

namespace prj_test {

struct Report {
    int level;
    int code;
    std::string message;
    bool operator==(const Report&) const = default;
};

// Runs rec's validation on parameter objects made from (name, value) pairs; reports lands in
// out, the routine's answer is returned. The parameter objects are deleted afterwards, after
// their values were copied to values (so a test can see values the routine changed).
inline int validate(const qo_prj_vector* rec, const std::vector<std::pair<const char*, double>>& parms,
                    std::vector<Report>& out, double* values = nullptr)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (const auto& [name, value] : parms) {
        qo_parameter* p = qo_parameter_new(name, value);
        slots[qo_parameter_index(p)] = p;
    }
    out.clear();
    auto collect = [](void* user, qo_errext* r) -> int {
        static_cast<std::vector<Report>*>(user)->push_back({r->level, r->code, r->message});
        return 0;
    };
    void* old_user;
    int old_level, old_category;
    qo_msg_rtn old_routine;
    qo_msg_getrtn(&old_user, &old_level, &old_category, &old_routine);
    qo_msg_setrtn(&out, QO_ERR_LEVEL_INFO | QO_ERR_LEVEL_WARNING | QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, collect);
    qo_errext err;
    qo_err_clear(&err);
    const int ok = rec->validfunc(slots, "Test", &err);
    qo_msg_setrtn(old_user, old_level, old_category, old_routine);
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        if (values) values[i] = slots[i] ? qo_parameter_value(slots[i]) : 0.0;
        qo_parameter_del(slots[i]);
    }
    return ok;
}

}  // namespace prj_test
