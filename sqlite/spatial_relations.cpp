// The spatial predicates (ST_Intersects .. ST_Disjoint and the pattern test ST_Relate) and the
// envelope test ST_EnvIntersects. A predicate decodes and stages each geometry argument once
// per statement for a constant argument (auxiliary data of the argument), rejects a pair by
// its envelopes where it can (a row's geometry against a kept constant one by the box its blob
// gives, before the row's geometry is decoded), then computes the relation matrix and mask of
// the two staged shapes and runs the compiled relation text on them.
#include "sqlite/spatial_relations.h"

#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"

namespace {

// Failure sites of the predicates.
constexpr int kSiteCompile = 4;
constexpr int kSiteEnvelope = 5;
constexpr int kSiteRelation = 6;
constexpr int kSiteEvaluate = 7;

// Where the program of a predicate lives: with the geometry records (a fixed text), or as the
// auxiliary data of the pattern argument, so that a pattern that changes from row to row is
// compiled again while a constant one is compiled once.
constexpr int kProgramWithRecords = -1;
constexpr int kPatternArgument = 2;

void S_free_code(void* code) { SgCodeFree(static_cast<SgCode*>(code)); }

// A copy of a program that SgCodeFree releases; null when out of memory.
SgCode* S_copy_code(const SgCode* code)
{
    const size_t size = strlen(reinterpret_cast<const char*>(code)) + 1;
    auto* copy = static_cast<SgCode*>(SgsMalloc(size));
    if (copy) memcpy(copy, code, size);
    return copy;
}

// The records a call created: freed at the end unless handed to SQLite.
struct NewRecords {
    RelateInfo* info[2] = {nullptr, nullptr};
    SgCode* program = nullptr;
    ~NewRecords()
    {
        for (RelateInfo* r : info) S_free_RelateInfo(r);
        SgCodeFree(program);
    }
};

// A zeroed record holding the decoded argument; null when the decoder has set the result.
RelateInfo* S_new_RelateInfo(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* coordref,
                             const char* name)
{
    auto* info = static_cast<RelateInfo*>(sqlite3_malloc(sizeof(RelateInfo)));
    if (!info) {
        sqlite3_result_error_nomem(context);
        return nullptr;
    }
    memset(info, 0, sizeof *info);
    if (!S_GeometryArg2Shape(context, argv, index, coordref, name, &info->staged.shape, nullptr)) {
        sqlite3_free(info);
        return nullptr;
    }
    return info;
}

// Compiles text; reports and answers null on failure.
SgCode* S_compile(sqlite3_context* context, const char* text, const char* name)
{
    SgCode* code = nullptr;
    if (const SgStatus st = SgCompareCompile(text, &code)) {
        db_report_shape_error(context, name, st, kSiteCompile);
        return nullptr;
    }
    return code;
}

// The program of a fixed text, held by record 1: taken from record 2 or compiled, and copied
// into a new record 2 so that a constant argument 2 carries it to later rows.
const SgCode* S_record_program(sqlite3_context* context, RelateInfo* r1, RelateInfo* r2, bool new2, const char* text,
                               const char* name)
{
    if (r1->code) return r1->code;
    if (r2->code) {
        if (!(r1->code = S_copy_code(r2->code))) sqlite3_result_error_nomem(context);
        return r1->code;
    }
    if (!(r1->code = S_compile(context, text, name))) return nullptr;
    if (new2 && !(r2->code = S_copy_code(r1->code))) {
        sqlite3_result_error_nomem(context);
        return nullptr;
    }
    return r1->code;
}

// Whether the new argument VALUE lies apart from the kept record's geometry, told by the box
// that the checked walk of its blob gives without decoding it (answered only for a value that
// reads whole, so that a value every other reader refuses is refused here too; the box of its
// points, so that boxes apart mean envelopes apart). False whenever the walk cannot tell (NULL,
// an empty geometry, another SRID or blob form, a value the walk leaves to the decoder): the
// full path then decides and reports.
bool S_new_argument_apart(sqlite3_context* context, sqlite3_value* value, const RelateInfo* kept)
{
    const SgShape* s = kept->staged.shape;
    if (!s || !s->coordref || !(s->flags & SG_FLAG_EXTENT_VALID) || sqlite3_value_type(value) != SQLITE_BLOB)
        return false;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    const int64_t length = sqlite3_value_bytes(value);
    int srid = 0;
    SgIntEnvelope box;
    if (static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context))->is_geopackage) {
        if (!blob || !db_geopackage_blob_walk(blob, length, s->coordref, &srid, &box) || srid != s->coordref->srid ||
            box.minx > box.maxx)
            return false;
    } else if (!blob || !db_geometry_blob_box_unless_meeting(blob, length, &s->envelope, &srid, &box) ||
               srid != s->coordref->srid) {
        // (A stored envelope that meets the kept one is not walked: the full path reads the value.)
        return false;
    }
    return !S_test_envelopes(RELATE_PRETEST_INTERSECT, &box, &s->envelope);
}

