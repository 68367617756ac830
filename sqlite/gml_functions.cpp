// ST_AsGML and ST_GeomFromGML: geometries written as GML 3 and read from GML through
// GDAL/OGR, with well-known binary between the shape library and OGR. The SRID of read GML
// comes from its srsName, read only in the EPSG forms (and OGC's CRS84, WGS 84 longitude first)
// and looked up as "EPSG:n", so no text from the GML reaches GDAL's general spatial-reference
// reader (which reads files and URLs).
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_metadata.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/wkb.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/error_reporting.h"
#include "sqlite/gdal_binding.h"
#include "sqlite/gdal_functions.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_types.h"
#include "sqlite/readable_lines.h"

namespace {

constexpr int kUnknownSrid = -9999;
constexpr int kNativeDefaultSrid = 500000;
constexpr int kGeoPackageDefaultSrid = 0;
constexpr size_t kSrsNameBytes = 256;

// GDAL's reason for refusing GML text. While the object lives, GDAL's messages on this thread
// come to a handler that keeps the first failure (or, without one, the first warning) instead
// of going to standard error; a text left by an earlier call is never taken for the reason.
class GmlReason {
public:
    explicit GmlReason(const GlobalFuncInfo* info) : info_(info)
    {
        t_failure[0] = t_warning[0] = '\0';
        GDAL_CALL(info_, CPLPushErrorHandler)(&S_keep);
    }
    ~GmlReason() { GDAL_CALL(info_, CPLPopErrorHandler)(); }
    GmlReason(const GmlReason&) = delete;
    GmlReason& operator=(const GmlReason&) = delete;
    // The reason, or null when GDAL gave none.
    const char* text() const { return t_failure[0] ? t_failure : t_warning[0] ? t_warning : nullptr; }

private:
    static constexpr int kWarning = 2;  // GDAL's error classes: 2 warning, 3 failure, 4 fatal
    static void S_keep(int error_class, int, const char* message)
    {
        if (!message || !*message || error_class < kWarning) return;
        char* kept = error_class == kWarning ? t_warning : t_failure;
        if (!kept[0]) snprintf(kept, kReasonBytes, "%s", message);
    }
    static constexpr size_t kReasonBytes = 256;
    static thread_local char t_failure[kReasonBytes];
    static thread_local char t_warning[kReasonBytes];
    const GlobalFuncInfo* info_;
};
thread_local char GmlReason::t_failure[GmlReason::kReasonBytes];
thread_local char GmlReason::t_warning[GmlReason::kReasonBytes];

GlobalFuncInfo* S_info(sqlite3_context* context) { return static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)); }

bool S_load(sqlite3_context* context, GlobalFuncInfo* info)
{
    char* error = nullptr;
    if (S_OGR_Initialize(info, &error) == 0) return true;
    if (!error) {
        sqlite3_result_error_nomem(context);
        return false;
    }
    sqlite3_result_error(context, error, -1);
    sqlite3_free(error);
    return false;
}

// ---- Reading the SRID of GML ----

// The EPSG code at TEXT when TEXT is nothing but 1 to 9 digits; 0 otherwise.
int S_code_at(const char* text)
{
    int code = 0, digits = 0;
    for (; *text; ++text, ++digits) {
        if (*text < '0' || *text > '9' || digits == 9) return 0;
        code = code * 10 + (*text - '0');
    }
    return digits > 0 ? code : 0;
}

template <size_t N>
bool S_starts_with(const char* text, const char (&prefix)[N])
{
    return strncasecmp(text, prefix, N - 1) == 0;
}

// The EPSG code that an srsName value names in one of the EPSG forms, or 0. No value starts
// with two of the forms, so the order of the tests does not show: the urn form, the one that
// ST_AsGML writes, is tried first. *AUTHORITY_ORDER says whether the form gives coordinates in
// the axis order of the EPSG definition (the urn and the definition URL forms, as GDAL's GML
// reader takes them), not longitude (easting) first.
int S_epsg_code_of(const char* value, bool* authority_order)
{
    // urn:ogc:def:crs:EPSG:<version>:<code>, the version possibly empty, and the older
    // urn:x-ogc:def:crs:EPSG: form of the same (WFS 1.1), with or without the version.
    static constexpr char kUrn[] = "urn:ogc:def:crs:EPSG:";
    static constexpr char kOldUrn[] = "urn:x-ogc:def:crs:EPSG:";
    *authority_order = true;
    const bool old_urn = S_starts_with(value, kOldUrn);
    if (old_urn || S_starts_with(value, kUrn)) {
        const char* p = value + (old_urn ? sizeof kOldUrn : sizeof kUrn) - 1;
        const char* digits = p;
        while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
        if (old_urn && *p == '\0') return S_code_at(digits);
        return *p == ':' ? S_code_at(p + 1) : 0;
    }
    // WGS 84 with longitude first (OGC's CRS84), in its urn, URL and short forms.
    for (const char* crs84 : {"urn:ogc:def:crs:OGC:1.3:CRS84", "urn:ogc:def:crs:OGC::CRS84",
                              "http://www.opengis.net/def/crs/OGC/1.3/CRS84", "CRS:84"})
        if (strcasecmp(value, crs84) == 0) {
            *authority_order = false;
            return 4326;
        }
    static constexpr char kCode[] = "EPSG:";
    static constexpr char kDefinition[] = "http://www.opengis.net/def/crs/EPSG/0/";
    static constexpr char kDictionary[] = "http://www.opengis.net/gml/srs/epsg.xml#";
    if (S_starts_with(value, kDefinition)) return S_code_at(value + sizeof kDefinition - 1);
    *authority_order = false;
    if (S_starts_with(value, kCode)) return S_code_at(value + sizeof kCode - 1);
    if (S_starts_with(value, kDictionary)) return S_code_at(value + sizeof kDictionary - 1);
    return 0;
}

