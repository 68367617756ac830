// Relation entry points of morvane: SpatialRelations2 (two geometries on one spatial
// reference) and SpatialRelations1 (each on its own; the second re-gridded or re-projected
// onto the first's) answer one relation by code, and Test_Features, the secondary filter of a
// spatial-index query, appends the row ids of the candidates that satisfy the relation with a
// search geometry (Test_Features2: candidates on a spatial reference of their own). Relations are programs of the shape library's relation language evaluated
// on the staged first geometry. Also JxST_Buffer, the buffer with a growing point budget.
#include "oracle/geometry_args.h"
#include "oracle/relation_entries.h"
#include "oracle/reexpress.h"

#include "shape/kernel/sg_part_ops.h"
#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_relation_language.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/operations/sg_reproject.h"
#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_projcs.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_nvelop.h"
#include "shape/operations/sg_buffer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mv_relations {

using mv_reexpress::regrid;
using mv_reexpress::same_system;

constexpr int kTooManyPoints = -2012;

using jxs_entry::raise_text;
using jxs_entry::raise_conversion;
using jxs_entry::make_spatial_ref;
using jxs_entry::prepare_record;
using jxs_entry::build;

// A relation matrix of exactly nine cells, each T, F, *, 0, 1 or 2 in either case. Nothing
// else reaches the relation language: a longer text or a quote would change the program.
bool matrix_ok(const char* matrix)
{
    if (!matrix) return false;
    for (int i = 0; i < 9; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(matrix[i])));
        if (!std::strchr("TF*012", c) || c == 0) return false;
    }
    return matrix[9] == 0;
}

// The relation-language text of a code, as the relation entries (filter false) or the filters
// ask it; null for code 7, which compares shapes directly.
const char* program_text(int code, bool filter)
{
    switch (code) {
    case 2: return filter ? "G2 IN G1" : "G1 IN G2";
    case 3: return "G1 OVERLAP G2";
    case 4: return "G1 TOUCH G2";
    case 5: return "G1 CONTAIN G2";
    case 6: return "G1 CROSS G2";
    case 7: return nullptr;
    case 8: return "G1 IDENTICAL G2";
    default: return "G1 DISJOINT G2";
    }
}

struct Program {
    SgCode* code = nullptr;
    ~Program() { SgCodeFree(code); }
};

struct Staged {
    SgStagedShape s{};
    ~Staged() { SgsFree(s.block); }
};

// What the relation test and the program answer, as find_relation does: 1 or 0, or the
// negative status of a test or program that failed (memory refused among others).
int relation_answer(SgStatus found, int32_t entity1, int32_t entity2, SgRelationMask mask,
                    const SgRelationMatrix* matrix, const SgCode* program)
{
    if (found != SG_SUCCESS && found != SG_NO_RESULT) return found < 0 ? found : SG_OUT_OF_MEMORY;
    const int answer = SgEvaluateRelation(entity1, entity2, mask, matrix, program);
    return answer < 0 ? answer : answer == 1 ? 1 : 0;
}

// 1 when the relation holds between the staged G1 and G2, 0 when it does not, or the negative
// status of a relation test that failed: a failure is never an answer.
int find_relation(SgStagedShape* search, SgShape* second, const SgCode* program)
{
    SgShape* first = search->shape;
    if (!SgCoordRefIsEqual(first->coordref, second->coordref) || first->entity == 0 || second->entity == 0) return 0;
    SgRelationMatrix matrix{};
    SgRelationMask mask{};
    const SgStatus st = SgsShapeFindRelation2(search, second, &matrix, &mask);
    return relation_answer(st, first->entity, second->entity, mask, &matrix, program);
}

// The answer of the negated relation; a failure stays a failure.
int negated(int answer) { return answer < 0 ? answer : answer == 0 ? 1 : 0; }

// Raises an application error number with its table text.
int raise_number(ExtProcInfo* ctx, int code)
{
    char text[512] = {0};
    KivSgToSqlErrMsg(code, text);
    return raise_text(ctx, code, text);
}

// Raises the status of a failed relation test, buffer or compilation under its application
// number and text: the caller would otherwise see success with no answer written.
int raise_status(ExtProcInfo* ctx, int status) { return raise_number(ctx, KivSgToOracleError(status)); }

// The filters' relation of the staged search shape with one candidate after another. It
// answers exactly as find_relation does, without repeating per candidate what is the same for
// all of them: the coordinate references are compared and the search shape's checks, envelope
// and staging are done once; a candidate whose envelope misses the search shape's is answered
// without staging; one that meets it is staged into one block kept for the whole walk, so the
// walk allocates only when a candidate needs more room than every one before it.
class CandidateRelation {
public:
    // apart: the program's answer for shapes whose envelopes are apart.
    CandidateRelation(SgStagedShape* search, const SgCoordRef* candidates, const SgCode* program, int apart)
        : search_(search), candidates_(candidates), program_(program), apart_(apart)
    {
    }
    ~CandidateRelation() { SgsFree(block_); }
    CandidateRelation(const CandidateRelation&) = delete;
    CandidateRelation& operator=(const CandidateRelation&) = delete;

