// The parameter list: every parameter name a definition may hold, with its code, default
// value, slot in the 24-slot parameter array, the object types that may hold it and its
// unit type; look-ups by code and name, and parameter objects made from its rows.
#include <array>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_string.h"

namespace {

// Holds the fixed table of definition parameters and answers questions about a code or a name from
// it. Code look-ups go through an index built at compile time, name look-ups scan the rows, and
// the slot, default and unit functions are thin layers over these two. The last three functions
// turn a row into a parameter object through qo_parameter_new_parmlist and then mark its status.
// The data is all constant, so no set-up call is needed.
constexpr int kPcs = 0x2;
// The four masks equal the projcs, vertcs, geogtran and verttran values in qo_name_types. They can
// be combined: the "Dataset_" row holds 0x80 | 0x80000 = 0x80080.
constexpr int kVertcs = 0x8;
constexpr int kGeogtran = 0x80;
constexpr int kVerttran = 0x80000;
constexpr int kAng = QO_PARM_UNIT_ANGULAR;
constexpr int kLin = QO_PARM_UNIT_LINEAR;
constexpr int kScale = QO_PARM_UNIT_SCALE;
constexpr char kDatasetPrefix[] = "dataset_";

}  // namespace

extern "C" {

// Columns are code, name, default, slot, holder types and unit type. Several names share a slot,
// such as Central_Meridian and Longitude_Of_Origin in slot 2, so one parameter array has room for
// only one of them. The "None" row must stay last, as the row count leaves it out.
constexpr qo_parmlist_entry qo_parmlist_tbl[] = {
    {100001, "False_Easting", 0.0, 0, kPcs, kLin},
    {100002, "False_Northing", 0.0, 1, kPcs, kLin},
    {100003, "Scale_Factor", 1.0, 5, kPcs, kScale},
    {100004, "Azimuth", 45.0, 7, kPcs, kAng},
    {100005, "Height", 0.0, 14, kPcs, kLin},
    {100006, "Vertical_Shift", 0.0, 0, kVertcs, kLin},
    {100007, "Direction", 1.0, 1, kVertcs, 0},
    {100010, "Central_Meridian", 0.0, 2, kPcs, kAng},
    {100011, "Longitude_Of_Origin", 0.0, 2, kPcs, kAng},
    {100012, "Longitude_Of_Center", -75.0, 10, kPcs, kAng},
    {100013, "Longitude_Of_1st_Point", 0.0, 8, kPcs, kAng},
    {100014, "Longitude_Of_2nd_Point", 60.0, 9, kPcs, kAng},
    {100020, "Central_Parallel", 0.0, 6, kPcs, kAng},
    {100021, "Latitude_Of_Origin", 0.0, 6, kPcs, kAng},
    {100022, "Latitude_Of_Center", 40.0, 11, kPcs, kAng},
    {100023, "Latitude_Of_1st_Point", 0.0, 3, kPcs, kAng},
    {100024, "Latitude_Of_2nd_Point", 60.0, 4, kPcs, kAng},
    {100025, "Standard_Parallel_1", 60.0, 3, kPcs, kAng},
    {100026, "Standard_Parallel_2", 60.0, 4, kPcs, kAng},
    {100027, "Pseudo_Standard_Parallel_1", 60.0, 3, kPcs, kAng},
    {100035, "Auxiliary_Sphere_Type", 0.0, 12, kPcs, 0},
    {100036, "Option", 0.0, 15, kPcs, 0},
    {100037, "X_Scale", 1.0, 12, kPcs, kScale},
    {100038, "Y_Scale", 1.0, 13, kPcs, kScale},
    {100039, "XY_Plane_Rotation", 0.0, 14, kPcs, kAng},
    // Geographic transformations carry the angular unit type for every quantity.
    {100040, "X_Axis_Translation", 0.0, 0, kGeogtran, kAng},
    {100041, "Y_Axis_Translation", 0.0, 1, kGeogtran, kAng},
    {100042, "Z_Axis_Translation", 0.0, 2, kGeogtran, kAng},
    {100043, "X_Axis_Rotation", 0.0, 3, kGeogtran, kAng},
    {100044, "Y_Axis_Rotation", 0.0, 4, kGeogtran, kAng},
    {100045, "Z_Axis_Rotation", 0.0, 5, kGeogtran, kAng},
    {100046, "Scale_Difference", 0.0, 6, kGeogtran, kAng},
    {100047, "Dataset_", 0.0, 15, kGeogtran | kVerttran, 0},
    {100048, "X_Coordinate_of_Rotation_Origin", 0.0, 7, kGeogtran, kAng},
    {100049, "Y_Coordinate_of_Rotation_Origin", 0.0, 8, kGeogtran, kAng},
    {100050, "Z_Coordinate_of_Rotation_Origin", 0.0, 9, kGeogtran, kAng},
    {100051, "Longitude_Offset", 0.0, 10, kGeogtran, kAng},
    {100052, "Latitude_Offset", 0.0, 11, kGeogtran, kAng},
    {100060, "Vertical_Offset", 0.0, 0, kVerttran, kLin},
    {100061, "Latitude_Of_Evaluation", 0.0, 6, kVerttran, kAng},
    {100062, "Longitude_Of_Evaluation", 0.0, 2, kVerttran, kAng},
    {100063, "Inclination_North", 0.0, 13, kVerttran, kAng},
    {100064, "Inclination_East", 0.0, 14, kVerttran, kAng},
    {100065, "Interpolation_Type", 0.0, 12, kVerttran, 0},
    {100070, "Aspect_Ratio", 0.6, 5, kPcs, 0},
    {0, "None", 0.0, 0, 0, 0},
};

}  // extern "C"