bool S_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first element's start tag of GML text (just past its '<'), past white space, an XML
// declaration, processing instructions, comments and a document type; null when there is none.
const char* S_root_tag(const char* gml)
{
    for (const char* p = gml;;) {
        while (S_space(*p)) ++p;
        if (*p != '<') return nullptr;
        if (p[1] == '?') {
            p = strstr(p + 2, "?>");
            if (!p) return nullptr;
            p += 2;
        } else if (strncmp(p + 1, "!--", 3) == 0) {
            p = strstr(p + 4, "-->");
            if (!p) return nullptr;
            p += 3;
        } else if (p[1] == '!') {
            p = strchr(p + 2, '>');
            if (!p) return nullptr;
            ++p;
        } else {
            return p + 1;
        }
    }
}

// The value of the srsName attribute of the geometry element (the first element of the text),
// when it is in double quotes and ends within 255 characters. Attributes of inner elements and text in comments are
// not read.
bool S_srs_name(const char* gml, char* value)
{
    const char* p = S_root_tag(gml);
    if (!p) return false;
    while (*p && *p != '>' && *p != '/' && !S_space(*p)) ++p;
    for (;;) {
        while (S_space(*p)) ++p;
        const char* key = p;
        while (*p && *p != '=' && *p != '>' && *p != '/' && !S_space(*p)) ++p;
        const size_t key_length = static_cast<size_t>(p - key);
        while (S_space(*p)) ++p;
        if (key_length == 0 || *p != '=') return false;
        for (++p; S_space(*p);) ++p;
        const char quote = *p;
        if (quote != '"' && quote != '\'') return false;
        const char* start = p + 1;
        const char* end = strchr(start, quote);
        if (!end) return false;
        if (key_length == 7 && strncmp(key, "srsName", 7) == 0) {
            // Only the double-quoted form, the one GML writers give, is read.
            if (quote != '"' || static_cast<size_t>(end - start) >= kSrsNameBytes) return false;
            memcpy(value, start, static_cast<size_t>(end - start));
            value[end - start] = '\0';
            return true;
        }
        p = end + 1;
    }
}

// The SRID that GDAL reads back for EPSG:code: the code of the projected or geographic
// node, or kUnknownSrid; *SWAPPED says whether EPSG orders the system's axes latitude or
// northing first. -1 on out of memory.
int S_srid_of_epsg(const GlobalFuncInfo* info, int code, bool* swapped)
{
    *swapped = false;
    OGRSpatialReferenceH srs = GDAL_CALL(info, OSRNewSpatialReference)(nullptr);
    if (!srs) return -1;
    char input[32];
    snprintf(input, sizeof input, "EPSG:%d", code);
    OGRErr rc;
    {
        OgrQuietErrors quiet(info);
        rc = GDAL_CALL(info, OSRSetFromUserInput)(srs, input);
    }
    int srid = kUnknownSrid;
    if (rc == OGRERR_NONE) {
        bool nomem = false;
        const char* text = S_ogr_authority_code(info, srs, &nomem);
        if (nomem) srid = -1;
        else if (text) srid = atoi(text);
        *swapped = GDAL_CALL(info, OSREPSGTreatsAsLatLong)(srs) || GDAL_CALL(info, OSREPSGTreatsAsNorthingEasting)(srs);
    }
    GDAL_CALL(info, OSRRelease)(srs);
    return srid;
}

// The SRID that GML text names (its geometry element's srsName in an EPSG form, else the
// connection's default), and in *SWAPPED whether its coordinates come latitude (northing)
// first: an srsName in a form that follows EPSG's axis order, of a system EPSG orders so.
// -1 on out of memory.
int S_srid_of_gml(GlobalFuncInfo* info, const char* gml, bool* swapped)
{
    char value[kSrsNameBytes];
    bool authority_order = false;
    const int code = S_srs_name(gml, value) ? S_epsg_code_of(value, &authority_order) : 0;
    int srid = kUnknownSrid;
    bool epsg_swapped = false;
    if (code > 0 && code == info->gml_epsg_code) {
        srid = info->gml_epsg_srid;
        epsg_swapped = info->gml_epsg_swapped != 0;
    } else if (code > 0) {
        if ((srid = S_srid_of_epsg(info, code, &epsg_swapped)) == -1) return -1;
        info->gml_epsg_code = code;
        info->gml_epsg_srid = srid;
        info->gml_epsg_swapped = epsg_swapped;
    }
    *swapped = authority_order && epsg_swapped;
    if (srid == kUnknownSrid) srid = info->is_geopackage ? kGeoPackageDefaultSrid : kNativeDefaultSrid;
    return srid;
}

// ---- Result blob of ST_GeomFromGML ----

// Calls from a call site whose GML varies between offers of the blob.
constexpr uint32_t kReofferEvery = 256;

