// WKT2 entry points of the definition-string formatter table: reading by object type or
// by the text's leading keyword, and writing by the object's type, with the optional
// layout of the whole text over several lines done here and nowhere else. The formatter
// table offers a text to WKT1 first, so WKT2 reads only what WKT1 did not.
#include "crs/core/qo_object.h"
#include "crs/wkt/qo_wkt2.h"

namespace qo_wkt2_object_impl {

using TextReader = void* (*)(const char*, const char*, qo_errext*);
using Writer = int (*)(const void*, const char*, int, int, char*);

struct TypeRow {
    int type;
    TextReader reader;  // null for the types WKT2 has no element of
    Writer writer;      // null for the unions, which are never an object's own type
};

const TypeRow kTypes[] = {
    {0x1, qo_wkt2_geogcs_from_str, qo_wkt2_geogcs_to_str},
    {0x2, qo_wkt2_projcs_from_str, qo_wkt2_projcs_to_str},
    {0x3, qo_wkt2_coordsys_from_str, nullptr},
    {0x8, qo_wkt2_vertcs_from_str, qo_wkt2_vertcs_to_str},
    {0x10, qo_wkt2_hvcoordsys_from_str, qo_wkt2_hvcoordsys_to_str},
    {0x20, qo_wkt2_datum_from_str, qo_wkt2_datum_to_str},
    {0x40, qo_wkt2_vdatum_from_str, qo_wkt2_vdatum_to_str},
    {0x60, qo_wkt2_hvdatum_from_str, nullptr},
    {0x80, qo_wkt2_geogtran_from_str, qo_wkt2_geogtran_to_str},
    {0x100, qo_wkt2_linunit_from_str, qo_wkt2_linunit_to_str},
    {0x200, qo_wkt2_angunit_from_str, qo_wkt2_angunit_to_str},
    {0x400, qo_wkt2_primem_from_str, qo_wkt2_primem_to_str},
    {0x800, qo_wkt2_spheroid_from_str, qo_wkt2_spheroid_to_str},
    {0x1000, qo_wkt2_method_from_str, qo_wkt2_method_to_str},
    {0x4000, qo_wkt2_projection_from_str, qo_wkt2_projection_to_str},
    {0x8000, qo_wkt2_parameter_from_str, qo_wkt2_parameter_to_str},
    {0x10000, qo_wkt2_authority_from_str, qo_wkt2_authority_to_str},
    {0x80000, qo_wkt2_verttran_from_str, qo_wkt2_verttran_to_str},
    {0x80080, qo_wkt2_transform_from_str, nullptr},
    {0x100000, qo_wkt2_vtmethod_from_str, qo_wkt2_vtmethod_to_str},
    {0x200000, qo_wkt2_paramunit_from_str, qo_wkt2_paramunit_to_str},
    {0x400000, qo_wkt2_scaleunit_from_str, qo_wkt2_scaleunit_to_str},
    {0x1000000, nullptr, qo_wkt2_metadata_to_str},
    {0x8000000, qo_wkt2_timeunit_from_str, qo_wkt2_timeunit_to_str},
    {0x8600300, qo_wkt2_unit_from_str, qo_wkt2_unit_to_str},
    {0x10000000, qo_wkt2_axis_from_str, qo_wkt2_axis_to_str},
};

const TypeRow* row_of(int type)
{
    for (const TypeRow& row : kTypes)
        if (row.type == type)
            return &row;
    return nullptr;
}

const char* first_letter(const char* text)
{
    while (*text && !qo_isalpha(static_cast<unsigned char>(*text)))
        ++text;
    return *text ? text : nullptr;
}

bool begins(const char* text, const char* keyword)
{
    return qo_strncmp_ci2(text, keyword) == 0;
}

}  // namespace qo_wkt2_object_impl

using namespace qo_wkt2_object_impl;

// Only the short system keywords dispatch: GEODETICCRS[...] or a lone UNIT[...] give null
// here, though the type readers accept them.
extern "C" void* qo_wkt2_str_to_object_no_type(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !(text = first_letter(text)))
        return nullptr;
    if (begins(text, "COMPOUNDCRS"))
        return qo_wkt2_hvcoordsys_from_str(text, auth, err);
    if (begins(text, "COORDINATEOPERATION"))
        return qo_wkt2_coordop_from_str(text, auth, err);
    // A horizontal and a vertical system side by side, without a COMPOUNDCRS keyword.
    if ((qo_strstr_ci(text, "projcrs") || qo_strstr_ci(text, "geodcrs")) && qo_strstr_ci(text, "vertcrs"))
        return qo_wkt2_hvcoordsys_from_str(text, auth, err);
    if (begins(text, "GEODCRS"))
        return qo_wkt2_geogcs_from_str(text, auth, err);
    if (begins(text, "PROJCRS"))
        return qo_wkt2_projcs_from_str(text, auth, err);
    if (begins(text, "VERTCRS"))
        return qo_wkt2_vertcs_from_str(text, auth, err);
    return nullptr;
}

extern "C" void* qo_wkt2_str_to_object(int type, const char* text, const char* auth, qo_errext* err)
{
    if (!text || !(text = first_letter(text)))
        return nullptr;
    if (type == 0)
        return qo_wkt2_str_to_object_no_type(text, auth, err);
    const TypeRow* row = row_of(type);
    return row && row->reader ? row->reader(text, auth, err) : nullptr;
}

// A layout that does not fit the destination leaves the compact text.
extern "C" int qo_wkt2_object_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    if (!dst)
        return -1;
    if (size > 0)
        dst[0] = '\0';
    if (!qo_object_p(obj))
        return 0;
    if (qo_object_is_hidden(obj) && !(flags & 0x4000))
        return 0;
    const TypeRow* row = row_of(qo_object_type(obj));
    const int result = row && row->writer ? row->writer(obj, auth, flags, size, dst) : -1;
    if (result == 0 && (flags & 0x300))
        qo_str_expand_wkt(dst, "", flags, size, dst);
    return result;
}
