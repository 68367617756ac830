// Single GeoPackage geometry blobs: the line-by-line text dump (type, counts and coordinates
// read straight from the WKB, every read checked against the blob's end), the 36-byte
// filter-envelope record, and the SQL functions DumpGpkgGeometry and CheckGpkgGeometry.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "shape/model/sg_status_map.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_messages.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/geopackage_checks.h"

namespace geopackage_dump {

// These statuses are negative and 0 is success, which is what lets the functions below chain their
// steps as "if (int st = ...) return st".
constexpr int kNoMemory = -12;
constexpr int kInvalidShape = -27;
constexpr int kExtendedBlob = -29;
constexpr int kUnknownType = -2006;
// Indexed by the three-bit envelope code of the header flags. 32 bytes are four doubles, 48 are
// six and 64 are eight. A code above 4 has no entry here, so S_dump refuses it before it indexes.
constexpr int kEnvelopeBytes[] = {0, 32, 48, 48, 64};
// Bytes, not characters: the buffer grows in multiples of this step, so its capacity stays even.
constexpr int64_t kTextStep = 2048;

// Growable UTF-16 text on the C heap, always zero-terminated once it has a buffer.
struct DumpText {
    // Nothing here frees the buffer. db_geopackage_geometry_dump releases it on failure and hands
    // it to the caller on success.
    WChar* text = nullptr;
    int64_t used = 0;      // bytes, terminator not counted
    int64_t capacity = 0;  // bytes
    int append(const char* piece)
    {
        // One byte of the piece becomes one two-byte unit, so add is even, and used with it.
        const int64_t add = static_cast<int64_t>(strlen(piece)) * 2;
        // Equality has to grow too. Used, add and capacity are even, so a sum below the capacity
        // leaves at least the two bytes the terminator needs.
        if (used + add >= capacity) {
            // Rounds up to the next step with room for the terminator. With 2040 bytes used and 20
            // to add, (2060 + 2049) / 2048 is 2, so the buffer becomes 4096 bytes. A sum of
            // exactly 2048 also gives 4096.
            const int64_t grown = (used + add + kTextStep + 1) / kTextStep * kTextStep;
            void* p = realloc(text, static_cast<size_t>(grown));
            // A failed realloc leaves the old block alive and still in text, so the owner can free
            // it after this status.
            if (!p) return kNoMemory;
            text = static_cast<WChar*>(p);
            capacity = grown;
        }
        WChar* out = text + used / 2;
        // The cast keeps a byte above 127 from being sign-extended into a unit such as 0xFFE9.
        for (const char* c = piece; *c; ++c) *out++ = static_cast<unsigned char>(*c);
        *out = 0;
        used += add;
        return 0;
    }
    // The attribute counts the implicit object as argument 1, so the format string is argument 2
    // and the values start at 3.
    int line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char buffer[160];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        return append(buffer);
    }
};

// Reader of WKB numbers in one byte order, never past the end.
struct Reader {
    // pos stays at or before end, and a read that fails leaves it where it was.
    const unsigned char* pos;
    const unsigned char* end;
    int order;
    bool skip(int64_t n)
    {
        // Compares the distance left rather than forming pos + n, which could point beyond the
        // buffer for a large n.
        if (n < 0 || end - pos < n) return false;
        pos += n;
        return true;
    }
    // Reads a four-byte count as unsigned: the bytes FF FF FF FF give 4294967295 and not -1, so
    // loops over it fail at the blob's end instead of being passed over.
    bool count(int64_t* n)
    {
        if (end - pos < 4) return false;
        *n = static_cast<uint32_t>(S_import_GP32i(pos, order));
        pos += 4;
        return true;
    }
    bool number(double* v)
    {
        if (end - pos < 8) return false;
        *v = S_import_GP64f(pos, order);
        pos += 8;
        return true;
    }
};