// Whether a call without an SRID argument, from call site CONTEXT, offers SQLite a copy of
// its blob to keep with the GML argument (so that a constant GML is read once). SQLite drops
// the copy at the end of the call when the GML varies from row to row, and the next call from
// the same site then finds none: that site offers no more copies but once in kReofferEvery
// calls, since a later statement's call site may take the same address.
bool S_offer_blob(GlobalFuncInfo* info, const sqlite3_context* context)
{
    if (info->gml_offer_site == context) info->gml_varying_site = context;
    info->gml_offer_site = nullptr;
    if (info->gml_varying_site == context && ++info->gml_unoffered % kReofferEvery != 0) return false;
    info->gml_offer_site = context;
    return true;
}

// The coordinate reference of SRID. Answers 1, or 0 with the error set.
int S_new_geometry_info(sqlite3_context* context, const char* name, int srid, GeometryInfo** out)
{
    auto* info = static_cast<GeometryInfo*>(sqlite3_malloc(sizeof(GeometryInfo)));
    if (!info) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    memset(info, 0, sizeof *info);
    GlobalFuncInfo* live = S_info(context);
    sqlite3* db = sqlite3_context_db_handle(context);
    int status = 0;
    const int rc = S_coordref_from_srid(db, live, live, srid, &info->coordref, &status);
    if (rc != SQLITE_OK || status != 0) {
        sqlite3_free(info);
        if (rc != SQLITE_OK) db_report_sqlite_error(context, name, rc, 1);
        else db_report_kiv_error(context, name, status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status), 1);
        return 0;
    }
    S_coordref_stamp(live, info->coordref, &info->stamp);
    *out = info;
    return 1;
}

// Sets the result blob of WKB for the coordinate reference of GEO; with KEEP, a copy of the
// blob goes into it as well. EMPTY says OGR's geometry is empty: only the type word of its WKB
// is read (an empty point has no form of its own there: OGR writes it as 0 0).
// Answers 1, or 0 with the error set.
int S_result_from_wkb(sqlite3_context* context, const char* name, const unsigned char* wkb, int32_t size,
                      bool empty, const GeometryInfo& geo, GeometryBlobInfo* keep)
{
    // The connection's kept feature: its arrays and byte string serve row after row.
    RowFeature row(context);
    comp_feature* f = row.get();
    SgShape* work = &f->feature_shape;
    if (SgStatus st = S_ShapeInit(geo.coordref, work)) {
        db_report_shape_error(context, name, st, 3);
        return 0;
    }
    int32_t word = 0;
    if (empty && size >= 5) {
        word = static_cast<int32_t>(wkb[1] | wkb[2] << 8 | wkb[3] << 16 | static_cast<uint32_t>(wkb[4]) << 24);
        // An empty geometry of a kind no reader takes (a Triangle, PolyhedralSurface or Tin) is
        // refused as the same kind with coordinates is: no value is written that nothing reads.
        if (S_WkbTypeToShapeSqlType(S_IsoWkbType(word)) == 0) {
            db_report_shape_error(context, name, SG_INVALID_ENTITY_TYPE, 4);
            return 0;
        }
    } else if (SgStatus st = S_refuse_line_on_one_place(work, SgShapeFromWkb(wkb, size, &word, work))) {
        db_report_shape_error(context, name, st, 4);
        return 0;
    }
    int kind = S_WkbTypeToShapeSqlType(S_IsoWkbType(word));
    // A polygon whose rings cross is cleaned into several shells: a multipolygon then.
    if (S_kind_base(kind) == GEO_KIND_POLYGON && SgShapeIsMultipart(work)) kind = S_kind_multi(kind);
    const int flags = (work->zvalues ? GEO_EFLAG_Z : 0) | (work->mvalues ? GEO_EFLAG_M : 0);
    return S_ResultFeature(context, name, f, kind, flags, 8, 9, 10, keep);
}

// Room for the well-known binary of one geometry: small ones (a polygon of some sixty
// vertices) stay on the stack, larger ones take the C heap for the life of the object.
class WkbBuffer {
public:
    WkbBuffer() = default;
    ~WkbBuffer() { free(heap_); }
    WkbBuffer(const WkbBuffer&) = delete;
    WkbBuffer& operator=(const WkbBuffer&) = delete;
    // Room for BYTES bytes (at least 1), or null when memory runs out.
    unsigned char* take(size_t bytes)
    {
        if (bytes <= sizeof local_) return local_;
        return heap_ = static_cast<unsigned char*>(malloc(bytes));
    }

private:
    unsigned char local_[1024];
    unsigned char* heap_ = nullptr;
};

// ---- Coordinates of GML ----

// Whether a GML element's local name is one that holds coordinates as text.
bool S_coordinate_element(const char* name, size_t length)
{
    static constexpr const char* kNames[] = {"pos", "posList", "coordinates", "X", "Y", "Z", "lowerCorner", "upperCorner"};
    for (const char* known : kNames)
        if (strlen(known) == length && strncmp(name, known, length) == 0) return true;
    return false;
}

// The character of XML character data at P, with P moved past it. A character reference (&#n;
// or &#xh;) stands for its character, as the XML parser that OGR reads with takes it; anything
// else after '&' (a predefined entity or a stray '&') and characters beyond ASCII answer -1,
// which belongs to no number and separates nothing.
int S_text_char(const char*& p)
{
    if (*p != '&') {
        const unsigned char c = static_cast<unsigned char>(*p++);
        return c < 0x80 ? c : -1;
    }
    if (p[1] != '#') {
        ++p;
        return -1;
    }
    const bool hex = p[2] == 'x';
    const char* q = p + (hex ? 3 : 2);
    const char* digits = q;
    long value = 0;
    for (; isxdigit(static_cast<unsigned char>(*q)) && (hex || isdigit(static_cast<unsigned char>(*q))); ++q) {
        const int digit = isdigit(static_cast<unsigned char>(*q)) ? *q - '0' : tolower(static_cast<unsigned char>(*q)) - 'a' + 10;
        if (value < 0x110000) value = value * (hex ? 16 : 10) + digit;
    }
    if (q == digits || *q != ';') {
        ++p;
        return -1;
    }
    p = q + 1;
    return value > 0 && value < 0x80 ? static_cast<int>(value) : -1;
}

