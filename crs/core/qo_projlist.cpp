// The projection list and the horizon list: one record per projection, both in the order
// of the rows in qo_deflist_rows.h; look-ups by code, name and position, routine getters
// by projection object and the projection makers. morvane leaves out the rows marked Q
// (Equal_Earth, Peirce_Quincuncial).
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflist_search.h"

#include <iterator>
#include "crs/core/qo_projection.h"

// Pastes the row's id into the name of a projection record and adds a trailing comma, so each
// expansion is one array element. QO_HZN_ENTRY does the same for the horizon record, which means a
// new row needs both records defined under the same id.
#define QO_PRJ_ENTRY(id) &qo_prj_##id##_vector,
#define QO_HZN_ENTRY(id) &qo_hzn_##id##_vector,
#define QO_SKIP_ENTRY(id)
#ifdef QUILLET_MORVANE_REVISION
// Rows given to the second macro vanish from both lists here, never from just one, so the two
// tables keep the same length and order.
#define QO_PRJ_QUILLET_ENTRY QO_SKIP_ENTRY
#define QO_HZN_QUILLET_ENTRY QO_SKIP_ENTRY
#else
#define QO_PRJ_QUILLET_ENTRY QO_PRJ_ENTRY
#define QO_HZN_QUILLET_ENTRY QO_HZN_ENTRY
#endif

extern "C" {

// The closing nullptr is an end mark, not a projection.
const qo_prj_vector* const qo_projlist_tbl[] = {
    QO_PROJLIST_ROWS(QO_PRJ_ENTRY, QO_PRJ_QUILLET_ENTRY) nullptr};
// std::size also counts the end mark, hence the minus one: three rows and the nullptr give a size
// of 4 and a count of 3.
const int qo_projlist_tbl_cnt = static_cast<int>(std::size(qo_projlist_tbl)) - 1;

const qo_hzn_vector* const qo_horzlist_tbl[] = {
    QO_PROJLIST_ROWS(QO_HZN_ENTRY, QO_HZN_QUILLET_ENTRY) nullptr};
const int qo_horzlist_tbl_cnt = static_cast<int>(std::size(qo_horzlist_tbl)) - 1;

}  // extern "C"

namespace {

// Projection codes lie in 43001..43147; the look-ups by code run on every conversion
// (the parameter adjuster of the parameter array), so they go through a table.
constexpr int kFirstCode = 43001;
// Both indexes are built over this one range of 147 codes (43147 - 43001 + 1), so a row added with
// a code outside it needs the bounds moved too.
constexpr int kLastCode = 43147;

const qo_prj_vector* projection_by_code(int code)
{
    // Built from the table on the first call and kept for the life of the process. The language
    // makes this initialisation run once even when several threads arrive together.
    static const qo::CodeIndex<qo_prj_vector, kFirstCode, kLastCode> index(qo_projlist_tbl);
    return index.find(code);
}

const qo_hzn_vector* horizon_by_code(int code)
{
    static const qo::CodeIndex<qo_hzn_vector, kFirstCode, kLastCode> index(qo_horzlist_tbl);
    return index.find(code);
}

const qo_prj_vector* record_of(const qo_projection* p)
{
    // The type is checked before the code is read, so another kind of object yields null. The code
    // is taken from the header at each call, so an object whose code was edited is served by the
    // row of its new code.
    return qo_header_is_type(p, QO_TYPE_PROJECTION) ? projection_by_code(qo_header_get_code(p))
                                                    : nullptr;
}

const qo_hzn_vector* horizon_of(const qo_projection* p)
{
    return qo_header_is_type(p, QO_TYPE_PROJECTION) ? horizon_by_code(qo_header_get_code(p))
                                                    : nullptr;
}

// Taking a pointer to member lets one body serve getters of different routine types. Null comes
// back both when no row is found and when the row has no such routine; a caller cannot tell the
// two apart.
template <typename Field>
Field prj_field(const qo_projection* p, Field qo_prj_vector::* field)
{
    const qo_prj_vector* rec = record_of(p);
    return rec ? rec->*field : nullptr;
}

template <typename Field>
Field hzn_field(const qo_projection* p, Field qo_hzn_vector::* field)
{
    const qo_hzn_vector* rec = horizon_of(p);
    return rec ? rec->*field : nullptr;
}

// Builds the object from the row, then records in its status how the row was found: by code or by
// name. When creation fails, err holds whatever qo_projection_new_projlist put there.
qo_projection* make(const qo_prj_vector* row, qo_errext* err, int status)
{
    qo_projection* p = qo_projection_new_projlist(row, err);
    if (p)
        qo_header_set_status(p, status);
    return p;
}

}  // namespace