// Four blocks of seven codes: 1 to 7, 1001 to 1007, 2001 to 2007 and 3001 to 3007. A code such as
// 1000 or 1008 fails on the remainder. Passing this test also keeps type / 1000 within 0 to 3,
// which S_suffix relies on for its index.
bool S_known_type(int type) { return type >= 1 && type <= 3007 && type % 1000 >= 1 && type % 1000 <= 7; }
// Numbers per point: type 1 gives 2, types 1001 and 2001 give 3, and type 3001 gives 4, the size
// of the array in S_coordinate_line.
int S_coordinates(int type) { return 2 + (type / 1000 == 1 || type / 1000 == 2) + 2 * (type / 1000 == 3); }
const char* S_suffix(int type)
{
    static const char* const kSuffix[] = {"", " Z", " M", " ZM"};
    return kSuffix[type / 1000];
}

int S_type_line(DumpText& d, const char* word, int type) { return d.line("%s%s\n", word, S_suffix(type)); }

// One coordinate line of N numbers.
int S_coordinate_line(DumpText& d, Reader& r, int n)
{
    double v[4];
    for (int i = 0; i < n; ++i)
        if (!r.number(&v[i])) return kInvalidShape;
    switch (n) {
    case 2: return d.line("%.8lf,%.8lf\n", v[0], v[1]);
    case 3: return d.line("%.8lf,%.8lf,%.8lf\n", v[0], v[1], v[2]);
    default: return d.line("%.8lf,%.8lf,%.8lf,%.8lf\n", v[0], v[1], v[2], v[3]);
    }
}

// "%d points" and the coordinate lines of a point run.
int S_point_run(DumpText& d, Reader& r, int type)
{
    int64_t n = 0;
    if (!r.count(&n)) return kInvalidShape;
    if (int st = d.line("%lld points\n", static_cast<long long>(n))) return st;
    // The count is not compared with the blob's size beforehand. A count that is too large ends at
    // the first coordinate that would pass the end, with -27, so the work is bounded by the bytes
    // present.
    for (int64_t i = 0; i < n; ++i)
        if (int st = S_coordinate_line(d, r, S_coordinates(type))) return st;
    return 0;
}

int S_linestring(DumpText& d, Reader& r, int type)
{
    if (int st = S_type_line(d, "LINESTRING", type)) return st;
    // The count is looked at first so that an empty line prints EMPTY rather than "0 points". The
    // reader is then put back, because S_point_run reads and prints the count itself. In the empty
    // case it stays behind the count, where a following member begins.
    const unsigned char* at = r.pos;
    int64_t n = 0;
    if (!r.count(&n)) return kInvalidShape;
    if (n == 0) return d.append("EMPTY\n");
    r.pos = at;
    return S_point_run(d, r, type);
}

int S_polygon(DumpText& d, Reader& r, int type)
{
    if (int st = S_type_line(d, "POLYGON", type)) return st;
    int64_t rings = 0;
    if (!r.count(&rings)) return kInvalidShape;
    if (rings == 0) return d.append("EMPTY\n");
    if (int st = rings == 1 ? d.append("1 ring\n") : d.line("%lld rings\n", static_cast<long long>(rings))) return st;
    // A ring is laid out like a linestring body, a count and then its points, so the same routine
    // prints it. A ring without points shows as "0 points".
    for (int64_t i = 0; i < rings; ++i)
        if (int st = S_point_run(d, r, type)) return st;
    return 0;
}

// Multipoint of COUNT members: each member's 5-byte header is passed over.
int S_multipoint(DumpText& d, Reader& r, int type, int64_t count)
{
    if (int st = S_type_line(d, "MULTIPOINT", type)) return st;
    if (count == 0) return d.append("EMPTY\n");
    if (int st = d.line("%lld points\n", static_cast<long long>(count))) return st;
    for (int64_t i = 0; i < count; ++i) {
        // One byte of byte order and four of type stand before the coordinates of a member point.
        if (!r.skip(5)) return kInvalidShape;
        if (int st = S_coordinate_line(d, r, S_coordinates(type))) return st;
    }
    return 0;
}