// The one character of attribute KEY="c" in the start tag [tag, end) (c may be a character
// reference), or FALLBACK.
char S_separator_attribute(const char* tag, const char* end, const char* key, char fallback)
{
    const size_t n = strlen(key);
    for (const char* p = tag; p + n + 3 <= end; ++p) {
        if (strncmp(p, key, n) != 0 || !(p == tag || p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\n' || p[-1] == '\r') ||
            p[n] != '=' || (p[n + 1] != '"' && p[n + 1] != '\''))
            continue;
        const char* value = p + n + 2;
        const int c = S_text_char(value);
        if (c > 0 && value < end && *value == p[n + 1]) return static_cast<char>(c);
    }
    return fallback;
}

// Whether [p, end) is one finite decimal number, with DECIMAL as its decimal mark.
bool S_finite_number(const char* p, const char* end, char decimal)
{
    char number[64];
    const size_t length = static_cast<size_t>(end - p);
    if (length == 0 || length >= sizeof number) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = p[i] == decimal ? '.' : p[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) return false;
        number[i] = c;
    }
    // from_chars reads the C form whatever the process's locale, and answers out of range for
    // a value beyond the double range; a sign "+" is the only form it does not take.
    const char* first = number[0] == '+' ? number + 1 : number;
    double value = 0;
    const auto [stop, error] = std::from_chars(first, number + length, value);
    return error == std::errc() && stop == number + length && std::isfinite(value);
}

// Whether every word of the character data at P, up to the next tag, is a finite number, words
// being parted by white space and the separators CS and TS; P is left at the tag. The text of
// CDATA sections is read as it stands and comments are passed over (so a word may run across
// them, as the element's text does); a section or comment that does not end answers false.
bool S_words_are_numbers(const char*& p, char cs, char ts, char decimal)
{
    char word[64];  // longer than any number S_finite_number takes
    size_t length = 0;
    const char* cdata_end = nullptr;  // the "]]>" closing the CDATA section that P is in
    for (;;) {
        int c;
        if (cdata_end) {
            if (p == cdata_end) {
                p += 3;
                cdata_end = nullptr;
                continue;
            }
            const auto u = static_cast<unsigned char>(*p++);
            c = u < 0x80 ? u : -1;
        } else if (strncmp(p, "<!--", 4) == 0) {
            const char* end = strstr(p + 4, "-->");
            if (!end) return false;
            p = end + 3;
            continue;
        } else if (strncmp(p, "<![CDATA[", 9) == 0) {
            if (!(cdata_end = strstr(p + 9, "]]>"))) return false;
            p += 9;
            continue;
        } else if (!*p || *p == '<') {
            break;
        } else {
            c = S_text_char(p);
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == cs || c == ts) {
            if (length > 0 && !S_finite_number(word, word + length, decimal)) return false;
            length = 0;
            continue;
        }
        if (length == sizeof word) return false;
        word[length++] = c < 0 ? '\x01' : static_cast<char>(c);
    }
    return length == 0 || S_finite_number(word, word + length, decimal);
}

