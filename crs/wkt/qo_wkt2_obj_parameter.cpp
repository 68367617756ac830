// WKT2 PARAMETER element, a named number taken as written whatever unit child it has:
// PARAMETER["False_Easting",500000.0]; and PARAMETERFILE, the file of a grid-based
// method, held as the dataset parameter "Dataset_<file name>" of value 0:
// PARAMETERFILE["ntv2_0.gsb"]. A dataset parameter is always written as PARAMETERFILE.
#include <cstdio>
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_parameter.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_parameter_impl {

constexpr int kDatasetCode = 100047;
constexpr char kDatasetPrefix[] = "Dataset_";
constexpr int kDatasetPrefixLen = 8;

}  // namespace qo_wkt2_parameter_impl

using namespace qo_wkt2_parameter_impl;

extern "C" int qo_wkt2_parameter_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"parameter"}) ? 1 : 0;
}

extern "C" int qo_wkt2_paramfile_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"parameterfile"}) ? 1 : 0;
}

// A value that is not a number is noted and the children are still read; a name in no
// row of the parameter list gives a parameter of code -1.
extern "C" void* qo_wkt2_parameter_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                              int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 3, {"parameter"}, "parameter", "parameter", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    if (t->tokens[start + 2].depth != t->tokens[start + 1].depth) {
        qo_wkt::report(err, 450, name, name);
        return nullptr;
    }
    qo_wkt2::ReadState st;
    bool ok = false;
    const double value = qo_wkt::number(t->tokens[start + 2].text, &ok);
    if (!ok) {
        qo_wkt::report(err, 475, name, t->tokens[start + 2].text);
        st.noted = true;
    }
    qo_wkt2::Own id;
    for (int i = start + 3; i < end && st.go_on(err);) {
        if (!qo_wkt2::read_id(t, i, end, id, name, err, st))
            i = qo_wkt::skip(t, i, end);
    }
    if (st.any())
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x8000, name, auth, orig, empty);
    qo_parameter* p = qo_parameter_new_errext(mapped, value, err);
    if (!p)
        return nullptr;
    qo_wkt2::finish(p, orig, id);
    return p;
}

// The name is the file name behind "Dataset_" (cut to the header's 79 characters); it is
// kept as read and checked only when a grid file is opened by it.
extern "C" void* qo_wkt2_paramfile_from_tokens(const qo_wkt_tokens* t, const char*, int start,
                                              int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"parameterfile"}, "parameterfile",
                                  "parameterfile", err);
    if (end < 0)
        return nullptr;
    const char* file = t->tokens[start + 1].text;
    qo_wkt2::ReadState st;
    qo_wkt2::Own id;
    for (int i = start + 2; i < end && st.go_on(err);) {
        if (!qo_wkt2::read_id(t, i, end, id, file, err, st))
            i = qo_wkt::skip(t, i, end);
    }
    if (st.any())
        return nullptr;
    char name[QO_HEADER_NAME_SIZE];
    if (qo_strncmp_i2(file, kDatasetPrefix) == 0)
        qo_strncpy(name, file, sizeof name);
    else
        std::snprintf(name, sizeof name, "%s%s", kDatasetPrefix, file);
    qo_parameter* p = qo_parameter_new_errext(name, 0.0, err);
    if (!p)
        return nullptr;
    qo_wkt2::finish(p, nullptr, id);
    return p;
}

extern "C" void* qo_wkt2_parameter_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "parameter", nullptr, "parameter",
                              qo_wkt2_parameter_from_tokens);
}

extern "C" void* qo_wkt2_paramfile_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "parameterfile", nullptr, "parameterfile",
                              qo_wkt2_paramfile_from_tokens);
}

extern "C" int qo_wkt2_parameter_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return qo_wkt2::parameter_text(obj, auth, flags, nullptr, size, dst);
}

// The systems that know the unit of a value (a projected system's conversion) write it
// after the value, so that readers taking a unit-less value in metres read it right.
int qo_wkt2::parameter_text(const void* obj, const char* auth, int flags, const char* unit, int size,
                            char* dst)
{
    if (qo_parameter_p(obj) && qo_object_code(obj) == kDatasetCode)
        return qo_wkt2_paramfile_to_str(obj, auth, flags, size, dst);
    int result;
    if (!qo_wkt::start_write(obj, qo_parameter_p(obj) != 0, flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x8000, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    qo_wkt2::id_text(obj, flags, id);
    char head[qo_wkt::kHeadBuf], value[40];
    qo_wkt2_header(head, "PARAMETER", name);
    qo_dtoa(value, 16, qo_parameter_value(static_cast<const qo_parameter*>(obj)));
    return qo_wkt::compose(dst, size, head, {value, unit, id}, qo_wkt::hidden_mark(obj, flags));
}

// The parameter's own name without its "Dataset_" prefix; no synonyms, no first-given name.
extern "C" int qo_wkt2_paramfile_to_str(const void* obj, const char*, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_parameter_p(obj) != 0, flags, size, dst, &result))
        return result;
    const char* name = qo_header_get_name(obj);
    if (qo_strncmp_i2(name, kDatasetPrefix) == 0)
        name += kDatasetPrefixLen;
    char id[qo_wkt2::kSmallBuf];
    qo_wkt2::id_text(obj, flags, id);
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "PARAMETERFILE", name);
    return qo_wkt::compose(dst, size, head, {id}, qo_wkt::hidden_mark(obj, flags));
}
