// Adjusted horizontal coordinate systems: construction with argument checks (base system,
// then coefficient array, then method, then unit), accessors, equality by definition,
// deep copies and delete, and the type's row of the operations table.
#include "crs/core/qo_adjhcs.h"

#include "crs/core/qo_object_internal.h"

namespace {

// Manages a record that ties four separately built objects into one definition and controls when
// ownership of them moves. Creation checks every part before allocating, so the parts change hands
// only when a record comes back. The accessors lend out the stored pointers, equality compares
// part by part, and cloning copies the parts and then goes through the same constructor. Deleting
// the record deletes the parts with it, so a part must not be shared between two records.
constexpr char kNew[] = "qo_adjhcs_new_errext";
constexpr int kBadUnit = 324;
constexpr int kBadArray = 325;
constexpr int kBadHtmethod = 336;
constexpr int kBadCoordsys = 338;

// The first failing argument's error code, or 0 when all four are usable.
int first_bad_argument(const qo_coordsys* coordsys, const qo_htmethod* htmethod, const qo_array* array,
                       const qo_unit* unit)
{
    // The order decides which code is reported when several arguments are bad: a bad array
    // together with a bad unit gives 325, not 324.
    if (!qo_coordsys_p(coordsys))
        return kBadCoordsys;
    if (!qo_array_p(array))
        return kBadArray;
    if (!qo_htmethod_p(htmethod))
        return kBadHtmethod;
    if (!qo_unit_p(unit))  // the unit mask leaves out area units
        return kBadUnit;
    return 0;
}

}  // namespace

extern "C" {

int qo_adjhcs_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_ADJHCS);
}

qo_adjhcs* qo_adjhcs_new_errext(const char* name, qo_coordsys* coordsys, qo_htmethod* htmethod,
                                qo_array* array, qo_unit* unit, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // An overlong name only adds a warning; creation carries on.
    qo::warn_if_too_long(err, kNew, name);
    if (const int code = first_bad_argument(coordsys, htmethod, array, unit)) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, code, kNew, 's', name);
        return nullptr;
    }
    auto* adj = qo::alloc_record<qo_adjhcs>(err, kNew, name);
    if (!adj)
        return nullptr;
    qo_header_init(adj, QO_TYPE_ADJHCS, name);
    // The pointers are stored, not copied. No step after this can return null, so a null result
    // means the caller still owns all four parts.
    adj->coordsys = coordsys;
    adj->htmethod = htmethod;
    adj->array = array;
    adj->unit = unit;
    return adj;
}

qo_adjhcs* qo_adjhcs_new(const char* name, qo_coordsys* coordsys, qo_htmethod* htmethod, qo_array* array,
                         qo_unit* unit)
{
    return qo_adjhcs_new_errext(name, coordsys, htmethod, array, unit, nullptr);
}

qo_coordsys* qo_adjhcs_coordsys(const qo_adjhcs* adj)
{
    return qo_adjhcs_p(adj) ? adj->coordsys : nullptr;
}

qo_htmethod* qo_adjhcs_htmethod(const qo_adjhcs* adj)
{
    return qo_adjhcs_p(adj) ? adj->htmethod : nullptr;
}

qo_array* qo_adjhcs_array(const qo_adjhcs* adj)
{
    return qo_adjhcs_p(adj) ? adj->array : nullptr;
}

qo_unit* qo_adjhcs_unit(const qo_adjhcs* adj)
{
    return qo_adjhcs_p(adj) ? adj->unit : nullptr;
}

int qo_adjhcs_eq(const qo_adjhcs* a, const qo_adjhcs* b)
{
    if (!qo_adjhcs_p(a) || !qo_adjhcs_p(b))
        return 0;
    // Of the two headers only the names are compared; the other header fields do not affect the
    // result.
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 && qo_coordsys_eq(a->coordsys, b->coordsys) &&
                   qo_htmethod_eq(a->htmethod, b->htmethod) && qo_array_eq(a->array, b->array) &&
                   qo_unit_eq(a->unit, b->unit)
               ? 1
               : 0;
}

qo_adjhcs* qo_adjhcs_clone(const qo_adjhcs* adj)
{
    if (!qo_adjhcs_p(adj))
        return nullptr;
    // The four results are not tested here, because the constructor checks each part before it
    // allocates.
    qo_coordsys* coordsys = qo_coordsys_clone(adj->coordsys);
    qo_htmethod* htmethod = qo_htmethod_clone(adj->htmethod);
    qo_array* array = qo_array_clone(adj->array);
    qo_unit* unit = qo_unit_clone(adj->unit);
    qo_adjhcs* copy = qo_adjhcs_new(adj->header.name, coordsys, htmethod, array, unit);
    // A failed constructor has not taken the parts, so these fresh clones would leak unless
    // deleted here.
    if (!copy) {
        qo_coordsys_del(coordsys);
        qo_htmethod_del(htmethod);
        qo_array_del(array);
        qo_unit_del(unit);
        return nullptr;
    }
    // The constructor filled the header from the name alone; this step brings over header data
    // from the source.
    qo_header_copy(copy, adj);
    return copy;
}

void qo_adjhcs_del(qo_adjhcs* adj)
{
    if (!qo_adjhcs_p(adj))
        return;
    // The record itself is freed last, since its fields are still read to reach the parts.
    qo_header_del(adj);
    qo_coordsys_del(adj->coordsys);
    qo_htmethod_del(adj->htmethod);
    qo_array_del(adj->array);
    qo_unit_del(adj->unit);
    qo::free_record(adj);
}

QO_OBJECT_FAMILY_DEFINE(qo_adjhcs, qo_adjhcs, QO_TYPE_ADJHCS)
QO_OBJVEC_DEFINE(qo_adjhcs, qo_adjhcs, QO_TYPE_ADJHCS)

}  // extern "C"