    // 1 when the relation holds between the search shape and c, 0 when it does not, or the
    // negative status of a failed test.
    int holds(SgShape* c)
    {
        if (!checked_) check_search();
        // Whatever the shared steps do not cover goes the whole way, with its own checks.
        if (!lane_ || !relatable(c) || !c->points || !settle_envelope(c)) return find_relation(search_, c, program_);
        SgShape* s = search_->shape;
        // Apart, the relation test finds no contact and the program answers as for any
        // disjoint pair.
        if (!meet(s->envelope, c->envelope)) return apart_;
        SgStagedShape candidate{};
        candidate.shape = c;
        const int base = c->entity & 0xff;
        if (base != SG_ENTITY_POINT) {
            // Lines are staged only where they can meet the search shape, as the relation
            // test does for a candidate it stages itself. Staging settles the multipart bit;
            // a candidate whose bit it changes goes the whole way, where the test reads the
            // bit as it came.
            const int16_t entity = c->entity;
            const SgIntEnvelope* window = base == SG_ENTITY_AREA ? nullptr : &s->envelope;
            const sgk::StageStore store{take, give_back, this};
            if (sgk::stage_with(&candidate, window, store) != SG_SUCCESS || c->entity != entity) {
                c->entity = entity;
                return find_relation(search_, c, program_);
            }
        }
        SgRelationMatrix matrix{};
        SgRelationMask mask = 0;
        const SgStatus st = SgsSrchComp2(search_, &candidate, SG_SM_MEET, &mask, &matrix, 1);
        return relation_answer(st, s->entity, c->entity, mask, &matrix, program_);
    }

    // 1 when the search shape and c meet, else 0 (or a failed test's status), for a program
    // that asks whether they are
    // disjoint. Envelopes apart settle that they do not. Against a search area, a vertex of c
    // clearly inside the area settles that they meet, and a point set whose points are all
    // clearly outside that they do not; a vertex near the boundary, or line work with no
    // vertex clearly inside, takes the relation test.
    int meets(SgShape* c)
    {
        if (!checked_area_) check_area();
        if (!lane_ || !relatable(c) || !c->points || !settle_envelope(c)) return negated(holds(c));
        if (!meet(search_->shape->envelope, c->envelope)) return 0;
        if (area_) {
            bool all_outside = true;
            for (int32_t i = 0; i < c->numpts; ++i) {
                const SgSimpleIntPoint& p = c->points[i];
                if (SgIsPartSeparator(p)) continue;
                const int side = area_side(p);
                if (side == 1) return 1;
                all_outside = all_outside && side == 0;
            }
            // Every part of c has a vertex outside; a part that nowhere comes near the boundary
            // lies outside whole (and holds none of the area, whose boundary it would hold).
            if (all_outside && c->numpts > 0 && ((c->entity & 0xff) == SG_ENTITY_POINT || !boundary_near(c->envelope)))
                return 0;
        }
        return negated(holds(c));
    }

private:
    // Points closer than this to the search area's boundary, in system units, are left to the
    // relation test: it decides on the grid whether they lie on a segment.
    static constexpr int64_t kMargin = 2;

    // The checks of the search shape that the relation test makes for every pair, made once
    // at the first candidate: the shared steps serve only when they pass.
    void check_search()
    {
        checked_ = true;
        SgShape* s = search_->shape;
        lane_ = SgCoordRefIsEqual(s->coordref, candidates_) && relatable(s) && s->points && settle_envelope(s);
    }

    // Stages the search shape as the relation test would at the first candidate that meets
    // it, when it is an area whose type staging leaves as it is.
    void check_area()
    {
        checked_area_ = true;
        if (!checked_) check_search();
        SgShape* s = search_->shape;
        if (!lane_ || (s->entity & 0xff) != SG_ENTITY_AREA) return;
        if (!search_->block) {
            const int16_t entity = s->entity;
            if (SgsStageShape(search_, nullptr) != SG_SUCCESS || s->entity != entity) {
                s->entity = entity;
                SgsFree(search_->block);
                *search_ = SgStagedShape{};
                search_->shape = s;
                return;
            }
        }
        area_ = true;
    }