// Whether every coordinate that GML text holds is a finite number. OGR reads a word that is
// not a number, and infinities, as 0 or as a value no shape can hold, where the WKT and WKB
// readers refuse them: such GML is refused before OGR reads it.
bool S_gml_coordinates_finite(const char* gml)
{
    for (const char* p = strchr(gml, '<'); p; p = strchr(p, '<')) {
        ++p;
        const char* name = p;
        while (*p && *p != '>' && *p != '/' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
        const char* colon = static_cast<const char*>(memchr(name, ':', static_cast<size_t>(p - name)));
        const char* local = colon ? colon + 1 : name;
        const char* tag_end = strchr(p, '>');
        if (!tag_end) return true;  // not well formed: OGR refuses it
        if (!S_coordinate_element(local, static_cast<size_t>(p - local)) || tag_end[-1] == '/') continue;
        const bool coordinates = static_cast<size_t>(p - local) == 11;
        const char cs = coordinates ? S_separator_attribute(p, tag_end, "cs", ',') : ' ';
        const char ts = coordinates ? S_separator_attribute(p, tag_end, "ts", ' ') : ' ';
        const char decimal = coordinates ? S_separator_attribute(p, tag_end, "decimal", '.') : '.';
        p = tag_end + 1;
        if (!S_words_are_numbers(p, cs, ts, decimal)) return false;
    }
    return true;
}

// The end of the markup at P (a '<'): past its '>' outside quoted attribute values, or past
// the end of a comment, CDATA section or processing instruction; null when it does not end.
const char* S_markup_end(const char* p)
{
    if (strncmp(p, "<!--", 4) == 0) {
        const char* end = strstr(p + 4, "-->");
        return end ? end + 3 : nullptr;
    }
    if (strncmp(p, "<![CDATA[", 9) == 0) {
        const char* end = strstr(p + 9, "]]>");
        return end ? end + 3 : nullptr;
    }
    if (p[1] == '?') {
        const char* end = strstr(p + 2, "?>");
        return end ? end + 2 : nullptr;
    }
    for (char quote = 0; *++p;) {
        if (quote) {
            if (*p == quote) quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (*p == '<') {
            return nullptr;
        } else if (*p == '>') {
            return p + 1;
        }
    }
    return nullptr;
}

// Whether GML text is one element, every tag in it closed, with nothing but white space,
// comments, processing instructions and a document type before or after it. OGR's parser reads
// a text that ends early or has text after the element as far as it goes: such text is refused.
bool S_gml_whole(const char* gml)
{
    int depth = 0;
    bool closed = false;  // the one element has ended
    for (const char* p = gml; *p;) {
        if (*p != '<') {
            if (depth == 0 && !S_space(*p)) return false;
            ++p;
            continue;
        }
        const char* end = S_markup_end(p);
        if (!end) return false;
        if (p[1] == '!' && strncmp(p, "<![CDATA[", 9) == 0) {
            if (depth == 0) return false;
        } else if (p[1] == '/') {
            if (depth == 0) return false;
            if (--depth == 0) closed = true;
        } else if (p[1] != '!' && p[1] != '?') {
            if (closed) return false;
            if (end[-2] == '/') {
                if (depth == 0) closed = true;
            } else {
                ++depth;
            }
        }
        p = end;
    }
    return closed;
}

// The local name of the start tag at P (just past its '<'), with P moved past the name.
const char* S_local_name(const char*& p, size_t* length)
{
    const char* name = p;
    while (*p && *p != '>' && *p != '/' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    const char* colon = static_cast<const char*>(memchr(name, ':', static_cast<size_t>(p - name)));
    const char* local = colon ? colon + 1 : name;
    *length = static_cast<size_t>(p - local);
    return local;
}

// The number of values (2 or 3) of GML text that is a Point whose one coordinate element holds
// NaN alone, the empty point as OGR writes it; 0 for any other GML.
int S_empty_point_values(const char* gml)
{
    int values = 0, elements = 0;
    bool root = true;
    for (const char* p = strchr(gml, '<'); p; p = strchr(p, '<')) {
        ++p;
        if (*p == '?' || *p == '!' || *p == '/') continue;
        size_t length = 0;
        const char* local = S_local_name(p, &length);
        if (root && !(length == 5 && strncmp(local, "Point", 5) == 0)) return 0;
        root = false;
        const char* tag_end = strchr(p, '>');
        if (!tag_end) return 0;
        if (!S_coordinate_element(local, length)) continue;
        if (++elements > 1 || tag_end[-1] == '/') return 0;
        for (p = tag_end + 1; *p && *p != '<';) {
            if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') {
                ++p;
                continue;
            }
            if (strncasecmp(p, "nan", 3) != 0) return 0;
            p += 3;
            if (*p && *p != '<' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ',') return 0;
            ++values;
        }
    }
    return elements == 1 && (values == 2 || values == 3) ? values : 0;
}

// The well-known binary of GML text in ROOM with its size, and whether OGR's geometry is
// empty; null with the error set, or with *size 0 when OGR made an empty geometry of nothing
// (the result is then NULL). SWAPPED says the GML's coordinates come latitude (northing) first:
// they are swapped into longitude (easting) first. An empty collection is refused: no kind
// of shape holds it that every writer takes.
unsigned char* S_wkb_of_gml(sqlite3_context* context, const GlobalFuncInfo* info, const char* gml, WkbBuffer& room,
                            int32_t* size, bool* empty, bool swapped)
{
    *size = 0;
    if (!S_gml_whole(gml)) {
        db_report_message(context, "Error converting supplied GML string: not one whole element, every tag closed");
        return nullptr;
    }
    // The empty point written as a Point of NaN coordinates, which OGR reads as a point at 0 0.
    if (const int values = S_empty_point_values(gml)) {
        unsigned char* wkb = room.take(5 + 8 * static_cast<size_t>(values));
        if (!wkb) {
            sqlite3_result_error_nomem(context);
            return nullptr;
        }
        const uint32_t type = values == 3 ? 1001 : 1;
        wkb[0] = 1;
        for (int i = 0; i < 4; ++i) wkb[1 + i] = static_cast<unsigned char>(type >> (8 * i));
        const double nan = std::nan("");
        for (int k = 0; k < values; ++k) memcpy(wkb + 5 + 8 * k, &nan, 8);
        *empty = true;
        *size = 5 + 8 * values;
        return wkb;
    }
    if (!S_gml_coordinates_finite(gml)) {
        db_report_message(context, "Error converting supplied GML string: a coordinate is not a finite number");
        return nullptr;
    }
    OGRGeometryH geometry;
    {
        GmlReason reason(info);
        geometry = GDAL_CALL(info, OGR_G_CreateFromGML)(gml);
        if (!geometry) {
            if (const char* why = reason.text())
                db_report_message(context, "Error converting supplied GML string: %s", why);
            else
                db_report_message(context, "Error converting supplied GML string");
            return nullptr;
        }
    }
    *empty = GDAL_CALL(info, OGR_G_IsEmpty)(geometry) != 0;
    if (swapped && !*empty) GDAL_CALL(info, OGR_G_SwapXY)(geometry);
    const int bytes = GDAL_CALL(info, OGR_G_WkbSize)(geometry);
    unsigned char* wkb = bytes >= 1 ? room.take(static_cast<size_t>(bytes)) : nullptr;
    if (bytes >= 1 && (!wkb || GDAL_CALL(info, OGR_G_ExportToWkb)(geometry, OGR_WKB_NDR, wkb) != OGRERR_NONE)) {
        wkb = nullptr;
        db_report_message(context, "Error creating intermediate WKB object");
    } else if (bytes < 1) {
        sqlite3_result_null(context);
    }
    GDAL_CALL(info, OGR_G_DestroyGeometry)(geometry);
    if (wkb && *empty && bytes >= 5) {
        const uint32_t word = wkb[1] | wkb[2] << 8 | wkb[3] << 16 | static_cast<uint32_t>(wkb[4]) << 24;
        if ((word & 0xffffu) % 1000u == 7u) {
            db_report_message(context, "Error converting supplied GML string: an empty geometry collection");
            return nullptr;
        }
    }
    if (wkb) *size = bytes;
    return wkb;
}

// ---- ST_AsGML ----

// Whether TEXT is an XML name without a colon, as a gml:id must be: a letter or '_' first, then
// letters, digits, '.', '-' and '_'; characters beyond ASCII are taken as letters.
bool S_xml_name(const char* text)
{
    const auto first = static_cast<unsigned char>(*text);
    if (!(isalpha(first) || first == '_' || first >= 0x80)) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + 1; *p; ++p)
        if (!(isalnum(*p) || *p == '.' || *p == '-' || *p == '_' || *p >= 0x80)) return false;
    return true;
}

// The EPSG code of a coordinate system: its own authority's code, or without an authority
// the SRID, when the definition database's system of that code is EPSG's (the answer is kept
// in the connection); 0 otherwise, -1 when memory kept the library from building that system.
int S_epsg_code(GlobalFuncInfo* info, qo_coordsys* cs, int32_t srid)
{
    char name[80] = "";
    // The authority is made on request: none for want of memory is not a system without one.
    const unsigned long refusals = qo_mem_refusals();
    qo_authority* authority = qo_coordsys_authority(cs);
    if (!authority && qo_mem_refusals() != refusals) return -1;
    if (authority) {
        qo_authority_name(authority, name);
        if (name[0]) return strcmp(name, "EPSG") == 0 ? qo_authority_authcode(authority) : 0;
    }
    if (srid <= 0) return 0;
    if (srid == info->gml_factory_srid) return info->gml_factory_code;
    int code = 0;
    auto* by_code = static_cast<qo_coordsys*>(qo_factory_coordsys(srid));
    if (by_code) {
        if (qo_authority* found = qo_coordsys_authority(by_code)) {
            qo_authority_name(found, name);
            if (strcmp(name, "EPSG") == 0) code = srid;
        }
        qo_coordsys_del(by_code);
    }
    // A system the library could not build for want of memory is not one it lacks: nothing is
    // cached, and the call fails.
    if (qo_mem_refusals() != refusals) return -1;
    info->gml_factory_srid = srid;
    info->gml_factory_code = code;
    return code;
}

// A spatial reference from a definition text of the coordinate system: the "postgis"
// flavour, else the "EPSG" one; null when OSR reads neither.
OGRSpatialReferenceH S_reference_from_text(const GlobalFuncInfo* info, const qo_coordsys* cs)
{
    char text[QO_OBJECT_STRING_SIZE];
    for (const char* flavour : {"postgis", "EPSG"}) {
        text[0] = '\0';
        if (qo_coordsys_to_string_auth_len(cs, flavour, 0, sizeof text, text) != 0 || !text[0]) continue;
        OgrQuietErrors quiet(info);
        if (OGRSpatialReferenceH srs = GDAL_CALL(info, OSRNewSpatialReference)(text)) return srs;
    }
    return nullptr;
}

// Whether OSR takes "EPSG:code" into a new reference (into *made when given, else released);
// *nomem when the reference itself cannot be had.
bool S_osr_knows(const GlobalFuncInfo* info, int code, OGRSpatialReferenceH* made, bool* nomem)
{
    OGRSpatialReferenceH srs = GDAL_CALL(info, OSRNewSpatialReference)(nullptr);
    if (!srs) {
        *nomem = true;
        return false;
    }
    char input[32];
    snprintf(input, sizeof input, "EPSG:%d", code);
    OGRErr rc;
    {
        OgrQuietErrors quiet(info);
        rc = GDAL_CALL(info, OSRSetFromUserInput)(srs, input);
    }
    if (rc == OGRERR_NONE && made) {
        *made = srs;
        return true;
    }
    GDAL_CALL(info, OSRRelease)(srs);
    return rc == OGRERR_NONE;
}

// The spatial reference OGR gets for an EPSG system, kept in the connection for the next
// call (the caller does not release it; a geometry made with it holds its own reference):
// made from "EPSG:code", so that OGR writes the code as the srsName, or from the system's
// definition text when OSR does not know the code. Null with *nomem set on out of memory.
// A code OSR refuses is asked once more, and OSR is asked for WGS 84 too: PROJ's opening of
// its database fails when memory is refused, and OSR then knows no code at all. A text-made
// reference would write GML without the srsName, in another axis order, as a success.
OGRSpatialReferenceH S_spatial_reference(GlobalFuncInfo* info, const qo_coordsys* cs, int code, bool* nomem)
{
    *nomem = false;
    if (info->gml_srs && info->gml_srs_code == code) return static_cast<OGRSpatialReferenceH>(info->gml_srs);
    OGRSpatialReferenceH srs = nullptr;
    if (!S_osr_knows(info, code, &srs, nomem) && !*nomem && !S_osr_knows(info, code, &srs, nomem) && !*nomem) {
        constexpr int kWgs84 = 4326;
        if (code == kWgs84 || !S_osr_knows(info, kWgs84, nullptr, nomem)) {
            *nomem = true;
            return nullptr;
        }
        if (!(srs = S_reference_from_text(info, cs))) return nullptr;
    }
    if (!srs) return nullptr;
    // Shapes hold longitude (easting) as x: with the traditional mapping OGR writes the
    // coordinates of a system that EPSG orders latitude (northing) first swapped, in the
    // order that the urn srsName it writes says.
    GDAL_CALL(info, OSRSetAxisMappingStrategy)(srs, OSR_TRADITIONAL_GIS_ORDER);
    if (GDAL_CALL(info, OSRAutoIdentifyEPSG)(srs) == OGRERR_NOT_ENOUGH_MEMORY) {
        GDAL_CALL(info, OSRRelease)(srs);
        *nomem = true;
        return nullptr;
    }
    if (info->gml_srs) GDAL_CALL(info, OSRRelease)(static_cast<OGRSpatialReferenceH>(info->gml_srs));
    info->gml_srs = srs;
    info->gml_srs_code = code;
    return srs;
}

// The WKB type handed to OGR for an empty shape of a kind (an empty point is written as the
// point of NaN coordinates, OGR's empty point); measures are dropped and z kept.
int32_t S_empty_wkb_type(int kind)
{
    const int z = S_kind_has_z(kind) ? 1000 : 0;
    switch (S_kind_base(kind)) {
    case GEO_KIND_POINT: return 1 + z;
    case GEO_KIND_MULTIPOINT: return 4 + z;
    case GEO_KIND_LINESTRING: return 2 + z;
    case GEO_KIND_POLYGON: return 3 + z;
    case GEO_KIND_MULTILINESTRING: return 5 + z;
    case GEO_KIND_MULTIPOLYGON: return 6 + z;
    default: return 7 + z;  // a kind without a WKB type of its own: an empty collection
    }
}

// Writes the shape as WKB for OGR (C heap); null with the error set.
unsigned char* S_wkb_for_ogr(sqlite3_context* context, SgShape* shape, int kind, int32_t* written)
{
    const char* name = "ST_AsGML";
    if (S_kind_is_multi(kind) && shape->entity != 0 && !(shape->entity & SG_ENTITY_MULTIPART))
        shape->entity |= SG_ENTITY_MULTIPART;
    // OGR gets z but not the measures.
    if (shape->mvalues) {
        SgsFree(shape->mvalues);
        shape->mvalues = nullptr;
    }
    const bool empty = shape->entity == 0;
    int32_t size = 29;  // an empty point: byte order, type and three NaN values
    if (!empty) {
        if (SgStatus st = SgShapeGetWkbSize(shape, &size)) {
            db_report_shape_error(context, name, st, 3);
            return nullptr;
        }
    }
    auto* wkb = static_cast<unsigned char*>(malloc(static_cast<size_t>(size) + 1));
    if (!wkb) {
        sqlite3_result_error_nomem(context);
        return nullptr;
    }
    // The type word follows the shape (ISO codes) so that header and coordinates agree.
    if (SgStatus st = SgShapeToWkbEx(shape, size + 1, empty ? S_empty_wkb_type(kind) : -1, 0, 0, written, wkb)) {
        free(wkb);
        db_report_shape_error(context, name, st, 4);
        return nullptr;
    }
    return wkb;
}

}  // namespace

