// WKT2 elements carried by a metadata object: the usage area AREA["name"], the bounding
// box BBOX[south,west,north,east] in degrees and the operation accuracy
// OPERATIONACCURACY[metres]. Each reads into a metadata object of its own, which the
// system and operation readers join into one; the metadata writer gives the three
// elements of one object side by side.
#include <cmath>
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_string.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_metadata_impl {

// Each of the three element readers turns its tokens into a partial metadata object and leaves the
// values it did not read at zero or at an empty name. The merge function takes up to three such
// partials, builds one object from them and deletes them. In the other direction the metadata
// writer runs the three element writers on one object and joins their texts with commas. An empty
// name, a box of zeros and an accuracy of 0 thus mean "not given", and readers, merge and writers
// have to agree on that.
constexpr int kExtentType = 0x2000000;  // synonyms of area names

// False means the caller must stop and return result as it stands; the writers here read the
// object's fields only after this test has accepted it as metadata.
bool writable(const void* obj, int flags, int size, char* dst, int* result)
{
    return qo_wkt::start_write(obj, qo_metadata_p(obj) != 0, flags, size, dst, result);
}

// Status and kind of an object read without a looked-up name.
void* finish_plain(qo_metadata* md)
{
    // Null passes straight through, so a reader can wrap the constructor call and still return
    // null when that fails.
    if (md) {
        qo_header_set_status(md, 2);
        qo_header_set_str_type(md, qo_wkt2::kStrWkt2);
    }
    return md;
}

}  // namespace qo_wkt2_metadata_impl

using namespace qo_wkt2_metadata_impl;

extern "C" int qo_wkt2_metadata_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"metadata"}) ? 1 : 0;
}

extern "C" int qo_wkt2_area_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"area"}) ? 1 : 0;
}

extern "C" int qo_wkt2_bbox_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"bbox"}) ? 1 : 0;
}

extern "C" int qo_wkt2_accuracy_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"operationaccuracy"}) ? 1 : 0;
}

extern "C" void* qo_wkt2_area_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                         int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"area"}, "area", "area", err);
    if (end < 0)
        return nullptr;
    char orig[80], empty[80] = "";
    // The looked-up name goes into the object, while orig goes to finish, from where the merge
    // later prefers it.
    const char* mapped = qo_wkt::map_name(kExtentType, t->tokens[start + 1].text, auth, orig, empty);
    const qo_gcs_extent zero{0, 0, 0, 0, 0, 0};
    qo_metadata* md = qo_metadata_new_errext(mapped, &zero, 0, 0.0, err);
    if (!md)
        return nullptr;
    qo_wkt2::Own no_id;
    qo_wkt2::finish(md, orig, no_id);
    return md;
}

// The text's order is latitude before longitude (lower left, upper right); the values
// are taken as degrees without a check (text that is not a number reads as 0), but an
// infinity or NaN is refused.
extern "C" void* qo_wkt2_bbox_from_tokens(const qo_wkt_tokens* t, const char*, int start, int* next,
                                         qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 5, {"bbox"}, "bbox", "bbox", err);
    if (end < 0)
        return nullptr;
    double v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = qo_atod(t->tokens[start + 1 + k].text);
        // Refused before an object exists, so there is nothing to free; a NaN west would also read
        // as "no box" in the writer.
        if (!std::isfinite(v[k])) {
            qo_wkt::report(err, 475, "bbox", t->tokens[start + 1 + k].text);
            return nullptr;
        }
    }
    // The extent holds longitude before latitude, so the pairs are swapped: BBOX[49.5,-8,61,2]
    // gives v = {49.5,-8,61,2} and an extent starting -8, 49.5, 2, 61. The writer swaps them back.
    const qo_gcs_extent ext{v[1], v[0], v[3], v[2], 0.0, qo_wkt2::kDegree};
    return finish_plain(qo_metadata_new_errext("", &ext, 0, 0.0, err));
}

extern "C" void* qo_wkt2_accuracy_from_tokens(const qo_wkt_tokens* t, const char*, int start,
                                             int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"operationaccuracy"}, "operationaccuracy",
                                  "operationaccuracy", err);
    if (end < 0)
        return nullptr;
    const qo_gcs_extent zero{0, 0, 0, 0, 0, 0};
    const double accuracy = qo_atod(t->tokens[start + 1].text);
    if (!std::isfinite(accuracy)) {
        qo_wkt::report(err, 475, "operationaccuracy", t->tokens[start + 1].text);
        return nullptr;
    }
    return finish_plain(qo_metadata_new_errext("", &zero, 0, accuracy, err));
}

extern "C" void* qo_wkt2_area_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "area", nullptr, "area", qo_wkt2_area_from_tokens);
}

extern "C" void* qo_wkt2_bbox_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "bbox", nullptr, "bbox", qo_wkt2_bbox_from_tokens);
}

extern "C" void* qo_wkt2_accuracy_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "operationaccuracy", nullptr, "operationaccuracy",
                              qo_wkt2_accuracy_from_tokens);
}