    // 1 clearly inside the staged search area, 0 clearly outside, -1 within the margin of a
    // segment of its boundary.
    int area_side(const SgSimpleIntPoint& p) const
    {
        for (const SgStagedShell* shell = search_->shells_first; shell < search_->shells_end; ++shell) {
            if (!near_box(p, shell->envelope.minx, shell->envelope.miny, shell->envelope.maxx, shell->envelope.maxy))
                continue;
            for (const SgPathBox* box = shell->boxes_first; box < shell->boxes_end; ++box) {
                if (!near_box(p, box->minx, box->miny, box->maxx, box->maxy)) continue;
                for (const SgStagedPath* path = box->first_chain; path < box->end_chain; ++path) {
                    const SgSimpleIntPoint &a = *path->first_point, &b = *path->last_point;
                    if (!near_box(p, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)))
                        continue;
                    for (const SgSimpleIntPoint* seg = path->first_point; seg < path->last_point; ++seg)
                        if (near_segment(p, seg[0], seg[1])) return -1;
                }
            }
        }
        return SgsPointInArea(&p, search_) ? 1 : 0;
    }
    // Whether some segment of the search area's boundary has its box within the margin of e.
    bool boundary_near(const SgIntEnvelope& e) const
    {
        const SgIntEnvelope wide{e.minx - kMargin, e.miny - kMargin, e.maxx + kMargin, e.maxy + kMargin};
        for (const SgStagedShell* shell = search_->shells_first; shell < search_->shells_end; ++shell) {
            if (!meet(shell->envelope, wide)) continue;
            for (const SgPathBox* box = shell->boxes_first; box < shell->boxes_end; ++box) {
                if (!meet(SgIntEnvelope{box->minx, box->miny, box->maxx, box->maxy}, wide)) continue;
                for (const SgStagedPath* path = box->first_chain; path < box->end_chain; ++path)
                    for (const SgSimpleIntPoint* seg = path->first_point; seg < path->last_point; ++seg) {
                        const SgIntEnvelope b{std::min(seg[0].x, seg[1].x), std::min(seg[0].y, seg[1].y),
                                              std::max(seg[0].x, seg[1].x), std::max(seg[0].y, seg[1].y)};
                        if (meet(b, wide)) return true;
                    }
            }
        }
        return false;
    }
    static bool near_box(const SgSimpleIntPoint& p, int64_t minx, int64_t miny, int64_t maxx, int64_t maxy)
    {
        return minx - kMargin <= p.x && p.x <= maxx + kMargin && miny - kMargin <= p.y && p.y <= maxy + kMargin;
    }
    // Within the margin of the segment a-b, judged generously: its box widened by the margin,
    // then the distance to the line through a and b with room for rounding.
    static bool near_segment(const SgSimpleIntPoint& p, const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
    {
        if (!near_box(p, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)))
            return false;
        const long double dx = static_cast<long double>(b.x - a.x), dy = static_cast<long double>(b.y - a.y);
        const long double cross = dx * static_cast<long double>(p.y - a.y) - dy * static_cast<long double>(p.x - a.x);
        const long double length2 = dx * dx + dy * dy;
        const long double reach = static_cast<long double>(kMargin) * static_cast<long double>(kMargin);
        return cross * cross <= reach * length2 * (1 + 1e-9L) + 1;
    }


    static bool relatable(const SgShape* s)
    {
        const int base = s->entity & 0xff;
        return base == SG_ENTITY_POINT || base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE ||
               base == SG_ENTITY_AREA;
    }
    static bool meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
    {
        return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
    }
    // The cached envelope, computed when not yet valid; false when it cannot be had.
    static bool settle_envelope(SgShape* s)
    {
        if (s->flags & SG_FLAG_EXTENT_VALID) return true;
        if (SgsNvelop(s) != SG_SUCCESS) return false;
        s->flags = static_cast<int16_t>(s->flags | SG_FLAG_EXTENT_VALID);
        return true;
    }
    // Staging store: the one block, grown when a candidate needs more, zeroed for each use.
    static void* take(void* user, size_t bytes, SgStatus* status)
    {
        auto* self = static_cast<CandidateRelation*>(user);
        if (bytes > self->capacity_) {
            SgsFree(self->block_);
            self->capacity_ = 0;
            self->block_ = SgsMalloc(bytes);
            if (!self->block_) {
                *status = SG_OUT_OF_MEMORY;
                return nullptr;
            }
            self->capacity_ = bytes;
        }
        std::memset(self->block_, 0, bytes);
        return self->block_;
    }
    static void give_back(void*, void*) {}

    SgStagedShape* search_;
    const SgCoordRef* candidates_;
    const SgCode* program_;
    int apart_;
    bool checked_ = false, lane_ = false, checked_area_ = false, area_ = false;
    void* block_ = nullptr;
    size_t capacity_ = 0;
};

// Builds the next candidate into the filter's one candidate record without z and m, as build
// does, but keeps the record's point array from the candidate before: decoding allocates only
// when a candidate has more points than the array holds.
int rebuild(ExtProcInfo* ctx, comp_feature& f, SgCoordRef* cr, int32_t entity, int32_t numpts, const void* bytes,
            int64_t length)
{
    SgSimpleIntPoint* points = f.feature_shape.points;
    const int32_t capacity = f.feature_shape.capacity;
    prepare_record(f, cr, entity);
    f.feature_shape.points = points;
    f.feature_shape.capacity = capacity;
    const int rc = KivMakeShapeFromArgs(ctx, numpts, bytes, length, 0, 0, 0, &f);
    f.feature_shape.entity = static_cast<int16_t>(entity);
    return rc;
}

// Steps shared by the two relation entries once G1 and G2 (on G1's reference) exist: the
// program of the code, the evaluation and the written answer. kEvaluated when the answer is
// written; otherwise the entry's return value (after raising, or a status unraised).
constexpr int kEvaluated = 1 << 30;

