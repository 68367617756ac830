// WKT1 ARRAY element: a named count and up to 16 numbers, the coefficients of the
// horizontal method of an adjusted system. ARRAY["a",3,1.0,2.0,3.0,DISPNAME[...]].
#include <cstdio>
#include <cstdlib>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_header.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Reads and writes a named list of at most 16 numbers preceded by its count. The token reader
// first holds the count against the values that follow, then converts them, and after that looks
// among the remaining tokens for a display name. The writer sends the count, the values and the
// display name through one list of text pieces.
extern "C" void* qo_wkt_array_from_tokens(const qo_wkt_tokens* t, const char*, int start, int* next,
                                         qo_errext* err)
{
    const int end = begin(t, start, next, 3, {"array"}, "array", "array", err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    if (is_element(t, start + 1, end) || !is_value(t, start + 2, end, depth)) {
        report(err, 448, name, name);
        return nullptr;
    }
    // Text that is no number becomes 0 here, so a bad count followed by values is refused by the
    // comparison below.
    const int count = static_cast<int>(std::strtol(t->tokens[start + 2].text, nullptr, 10));
    int i = start + 3;
    int nvalues = 0;
    // The run ends at the first token that is not a plain value, such as a DISPNAME element.
    while (is_value(t, i + nvalues, end, depth))
        ++nvalues;
    // ARRAY["a",3,1.0,2.0] has two values against a count of 3 and gives 425. Passing this test
    // also keeps the count within 0 to 16, which the fixed array below relies on.
    if (nvalues != count || count > 16) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 425, name, "%s: %d", name, count);
        return nullptr;
    }
    bool failed = false;
    double values[16] = {};
    // i moves along with k, so it stands on the first token after the values when the loop ends. A
    // bad number does not stop the loop; the rest are still converted.
    for (int k = 0; k < nvalues; ++k, ++i) {
        bool ok = false;
        values[k] = number(t->tokens[i].text, &ok);
        if (!ok) {
            report(err, 475, name, t->tokens[i].text);
            failed = true;
        }
    }
    Own dispname;
    while (i < end && !(failed && err)) {
        if (keyword_is(t->tokens[i].text, {"DISPNAME"}) && is_element(t, i, end))
            read_child(t, i, end, dispname, 470, name, qo_wkt_dispname_from_tokens, nullptr, err, failed);
        else
            i = skip(t, i, end);
    }
    // Tested without regard to err, so a bad value yields no array even when nobody asked for a
    // report.
    if (failed)
        return nullptr;
    qo_array* a = qo_array_new_errext(name, count, values, err);
    if (!a)
        return nullptr;
    finish_header(a, nullptr);
    if (dispname)
        qo_object_dispname_set(a, static_cast<qo_dispname*>(dispname.release()));
    return a;
}

extern "C" void* qo_wkt_array_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "array", "array", qo_wkt_array_from_tokens);
}

extern "C" int qo_wkt_array_to_str(const void* obj, const char*, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_array_p(obj), flags, size, dst, &result))
        return result;
    const qo_array* a = static_cast<const qo_array*>(obj);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    // The authority buffer is filled only because prepare_common takes one; it is not among the
    // pieces composed.
    prepare_common(obj, flags & ~0x3, auth_buf, disp_buf);
    const int count = qo_array_num_values(a);
    const double* values = qo_array_values_pointer(a);
    // Room for the count and 16 values, and in pieces one more for the display name. A count of 3
    // uses nums[0] to nums[3], puts the display name in pieces[4] and leaves n at 5.
    char nums[17][40];
    const char* pieces[18];
    std::snprintf(nums[0], sizeof nums[0], "%d", count);
    pieces[0] = nums[0];
    int n = 1;
    for (int k = 0; k < count && k < 16; ++k) {
        format_number(nums[k + 1], values[k]);
        pieces[n++] = nums[k + 1];
    }
    pieces[n++] = disp_buf;
    char header[kHeadBuf];
    qo_wkt_header(header, "ARRAY", qo_header_get_name(obj));
    return compose(dst, size, header, pieces, n, hidden_mark(obj, flags));
}