void S_Relate_Main(sqlite3_context* context, sqlite3_value** argv, const char* text, int pretest, const char* name,
                   int program_arg)
{
    NewRecords created;
    auto* r1 = static_cast<RelateInfo*>(sqlite3_get_auxdata(context, 0));
    // One argument kept from earlier rows (a constant), the other new: the predicates that need
    // the envelopes to meet reject a row whose box misses the constant before decoding it.
    if (pretest == RELATE_PRETEST_INTERSECT) {
        auto* kept2 = static_cast<RelateInfo*>(sqlite3_get_auxdata(context, 1));
        if ((r1 != nullptr) != (kept2 != nullptr) && S_new_argument_apart(context, argv[r1 ? 1 : 0], r1 ? r1 : kept2))
            return sqlite3_result_int(context, 0);
    }
    if (!r1) {
        if (!(r1 = S_new_RelateInfo(context, argv, 0, nullptr, name))) return;
        created.info[0] = r1;
    }
    auto* r2 = static_cast<RelateInfo*>(sqlite3_get_auxdata(context, 1));
    if (!r2) {
        if (!(r2 = S_new_RelateInfo(context, argv, 1, r1->staged.shape->coordref, name))) return;
        created.info[1] = r2;
    }
    const SgCode* program;
    if (program_arg == kProgramWithRecords) {
        program = S_record_program(context, r1, r2, created.info[1] != nullptr, text, name);
    } else if (!(program = static_cast<const SgCode*>(sqlite3_get_auxdata(context, program_arg)))) {
        program = created.program = S_compile(context, text, name);
    }
    if (!program) return;

    SgShape* s1 = r1->staged.shape;
    SgShape* s2 = r2->staged.shape;
    SgEnvelope plane;
    for (SgShape* s : {s1, s2}) {
        if (const SgStatus st = SgShapeGetExtent(s, 0, &plane)) return db_report_shape_error(context, name, st, kSiteEnvelope);
    }
    int answer = 0;
    if (S_test_envelopes(pretest, &s1->envelope, &s2->envelope)) {
        SgRelationMatrix matrix;
        SgRelationMask mask = 0;
        if (const SgStatus st = SgsShapeFindRelation3(&r1->staged, &r2->staged, &matrix, &mask))
            return db_report_shape_error(context, name, st, kSiteRelation);
        answer = SgEvaluateRelation(s1->entity, s2->entity, mask, &matrix, program);
        if (answer != 0 && answer != 1) return db_report_shape_error(context, name, answer, kSiteEvaluate);
    }
    sqlite3_result_int(context, answer);
    // SQLite owns what it is handed from here on (and may free it at once).
    if (created.info[0]) sqlite3_set_auxdata(context, 0, created.info[0], S_free_RelateInfo);
    if (created.info[1]) sqlite3_set_auxdata(context, 1, created.info[1], S_free_RelateInfo);
    if (created.program) sqlite3_set_auxdata(context, program_arg, created.program, S_free_code);
    created.info[0] = created.info[1] = nullptr;
    created.program = nullptr;
}

enum EnvMode { kTwoGeometries = 0, kGivenEnvelope = 1 };

