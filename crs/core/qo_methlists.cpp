// The geographic, horizontal and vertical transformation method lists, in the order of
// the rows in qo_deflist_rows.h: look-ups by code, name and position and the routine
// getters by method object (found by the object's code on each call).
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflist_search.h"

#include <iterator>

// Each macro turns one row id into the address of that row's vector with a trailing comma, so a
// row list expands straight into array elements: an id abc gives &qo_mth_abc_vector. The vectors
// must therefore be named to this pattern.
#define QO_MTH_ENTRY(id) &qo_mth_##id##_vector,
#define QO_HTM_ENTRY(id) &qo_htm_##id##_vector,
#define QO_VTM_ENTRY(id) &qo_vtm_##id##_vector,

extern "C" {

// The closing nullptr marks the end of the array, and the count below leaves it out: five rows
// would make six elements and a count of 5. Since the count is taken from the array, a row added
// to the list reaches both. The other two lists follow the same pattern.
const qo_mth_vector* const qo_methlist_tbl[] = {QO_METHLIST_ROWS(QO_MTH_ENTRY) nullptr};
const int qo_methlist_tbl_cnt = static_cast<int>(std::size(qo_methlist_tbl)) - 1;

const qo_htm_vector* const qo_htmethlist_tbl[] = {QO_HTMETHLIST_ROWS(QO_HTM_ENTRY) nullptr};
const int qo_htmethlist_tbl_cnt = static_cast<int>(std::size(qo_htmethlist_tbl)) - 1;

const qo_vtm_vector* const qo_vtmethlist_tbl[] = {QO_VTMETHLIST_ROWS(QO_VTM_ENTRY) nullptr};
const int qo_vtmethlist_tbl_cnt = static_cast<int>(std::size(qo_vtmethlist_tbl)) - 1;

}  // extern "C"

namespace {

// Reads one member of the row that belongs to a method object; most getters below differ only in
// the member they name. Without a row the answer is Field{}, a null pointer for a routine and 0
// for an int. A getter's null can thus mean either no row or a row without that routine, so test
// it before calling through it.
template <typename Field>
Field mth_field(const qo_method* m, Field qo_mth_vector::* field)
{
    const qo_mth_vector* rec = qo::find_for_object(qo_methlist_tbl, m, QO_TYPE_METHOD);
    return rec ? rec->*field : Field{};
}

template <typename Field>
Field htm_field(const qo_htmethod* m, Field qo_htm_vector::* field)
{
    const qo_htm_vector* rec = qo::find_for_object(qo_htmethlist_tbl, m, QO_TYPE_HTMETHOD);
    return rec ? rec->*field : Field{};
}

template <typename Field>
Field vtm_field(const qo_vtmethod* m, Field qo_vtm_vector::* field)
{
    const qo_vtm_vector* rec = qo::find_for_object(qo_vtmethlist_tbl, m, QO_TYPE_VTMETHOD);
    return rec ? rec->*field : Field{};
}

}  // namespace

extern "C" {

// ---- Geographic transformation methods

int qo_methlist_count(void)
{
    return qo_methlist_tbl_cnt;
}

const qo_mth_vector* qo_methlist_from_code(int code)
{
    return qo::find_by_code(qo_methlist_tbl, code);
}

// The count handed over leaves out the closing nullptr.
const qo_mth_vector* qo_methlist_from_indx(int index)
{
    return qo::find_by_index(qo_methlist_tbl, qo_methlist_tbl_cnt, index);
}

const qo_mth_vector* qo_methlist_from_name(const char* name)
{
    return qo::find_by_name(qo_methlist_tbl, name);
}

qo_mth_conv_rtn qo_methlist_get_forward(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::forward);
}

qo_mth_conv_rtn qo_methlist_get_inverse(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::inverse);
}

qo_mth_load_rtn qo_methlist_get_constfunc(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::constfunc);
}

qo_unload_rtn qo_methlist_get_unloadfunc(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::unloadfunc);
}

