// WKT1 entry points of the definition-string formatter table: reading by object type or
// by the text's leading keyword, and writing by the object's type, with the optional
// pretty printing of the whole text done here and nowhere else.
#include "crs/core/qo_object.h"
#include "crs/wkt/qo_wkt.h"

namespace {

using TextReader = void* (*)(const char*, const char*, qo_errext*);
using Writer = int (*)(const void*, const char*, int, int, char*);

// Ties a type value to the functions that read and write it, so that one table serves both
// directions and a new type needs one row here, plus a keyword row if it is to be found from its
// text.
struct TypeRow {
    int type;
    TextReader reader;
    Writer writer;  // null for the unions, which are never an object's own type
};

// Types are single bits and a union is the sum of its members: 0x3 is 0x1 + 0x2, 0x60 is 0x20 +
// 0x40. The general unit, 0x8600300, joins 0x100, 0x200, 0x200000, 0x400000 and 0x8000000, so the
// area unit 0x4000000 is not part of it.
const TypeRow kTypes[] = {
    {0x1, qo_wkt_geogcs_from_str, qo_wkt_geogcs_to_str},
    {0x2, qo_wkt_projcs_from_str, qo_wkt_projcs_to_str},
    {0x3, qo_wkt_coordsys_from_str, nullptr},
    {0x4, qo_wkt_geoxyzcs_from_str, qo_wkt_geoxyzcs_to_str},
    {0x8, qo_wkt_vertcs_from_str, qo_wkt_vertcs_to_str},
    {0x10, qo_wkt_hvcoordsys_from_str, qo_wkt_hvcoordsys_to_str},
    {0x20, qo_wkt_datum_from_str, qo_wkt_datum_to_str},
    {0x40, qo_wkt_vdatum_from_str, qo_wkt_vdatum_to_str},
    {0x60, qo_wkt_hvdatum_from_str, nullptr},
    {0x80, qo_wkt_geogtran_from_str, qo_wkt_geogtran_to_str},
    {0x80080, qo_wkt_transform_from_str, nullptr},
    {0x80000, qo_wkt_verttran_from_str, qo_wkt_verttran_to_str},
    {0x20000, qo_wkt_adjhcs_from_str, qo_wkt_adjhcs_to_str},
    {0x100, qo_wkt_linunit_from_str, qo_wkt_linunit_to_str},
    {0x200, qo_wkt_angunit_from_str, qo_wkt_angunit_to_str},
    {0x400, qo_wkt_primem_from_str, qo_wkt_primem_to_str},
    {0x800, qo_wkt_spheroid_from_str, qo_wkt_spheroid_to_str},
    {0x1000, qo_wkt_method_from_str, qo_wkt_method_to_str},
    {0x2000, qo_wkt_htmethod_from_str, qo_wkt_htmethod_to_str},
    {0x4000, qo_wkt_projection_from_str, qo_wkt_projection_to_str},
    {0x8000, qo_wkt_parameter_from_str, qo_wkt_parameter_to_str},
    {0x10000, qo_wkt_authority_from_str, qo_wkt_authority_to_str},
    {0x40000, qo_wkt_array_from_str, qo_wkt_array_to_str},
    {0x100000, qo_wkt_vtmethod_from_str, qo_wkt_vtmethod_to_str},
    {0x200000, qo_wkt_paramunit_from_str, qo_wkt_paramunit_to_str},
    {0x400000, qo_wkt_scaleunit_from_str, qo_wkt_scaleunit_to_str},
    {0x800000, qo_wkt_dispname_from_str, qo_wkt_dispname_to_str},
    {0x1000000, qo_wkt_metadata_from_str, qo_wkt_metadata_to_str},
    {0x4000000, qo_wkt_areaunit_from_str, qo_wkt_areaunit_to_str},
    {0x8000000, qo_wkt_timeunit_from_str, qo_wkt_timeunit_to_str},
    {0x8600300, qo_wkt_unit_from_str, qo_wkt_unit_to_str},
};

// Matches the whole value, not single bits: 0x3 finds its own row, while a mix without a row, such
// as 0x9, gives null.
const TypeRow* row_of(int type)
{
    for (const TypeRow& row : kTypes)
        if (row.type == type)
            return &row;
    return nullptr;
}

// Keywords tried in order after the compound tests; the first the text begins with wins.
struct KeywordRow {
    const char* keyword;
    int type;
};
// No keyword in this table begins with another one, so the order of rows does not change the
// result. A new keyword that is the start of a longer one has to come after it.
const KeywordRow kKeywords[] = {
    {"GEOGTRAN", 0x80},    {"PROJCS", 0x2},       {"GEOGCS", 0x1},       {"VERTCS", 0x8},
    {"GEOXYZCS", 0x4},     {"DATUM", 0x20},
    {"VDATUM", 0x40},      {"VERT_DATUM", 0x40},  {"ANGUNIT", 0x200},     {"LINUNIT", 0x100},
    {"TIMEUNIT", 0x8000000}, {"PARAMUNIT", 0x200000}, {"SCALEUNIT", 0x400000},
    {"AREAUNIT", 0x4000000}, {"UNIT", 0x8600300},   {"PRIMEM", 0x400},      {"SPHEROID", 0x800},
    {"ELLIPSOID", 0x800},  {"METHOD", 0x1000},    {"HTMETHOD", 0x2000},   {"PROJECTION", 0x4000},
    {"PARAMETER", 0x8000}, {"AUTHORITY", 0x10000}, {"DISPNAME", 0x800000}, {"METADATA", 0x1000000},
    {"ARRAY", 0x40000},    {"VTMETHOD", 0x100000},
};

// Skips blanks, digits, brackets and other signs before the first letter; null when the text has
// no letter. The text itself must not be null, which both callers test first.
const char* first_letter(const char* text)
{
    while (*text && !qo_isalpha(static_cast<unsigned char>(*text)))
        ++text;
    return *text ? text : nullptr;
}

}  // namespace

