// Conversion entry points of morvane: AsBinary (stored geometry to WKB), GetShape (point count),
// GeomFromShape (shape buffer or WKB, optionally constrained to one geometry kind, to a stored
// geometry), AsText and GeometryFromText (well-known text both ways) and KIVXML_To_Text
// (a compressed XML document inflated into a CLOB).
#include "oracle/geometry_args.h"

#include "shape/model/shape_buffer.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"
#include "shape/model/wkb.h"
#include "shape/model/wkb_extent.h"
#include "shape/model/wkt.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace mv_conversion {

using jxs_entry::raise_text;
using jxs_entry::prepare_record;
using jxs_entry::make_spatial_ref;
using jxs_entry::kMisreadKind;
using jxs_entry::points_form_kind;

// Constraint rows of GeomFromShape: the constructor name, the WKB types and shape-buffer types
// accepted, and whether more than one part is refused.
struct Constraint {
    const char* name;
    int wkb_base;
    int shape_types[5];
    bool one_part;
};

constexpr Constraint kConstraints[] = {
    {"ST_PointFromWkb", 1, {0, 1, 9, 11, 21}, false},  {"ST_LineFromWkb", 2, {0, 3, 10, 13, 23}, true},
    {"ST_PolyFromWkb", 3, {0, 5, 15, 19, 25}, true},   {"ST_MPointFromWkb", 4, {0, 8, 18, 20, 28}, false},
    {"ST_MLineFromWkb", 5, {0, 3, 10, 13, 23}, false}, {"ST_MPolyFromWkb", 6, {0, 5, 15, 19, 25}, false},
};

const char* wkb_type_name(int type)
{
    static const char* const names[] = {"PointWKB", "LineWKB", "PolygonWKB", "MPointWKB", "MLineWKB", "MPolyWKB"};
    return type >= 1 && type <= 6 ? names[type - 1] : "Invalid WKB Type";
}

bool shape_type_accepted(const Constraint& c, int type)
{
    for (int t : c.shape_types)
        if (t == type) return true;
    return false;
}

// Reads the shape buffer or WKB of GeomFromShape into work record 1: 0, 20607, 20608 (with
// the detail) or a mapped status.
int read_constructor_input(ExtProcInfo* ctx, int code, const unsigned char* bytes, int64_t length, std::string& detail)
{
    SgShape* s = &ctx->work[0].feature_shape;
    const int32_t size = static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length);
    const Constraint* c = code % 7 == 1 ? nullptr : &kConstraints[(code - 1) % 7 - 1];
    int32_t type = 0;
    if (code >= 8) {
        if (int st = SgShapeFromWkb(bytes, size, &type, s)) return KivSgToOracleError(st);
        // Bytes after the one geometry are refused, as text after a geometry is.
        int32_t used = 0, non_finite = 0;
        if (SgWkbGeometryFacts(bytes, size, &used, &non_finite) == SG_SUCCESS && used < size)
            return KivSgToOracleError(SG_INVALID_SHAPE);
        // The reader took the type word in ISO form (Z and M as thousands) or in flag form (Z
        // and M as the two high bits): either names its kind by the low part.
        const auto word = static_cast<uint32_t>(type);
        const int base = word & 0xC0000000u ? static_cast<int>(word & 0x3FFFFFFFu) : type % 1000;
        if (c && base != c->wkb_base) {
            detail = std::string("WKB shape is ") + wkb_type_name(base) + " operator (" + c->name + ")";
            return 20608;
        }
        if (c && c->one_part) {
            // Cleaning a self-crossing ring can split one polygon into several.
            int32_t parts = 0;
            if (int st = SgShapeGetNumParts(s, &parts, nullptr)) return KivSgToSqlError(st);
            if (parts > 1) return 20607;
        }
        return 0;
    }
    if (int st = SgShapeFromBinary(bytes, size, &type, s)) return KivSgToOracleError(st);
    if (c && !shape_type_accepted(*c, type)) return 20608;
    const bool point_kind = shape_type_accepted(kConstraints[0], type) || shape_type_accepted(kConstraints[3], type);
    if ((c && c->one_part) || (!c && !point_kind)) {
        int32_t parts = 0;
        if (int st = SgShapeGetNumParts(s, &parts, nullptr)) return KivSgToSqlError(st);
        if (c && c->one_part && parts > 1) return 20607;
    }
    return 0;
}

}  // namespace mv_conversion