qo_dflts_rtn qo_methlist_get_dfltsfunc(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::dfltsfunc);
}

qo_valid_rtn qo_methlist_get_validfunc(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::validfunc);
}

qo_usable_rtn qo_methlist_get_usablefunc(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::usablefunc);
}

qo_filenames_rtn qo_methlist_get_filefunc(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::filefunc);
}

int qo_methlist_get_height_aware(const qo_method* m)
{
    return mth_field(m, &qo_mth_vector::height_aware);
}

double qo_methlist_get_angunit(const qo_method* m)
{
    const qo_mth_vector* rec = qo::find_for_object(qo_methlist_tbl, m, QO_TYPE_METHOD);
    return rec ? rec->angunit : 1.0;
}

// ---- Horizontal transformation methods

int qo_htmethlist_count(void)
{
    return qo_htmethlist_tbl_cnt;
}

const qo_htm_vector* qo_htmethlist_from_code(int code)
{
    return qo::find_by_code(qo_htmethlist_tbl, code);
}

const qo_htm_vector* qo_htmethlist_from_indx(int index)
{
    return qo::find_by_index(qo_htmethlist_tbl, qo_htmethlist_tbl_cnt, index);
}

const qo_htm_vector* qo_htmethlist_from_name(const char* name)
{
    return qo::find_by_name(qo_htmethlist_tbl, name);
}

qo_htm_conv_rtn qo_htmethlist_get_forward(const qo_htmethod* m)
{
    return htm_field(m, &qo_htm_vector::forward);
}

qo_htm_conv_rtn qo_htmethlist_get_inverse(const qo_htmethod* m)
{
    return htm_field(m, &qo_htm_vector::inverse);
}

// Unlike the getters, this runs the row's routine and answers what it returns. The test covers
// both a method without a row and a row whose array member is null; either gives a null array
// rather than a call through a null pointer.
qo_array* qo_htmethlist_array(const qo_htmethod* m)
{
    qo_htm_array_rtn make = htm_field(m, &qo_htm_vector::array);
    return make ? make() : nullptr;
}

// ---- Vertical transformation methods

int qo_vtmethlist_count(void)
{
    return qo_vtmethlist_tbl_cnt;
}

const qo_vtm_vector* qo_vtmethlist_from_code(int code)
{
    return qo::find_by_code(qo_vtmethlist_tbl, code);
}

const qo_vtm_vector* qo_vtmethlist_from_indx(int index)
{
    return qo::find_by_index(qo_vtmethlist_tbl, qo_vtmethlist_tbl_cnt, index);
}

const qo_vtm_vector* qo_vtmethlist_from_name(const char* name)
{
    return qo::find_by_name(qo_vtmethlist_tbl, name);
}

qo_vtm_conv_rtn qo_vtmethlist_get_forward(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::forward);
}

qo_vtm_conv_rtn qo_vtmethlist_get_inverse(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::inverse);
}

// The vertical rows name this member load, where the geographic rows call it constfunc; the
// getters use one naming for both lists.
qo_vtm_load_rtn qo_vtmethlist_get_constfunc(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::load);
}

qo_unload_rtn qo_vtmethlist_get_unloadfunc(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::unload);
}

qo_dflts_rtn qo_vtmethlist_get_dfltsfunc(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::dflts);
}

qo_valid_rtn qo_vtmethlist_get_validfunc(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::valid);
}

qo_usable_rtn qo_vtmethlist_get_usablefunc(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::usable);
}

qo_filenames_rtn qo_vtmethlist_get_filefunc(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::filenames);
}

// Folds a nonzero member to 1, so the answer is exactly 0 or 1, while qo_methlist_get_height_aware
// hands out its member unchanged. Without a row the answer is 0.
int qo_vtmethlist_needs_coords(const qo_vtmethod* m)
{
    return vtm_field(m, &qo_vtm_vector::needs_coords) != 0 ? 1 : 0;
}

}  // extern "C"