int evaluate(ExtProcInfo* ctx, int32_t code, const char* matrix, sb2 matrix_ind, SgShape* a, SgShape* g2,
             SgCoordRef* cr1, OCINumber* result, sb2* result_ind)
{
    comp_feature buffered;
    Staged search;
    search.s.shape = a;
    Program program;
    char relate[40];
    const char* text = program_text(code, false);
    if (code == 11) {
        if (matrix_ind == -1 || !matrix_ok(matrix)) return raise_text(ctx, 20019, "ST_Relate matrix is NULL.");
        std::snprintf(relate, sizeof relate, "RELATE(G1,G2,'%s')", matrix);
        text = relate;
    }
    SgShape* second = g2;
    if (code == 12) {
        double distance = 0;
        if (JXS_get_real(ctx, result, 8, &distance)) return -1;
        prepare_record(buffered, cr1, 0);
        if (int st = JxST_Buffer(ctx, g2, &buffered.feature_shape, distance)) return raise_status(ctx, st);
        second = &buffered.feature_shape;
    }
    if (text)
        if (int st = SgCompareCompile(text, &program.code)) return raise_status(ctx, st);
    if (code < 1 || code > 12) return raise_text(ctx, 20010, "Invalid Spatial Relation function");

    int answer = 0;
    double distance = 0;
    switch (code) {
    case 1:
        answer = JXS_IsEmptyNil(a) || JXS_IsEmptyNil(second) ? 0 : negated(find_relation(&search.s, second, program.code));
        break;
    case 7: answer = SgShapeIsEqual(a, second) == 1 ? 1 : 0; break;
    case 10:
        if (int st = S_st_distance(ctx, a, second, &distance)) return raise_number(ctx, st);
        break;
    case 12: answer = JXS_IsEmptyNil(a) ? 0 : negated(find_relation(&search.s, second, program.code)); break;
    default: answer = find_relation(&search.s, second, program.code); break;
    }
    // A relation test that failed (memory refused among others) is an error, never "does not hold".
    if (answer < 0) return raise_status(ctx, answer);
    const int written = code == 10 ? JXS_set_real(ctx, result, 8, distance)
                                   : JXS_set_int(ctx, result, OCI_NUMBER_SIGNED, answer);
    if (written) return raise_conversion(ctx, "has_relation");
    *result_ind = 0;
    return kEvaluated;
}

// G2 expressed on reference 1 into out (whose reference is cr_out, filled from group 1):
// unchanged when the srids, the shapes or the references agree; re-gridded when only the
// grid differs on the same system; re-projected otherwise. A status on failure.
int reexpress(SgShape* g1, SgShape* g2, SgCoordRef* cr1, SgCoordRef* cr_out, bool same_srid, SgShape* out)
{
    if (same_srid || SgShapeIsEqual(g1, g2) == 1 || SgCoordRefIsEqual(cr1, g2->coordref)) {
        if (SgStatus st = SgShapeDuplicate(g2, out)) return st;
        if (SgStatus st = SgsShapeMakeNonParametric(out)) return st;
        SgsCoordRefMemcpy(out->coordref, cr1);
        return SG_SUCCESS;
    }
    const SgCoordRef* c2 = g2->coordref;
    if (same_system(cr1, c2)) {
        if (SgStatus st = SgShapeDuplicate(g2, out)) return st;
        if (cr1->falsex == c2->falsex && cr1->falsey == c2->falsey && cr1->xyunits == c2->xyunits &&
            cr1->falsez == c2->falsez && cr1->zunits == c2->zunits) {
            SgsCoordRefMemcpy(out->coordref, cr1);
            return SG_SUCCESS;
        }
        if (SgStatus st = SgsShapeMakeNonParametric(out)) return st;
        SgCoordRef from;
        KivActivateCoordRef(&from);
        SgsCoordRefMemcpy(&from, c2);
        const SgStatus st = regrid(out, &from, cr_out);
        JXS_coordref_delete_systems(&from);
        if (st) return st;
        SgsCoordRefMemcpy(out->coordref, cr_out);
        return SgsShapeVerify(out);
    }
    return SgShapeChangeCoordRef(g2, cr1, nullptr, out);
}

struct FilterNumbers {
    int32_t code = 0, numpts = 0, entity = 0, candidates = 0;
    double distance = 0;
};

// The numbers of the filters in their order of reading; false after raising.
bool read_filter_numbers(ExtProcInfo* ctx, const OCINumber* code_arg, const OCINumber* numpts_arg,
                         const OCINumber* entity_arg, const OCINumber* minx, const OCINumber* miny,
                         const OCINumber* maxx, const OCINumber* maxy, const OCINumber* count_arg,
                         const OCINumber* distance_arg, sb2 distance_ind, FilterNumbers& n)
{
    double envelope[4] = {};
    if (JXS_get_int(ctx, code_arg, &n.code) || JXS_get_int(ctx, numpts_arg, &n.numpts))
        return raise_conversion(ctx, "s1_numpts"), false;
    if (JXS_get_int(ctx, entity_arg, &n.entity)) return raise_conversion(ctx, "s1_entity"), false;
    const OCINumber* corners[4] = {minx, miny, maxx, maxy};
    static const char* const corner_names[4] = {"s1_minx", "s1_miny", "s1_maxx", "s1_maxy"};
    for (int i = 0; i < 4; ++i)
        if (JXS_get_real(ctx, corners[i], 8, &envelope[i])) return raise_conversion(ctx, corner_names[i]), false;
    if (JXS_get_int(ctx, count_arg, &n.candidates)) return raise_conversion(ctx, "boundary_rids_cnt"), false;
    if (distance_ind != -1 && JXS_get_real(ctx, distance_arg, 8, &n.distance))
        return raise_conversion(ctx, "dist"), false;
    return true;
}