// One member of a multi-geometry or collection, at r.pos: its own header, then its lines.
// Members that are themselves multilinestrings, multipolygons or collections are passed over.
int S_member(DumpText& d, Reader& r)
{
    int order = 0, type = 0, count = 0, header = 0;
    const int64_t left = r.end - r.pos;
    // The answered header length places the member's reader. A linestring or polygon reads its
    // count again from there, while a multipoint takes the count answered here.
    if (int st = S_wkb_get_header(r.pos, left, 1, &order, &type, &count, &header)) return st;
    if (!S_known_type(type)) return kUnknownType;
    const int base = type % 1000;
    // A nested multi-geometry prints no lines, but its full size is needed to reach the next
    // member. The "Parts" line of S_member_list still counts it.
    if (base >= 5) {
        int nested = 0;
        int64_t size = 0;
        if (int st = S_wkb_geometrycollection_get_geometry_info(r.pos, left, 1, &nested, &size)) return st;
        return r.skip(size) ? 0 : kInvalidShape;
    }
    // The member's numbers are read in its own byte order.
    Reader m{r.pos + header, r.end, order};
    int st = 0;
    switch (base) {
    case 1: st = S_type_line(d, "POINT", type); if (!st) st = S_coordinate_line(d, m, S_coordinates(type)); break;
    case 2: st = S_linestring(d, m, type); break;
    case 3: st = S_polygon(d, m, type); break;
    default: st = S_multipoint(d, m, type, static_cast<uint32_t>(count)); break;
    }
    // The member was read through its own reader, so its end is carried back. Without this the
    // next member would be parsed from the start of this one.
    r.pos = m.pos;
    return st;
}

int S_member_list(DumpText& d, Reader& r, const char* word, int type, int64_t count)
{
    if (int st = S_type_line(d, word, type)) return st;
    if (count == 0) return d.append("EMPTY\n");
    if (int st = count == 1 ? d.append("1 Part\n") : d.line("%lld Parts\n", static_cast<long long>(count))) return st;
    for (int64_t i = 0; i < count; ++i)
        if (int st = S_member(d, r)) return st;
    return 0;
}

int S_dump(const unsigned char* blob, int64_t length, DumpText& d)
{
    // The length is tested first, so the bytes after it can be read. The least blob has 17 bytes:
    // 8 of header without an envelope, then 9 of byte order, type and count.
    if (length <= 16 || blob[0] != 'G' || blob[1] != 'P' || blob[2] != 0) return kInvalidShape;
    const int flags = blob[3];
    if (flags & 0x20) return kExtendedBlob;
    if (flags & 0xC0) return kInvalidShape;  // reserved bits: a layout of a later version
    // Flags of 0x03 give kind 1, so the WKB starts at 8 + 32 = 40 and the blob needs at least 49
    // bytes. Kind 0 needs no further test, as the length check above already covers 8 + 9.
    const int kind = (flags >> 1) & 0x7;
    if (kind > 4) return kInvalidShape;
    const int offset = 8 + kEnvelopeBytes[kind];
    if (kind > 0 && length < offset + 9) return kInvalidShape;
    if (blob[offset] > 1) return kInvalidShape;
    int order = 0, type = 0, count = 0, header = 0;
    if (int st = S_wkb_get_header(blob + offset, length - offset, 1, &order, &type, &count, &header)) return st;
    // Bits 0x20, 0x40 and 0x80 were refused above, so this comes down to bit 0x10, the empty flag.
    // It zeroes the member count of the multi types. Linestrings and polygons go by their own
    // count instead.
    const bool empty = (flags & 0xF0) != 0;
    const int64_t members = empty ? 0 : static_cast<uint32_t>(count);
    if (!S_known_type(type)) return kUnknownType;
    Reader r{blob + offset + header, blob + length, order};
    switch (type % 1000) {
    // A WKB point carries no count, so the flag alone tells that it is empty.
    case 1:
        if (int st = S_type_line(d, "POINT", type)) return st;
        return empty ? d.append("EMPTY\n") : S_coordinate_line(d, r, S_coordinates(type));
    case 2: return S_linestring(d, r, type);
    case 3: return S_polygon(d, r, type);
    case 4: return S_multipoint(d, r, type, members);
    case 5: return S_member_list(d, r, "MULTILINESTRING", type, members);
    case 6: return S_member_list(d, r, "MULTIPOLYGON", type, members);
    default: return S_member_list(d, r, "MULTIPOLYGONS", type, members);
    }
}