namespace {

constexpr int kRowCount = static_cast<int>(std::size(qo_parmlist_tbl)) - 1;
// Adding or removing a row stops the build until this number is changed as well.
static_assert(kRowCount == 45);

// Row number by code - kFirstCode, built at compile time: the per-parameter look-ups of
// the parameter array stay constant-time.
constexpr int kFirstCode = 100001;
// Must be at least the highest code in the table; a code outside the range would index past the
// array and fail the compile-time build.
constexpr int kLastCode = 100070;

// An entry is a signed char, which limits the table to 128 rows, numbered 0 to 127.
constexpr auto build_code_index()
{
    // The braces fill the array with 0, which is a real row number, so unused codes must be set to
    // -1 before the rows are entered.
    std::array<signed char, kLastCode - kFirstCode + 1> index{};
    for (auto& slot : index)
        slot = -1;
    for (int i = kRowCount - 1; i >= 0; --i)  // first row wins for a repeated code
        index[qo_parmlist_tbl[i].code - kFirstCode] = static_cast<signed char>(i);
    return index;
}
constexpr auto kCodeIndex = build_code_index();

bool is_dataset_name(const char* name)
{
    return qo_strncmp_i2(name, kDatasetPrefix) == 0;
}

// Gives every data-file name the same row, whatever file follows the prefix.
const qo_parmlist_entry* dataset_row()
{
    return qo_parmlist_from_code(QO_PARM_DATASET_CODE);
}

}  // namespace

extern "C" {

int qo_parmlist_count(void)
{
    return kRowCount;
}

const qo_parmlist_entry* qo_parmlist_from_code(int code)
{
    // The range test must come before the index is read. It also turns away -1, the code of a
    // parameter whose name is not listed.
    if (code < kFirstCode || code > kLastCode)
        return nullptr;
    // For example, 100010 reads entry 9, which holds row 7, Central_Meridian; 100008 reads entry
    // 7, which holds -1, so the answer is null.
    int row = kCodeIndex[code - kFirstCode];
    return row < 0 ? nullptr : &qo_parmlist_tbl[row];
}

// Slot 0 is a real slot, so an unknown code is told apart by -1.
int qo_parmlist_index_from_code(int code)
{
    const qo_parmlist_entry* row = qo_parmlist_from_code(code);
    return row ? row->index : -1;
}

// An unknown code gives 0.0, which is also the default of many rows; use qo_parmlist_from_code to
// tell the two apart.
double qo_parmlist_default_from_code(int code)
{
    const qo_parmlist_entry* row = qo_parmlist_from_code(code);
    return row ? row->dflt : 0.0;
}

// 0 means either an unknown code or a row without a unit type, such as Option.
int qo_parmlist_unit_type_from_code(int code)
{
    const qo_parmlist_entry* row = qo_parmlist_from_code(code);
    return row ? row->unit_type : 0;
}

const qo_parmlist_entry* qo_parmlist_from_name(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < kRowCount; ++i)
        if (qo_strcmp_ci(name, qo_parmlist_tbl[i].name) == 0)
            return &qo_parmlist_tbl[i];
    // The prefix is tried only after all the rows have failed, so a listed name takes precedence
    // over the data-file rule.
    return is_dataset_name(name) ? dataset_row() : nullptr;
}

int qo_parmlist_index_from_name(const char* name)
{
    const qo_parmlist_entry* row = qo_parmlist_from_name(name);
    return row ? row->index : -1;
}

double qo_parmlist_default_from_name(const char* name)
{
    const qo_parmlist_entry* row = qo_parmlist_from_name(name);
    return row ? row->dflt : 0.0;
}

int qo_parmlist_unit_type_from_name(const char* name)
{
    const qo_parmlist_entry* row = qo_parmlist_from_name(name);
    return row ? row->unit_type : 0;
}

qo_parameter* qo_parmlist_parameter_from_code_value(int code, qo_errext* err, double value)
{
    qo_err_clear(err);
    const qo_parmlist_entry* row = qo_parmlist_from_code(code);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 218,
                   "qo_parmlist_parameter_from_code", 'd', code);
        return nullptr;
    }
    // Can still be null here: a value that is not finite is refused with its own report, and so is
    // a failed allocation, hence the test before the status is set.
    qo_parameter* p = qo_parameter_new_parmlist(row, row->name, value, err);
    if (p)
        qo_header_set_status(p, QO_STATUS_STRING);
    return p;
}

qo_parameter* qo_parmlist_parameter_from_code(int code, qo_errext* err)
{
    const qo_parmlist_entry* row = qo_parmlist_from_code(code);
    // For an unknown code the 0.0 is never used: the called function looks the code up again,
    // reports the error and returns null.
    qo_parameter* p = qo_parmlist_parameter_from_code_value(code, err, row ? row->dflt : 0.0);
    // The called function has already set QO_STATUS_STRING, so this must come after it to mark an
    // object made from its code alone.
    if (p)
        qo_header_set_status(p, QO_STATUS_CODE);
    return p;
}

qo_parameter* qo_parmlist_parameter_from_name(const char* name, qo_errext* err)
{
    qo_err_clear(err);
    const qo_parmlist_entry* row = qo_parmlist_from_name(name);
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 308,
                   "qo_parmlist_parameter_from_name", 's', name ? name : "");
        return nullptr;
    }
    // The caller's name is passed, not row->name. For a data-file parameter it carries the file
    // name, which qo_parameter_eq compares; the row's "Dataset_" would lose it.
    qo_parameter* p = qo_parameter_new_parmlist(row, name, row->dflt, err);
    if (p)
        qo_header_set_status(p, QO_STATUS_STRING);
    return p;
}

}  // extern "C"