using namespace mv_conversion;

extern "C" {

int AsBinary(OCIExtProcContext* with_context, JXS_SPREF_PARAMS, const OCINumber* entity_arg,
             const OCINumber* numpts_arg, OCILobLocator* points, sb2 points_ind, OCILobLocator** wkb, sb2* wkb_ind)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    if (*wkb_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (WKB_blob).");
    if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
        return raise_text(ctx, 20002, "Error converting Spatial Reference");
    int32_t entity = 0, numpts = 0;
    if (JXS_get_int(ctx, entity_arg, &entity)) return raise_text(ctx, 20003, "Error converting geometry type");
    if (JXS_get_int(ctx, numpts_arg, &numpts))
        return raise_text(ctx, 20003, "Error converting OCI datatype (numpts1)");
    SgCoordRef* cr = nullptr;
    if (SgCoordRefCreate(&cr)) return raise_text(ctx, 20002, "Error allocating coordref1");
    KivActivateCoordRef(cr);
    comp_feature f;
    prepare_record(f, cr, entity);
    SgShape* s = &f.feature_shape;
    // A negative count is a damaged row, not an empty one: the decoder refuses it. So is a
    // count of 0 beside stored points: only a row without points is read as empty unread.
    if (numpts != 0 || length >= JXS_COMP_HEADER_SIZE) {
        if (make_spatial_ref(sp, cr)) {
            JXS_coordref_delete_systems(cr);
            *wkb_ind = -1;  // no answer: the caller reads NULL, not an earlier WKB
            // A system that could not be built for want of memory is a failure, not a NULL.
            if (JXS_memory_refused()) return raise_text(ctx, 20007, "Error allocating memory.");
            return 0;
        }
        if (KivMakeShapeFromArgs(ctx, numpts, bytes, length, 1, 1, 0, &f)) {
            JXS_coordref_delete_systems(cr);
            return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
        }
    }
    const bool multipart_arg = entity == 257 || entity == 258 || entity == 260 || entity == 264;
    if (multipart_arg && ((!(s->entity & SG_ENTITY_MULTIPART) && s->entity != 0) ||
                          (s->entity == 0 && numpts == 0 && SgShapeIsParametric(s))))
        s->entity = static_cast<int16_t>(s->entity | SG_ENTITY_MULTIPART);
    int32_t size = 0, written = 0;
    if (SgShapeGetWkbSize(s, &size)) return raise_text(ctx, 20013, "Error getting WKB shape size");
    void* out = nullptr;
    if (JXS_alloc_points_buffer(ctx, size, &out, 2))
        return raise_text(ctx, 20007, "Error allocating memory (WKB_buffer)");
    if (SgShapeToWkb(s, size, &written, static_cast<unsigned char*>(out)))
        return raise_text(ctx, 20014, "Error converting shape to WKB format");
    if (JXS_write_lob(ctx, *wkb, out, static_cast<uint64_t>(written), static_cast<uint64_t>(written), 0)) return -1;
    *wkb_ind = 0;
    JXS_feature_free(&f);
    JXS_coordref_delete_systems(cr);
    SgCoordRefFree(cr);
    return JXS_OciTerminate(ctx);
    });
}

int GetShape(OCIExtProcContext* with_context, const OCINumber* entity_arg, const OCINumber* numpts_arg,
             OCILobLocator* points, sb2 points_ind, JXS_SPREF_PARAMS, OCINumber* count_out, sb2* count_ind)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (WKB_blob).");
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
        return raise_text(ctx, 20002, "Error converting Spatial Reference");
    int32_t entity = 0, numpts = 0;
    if (JXS_get_int(ctx, entity_arg, &entity)) return raise_text(ctx, 20003, "Error converting shape entity.");
    if (JXS_get_int(ctx, numpts_arg, &numpts)) return raise_text(ctx, 20003, "Error converting shape numpts");
    SgCoordRef cr;
    KivActivateCoordRef(&cr);
    SgShape* s = &ctx->work[0].feature_shape;
    s->coordref = &cr;  // for this call; the next call's reset restores the context's own
    if (make_spatial_ref(sp, &cr)) {
        JXS_coordref_delete_systems(&cr);
        return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE1)");
    }
    if (int rc = KivMakeShapeFromArgs(ctx, numpts, bytes, length, 1, 1, 1, nullptr)) {
        JXS_coordref_delete_systems(&cr);
        char text[64];
        std::snprintf(text, sizeof text, "Error generating shape from binary (%d)\n", rc);
        return raise_text(ctx, 20015, text);
    }
    s->entity = static_cast<int16_t>(entity);
    if (!points_form_kind(s)) {
        JXS_coordref_delete_systems(&cr);
        char text[64];
        std::snprintf(text, sizeof text, "Error generating shape from binary (%d)\n", kMisreadKind);
        return raise_text(ctx, 20015, text);
    }
    int32_t count = 0;
    if (int st = SgShapeGetNumPoints(s, 0, 0, &count)) {
        JXS_coordref_delete_systems(&cr);
        return st;
    }
    SgsShapeSortStoreFree(s);
    JXS_coordref_delete_systems(&cr);
    if (JXS_set_int(ctx, count_out, OCI_NUMBER_SIGNED, count)) return -1;
    *count_ind = 0;
    return JXS_OciTerminate(ctx);
    });
}