const GlobalFuncInfo* S_info(sqlite3_context* context)
{
    return static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
}

// The message text of a database error number; numbers outside the tables read as -66.
void S_result_message(sqlite3_context* context, int number)
{
    char text[DB_MESSAGE_BYTES] = "";
    if (db_jx_error_get_string(number, text) != 0) db_jx_error_get_string(DB_INVALID_PARAMETER, text);
    // The text is a local array, so SQLite has to take its own copy.
    sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
}

// A shortage of memory is kept apart from the other statuses so that callers raise an SQL error
// and do not describe a sound geometry as damaged.
bool S_is_nomem(int status) { return status == -999 || status == kNoMemory; }

// Decodes the whole blob (PART -1) or one member, on a private copy of the coordinate
// reference; answers the decoder's status.
int S_decode(const unsigned char* blob, int64_t length, int part, const SgCoordRef* cr, int little_endian)
{
    // The feature points at the local coordinate reference, so it has to be freed before this
    // function returns. The decoded shape is thrown away, as the status is the answer.
    comp_feature f{};
    SgCoordRef local = S_bare_coordref(*cr);
    f.feature_shape.coordref = &local;
    const int st = db_geopackage_blob_part_to_compressed_feature(blob, length, part, -1, little_endian, &f, nullptr);
    S_FeatureFree(&f);
    return st;
}

// Decodes the collection member at byte *AT of the body (see
// db_geopackage_blob_member_to_compressed_feature) on a private copy of the coordinate
// reference; answers the decoder's status.
int S_decode_member(const unsigned char* blob, int64_t length, int64_t* at, const SgCoordRef* cr)
{
    comp_feature f{};
    SgCoordRef local = S_bare_coordref(*cr);
    f.feature_shape.coordref = &local;
    const int st = db_geopackage_blob_member_to_compressed_feature(blob, length, at, &f);
    S_FeatureFree(&f);
    return st;
}

// A problem of the blob is an ordinary text result, so a query can count or filter it. Wrong
// argument types, lack of memory and a failed lookup are SQL errors instead.
void S_check_geometry(sqlite3_context* context, sqlite3_value* arg)
{
    if (sqlite3_value_type(arg) == SQLITE_NULL) return sqlite3_result_null(context);
    if (sqlite3_value_type(arg) != SQLITE_BLOB)
        return db_report_message(context, "Invalid argument type, CheckGpkgGeometry");
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) return sqlite3_result_error_nomem(context);
    GeoPackageBlobHeader h;
    // The header is read first because its srs_id drives the coordinate-reference lookup below.
    if (int st = db_geopackage_blob_get_geometry_header(blob, length, &h)) {
        if (S_is_nomem(st)) return sqlite3_result_error_nomem(context);
        return sqlite3_result_text(context, "Invalid geometry type", -1, SQLITE_STATIC);
    }
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    // The lookup's statement passes the authorizer: the statement record is put back after it.
    GlobalFuncInfo snapshot = *info;
    SgCoordRef* cr = nullptr;
    int status = 0;
    const int rc = S_coordref_from_srid(sqlite3_context_db_handle(context), info, &snapshot, h.srs_id, &cr, &status);
    // Runs before either result is looked at, so the record is put back on failure as well as on
    // success.
    S_restore_execution_context(context, &snapshot);
    if (rc != SQLITE_OK) return db_report_sqlite_error(context, "CheckGpkgGeometry", rc, 1);
    if (status != 0) {
        if (status == -2018) return sqlite3_result_error_nomem(context);
        // DB_SRID_NOT_FOUND is already a database error number. Other statuses are shape-library
        // ones and have to be mapped before their message is looked up.
        return S_result_message(context, status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status));
    }
    const int little_endian = info->is_little_endian;
    // Codes 7, 1007, 2007 and 3007 are collections, whose members are decoded one at a time.
    if (h.wkb_type % 1000 == 7 && h.wkb_type >= 7 && h.wkb_type <= 3007) {
        int type = 0, count = 0;
        if (int st = db_geopackage_blob_get_info(blob, length, little_endian, &type, &count)) {
            if (S_is_nomem(st)) return sqlite3_result_error_nomem(context);
            return S_result_message(context, st);
        }
        int64_t at = 0;  // each member is found from the end of the one before
        // The part number just counts. The position lies in at, which S_decode_member takes and
        // moves on. A collection without members runs no pass and answers "OK".
        for (int part = 1; part <= count; ++part) {
            const int st = S_decode_member(blob, length, &at, cr);
            // A member that is an extended blob is no finding, and the loop goes on.
            if (st == 0 || st == kExtendedBlob) continue;
            if (S_is_nomem(st)) return sqlite3_result_error_nomem(context);
            return S_result_message(context, st);
        }
        return sqlite3_result_text(context, "OK", -1, SQLITE_STATIC);
    }
    const int st = S_decode(blob, length, -1, cr, little_endian);
    if (st == 0) return sqlite3_result_text(context, "OK", -1, SQLITE_STATIC);
    if (S_is_nomem(st)) return sqlite3_result_error_nomem(context);
    S_result_message(context, st);
}