// A new envelope record of an argument; null when the reader has set the result.
EnvRelateInfo* S_new_EnvRelateInfo(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* coordref,
                                   const char* name)
{
    auto* info = static_cast<EnvRelateInfo*>(sqlite3_malloc(sizeof(EnvRelateInfo)));
    if (!info) {
        sqlite3_result_error_nomem(context);
        return nullptr;
    }
    if (!S_GeometryArg2EnvExtent(context, argv, index, coordref, name, 1, info)) {
        sqlite3_free(info);
        return nullptr;
    }
    return info;
}

void S_EnvIntersects_Main(sqlite3_context* context, sqlite3_value** argv, const SgEnvelope* given, int mode)
{
    const char* name = "ST_EnvIntersects";
    auto* r1 = static_cast<EnvRelateInfo*>(sqlite3_get_auxdata(context, 0));
    auto* r2 = mode == kTwoGeometries ? static_cast<EnvRelateInfo*>(sqlite3_get_auxdata(context, 1)) : nullptr;
    EnvRelateInfo* new1 = nullptr;
    if (!r1) {
        if (!(r1 = new1 = S_new_EnvRelateInfo(context, argv, 0, r2 ? r2->coordref : nullptr, name))) return;
    }
    SgEnvelope other;
    EnvRelateInfo* new2 = nullptr;
    if (mode == kGivenEnvelope) {
        // Snapped to the coordinate grid of the geometry.
        SgIntEnvelope system;
        SgStatus st = SgsEnvelopeToSystem(r1->coordref, given, &system);
        if (st == SG_SUCCESS) st = SgsEnvelopeToPlane(r1->coordref, &system, &other);
        if (st != SG_SUCCESS) {
            S_free_EnvRelateInfo(new1);
            return db_report_shape_error(context, name, st, kSiteEnvelope);
        }
    } else {
        if (!r2 && !(r2 = new2 = S_new_EnvRelateInfo(context, argv, 1, r1->coordref, name))) {
            S_free_EnvRelateInfo(new1);
            return;
        }
        other = r2->envelope;
    }
    const SgEnvelope& e = r1->envelope;
    const bool meet = e.minx <= other.maxx && e.miny <= other.maxy && other.minx <= e.maxx && other.miny <= e.maxy;
    sqlite3_result_int(context, meet ? 1 : 0);
    if (new1) sqlite3_set_auxdata(context, 0, new1, S_free_EnvRelateInfo);
    if (new2) sqlite3_set_auxdata(context, 1, new2, S_free_EnvRelateInfo);
}

}  // namespace

// The handlers take their argument count from the registry row.
#define RELATION_HANDLER(name) extern "C" void name(sqlite3_context* context, int, sqlite3_value** argv)

extern "C" int S_GetShapeDimension(const SgShape* shape)
{
    switch (shape->entity & ~SG_ENTITY_MULTIPART) {
    case SG_ENTITY_POINT: return 0;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: return 1;
    case SG_ENTITY_AREA: return 2;
    default: return -1;
    }
}

extern "C" int S_test_envelopes(int code, const SgIntEnvelope* a, const SgIntEnvelope* b)
{
    const auto inside = [](const SgIntEnvelope* in, const SgIntEnvelope* out) {
        return out->minx <= in->minx && out->miny <= in->miny && in->maxx <= out->maxx && in->maxy <= out->maxy;
    };
    switch (code) {
    case RELATE_PRETEST_INTERSECT:
        return a->minx <= b->maxx && a->maxx >= b->minx && a->miny <= b->maxy && a->maxy >= b->miny;
    case RELATE_PRETEST_SECOND_INSIDE: return inside(b, a);
    case RELATE_PRETEST_FIRST_INSIDE: return inside(a, b);
    case RELATE_PRETEST_EQUAL:
        return a->minx == b->minx && a->miny == b->miny && a->maxx == b->maxx && a->maxy == b->maxy;
    default: return 1;
    }
}

extern "C" void S_free_RelateInfo(void* p)
{
    auto* info = static_cast<RelateInfo*>(p);
    if (!info) return;
    SgsFree(info->staged.block);
    S_ShapeFree(info->staged.shape);
    SgCodeFree(info->code);
    sqlite3_free(info);
}