int GeomFromShape(OCIExtProcContext* with_context, const OCINumber* code_arg, OCILobLocator* shape, sb2 shape_ind,
                  JXS_SPREF_PARAMS, OCINumber* o_numpts, OCINumber* o_entity, OCINumber* o_minx, OCINumber* o_miny,
                  OCINumber* o_maxx, OCINumber* o_maxy, OCINumber* o_minz, sb2* o_minz_ind, OCINumber* o_maxz,
                  sb2* o_maxz_ind, OCINumber* o_minm, sb2* o_minm_ind, OCINumber* o_maxm, sb2* o_maxm_ind,
                  OCINumber* o_area, OCINumber* o_length, OCILobLocator** o_points, sb2* o_points_ind)
{
    return jxs_guarded([&]() -> int {
        ExtProcInfo* ctx = JXS_init_ctx(with_context);
        if (!ctx) return 0;
        if (shape_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (WKB_blob).");
        void* bytes = nullptr;
        int64_t length = 0;
        if (JXS_read_points_blob(ctx, shape, &bytes, 1, &length)) return -1;
        SpatialRefArgs sp{};
        if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
            return raise_text(ctx, 20002, "Error converting Spatial Reference");
        int32_t code = 0;
        if (JXS_get_int(ctx, code_arg, &code)) return -1;
        if (code < 1 || code > 14) return 0;
        SgCoordRef cr;
        KivActivateCoordRef(&cr);
        SgShape* s = &ctx->work[0].feature_shape;
        s->coordref = &cr;
        if (make_spatial_ref(sp, &cr)) {
            JXS_coordref_delete_systems(&cr);
            return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE1)");
        }
        cr.srid = sp.srid;
        // The readers size the record by what the bytes hold; each point takes at least 16 bytes.
        if (JXS_shape_allocate(ctx, 1, static_cast<int32_t>(length / 8 > INT32_MAX - 16 ? INT32_MAX - 16 : length / 8) + 16))
            return -1;
        // The readers replace the record's z and m arrays: the context keeps its own, and what an
        // earlier call left in the record lived in that call's memory.
        s->zvalues = s->mvalues = nullptr;
        s->parametric = nullptr;
        s->sort_store = nullptr;
        s->flags = 0;
        std::string detail;
        const int number = read_constructor_input(ctx, code, static_cast<const unsigned char*>(bytes), length, detail);
        if (number) {
            SgsShapeSortStoreFree(s);
            JXS_coordref_delete_systems(&cr);
            if (number == 20608)
                return JXS_raise_application_error(ctx, 20015, "Error generating shape from binary: Type mismatch %s.",
                                                   detail.c_str());
            char text[59];
            text[0] = '\0';
            KivSgToSqlErrMsg(number, text);
            return JXS_raise_application_error(ctx, 20015, "Error generating shape from binary: %s (%d).\n", text, number);
        }
        ShapeParams p{};
        void* out = nullptr;
        int32_t count = 0;
        const JxsGeometryOut o{o_numpts, nullptr,    o_entity, o_minx,     o_miny, o_maxx,     o_maxy,
                               o_minz,   o_minz_ind, o_maxz,   o_maxz_ind, o_minm, o_minm_ind, o_maxm,
                               o_maxm_ind, o_area,   o_length, o_points,   o_points_ind};
        if (JXS_shape_get_params(ctx, 1, 0, &p, &out, &count) == 0) {
            if (JXS_set_geometry(ctx, &p, &o, out, count)) return -1;
        } else {
            JXS_set_geometry_null(&o);  // no result: NULL, not an earlier call's outputs
            if (JXS_memory_refused()) return raise_text(ctx, 20007, "Error allocating memory.");
        }
        SgsShapeSortStoreFree(s);
        JXS_coordref_delete_systems(&cr);
        return JXS_OciTerminate(ctx);
    });
}