// The four candidate collections must be there when candidates are announced: a NULL one (by
// indicator or pointer) raises 20000 naming it rather than ending the call with no answer.
bool candidate_collections_given(ExtProcInfo* ctx, int32_t candidates, const OCIColl* entities, sb2 entities_ind,
                                 const OCIColl* counts, sb2 counts_ind, const OCIColl* blobs, sb2 blobs_ind,
                                 const OCIColl* rids, sb2 rids_ind)
{
    if (candidates <= 0) return true;
    const struct {
        const OCIColl* coll;
        sb2 ind;
        const char* text;
    } given[] = {{entities, entities_ind, "Candidate entity collection is NULL"},
                 {counts, counts_ind, "Candidate point count collection is NULL"},
                 {blobs, blobs_ind, "Candidate points collection is NULL"},
                 {rids, rids_ind, "Failed to get boundary rids from collection (NULL collection)"}};
    for (const auto& g : given)
        if (!g.coll || g.ind == -1) return raise_text(ctx, 20000, g.text), false;
    return true;
}

// The candidate loop of the filters once the arguments are read. The search geometry is built
// on the first group; with a second group (sp2) the candidates are on it and the search
// geometry is re-projected onto it first.
int run_filter(ExtProcInfo* ctx, int32_t code, const SpatialRefArgs& sp, const SpatialRefArgs* sp2, int32_t numpts,
               int32_t entity, const void* bytes, int64_t length, sb2 distance_ind, double distance,
               int32_t candidates, OCIColl* entities, OCIColl* counts, OCIColl* blobs, OCIColl* rids, OCIColl** out,
               sb2* out_ind, OCINumber* out_count)
{
    SgCoordRef cr1, cr2, cr3;
    KivActivateCoordRef(&cr1);
    KivActivateCoordRef(&cr2);
    KivActivateCoordRef(&cr3);
    struct Systems {
        SgCoordRef *a, *b, *c;
        ~Systems()
        {
            JXS_coordref_delete_systems(a);
            JXS_coordref_delete_systems(b);
            JXS_coordref_delete_systems(c);
        }
    } systems{&cr1, &cr2, &cr3};
    if (make_spatial_ref(sp, &cr1)) return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE1)");
    comp_feature built, moved, buffered, candidate;
    prepare_record(built, &cr1, entity);
    if (KivMakeShapeFromArgs(ctx, numpts, bytes, length, 1, 1, 0, &built))
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
    built.feature_shape.entity = static_cast<int16_t>(entity);
    if (SgsShapeGenerateParametricPts(&built.feature_shape))
        return raise_text(ctx, 20011, "Error generating SgsShapeGenerateParametricPts shape. (SHAPE1)");
    comp_feature& search_geometry = sp2 ? moved : built;
    SgCoordRef moved_ref;
    KivActivateCoordRef(&moved_ref);
    struct MovedSystems {
        SgCoordRef* r;
        ~MovedSystems() { JXS_coordref_delete_systems(r); }
    } moved_systems{&moved_ref};
    if (sp2) {  // the search geometry on the candidates' reference, whatever the srids
        if (make_spatial_ref(*sp2, &cr2))
            return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE2)");
        prepare_record(moved, &moved_ref, 0);
        if (SgShapeChangeCoordRef(&built.feature_shape, &cr2, nullptr, &moved.feature_shape))
            return raise_text(ctx, 20012, "Error changing coordref (SHAPE2)");
    }

    OCIIter* iter = nullptr;  // no candidates: no collection is read
    if (candidates > 0 && OCIIterCreate(ctx->envhp, ctx->errhp, rids, &iter) != OCI_SUCCESS)
        return raise_text(ctx, 20000, "Failed to get boundary rids from collection");
    struct IterEnd {
        ExtProcInfo* ctx;
        OCIIter*& it;
        ~IterEnd()
        {
            if (it) OCIIterDelete(ctx->envhp, ctx->errhp, &it);
        }
    } iter_end{ctx, iter};

    Staged search;
    search.s.shape = &search_geometry.feature_shape;
    if (distance_ind != -1) {
        if (make_spatial_ref(sp2 ? *sp2 : sp, &cr3)) return raise_text(ctx, 20002, "Error allocating coordref1");
        prepare_record(buffered, &cr3, 0);
        if (int st = JxST_Buffer(ctx, &search_geometry.feature_shape, &buffered.feature_shape, distance))
            return raise_status(ctx, st);
        search.s.shape = &buffered.feature_shape;
    }
    Program program;
    const char* text = program_text(code, true);
    if (text)
        if (int st = SgCompareCompile(text, &program.code)) return raise_status(ctx, st);
    if (!sp2 && make_spatial_ref(sp, &cr2))
        return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE2)");
    // Only "G1 DISJOINT G2" (code 1) holds for shapes apart.
    CandidateRelation relation(&search.s, &cr2, program.code, code == 1 ? 1 : 0);
    prepare_record(candidate, &cr2, 0);  // no point array yet

    int32_t appended = 0;
    for (int32_t i = 0; i < candidates; ++i) {
        // The count is the caller's claim; the collections' own ends stop the walk.
        boolean exists = 0;
        void* elem = nullptr;
        void* elemind = nullptr;
        int32_t cand_numpts = 0, cand_entity = 0;
        if (OCICollGetElem(ctx->envhp, ctx->errhp, counts, i, &exists, &elem, &elemind) != OCI_SUCCESS)
            return raise_conversion(ctx, "numpts1");
        if (!exists) break;
        if (JXS_get_int(ctx, static_cast<const OCINumber*>(elem), &cand_numpts)) return raise_conversion(ctx, "numpts1");
        if (OCICollGetElem(ctx->envhp, ctx->errhp, entities, i, &exists, &elem, &elemind) != OCI_SUCCESS)
            return raise_conversion(ctx, "numpts2");
        if (!exists) break;
        if (JXS_get_int(ctx, static_cast<const OCINumber*>(elem), &cand_entity)) return raise_conversion(ctx, "numpts2");
        void* rid = nullptr;
        void* rid_ind = nullptr;
        boolean end = 0;
        if (OCIIterNext(ctx->envhp, ctx->errhp, iter, &rid, &rid_ind, &end) != OCI_SUCCESS)
            return raise_text(ctx, 20000, "Failed to get boundary rids from collection");
        if (end) break;
        void* cand_bytes = nullptr;
        int64_t cand_length = 0;
        if (OCICollGetElem(ctx->envhp, ctx->errhp, blobs, i, &exists, &elem, &elemind) != OCI_SUCCESS)
            return raise_text(ctx, 20011, "Error generating shape. (SHAPE2)");
        if (!exists) break;
        OCILobLocator* lob = *static_cast<OCILobLocator**>(elem);
        if (JXS_read_points_blob(ctx, lob, &cand_bytes, 2, &cand_length)) return -1;
        if (rebuild(ctx, candidate, &cr2, cand_entity, cand_numpts, cand_bytes, cand_length))
            return raise_text(ctx, 20011, "Error generating shape. (SHAPE2)");
        SgShape* c = &candidate.feature_shape;
        if (SgsShapeGenerateParametricPts(c))
            return raise_text(ctx, 20011, "Error generating SgsShapeGenerateParametricPts shape. (SHAPE2)");
        int holds = 0;
        switch (code) {
        case 1:
            holds = JXS_IsEmptyNil(search.s.shape) || JXS_IsEmptyNil(c) ? 0 : relation.meets(c);
            break;
        case 2: case 3: case 4: case 5: case 6: case 8: holds = relation.holds(c); break;
        case 7: holds = SgShapeIsEqual(&search_geometry.feature_shape, c) == 1 ? 1 : 0; break;
        default: holds = 0; break;  // codes without a filter meaning select nothing
        }
        if (holds < 0) return raise_status(ctx, holds);
        if (holds) {
            if (OCICollAppend(ctx->envhp, ctx->errhp, rid, rid_ind, *out) != OCI_SUCCESS)
                return raise_text(ctx, 20021, "Error appending RID to RID_ARRAY collection");
            ++appended;
        }
        SgsShapeSortStoreFree(c);
    }
    if (appended > 0) {
        JXS_set_int(ctx, out_count, OCI_NUMBER_UNSIGNED, appended);
        *out_ind = 0;
    } else {
        *out_ind = -1;
    }
    SgsShapeSortStoreFree(&search_geometry.feature_shape);
    return JXS_OciTerminate(ctx);
}
}  // namespace mv_relations

