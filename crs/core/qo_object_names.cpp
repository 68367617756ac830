// Names of the object types and statuses, and the conversions between values, names,
// abbreviations, macro names and words. Look-ups by name take the first matching row,
// so the row order of the tables is part of their meaning.
#include <cstdlib>

#include "crs/core/qo_header.h"
#include "crs/core/qo_string.h"

extern "C" {

// Translates object type values and status values to text and back by walking two constant tables.
// Both directions read the same rows: type_row and type_by_text serve the type functions,
// status_row the two that turn a status into text, while qo_string_to_status walks its table
// itself. Each table ends in a marker row, value 0 for types and -1 for statuses, which must stay
// last because the loops have no other bound. Failed look-ups answer "" or 0, not null.
const qo_name_type qo_name_types[] = {
    {0x1, "geogcs", "gcs"},         {0x2, "projcs", "pcs"},
    {0x3, "coordsys", "crs"},       {0x8, "vertcs", "vcs"},
    {0x4, "geoxyzcs", "xyz"},       {0x10, "hvcoordsys", "hvc"},
    {0x20, "datum", "dat"},         {0x40, "vdatum", "vdt"},
    {0x60, "hvdatum", "hvd"},       {0x80, "geogtran", "gtf"},
    {0x80000, "verttran", "vtf"},   {0x80080, "transform", "tfm"},
    {0x100, "linunit", "lin"},      {0x200, "angunit", "ang"},
    {0x8000000, "timeunit", "tim"}, {0x200000, "paramunit", "prm"},
    {0x400000, "scaleunit", "daz"}, {0x4000000, "areaunit", "are"},
    {0x8600300, "unit", "uni"},     {0x400, "primem", "pri"},
    {0x800, "spheroid", "sph"},     {0x1000, "method", "mth"},
    {0x2000, "htmethod", "htm"},    {0x100000, "vtmethod", "vtm"},
    {0x4000, "projection", "prj"},  {0x8000, "parameter", "par"},
    {0x10000, "authority", "ath"},  {0x800000, "dispname", "dsp"},
    {0x20000, "adjhcs", "adj"},     {0x40000, "array", "arr"},
    {0x10000000, "axis", "axi"},    {0x1000000, "metadata", "mda"},
    {0x2000000, "extent", "ext"},   {0, nullptr, nullptr},
};

const qo_name_status qo_name_statuses[] = {
    {QO_STATUS_NONE, "QO_STATUS_NONE", "none"},
    {QO_STATUS_NEW, "QO_STATUS_NEW", "new"},
    {QO_STATUS_STRING, "QO_STATUS_STRING", "string"},
    {QO_STATUS_CODE, "QO_STATUS_CODE", "code"},
    {QO_STATUS_USER, "QO_STATUS_USER", "user"},
    {QO_STATUS_CODECHANGE, "QO_STATUS_CODECHANGE", "codechange"},
    {QO_STATUS_DISCONTINUED, "QO_STATUS_DISCONTINUED", "discontinued"},
    {QO_STATUS_DEAD, "QO_STATUS_DEAD", "dead"},
    {QO_STATUS_DONOTUSE, "QO_STATUS_DONOTUSE", "do_not_use"},
    {-1, nullptr, nullptr},
};

}  // extern "C"

namespace {

const qo_name_type* type_row(int type)
{
    // Types are compared as whole values, not bit by bit: 0x60 finds "hvdatum", though its bits
    // are those of "datum" (0x20) and "vdatum" (0x40) together.
    if (type <= 0)
        return nullptr;
    for (const qo_name_type* row = qo_name_types; row->value != 0; ++row)
        if (row->value == type)
            return row;
    return nullptr;
}

int type_by_text(const char* text, bool accept_abbr)
{
    if (!text || !*text)
        return 0;
    for (const qo_name_type* row = qo_name_types; row->value != 0; ++row) {
        // Both columns of a row are tried before the next row, so an earlier abbreviation would
        // win over a later full name.
        if (qo_strcmp_i(text, row->name) == 0 || (accept_abbr && qo_strcmp_i(text, row->abbr) == 0))
            return row->value;
    }
    return 0;
}

// The row of a status: none when its low 8 bits are 0, else the row of status & 0x7F.
const qo_name_status* status_row(int status)
{
    // Bits above the low 8 are ignored, so 0x100 has no row. 0x80 passes this test and is then
    // looked up as 0.
    if ((status & 0xFF) == 0)
        return nullptr;
    for (const qo_name_status* row = qo_name_statuses; row->value != -1; ++row)
        if (row->value == (status & 0x7F))
            return row;
    return nullptr;
}

}  // namespace

extern "C" {

const char* qo_type_to_name(int type)
{
    const qo_name_type* row = type_row(type);
    return row ? row->name : "";
}

const char* qo_type_to_abbr(int type)
{
    const qo_name_type* row = type_row(type);
    return row ? row->abbr : "";
}

int qo_name_to_type(const char* text)
{
    return type_by_text(text, false);
}

// Full names are accepted too: "pcs" and "projcs" both give 0x2 here, while qo_name_to_type knows
// only "projcs".
int qo_abbr_to_type(const char* text)
{
    return type_by_text(text, true);
}

const char* qo_status_to_string(int status)
{
    const qo_name_status* row = status_row(status);
    return row ? row->word : "";
}

const char* qo_status_to_macro(int status)
{
    const qo_name_status* row = status_row(status);
    return row ? row->macro : "";
}

int qo_string_to_status(const char* text)
{
    if (!text || !*text)
        return 0;
    // A leading digit makes the text a number, cut to its low 8 bits and not checked against the
    // table: "300" gives 300 & 0xFF = 44. The cast keeps bytes above 0x7F from becoming negative
    // where char is signed.
    if (qo_isdigit(static_cast<unsigned char>(*text)))
        return std::atoi(text) & 0xFF;
    for (const qo_name_status* row = qo_name_statuses; row->value != -1; ++row)
        if (qo_strcmp_i(text, row->word) == 0 || qo_strcmp_i(text, row->macro) == 0)
            return row->value;
    return 0;
}

}  // extern "C"