int AsText(OCIExtProcContext* with_context, JXS_SPREF_PARAMS, const OCINumber* numpts_arg,
           const OCINumber* entity_arg, OCILobLocator* points, sb2 points_ind, OCILobLocator** text_lob, sb2* text_ind)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    if (ctx->geometry_text.current) static_cast<char*>(ctx->geometry_text.current)[0] = '\0';
    if (*text_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (shptext).");
    if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
        return raise_text(ctx, 20002, "Error converting Spatial Reference");
    int32_t numpts = 0, entity = 0;
    if (JXS_get_int(ctx, numpts_arg, &numpts) || JXS_get_int(ctx, entity_arg, &entity))
        return raise_text(ctx, 20003, "Error converting NUMPTS");
    SgCoordRef* cr = nullptr;
    if (SgCoordRefCreate(&cr)) return raise_text(ctx, 20002, "Error allocating coordref1");
    comp_feature f;
    prepare_record(f, cr, entity);
    const int built = make_spatial_ref(sp, cr) ? -1 : KivMakeShapeFromArgs(ctx, numpts, bytes, length, 1, 1, 0, &f);
    // Points that do not form the kind named are refused as the text writer refuses them.
    if (built == kMisreadKind) JXS_coordref_delete_systems(cr);
    else if (built) {
        JXS_coordref_delete_systems(cr);
        *text_ind = -1;  // no answer: the caller reads NULL, not an earlier text
        // A shape or system that could not be built for want of memory is a failure, not a NULL.
        if (JXS_memory_refused()) return raise_text(ctx, 20007, "Error allocating memory.");
        return 0;
    }
    char* text = nullptr;
    if (int rc = built ? KivSgToSqlError(SG_SHAPE_INTEGRITY_ERROR) : JxSqlAsText(ctx, &f, entity, &text)) {
        if (rc == -1) return -1;
        char message[64];
        std::snprintf(message, sizeof message, "Error generating text from shape (%d)\n", rc);
        return raise_text(ctx, 20006, message);
    }
    int32_t written = 0;
    if (JXS_set_shptxt(ctx, text, *text_lob, &written)) return -1;
    *text_ind = 0;
    SgCoordRefFree(cr);
    f.feature_shape.coordref = nullptr;
    JXS_feature_free(&f);
    return JXS_OciTerminate(ctx);
    });
}