using namespace mv_relations;
using mv_reexpress::regrid;
using mv_reexpress::same_system;

extern "C" {

int S_ShapeFindRelation(SgStagedShape* search, SgShape* second, const SgCode* program)
{
    return find_relation(search, second, program) == 1 ? 1 : 0;
}

int JxST_Buffer(ExtProcInfo* ctx, SgShape* source, SgShape* result, double distance)
{
    (void)ctx;
    int64_t budget = 10 * static_cast<int64_t>(source->numpts) + 10000;
    for (;;) {
        if (budget > INT32_MAX) return kTooManyPoints;  // the budget is a 32-bit point count
        const int st = SgShapeGenerateBuffer(source, static_cast<int32_t>(budget), result, distance);
        if (st != kTooManyPoints) return st;
        budget *= 2;
    }
}

int SpatialRelations2(OCIExtProcContext* with_context, const OCINumber* code_arg, const char* matrix, sb2 matrix_ind,
                      int32_t matrix_len, JXS_SPREF_PARAMS, const OCINumber* numpts1_arg, const OCINumber* entity1_arg,
                      OCILobLocator* points1, sb2 points1_ind, const OCINumber* numpts2_arg,
                      const OCINumber* entity2_arg, OCILobLocator* points2, sb2 points2_ind, OCINumber* result,
                      sb2* result_ind)
{
    return jxs_guarded([&]() -> int {
    (void)matrix_len;
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    *result_ind = -1;  // whatever ends the call early, argument 25 is no answer
    if (points1_ind == -1 || points2_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    int32_t numpts1 = 0, numpts2 = 0, code = 0, entity1 = 0, entity2 = 0;
    if (JXS_get_int(ctx, numpts1_arg, &numpts1)) return raise_conversion(ctx, "numpts1");
    if (JXS_get_int(ctx, numpts2_arg, &numpts2)) return raise_conversion(ctx, "numpts2");
    if (JXS_get_int(ctx, code_arg, &code)) return raise_conversion(ctx, "relation");
    if (JXS_get_int(ctx, entity1_arg, &entity1)) return raise_conversion(ctx, "entity1");
    if (JXS_get_int(ctx, entity2_arg, &entity2)) return raise_conversion(ctx, "entity2");

    SgCoordRef cr1, cr2;
    KivActivateCoordRef(&cr1);
    KivActivateCoordRef(&cr2);
    struct Systems {
        SgCoordRef *a, *b;
        ~Systems()
        {
            JXS_coordref_delete_systems(a);
            JXS_coordref_delete_systems(b);
        }
    } systems{&cr1, &cr2};
    if (make_spatial_ref(sp, &cr1) || make_spatial_ref(sp, &cr2))
        return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE1)");
    void* bytes1 = nullptr;
    void* bytes2 = nullptr;
    int64_t length1 = 0, length2 = 0;
    comp_feature g1, g2;
    if (JXS_read_points_blob(ctx, points1, &bytes1, 1, &length1)) return -1;
    if (build(ctx, g1, &cr1, entity1, numpts1, bytes1, length1))
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
    if (JXS_read_points_blob(ctx, points2, &bytes2, 2, &length2)) return -1;
    if (build(ctx, g2, &cr2, entity2, numpts2, bytes2, length2))
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE2)");

    const int rc = evaluate(ctx, code, matrix, matrix_ind, &g1.feature_shape, &g2.feature_shape, &cr1, result,
                            result_ind);
    if (rc != kEvaluated) return rc;
    SgsShapeSortStoreFree(&g1.feature_shape);
    SgsShapeSortStoreFree(&g2.feature_shape);
    return JXS_OciTerminate(ctx);
    });
}