extern "C" int qo_wkt2_area_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    // The type test has to come first, as the name is read from obj. Metadata read from a BBOX or
    // an accuracy alone has an empty name and gives no AREA.
    if (!writable(obj, flags, size, dst, &result) || !*qo_header_get_name(obj))
        return result;
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, kExtentType, auth, flags, nbuf);
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "AREA", name);
    return qo_wkt::compose(dst, size, head, {}, qo_wkt::hidden_mark(obj, flags));
}

// A box of four zeros is the extent of metadata joined without a box: nothing is written.
extern "C" int qo_wkt2_bbox_to_str(const void* obj, const char*, int flags, int size, char* dst)
{
    int result;
    if (!writable(obj, flags, size, dst, &result))
        return result;
    const qo_gcs_extent* e = qo_metadata_gcs_extent_ptr(static_cast<const qo_metadata*>(obj));
    // All four sides must be 0 to count as no box, so 0,0,10,10 is still written.
    if (!e || std::isnan(e->west) || (e->south == 0 && e->west == 0 && e->north == 0 && e->east == 0))
        return 0;
    char head[qo_wkt::kHeadBuf];
    // n is the end of the text so far. After "BBOX[" it is 5, after 49.5 it is 9; the comma then
    // overwrites the terminator and the next number starts at 10. The closing bracket is left to
    // compose.
    int n = qo_wkt2_header(head, "BBOX", nullptr);
    const double v[4] = {e->south, e->west, e->north, e->east};
    for (int k = 0; k < 4; ++k) {
        if (k)
            head[n++] = ',';
        qo_dtoa(head + n, 16, v[k]);
        n += static_cast<int>(std::strlen(head + n));
    }
    return qo_wkt::compose(dst, size, head, {}, qo_wkt::hidden_mark(obj, flags));
}

extern "C" int qo_wkt2_accuracy_to_str(const void* obj, const char*, int flags, int size, char* dst)
{
    int result;
    if (!writable(obj, flags, size, dst, &result))
        return result;
    const double acc = qo_metadata_accuracy(static_cast<const qo_metadata*>(obj));
    // Metadata made without an accuracy holds 0 here, so 0 is not written as a value.
    if (acc == 0.0)
        return 0;
    char head[64];
    const int n = qo_wkt2_header(head, "OPERATIONACCURACY", nullptr);
    qo_dtoa(head + n, 16, acc);
    return qo_wkt::compose(dst, size, head, {}, qo_wkt::hidden_mark(obj, flags));
}

extern "C" int qo_wkt2_metadata_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!writable(obj, flags, size, dst, &result))
        return result;
    char area[qo_wkt2::kSmallBuf], bbox[qo_wkt2::kSmallBuf], acc[qo_wkt2::kSmallBuf];
    qo_wkt2_area_to_str(obj, auth, flags, sizeof area, area);
    qo_wkt2_bbox_to_str(obj, auth, flags, sizeof bbox, bbox);
    qo_wkt2_accuracy_to_str(obj, auth, flags, sizeof acc, acc);
    int len = 0;
    // Adds up the joined length, with one comma before each piece but the first: pieces of 12, 0
    // and 22 characters give 12 + 1 + 22 = 35, which needs a size of 36.
    for (const char* piece : {area, bbox, acc})
        if (*piece)
            len += (len ? 1 : 0) + static_cast<int>(std::strlen(piece));
    if (len + 1 > size)
        return len;  // dst was emptied by the first step
    int n = 0;
    // This must pick pieces and commas just as the length loop did, since the size was checked
    // against that sum alone.
    for (const char* piece : {area, bbox, acc}) {
        if (!*piece)
            continue;
        if (n)
            dst[n++] = ',';
        n += qo_strcpy(dst + n, piece);
    }
    dst[n] = '\0';
    return 0;
}

// Takes over its arguments: once one of them is given, those passed are deleted even when the new
// object cannot be made, so callers must not use them afterwards. With none given there is no
// metadata at all.
extern "C" void* qo_wkt2_merge_metadatas(void* area, void* bbox, void* accuracy)
{
    if (!area && !bbox && !accuracy)
        return nullptr;
    const qo_metadata* a = static_cast<const qo_metadata*>(area);
    const qo_metadata* b = static_cast<const qo_metadata*>(bbox);
    const double acc = accuracy ? qo_metadata_accuracy(static_cast<const qo_metadata*>(accuracy)) : 0.0;
    const char* name = "";
    if (qo_metadata_p(a)) {
        // The name as first given wins over the looked-up one. It points into area, which must
        // therefore live until the new object is built.
        const char* orig = qo_header_get_orig_name(a);
        name = *orig ? orig : qo_header_get_name(a);
    }
    qo_gcs_extent ext{0, 0, 0, 0, 0, 0};
    if (const qo_gcs_extent* e = b ? qo_metadata_gcs_extent_ptr(b) : nullptr)
        ext = *e;
    qo_metadata* md = qo_metadata_new(name, &ext, 0, acc);
    qo_object_del(area);
    qo_object_del(bbox);
    qo_object_del(accuracy);
    return md;
}
