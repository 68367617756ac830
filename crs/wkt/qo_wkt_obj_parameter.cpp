// WKT1 PARAMETER element: a named number, PARAMETER["False_Easting",500000.0]; the name
// selects the row of the parameter list (and so the slot) that the parameter fills.
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_parameter.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Checks the tokens, converts the value, reads the remaining children, and only then maps the name
// and constructs the object. A failure before the constructor call therefore returns null with no
// parameter to free.
extern "C" void* qo_wkt_parameter_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                             int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 3, {"parameter"}, "parameter", "parameter", err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    // The name must be a plain token and the value must sit right after it at the depth of the
    // element. Without both there is nothing to build, so this returns at once, while an
    // unreadable number only sets failed.
    if (is_element(t, start + 1, end) || !is_value(t, start + 2, end, depth)) {
        report(err, 450, name, name);
        return nullptr;
    }
    bool failed = false;
    bool ok = false;
    const double value = number(t->tokens[start + 2].text, &ok);
    if (!ok) {
        report(err, 475, name, t->tokens[start + 2].text);
        failed = true;
    }
    Common common;
    int i = start + 3;
    // With an error record the loop stops at the first failure, or never starts if the value was
    // bad. With a null err it walks the remaining children, and the check after the loop still
    // returns null.
    while (i < end && !(failed && err)) {
        if (!common.read(t, i, name, false, err, failed))
            i = skip(t, i, end);
    }
    if (failed)
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x8000, name, auth, orig, empty);
    qo_parameter* p = qo_parameter_new_errext(mapped, value, err);
    if (!p)
        return nullptr;
    // A name that selects a row by loose comparison takes the row's own spelling.
    const qo_parmlist_entry* row = qo_parmlist_from_name(mapped);
    // The row found for code 100047 is the exception: the parameter then keeps its mapped name
    // even if the row is spelled differently.
    if (row && row->code != 100047 && std::strcmp(row->name, mapped) != 0)
        qo_parameter_name_set(p, row->name);
    finish_header(p, orig);
    common.hand_over(p);
    return p;
}

extern "C" void* qo_wkt_parameter_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "parameter", "parameter", qo_wkt_parameter_from_tokens);
}

extern "C" int qo_wkt_parameter_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_parameter_p(obj), flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = written_name(obj, 0x8000, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    prepare_common(obj, flags, auth_buf, disp_buf);
    char header[kHeadBuf], value[40];
    qo_wkt_header(header, "PARAMETER", name);
    format_number(value, qo_parameter_value(static_cast<const qo_parameter*>(obj)));
    // The pieces stand in the order of the text: value first, then the display and authority parts
    // that prepare_common filled.
    return compose(dst, size, header, {value, disp_buf, auth_buf}, hidden_mark(obj, flags));
}