int SpatialRelations1(OCIExtProcContext* with_context, const OCINumber* code_arg, const char* matrix, sb2 matrix_ind,
                      int32_t matrix_len, JXS_SPREF_PARAMS, const OCINumber* numpts1_arg, const OCINumber* entity1_arg,
                      OCILobLocator* points1, sb2 points1_ind, const OCINumber* srid2, const OCINumber* falsex2,
                      const OCINumber* falsey2, const OCINumber* xyunits2, const OCINumber* falsez2,
                      const OCINumber* zunits2, const OCINumber* falsem2, const OCINumber* munits2,
                      const char* cs_text2, sb2 cs_ind2, int32_t cs_len2, const OCINumber* numpts2_arg,
                      const OCINumber* entity2_arg, OCILobLocator* points2, sb2 points2_ind, OCINumber* result,
                      sb2* result_ind)
{
    return jxs_guarded([&]() -> int {
    (void)matrix_len;
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    *result_ind = -1;
    if (points1_ind == -1 || points2_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
    SpatialRefArgs sp1{}, sp2{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp1))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    if (JXS_get_pls_spref(ctx, srid2, falsex2, falsey2, xyunits2, falsez2, zunits2, falsem2, munits2, cs_text2, cs_ind2,
                          cs_len2, &sp2))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE2)");
    int32_t numpts1 = 0, numpts2 = 0, code = 0, entity1 = 0, entity2 = 0;
    if (JXS_get_int(ctx, numpts1_arg, &numpts1)) return raise_conversion(ctx, "numpts1");
    if (JXS_get_int(ctx, numpts2_arg, &numpts2)) return raise_conversion(ctx, "numpts2");
    if (JXS_get_int(ctx, code_arg, &code)) return raise_conversion(ctx, "relation");
    if (JXS_get_int(ctx, entity1_arg, &entity1)) return raise_conversion(ctx, "entity1");
    if (JXS_get_int(ctx, entity2_arg, &entity2)) return raise_conversion(ctx, "entity2");

    SgCoordRef cr1, cr2, cr3;
    KivActivateCoordRef(&cr1);
    KivActivateCoordRef(&cr2);
    KivActivateCoordRef(&cr3);
    struct Systems {
        SgCoordRef *a, *b, *c;
        ~Systems()
        {
            JXS_coordref_delete_systems(a);
            JXS_coordref_delete_systems(b);
            JXS_coordref_delete_systems(c);
        }
    } systems{&cr1, &cr2, &cr3};
    comp_feature g1, g2, moved;
    void* bytes1 = nullptr;
    void* bytes2 = nullptr;
    int64_t length1 = 0, length2 = 0;
    if (make_spatial_ref(sp1, &cr1)) return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE1)");
    if (JXS_read_points_blob(ctx, points1, &bytes1, 1, &length1)) return -1;
    if (build(ctx, g1, &cr1, entity1, numpts1, bytes1, length1))
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
    if (make_spatial_ref(sp2, &cr2)) return raise_text(ctx, 20002, "Error converting spatial reference (SHAPE2)");
    if (JXS_read_points_blob(ctx, points2, &bytes2, 2, &length2)) return -1;
    if (build(ctx, g2, &cr2, entity2, numpts2, bytes2, length2))
        return raise_text(ctx, 20011, "Error generating shape. (SHAPE2)");
    if (make_spatial_ref(sp1, &cr3)) return raise_text(ctx, 20002, "Error allocating coordref1");
    SgCoordRef moved_ref;
    KivActivateCoordRef(&moved_ref);
    struct MovedSystems {
        SgCoordRef* r;
        ~MovedSystems() { JXS_coordref_delete_systems(r); }
    } moved_systems{&moved_ref};
    prepare_record(moved, &moved_ref, 0);
    if (reexpress(&g1.feature_shape, &g2.feature_shape, &cr1, &cr3, sp1.srid == sp2.srid, &moved.feature_shape)) {
        SgsShapeMakeEmpty(&moved.feature_shape);
        return raise_text(ctx, 20012, "Error changing coordref (SHAPE2)");
    }
    const int rc = evaluate(ctx, code, matrix, matrix_ind, &g1.feature_shape, &moved.feature_shape, &cr1, result,
                            result_ind);
    if (rc != kEvaluated) return rc;
    SgsShapeSortStoreFree(&g1.feature_shape);
    SgsShapeSortStoreFree(&g2.feature_shape);
    SgsShapeSortStoreFree(&moved.feature_shape);
    return JXS_OciTerminate(ctx);
    });
}