extern "C" {

int qo_projlist_count(void)
{
    return qo_projlist_tbl_cnt;
}

const qo_prj_vector* qo_projlist_from_code(int code)
{
    return projection_by_code(code);
}

const qo_prj_vector* qo_projlist_from_indx(int index)
{
    return qo::find_by_index(qo_projlist_tbl, qo_projlist_tbl_cnt, index);
}

const qo_prj_vector* qo_projlist_from_name(const char* name)
{
    return qo::find_by_name(qo_projlist_tbl, name);
}

// Reads the list row of the object's present code, whereas qo_projection_forward returns the
// pointer copied at creation. The two can differ once the code has been changed.
qo_prj_conv_rtn qo_projlist_get_forward(const qo_projection* p)
{
    return prj_field(p, &qo_prj_vector::forward);
}

qo_prj_conv_rtn qo_projlist_get_inverse(const qo_projection* p)
{
    return prj_field(p, &qo_prj_vector::inverse);
}

qo_prj_const_rtn qo_projlist_get_constfunc(const qo_projection* p)
{
    return prj_field(p, &qo_prj_vector::constfunc);
}

qo_valid_rtn qo_projlist_get_validfunc(const qo_projection* p)
{
    return prj_field(p, &qo_prj_vector::validfunc);
}

qo_prj_comp_rtn qo_projlist_get_compfunc(const qo_projection* p)
{
    return prj_field(p, &qo_prj_vector::compfunc);
}

qo_prj_parm_rtn qo_projlist_get_parmfunc(const qo_projection* p)
{
    return prj_field(p, &qo_prj_vector::parmfunc);
}

// The defaults routine, like the info and horizon routines below, is kept in the horizon record,
// so it is fetched through hzn_field in spite of the projlist name.
qo_dflts_rtn qo_projlist_get_dfltsfunc(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::dflts);
}

qo_hzn_info_rtn qo_projlist_get_infofunc(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::info);
}

qo_hzn_gen_rtn qo_projlist_get_horizon_gcs(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::horizon_gcs);
}

qo_hzn_gen_rtn qo_projlist_get_horizon_pcs(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::horizon_pcs);
}

qo_hzn_gen_rtn qo_projlist_get_raster_gcs(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::raster_gcs);
}

qo_hzn_gen_rtn qo_projlist_get_raster_pcs(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::raster_pcs);
}

qo_projection* qo_projlist_projection_from_code(int code, qo_errext* err)
{
    qo_err_clear(err);
    const qo_prj_vector* row = qo_projlist_from_code(code);
    if (!row) {
        // An unknown code is reported with the code itself as the argument, under the factory
        // category; the look-up by name below uses the argument category and number 309.
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 217,
                   "qo_projlist_projection_from_code", 'd', code);
        return nullptr;
    }
    return make(row, err, QO_STATUS_CODE);
}

qo_projection* qo_projlist_projection_from_name(const char* name, qo_errext* err)
{
    qo_err_clear(err);
    const qo_prj_vector* row = qo_projlist_from_name(name);
    if (!row) {
        // The search receives the name unchanged; only the error argument has null replaced by an
        // empty string.
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 309,
                   "qo_projlist_projection_from_name", 's', name ? name : "");
        return nullptr;
    }
    return make(row, err, QO_STATUS_STRING);
}

const qo_hzn_vector* qo_horzlist_from_code(int code)
{
    return horizon_by_code(code);
}

qo_hzn_gen_rtn qo_horzlist_get_horizon_gcs(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::horizon_gcs);
}

qo_hzn_gen_rtn qo_horzlist_get_horizon_pcs(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::horizon_pcs);
}

qo_hzn_gen_rtn qo_horzlist_get_raster_gcs(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::raster_gcs);
}

qo_hzn_gen_rtn qo_horzlist_get_raster_pcs(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::raster_pcs);
}

qo_hzn_info_rtn qo_horzlist_get_infofunc(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::info);
}

qo_dflts_rtn qo_horzlist_get_dfltsfunc(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::dflts);
}

// Unlike the other horizon fields read in this group, this one has no getter under a qo_projlist_
// name.
qo_hzn_minmax_rtn qo_horzlist_get_pcsminmaxfunc(const qo_projection* p)
{
    return hzn_field(p, &qo_hzn_vector::pcsminmax);
}

}  // extern "C"
