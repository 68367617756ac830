// Shared patterns of the projection methods: parameter checks, constants storage and
// per-call temporary constants.
#include "crs/projections/prj_common.h"

#include <cstring>

#include "crs/core/qo_memory.h"

namespace qo_prj {

namespace {
constexpr int kMissingParameter = 347;
constexpr int kCategoryArguments = 8;
constexpr int kLevelWarning = 2;
constexpr int kLevelError = 4;
}  // namespace

void report_missing(const char* name, qo_errext* err, const char* parm_name, bool required)
{
    qo_err_arg(err, required ? kLevelError : kLevelWarning, kCategoryArguments, kMissingParameter, name, 's',
               parm_name);
}

int check_slots(qo_parameter** parms, const char* name, qo_errext* err, const SlotRule* rules, int count)
{
    // Checking goes on after a failure, so one call reports all the gaps: Polyconic without slot 6
    // still answers 1, without slot 2 it answers 0.
    int ok = 1;
    if (!parms[0]) report_missing(name, err, "False_Easting", false);
    if (!parms[1]) report_missing(name, err, "False_Northing", false);
    for (int i = 0; i < count; ++i) {
        if (parms[rules[i].slot]) continue;
        report_missing(name, err, rules[i].name, rules[i].required);
        if (rules[i].required) ok = 0;
    }
    return ok;
}

int store_constants(qo_constants* c, const double* values, int n)
{
    if (!c || n < 0) return -1;
    int* iv = static_cast<int*>(qo_memalloc(2 * sizeof(int)));
    // At least one double is requested even for n = 0, so a null dv can only mean that the
    // allocation failed.
    double* dv = static_cast<double*>(qo_memalloc((n > 0 ? n : 1) * sizeof(double)));
    if (!iv || !dv) {
        qo_memdealloc(iv);
        qo_memdealloc(dv);
        return -1;
    }
    iv[0] = 2;
    iv[1] = n;
    if (n > 0) std::memcpy(dv, values, n * sizeof(double));
    // Reached only once both arrays exist, so a failed allocation cannot leave the record with new
    // ivals and old dvals.
    qo_constants_ivals_set(c, iv);
    qo_constants_dvals_set(c, dv);
    return n;
}

CallConstants::CallConstants(qo_prj_const_rtn constfunc, const qo_spheroid_ae* sph, const double* parm,
                             const int* ivals, const double* dvals)
{
    // dvals alone decides whether constants count as loaded; ivals is passed on unchecked. A
    // method without a constants routine is ok with null dvals.
    if (dvals || !constfunc) {
        ivals_ = ivals;
        dvals_ = dvals;
        ok_ = true;
        return;
    }
    temp_ = qo_constants_new();
    if (!temp_) return;
    // On failure ok_ stays false, and the destructor still releases temp_.
    if (constfunc(temp_, sph, parm) < 0) return;
    // These pointers are borrowed from temp_, so they must not be used after this object is gone.
    ivals_ = qo_constants_ivals(temp_);
    dvals_ = qo_constants_dvals(temp_);
    ok_ = true;
}

CallConstants::~CallConstants()
{
    if (temp_) qo_constants_del(temp_);
}

}  // namespace qo_prj