int Test_Features(OCIExtProcContext* with_context, const OCINumber* code_arg, JXS_SPREF_PARAMS,
                  const OCINumber* numpts_arg, const OCINumber* entity_arg, const OCINumber* minx,
                  const OCINumber* miny, const OCINumber* maxx, const OCINumber* maxy, OCILobLocator* points,
                  sb2 points_ind, const OCINumber* distance_arg, sb2 distance_ind, const OCINumber* count_arg,
                  OCIColl* entities, sb2 entities_ind, OCIColl* counts, sb2 counts_ind, void* unused29,
                  sb2 unused30, OCIColl* blobs, sb2 blobs_ind, OCIColl* rids, sb2 rids_ind, OCIColl** out,
                  sb2* out_ind, OCINumber* out_count)
{
    return jxs_guarded([&]() -> int {
    (void)unused29, (void)unused30;
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
    SpatialRefArgs sp{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    FilterNumbers n;
    if (!read_filter_numbers(ctx, code_arg, numpts_arg, entity_arg, minx, miny, maxx, maxy, count_arg, distance_arg,
                             distance_ind, n))
        return -1;
    if (!candidate_collections_given(ctx, n.candidates, entities, entities_ind, counts, counts_ind, blobs, blobs_ind,
                                     rids, rids_ind))
        return -1;
    return run_filter(ctx, n.code, sp, nullptr, n.numpts, n.entity, bytes, length, distance_ind, n.distance,
                      n.candidates, entities, counts, blobs, rids, out, out_ind, out_count);
    });
}

int Test_Features2(OCIExtProcContext* with_context, const OCINumber* code_arg, JXS_SPREF_PARAMS,
                   const OCINumber* srid2, const OCINumber* falsex2, const OCINumber* falsey2,
                   const OCINumber* xyunits2, const OCINumber* falsez2, const OCINumber* zunits2,
                   const OCINumber* falsem2, const OCINumber* munits2, const char* cs_text2, sb2 cs_ind2,
                   int32_t cs_len2, const OCINumber* numpts_arg, const OCINumber* entity_arg, const OCINumber* minx,
                   const OCINumber* miny, const OCINumber* maxx, const OCINumber* maxy, OCILobLocator* points,
                   sb2 points_ind, const OCINumber* distance_arg, sb2 distance_ind, const OCINumber* count_arg,
                   OCIColl* entities, sb2 entities_ind, OCIColl* counts, sb2 counts_ind, void* unused40,
                   sb2 unused41, OCIColl* blobs, sb2 blobs_ind, OCIColl* rids, sb2 rids_ind, OCIColl** out,
                   sb2* out_ind, OCINumber* out_count)
{
    return jxs_guarded([&]() -> int {
    (void)unused40, (void)unused41;
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    if (!srid) return raise_text(ctx, 20009, "Invalid SRID for primary shape.");
    SpatialRefArgs sp{}, sp2{};
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &sp) ||
        JXS_get_pls_spref(ctx, srid2, falsex2, falsey2, xyunits2, falsez2, zunits2, falsem2, munits2, cs_text2,
                          cs_ind2, cs_len2, &sp2))
        return raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
    FilterNumbers n;
    if (!read_filter_numbers(ctx, code_arg, numpts_arg, entity_arg, minx, miny, maxx, maxy, count_arg, distance_arg,
                             distance_ind, n))
        return -1;
    if (!candidate_collections_given(ctx, n.candidates, entities, entities_ind, counts, counts_ind, blobs, blobs_ind,
                                     rids, rids_ind))
        return -1;
    return run_filter(ctx, n.code, sp, &sp2, n.numpts, n.entity, bytes, length, distance_ind, n.distance,
                      n.candidates, entities, counts, blobs, rids, out, out_ind, out_count);
    });
}

}  // extern "C"
