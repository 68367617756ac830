// Equality of projected systems: with names (qo_projcs_eq) and without (qo_projcs_eqnn).
// Slots are compared one by one; a parameter given on one side only passes when it holds
// its list default (false origin 0, scale factor 1). When a slot differs, the
// projection's comparator, if it has one, decides on the two stored value arrays.
#include "crs/core/qo_projcs.h"

#include "crs/math/qo_tolerance.h"

namespace {

constexpr int kFalseEasting = 100001;
constexpr int kFalseNorthing = 100002;
constexpr int kScaleFactor = 100003;
constexpr int kSlotScaleFactor = 5;

// A parameter that may stand alone in a slot: a false origin of zero or a scale of one.
bool qo_projcs_parm_check(const qo_parameter* parm)
{
    const int code = qo_parameter_code(parm);
    if (code != kFalseEasting && code != kFalseNorthing && code != kScaleFactor)
        return false;
    return qo_eq(qo_parameter_value(parm), qo_parmlist_default_from_code(code)) != 0;
}

// The stored values of the 24 slots without unit conversion; an empty slot reads 0, the
// scale-factor slot 1.
void qo_projcs_parms_to_array(qo_parameter* const* slots, double* values)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        if (slots[i])
            values[i] = qo_parameter_value(slots[i]);
        else
            values[i] = i == kSlotScaleFactor ? 1.0 : 0.0;
    }
}

bool slots_pass(qo_parameter* const* a, qo_parameter* const* b)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        bool pass;
        if (a[i] && b[i])
            pass = qo_parameter_eq(a[i], b[i]) != 0;
        else if (a[i] || b[i])
            pass = qo_projcs_parm_check(a[i] ? a[i] : b[i]);
        else
            pass = true;
        if (!pass)
            return false;
    }
    return true;
}

}  // namespace

extern "C" {

int qo_projcs_eqnn(const qo_projcs* a, const qo_projcs* b)
{
    if (!qo_projcs_p(a) || !qo_projcs_p(b))
        return 0;
    if (!qo_geogcs_eq(a->geogcs, b->geogcs) || !qo_projection_eq(a->projection, b->projection) ||
        !qo_linunit_eq(a->unit, b->unit))
        return 0;
    if (slots_pass(a->parameters, b->parameters))
        return 1;
    const qo_prj_vector* row = qo_projlist_from_code(a->projection->header.code);
    if (!row || !row->compfunc)
        return 0;
    qo_parm_array va;
    qo_parm_array vb;
    qo_projcs_parms_to_array(a->parameters, va);
    qo_projcs_parms_to_array(b->parameters, vb);
    return row->compfunc(va, vb);
}

int qo_projcs_eq(const qo_projcs* a, const qo_projcs* b)
{
    if (!qo_projcs_p(a) || !qo_projcs_p(b))
        return 0;
    if (qo_strcmp_ci(a->header.name, b->header.name) != 0)
        return 0;
    return qo_projcs_eqnn(a, b);
}

}  // extern "C"