extern "C" void S_free_EnvRelateInfo(void* info) { sqlite3_free(info); }

RELATION_HANDLER(S_ST_Contains_function)
{
    S_Relate_Main(context, argv, "G1 CONTAIN G2", RELATE_PRETEST_SECOND_INSIDE, "ST_Contains", kProgramWithRecords);
}
RELATION_HANDLER(S_ST_Crosses_function)
{
    S_Relate_Main(context, argv, "G1 CROSS G2", RELATE_PRETEST_INTERSECT, "ST_Crosses", kProgramWithRecords);
}
RELATION_HANDLER(S_ST_Disjoint_function)
{
    S_Relate_Main(context, argv, "G1 DISJOINT G2", RELATE_PRETEST_NONE, "ST_Disjoint", kProgramWithRecords);
}
RELATION_HANDLER(S_ST_Equals_function)
{
    S_Relate_Main(context, argv, "G1 IDENTICAL G2", RELATE_PRETEST_EQUAL, "ST_Equals", kProgramWithRecords);
}
RELATION_HANDLER(S_ST_Intersects_function)
{
    S_Relate_Main(context, argv, "G1 INTERSECT G2", RELATE_PRETEST_INTERSECT, "ST_Intersects", kProgramWithRecords);
}
RELATION_HANDLER(S_ST_Overlaps_function)
{
    S_Relate_Main(context, argv, "G1 OVERLAP G2", RELATE_PRETEST_INTERSECT, "ST_Overlaps", kProgramWithRecords);
}
RELATION_HANDLER(S_ST_Touches_function)
{
    S_Relate_Main(context, argv, "G1 TOUCH G2", RELATE_PRETEST_INTERSECT, "ST_Touches", kProgramWithRecords);
}
RELATION_HANDLER(S_ST_Within_function)
{
    S_Relate_Main(context, argv, "G1 IN G2", RELATE_PRETEST_FIRST_INSIDE, "ST_Within", kProgramWithRecords);
}

RELATION_HANDLER(S_ST_Relate_function)
{
    sqlite3_value* pattern = argv[2];
    if (sqlite3_value_type(pattern) != SQLITE_TEXT)
        return db_report_message(context, "Invalid type for argument 3 for %s", "ST_Relate");
    const unsigned char* chars = sqlite3_value_text(pattern);
    if (!chars) return sqlite3_result_error_nomem(context);
    if (sqlite3_value_bytes(pattern) != 9) return db_report_message(context, "Invalid pattern matrix, %s", "ST_Relate");
    // Only the nine pattern characters of the relation language compile; anything else in
    // them fails the compilation.
    char text[32];
    snprintf(text, sizeof text, "RELATE(G1,G2,'%s')", reinterpret_cast<const char*>(chars));
    S_Relate_Main(context, argv, text, RELATE_PRETEST_NONE, "ST_Relate", kPatternArgument);
}

RELATION_HANDLER(S_ST_EnvIntersects_function) { S_EnvIntersects_Main(context, argv, nullptr, kTwoGeometries); }

RELATION_HANDLER(S_ST_EnvIntersectsEnv_function)
{
    static const char* const messages[4] = {"ST_EnvIntersects: Invalid minx value", "ST_EnvIntersects: Invalid miny value",
                                            "ST_EnvIntersects: Invalid maxx value", "ST_EnvIntersects: Invalid maxy value"};
    double v[4];
    for (int k = 0; k < 4; ++k) {
        const int type = sqlite3_value_numeric_type(argv[k + 1]);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return db_report_message(context, "%s", messages[k]);
        v[k] = sqlite3_value_double(argv[k + 1]);
    }
    if (v[0] > v[2] || v[3] < v[1]) return db_report_message(context, "%s", "ST_EnvIntersects: Invalid envelope");
    const SgEnvelope given = {v[0], v[1], v[2], v[3]};
    S_EnvIntersects_Main(context, argv, &given, kGivenEnvelope);
}
