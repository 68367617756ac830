// The formatter table and the dispatch of object writing and reading by definition-string
// kind. A form's reader and writer are plugged into its row when they are built; until
// then writing that kind leaves the buffer empty and reading it reports invalid syntax.
#include "crs/core/qo_formatter.h"

#include "crs/core/qo_string.h"
#include "crs/wkt/qo_wkt.h"
#include "crs/wkt/qo_wkt2.h"
#include "crs/xmlproj4/qo_proj4.h"
#include "crs/xmlproj4/qo_pxml.h"

namespace {

int wkt1_writer(const void* obj, const char* auth, int flags, int len, char* buf, const qo_formatter*)
{
    return qo_wkt_object_to_str(obj, auth, flags, len, buf);
}

int wkt2_writer(const void* obj, const char* auth, int flags, int len, char* buf, const qo_formatter*)
{
    return qo_wkt2_object_to_str(obj, auth, flags, len, buf);
}

int proj4_writer(const void* obj, const char* auth, int flags, int len, char* buf, const qo_formatter*)
{
    return qo_proj4_object_to_str(obj, auth, flags, len, buf);
}

int xml_writer(const void* obj, const char* auth, int flags, int len, char* buf, const qo_formatter*)
{
    return qo_pxml_object_to_str(obj, auth, flags, len, buf);
}

}  // namespace

extern "C" {

const qo_formatter qo_formatters[] = {
    {QO_STR_WKT1, 4, wkt1_writer, qo_wkt_str_to_object},  // WKT1 reader and writer
    {QO_STR_WKT2, 4, wkt2_writer, qo_wkt2_str_to_object},  // WKT2, tried after WKT1 for the same texts
    {QO_STR_XML, 5, xml_writer, qo_pxml_str_to_object},  // XML form
    {QO_STR_PROJ4, 6, proj4_writer, qo_proj4_str_to_object},  // PROJ.4 strings
    {0, 0, nullptr, nullptr},
};

int qo_formatter_object_to_str(const void* obj, const char* auth, int flags, int len, char* buf)
{
    if (!buf)
        return 0;
    buf[0] = '\0';
    int kinds = flags & QO_STR_KIND_MASK;
    if (kinds == 0)
        kinds = QO_STR_WKT1;
    for (const qo_formatter* row = qo_formatters; row->kind != 0; ++row) {
        if (row->kind & kinds)
            return row->writer ? row->writer(obj, auth, flags, len, buf, row) : 0;
    }
    return 0;
}

void* qo_formatter_str_to_object(int mask, const char* text, const char* auth, qo_errext* err)
{
    static const char kName[] = "qo_formatter_str_to_object";
    qo_err_clear(err);
    while (text && *text && qo_isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (!text || !*text) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 456, kName);
        return nullptr;
    }
    const int type = qo_string_type(text);
    for (const qo_formatter* row = qo_formatters; row->kind != 0; ++row) {
        if (row->string_type != type || !row->reader)
            continue;
        if (void* obj = row->reader(mask, text, auth, err))
            return obj;
    }
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 463, kName);
    return nullptr;
}

}  // extern "C"