extern "C" void S_ST_AsGML_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const char* name = "ST_AsGML";
    const char* gml_id = nullptr;
    if (argc == 2) {
        const int type = sqlite3_value_type(argv[1]);
        if (type != SQLITE_TEXT && type != SQLITE_NULL) return db_report_message(context, "Invalid gml_id argument type for %s", name);
        if (type == SQLITE_TEXT && !(gml_id = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]))))
            return sqlite3_result_error_nomem(context);
        if (gml_id && !S_xml_name(gml_id)) return db_report_message(context, "Invalid gml_id argument for %s: not an XML name", name);
    }
    comp_feature f;
    int kind = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &kind)) return;
    SgCoordRef* cr = f.feature_shape.coordref;
    if (!cr || !cr->coordsys) {
        S_FeatureFree(&f);
        return db_report_message(context, "Geometries with unknown coordinate reference systems not are supported by %s", name);
    }
    GlobalFuncInfo* info = S_info(context);
    const int code = S_epsg_code(info, cr->coordsys, cr->srid);
    if (code < 0) {
        S_FeatureFree(&f);
        return sqlite3_result_error_nomem(context);
    }
    if (code == 0) {
        S_FeatureFree(&f);
        return db_report_message(context, "Geometries with non-EPSG coordinate reference systems not are supported by %s", name);
    }
    if (!S_load(context, info)) return S_FeatureFree(&f);
    const bool empty_point = f.feature_shape.entity == SG_ENTITY_NIL && S_kind_base(kind) == GEO_KIND_POINT;
    int32_t written = 0;
    unsigned char* wkb = S_wkb_for_ogr(context, &f.feature_shape, kind, &written);
    if (!wkb) return S_FeatureFree(&f);
    bool nomem = false;
    OGRSpatialReferenceH srs = S_spatial_reference(info, cr->coordsys, code, &nomem);
    S_FeatureFree(&f);
    if (!srs) {
        free(wkb);
        if (nomem) return sqlite3_result_error_nomem(context);
        return db_report_message(context, "Unable to convert spatial reference system.");
    }
    OGRGeometryH geometry = nullptr;
    const OGRErr rc = GDAL_CALL(info, OGR_G_CreateFromWkb)(wkb, srs, &geometry, written);
    free(wkb);
    if (rc != OGRERR_NONE) return db_report_message(context, "OGR Error (%d) when converting a geometry blob.", rc);
    char* id_option = gml_id ? sqlite3_mprintf("GMLID=%s", gml_id) : nullptr;
    if (gml_id && !id_option) {
        GDAL_CALL(info, OGR_G_DestroyGeometry)(geometry);
        return sqlite3_result_error_nomem(context);
    }
    char* options[] = {const_cast<char*>("FORMAT=GML3"), id_option, nullptr};
    char* gml;
    {
        OgrQuietErrors quiet(info);
        gml = GDAL_CALL(info, OGR_G_ExportToGMLEx)(geometry, options);
    }
    sqlite3_free(id_option);
    GDAL_CALL(info, OGR_G_DestroyGeometry)(geometry);
    if (!gml) return sqlite3_result_null(context);
    // OGR writes the empty point's coordinates as "nan", which no reader takes for a number
    // (OGR reads them as 0): the empty point is written with a position of no values, which
    // OGR and ST_GeomFromGML read as the empty point.
    if (empty_point) {
        if (char* from = strstr(gml, "<gml:pos>")) {
            from += strlen("<gml:pos>");
            if (const char* close = strstr(from, "</gml:pos>")) memmove(from, close, strlen(close) + 1);
        }
    }
    sqlite3_result_text(context, gml, -1, GDAL_CALL(info, VSIFree));
}