int GeometryFromText(OCIExtProcContext* with_context, OCILobLocator* text_lob, sb2 text_ind, JXS_SPREF_PARAMS,
                     const OCINumber* ignored, JXS_RESULT_PARAMS)
{
    return jxs_guarded([&]() -> int {
        (void)ignored;
        ExtProcInfo* ctx = JXS_init_ctx(with_context);
        if (!ctx) return 0;
        if (text_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (geometry_str).");
        char* text = nullptr;
        if (JXS_read_geometry_string(ctx, text_lob, &text)) return -1;
        if (*o_points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
        SpatialRefArgs sp{};
        if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
            return raise_text(ctx, 20002, "Error converting Spatial Reference");
        int32_t expected = 0;
        if (JXS_get_int(ctx, o_entity, &expected)) return raise_text(ctx, 20003, "Error converting geometry type");
        SgCoordRef* cr = nullptr;
        if (SgCoordRefCreate(&cr)) return raise_text(ctx, 20002, "Error allocating coordref1");
        KivActivateCoordRef(cr);
        if (make_spatial_ref(sp, cr)) {
            JXS_coordref_delete_systems(cr);
            return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE1)");
        }
        comp_feature f;
        prepare_record(f, cr, 0);
        cr->srid = sp.srid;
        int32_t found = 0;
        if (int st = SgShapeFromText(expected, text, &found, &f.feature_shape)) {
            // The reader's answers for text it cannot parse are the entry's code -1.
            if (st == SG_TEXT_SYNTAX_ERROR || st == SG_TEXT_PAREN_MISMATCH) st = -1;
            JXS_coordref_delete_systems(cr);
            char table_text[59];
            table_text[0] = '\0';
            KivSgToSqlErrMsg(st, table_text);
            char head[160];
            std::snprintf(head, sizeof head, "Error generating shape from text: %s (%d).\n", table_text, st);
            std::string message = head;
            if (st == -1 && std::strlen(text) <= 1499) message += std::string(" \nText: ") + text + "\n";
            return raise_text(ctx, 20004, message.c_str());
        }
        ShapeParams p{};
        void* out = nullptr;
        int32_t count = 0;
        const JxsGeometryOut o = JXS_RESULT_OUT;
        if (JXS_shape_get_params2(ctx, &f, 0, &p, &out, &count) == 0) {
            if (JXS_set_geometry(ctx, &p, &o, out, count)) return -1;
        } else {
            JXS_set_geometry_null(&o);  // no result: NULL, not an earlier call's outputs
            if (JXS_memory_refused()) return raise_text(ctx, 20007, "Error allocating memory.");
        }
        SgCoordRefFree(cr);
        f.feature_shape.coordref = nullptr;
        JXS_feature_free(&f);
        return JXS_OciTerminate(ctx);
    });
}

int KIVXML_To_Text(OCIExtProcContext* with_context, OCILobLocator* xml, sb2 xml_ind, OCILobLocator** text_lob,
                   sb2* text_ind)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    ctx->xmltext_length = 0;
    if (ctx->xml_block) std::memset(ctx->xml_block, 0, ctx->xml_capacity);
    ctx->xml_bytes = 0;
    if (*text_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (xmltext).");
    if (xml_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (xml).");
    void* block = nullptr;
    if (JXS_read_xml_blob(ctx, xml, &block, 1)) return -1;
    if (int rc = JXS_inflate_init(&ctx->codec)) {
        *text_ind = -1;
        return rc;
    }
    // The BLOB: a varint with the inflated length, then from byte 8 the deflate stream. A BLOB
    // too short for both, or a length no text buffer can take, has no text.
    const unsigned char* b = static_cast<const unsigned char*>(block);
    int32_t chars = -1;
    // zlib inflates at most about 1032 bytes from one: a longer declared text is not this stream's.
    const bool readable = ctx->xml_bytes > 8 && JXS_decode_varLONG_n(b, b + 8, &chars) && chars > 0 &&
                          static_cast<uint64_t>(chars) <= (ctx->xml_bytes - 8) * 1032 + 64 &&
                          chars < INT32_MAX / 4;
    int rc = 1;
    if (readable) {
        if (int grown = JXS_alloc_xmltxt_buffer(ctx, chars)) {
            JXS_inflate_end(ctx->codec);
            ctx->codec = nullptr;
            return JXS_raise_application_error(ctx, 20007, "Error allocating xml text string(%d)\n", grown);
        }
        if (!ctx->xmltext_block || ctx->xmltext_capacity < 2) {  // no room for a text and its terminator
            JXS_inflate_end(ctx->codec);
            ctx->codec = nullptr;
            return JXS_raise_application_error(ctx, 20007, "Error allocating xml text string(%d)\n", 20007);
        }
        std::memset(ctx->xmltext_block, 0, ctx->xmltext_capacity);
        unsigned int produced = ctx->xmltext_capacity - 1;  // the last byte stays the terminator
        rc = JXS_inflate(ctx->codec, ctx->xmltext_block, &produced, b + 8, static_cast<unsigned int>(ctx->xml_bytes - 8));
        ctx->xmltext_length = rc == 0 ? produced : 0;
        if (rc == 0) ctx->xmltext_block[produced] = '\0';
    }
    if (rc == 0 && ctx->xmltext_length > 0) {
        int32_t written = 0;
        if (JXS_set_xmltxt(ctx, ctx->xmltext_block, *text_lob, &written)) {
            JXS_inflate_end(ctx->codec);
            ctx->codec = nullptr;
            return -1;
        }
        *text_ind = 0;
    } else {
        *text_ind = -1;  // no text: the caller reads NULL, not an earlier document
    }
    JXS_inflate_end(ctx->codec);
    ctx->codec = nullptr;
    return JXS_OciTerminate(ctx);
    });
}

}  // extern "C"