extern "C" void* qo_wkt_str_to_object_no_type(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !(text = first_letter(text)))
        return nullptr;
    // This and the VERTTRAN test come before the compound test, which searches the whole text: an
    // element of either kind with a GEOGCS and a VERTCS somewhere inside would otherwise be taken
    // for a compound system.
    if (qo_strncmp_ci2(text, "ADJHCS") == 0)
        return qo_wkt_adjhcs_from_str(text, auth, err);
    if (qo_strncmp_ci2(text, "VERTTRAN") == 0)
        return qo_wkt_verttran_from_str(text, auth, err);
    // A compound system by keyword, or a horizontal and a vertical system side by side.
    if (qo_strncmp_ci2(text, "HVCOORDSYS") == 0 || qo_strncmp_ci2(text, "COMPD_CS") == 0 ||
        ((qo_strstr_ci(text, "projcs") || qo_strstr_ci(text, "geogcs")) && qo_strstr_ci(text, "vertcs")))
        return qo_wkt_hvcoordsys_from_str(text, auth, err);
    for (const KeywordRow& k : kKeywords) {
        if (qo_strncmp_ci2(text, k.keyword) == 0) {
            const TypeRow* row = row_of(k.type);
            return row && row->reader ? row->reader(text, auth, err) : nullptr;
        }
    }
    return nullptr;
}

// A nonzero type alone picks the reader, whatever keyword the text begins with; type 0 leaves the
// choice to the keyword. A type without a row gives null, and nothing is reported in err.
extern "C" void* qo_wkt_str_to_object(int type, const char* text, const char* auth, qo_errext* err)
{
    if (!text || !(text = first_letter(text)))
        return nullptr;
    if (type == 0)
        return qo_wkt_str_to_object_no_type(text, auth, err);
    const TypeRow* row = row_of(type);
    return row && row->reader ? row->reader(text, auth, err) : nullptr;
}

// The text is emptied before the object is looked at, so the returns of 0 for something that is
// not an object, or for a hidden one without flag 0x4000, leave an empty string. A missing buffer
// or a type that cannot be written gives -1 instead.
extern "C" int qo_wkt_object_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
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
    if (!row || !row->writer)
        return -1;
    // Parents call the writers of their children directly and not this function, so nested text
    // arrives compact and the layout runs once, over the finished whole, and only when the writer
    // returned 0.
    const int result = row->writer(obj, auth, flags, size, dst);
    // Laid out in place; a layout that does not fit leaves the compact text.
    if (result == 0 && (flags & 0x300))
        qo_str_expand_wkt(dst, "", flags, size, dst);
    return result;
}