extern "C" void S_ST_GeomFromGML_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const char* name = "ST_GeomFromGML";
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return sqlite3_result_null(context);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) return db_report_message(context, "Invalid type for argument 1 for %s", name);
    const char* gml = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!gml) return sqlite3_result_error_nomem(context);
    GlobalFuncInfo* info = S_info(context);
    if (!S_load(context, info)) return;
    auto* blob_info = static_cast<GeometryBlobInfo*>(sqlite3_get_auxdata(context, 0));
    GeometryInfo* geo_info = nullptr;
    int srid = 0;
    if (argc == 2) {
        if (sqlite3_value_type(argv[1]) != SQLITE_INTEGER) return db_report_message(context, "Invalid type for argument 2 for %s", name);
        srid = sqlite3_value_int(argv[1]);
        geo_info = static_cast<GeometryInfo*>(sqlite3_get_auxdata(context, 1));
        // A system this statement redefined is looked up again, and the value built again.
        if (geo_info && !S_coordref_stamp_current(info, &geo_info->stamp)) geo_info = nullptr;
    }
    // The GML (and the SRID, when given) are those of the cached blob.
    if (blob_info && blob_info->blob && (argc == 1 || geo_info)) {
        sqlite3_result_blob64(context, blob_info->blob, static_cast<sqlite3_uint64>(blob_info->length), SQLITE_TRANSIENT);
        return S_note_result(context, name, blob_info->blob, blob_info->length);
    }
    int32_t size = 0;
    WkbBuffer room;
    bool empty = false, swapped = false;
    const int named_srid = S_srid_of_gml(info, gml, &swapped);
    if (named_srid < 0) return sqlite3_result_error_nomem(context);
    if (argc == 1) srid = named_srid;
    const unsigned char* wkb = S_wkb_of_gml(context, info, gml, room, &size, &empty, swapped);
    if (!wkb) return;
    // Without an SRID argument no record is kept (the next GML may name another system): an
    // SRID already cached is used in place, without a copy of the context.
    GeometryInfo in_place{};
    if (argc == 1 && (in_place.coordref = S_coordref_cached(info, info->database_name, srid))) geo_info = &in_place;
    const bool geo_cached = geo_info != nullptr;
    if (!geo_cached) {
        GlobalFuncInfo snapshot = *info;
        const int found = S_new_geometry_info(context, name, srid, &geo_info);
        S_restore_execution_context(context, &snapshot);
        if (!found) return;
    } else if (geo_info->blob_offered == 1) {
        // The blob offered with the GML is gone: the GML varies from row to row, and copies
        // for SQLite to drop would only cost.
        geo_info->blob_offered = -1;
    }
    // The blob is kept with a constant GML, so later rows return it unparsed.
    const bool offer = argc == 2 ? geo_info->blob_offered >= 0 : S_offer_blob(info, context);
    GeometryBlobInfo* kept = nullptr;
    if (offer && (kept = static_cast<GeometryBlobInfo*>(sqlite3_malloc(sizeof *kept)))) {
        kept->blob = nullptr;
        kept->length = 0;
    }
    const int ok = S_result_from_wkb(context, name, wkb, size, empty, *geo_info, kept);
    if (ok && kept && kept->blob) {
        if (argc == 2) geo_info->blob_offered = 1;
        // SQLite may run a destructor at once when it cannot keep the record, so the result
        // is set first.
        sqlite3_set_auxdata(context, 0, kept, S_free_GeometryBlobInfo);
    } else {
        S_free_GeometryBlobInfo(kept);
    }
    // Without an SRID argument the record is not kept: the next GML may name another system.
    if (argc == 2 && !geo_cached && ok) sqlite3_set_auxdata(context, 1, geo_info, S_free_GeometryInfo);
    else if (!geo_cached) sqlite3_free(geo_info);
}