// Unlike CheckGpkgGeometry, a malformed blob is an SQL error here, since there is no dump to
// return.
void S_dump_geometry(sqlite3_context* context, sqlite3_value* arg)
{
    if (sqlite3_value_type(arg) == SQLITE_NULL) return sqlite3_result_null(context);
    if (sqlite3_value_type(arg) != SQLITE_BLOB)
        return db_report_message(context, "Invalid argument type, DumpGpkgGeometry");
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) return sqlite3_result_error_nomem(context);
    WChar* text = nullptr;
    int64_t bytes = 0;
    const int st = db_geopackage_geometry_dump(blob, length, S_info(context)->is_little_endian, &text, &bytes);
    if (S_is_nomem(st)) return sqlite3_result_error_nomem(context);
    // A shape-library status is reported as the database error it stands for.
    if (st) return db_report_kiv_error(context, "DumpGpkgGeometry", st <= -2000 ? JXS_map_shape_error_to_kiv(st) : st, 1);
    // SQLite copies the text, so the buffer is freed right after. The error exits above need no
    // free, because a failed dump leaves text null.
    if (bytes < 1) sqlite3_result_null(context);
    else sqlite3_result_text16(context, text, static_cast<int>(bytes), SQLITE_TRANSIENT);
    free(text);
}

}  // namespace geopackage_dump

using namespace geopackage_dump;

extern "C" int db_geopackage_geometry_dump(const unsigned char* blob, int64_t length, int, WChar** text,
                                           int64_t* bytes)
{
    *text = nullptr;
    *bytes = 0;
    DumpText d;
    const int st = S_dump(blob, length, d);
    // Lines written before the failure are dropped, so a caller sees a full dump or none.
    if (st) {
        free(d.text);
        return st;
    }
    *text = d.text;
    *bytes = d.used;
    return 0;
}

extern "C" void db_envelope_to_blob(const SgEnvelope* e, unsigned char* out)
{
    // The layout adds up to 2 + 2 + 4 * 8 = 36 bytes, DB_ENVELOPE_BLOB_BYTES, which the caller's
    // buffer must hold. The doubles start at byte 4, so memcpy is used and no alignment is asked
    // of the buffer.
    const int16_t one = 1;
    memcpy(out, &one, 2);
    out[2] = out[3] = 0;
    const double values[4] = {e->minx, e->miny, e->maxx, e->maxy};
    memcpy(out + 4, values, sizeof values);
}

extern "C" void S_DumpGpkgGeometry_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Reads argv[0] without looking at the argument count, so the function has to be registered
    // with an argument.
    S_dump_geometry(context, argv[0]);
}

extern "C" void S_CheckGpkgGeometry_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_check_geometry(context, argv[0]);
}
