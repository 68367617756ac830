/* The simple route of the change of coordinate reference (SGSIMPLEPROJECT): each source part
 * is taken to longitude/latitude in a wide temporary coordinate reference, changed in datum,
 * cut to the boxes of the target's geographic horizon, projected and appended; no seam
 * handling and no clip to the source's horizon. */
#include <math.h>

#include "crs/core/qo_convert.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_generate.h"
#include "shape/operations/sg_overlay_ops.h"
#include "shape/operations/sg_reproject.h"
#include "shape/operations/sg_reproject_work.h"

// Sends a shape down one of two paths. With geographic references on both sides, the source is
// duplicated whole and its points converted by the datum transformation. Otherwise each part
// travels through plane buffers into a scratch shape on a temporary longitude/latitude grid, is
// clipped into pieces if the target is projected, and is rewritten onto the target's grid before
// being appended to the result. The scratch shapes are reused from part to part: their coordinate
// reference is switched to the target for the rewrite and append, and must be switched back before
// the next part is built or clipped.
SgStatus S_SimpleChangeCoordRef(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                                SgShape* result, SgHorizonCache* cache);

namespace sgreproj {

SgStatus datum_direction(const qo_coordsys* src, const qo_coordsys* tgt, qo_geogtran* gt, int* direction);
SgStatus verify_status(SgStatus st);

namespace simple_detail {

constexpr double kWideLon = 6.300638599699529;  // 361 degrees
constexpr double kWideLat = 1.5882496193148399; // 91 degrees

/* The boxes of a geographic horizon array, which stays the caller's. */
std::vector<SgEnvelope> boxes_of(const qo_horizon* h, double f)
{
    std::vector<SgEnvelope> boxes;
    if (!h) return boxes;
    // f is the size of the angular unit in radians, so both lengths come out in the units of the
    // horizon's points. With degrees, f is about 0.0174533, limit is 361 and turn is 360.
    const double limit = kWideLon / f, turn = 2 * M_PI / f;
    auto add = [&](SgEnvelope e) {
        if (e.minx < -limit) e.minx = -limit;
        if (e.maxx > limit) e.maxx = limit;
        // A box pushed wholly past the limit ends up inverted and is dropped. In degrees, 170..180
        // moved up a turn is 530..540; trimming makes it 530..361, so it is not kept.
        if (e.minx < e.maxx) boxes.push_back(e);
    };
    // The first element speaks for the whole array: its kind decides whether the boxes are read
    // and its count says how many elements follow. For another kind the list stays empty, which
    // the caller takes as no clipping.
    if (h[0].kind == QO_HORIZON_ENVELOPE) {
        for (int i = 0; i < h[0].count; ++i) {
            const qo_horizon& r = h[i];
            if (!r.inclusive || r.npoints < 2) continue;
            const SgEnvelope e{fmin(r.points[0], r.points[2]), fmin(r.points[1], r.points[3]),
                               fmax(r.points[0], r.points[2]), fmax(r.points[1], r.points[3])};
            add(e);
            // Codes 1 and 3 add a copy one turn lower, codes 2 and 3 one turn higher, so that
            // longitudes beyond the usual range still find a box. In degrees, -180..180 moved down
            // is -540..-180, trimmed to -361..-180.
            if (r.replicate == 1 || r.replicate == 3) add({e.minx - turn, e.miny, e.maxx - turn, e.maxy});
            if (r.replicate == 2 || r.replicate == 3) add({e.minx + turn, e.miny, e.maxx + turn, e.maxy});
        }
    }
    return boxes;
}

/* The boxes of the target's geographic horizon, generated once per cache. */
std::vector<SgEnvelope> horizon_boxes(qo_projcs* pcs, double f, SgHorizonCache* cache)
{
    bool owned = true;
    qo_horizon* h = horizon_of(cache, pcs, false, &owned);
    std::vector<SgEnvelope> boxes = boxes_of(h, f);
    // The boxes are copies of the horizon's numbers, so the horizon can go here; when owned comes
    // back false it must be left alone.
    if (owned) qo_horizon_del(h);
    return boxes;
}

}  // namespace simple_detail

// Takes ownership of h and deletes it, unlike boxes_of, so the caller must not use the horizon
// afterwards.
std::vector<SgEnvelope> simple_route_boxes(qo_horizon* h, double f)
{
    std::vector<SgEnvelope> boxes = simple_detail::boxes_of(h, f);
    qo_horizon_del(h);
    return boxes;
}

namespace simple_detail {

// Each kind shares its case with the code 256 higher, because only a single part is built at a
// time. An entity outside the list gives an empty shape and success, not an error.
SgStatus build_part(int32_t entity, int32_t n, PlaneBuffers& b, SgShape* w)
{
    switch (entity) {
    case 1:
    case 257: return SgShapeGeneratePoint(n, b.xy.data(), b.zp(), b.mp(), w);
    case 2:
    case 258: return SgShapeGenerateLine(n, 1, nullptr, b.xy.data(), b.zp(), b.mp(), w);
    case 4:
    case 260: return SgShapeGenerateSimpleLine(n, 1, nullptr, b.xy.data(), b.zp(), b.mp(), w);
    case 8:
    case 264: return SgShapeGeneratePolygon(n, 1, nullptr, b.xy.data(), b.zp(), b.mp(), w);
    default: SgsShapeMakeEmpty(w); return SG_SUCCESS;
    }
}

/* Re-codes every part of the shape in place from one coordinate reference to another,
 * projecting the x/y pairs in between when pcs is given. */
SgStatus recode(SgShape* s, const SgCoordRef* from, const SgCoordRef* to, qo_projcs* pcs)
{
    PlaneBuffers b;
    if (!b.allocate(s)) return SG_OUT_OF_MEMORY;
    for (const PartRange& part : part_ranges(s)) {
        const int32_t n = part.count;
        if (SgStatus st = b.to_plane(from, s, part)) return st;
        if (pcs) {
            b.xy_to_work(n);
            // The count returned must equal n: if even one point cannot be projected, the whole
            // change fails and no shortened part is written.
            if (qo_geog_to_proj(pcs, n, b.work.data()) != n) return SG_PROJECTION_ERROR;
            S_GeogQoToJx(n, b.work.data(), b.xy.data());
        }
        // Point counts do not change, so each part is written back over its own range and the
        // separators between parts stay where they are.
        if (SgStatus st = SgsSimplePointsToSystem(to, n, b.xy.data(), b.zp(), b.mp(), s->points + part.first,
                                                  s->zvalues ? s->zvalues + part.first : nullptr,
                                                  s->mvalues ? s->mvalues + part.first : nullptr))
            return st;
    }
    SgsShapeSetCalcFlags(s, 0);
    return SG_SUCCESS;
}

SgStatus both_geographic(SgShape* source, const SgCoordRef* target, qo_geogtran* gt, SgShape* result)
{
    int direction = SG_DATUM_NONE;
    if (SgStatus st = datum_direction(source->coordref->coordsys, target->coordsys, gt, &direction)) return st;
    if (SgStatus st = SgShapeDuplicate(source, result)) return st;
    // The duplicate brings the source's reference along, so the target's is laid over it before
    // the conversion, which gets the source's reference as a separate argument.
    SgsCoordRefMemcpy(result->coordref, target);
    if (SgStatus st = S_GeogTranConversion(source->coordref, result, gt, direction)) return st;
    return SgsShapeVerify(result);
}

SgStatus projected(SgShape* source, const SgCoordRef* target, qo_geogtran* gt, SgShape* result, SgHorizonCache* cache)
{
    qo_projcs* src_pcs = projected_of(source->coordref->coordsys);
    qo_projcs* tgt_pcs = projected_of(target->coordsys);
    const double f = angular_factor(geographic_of(target->coordsys));
    CoordRefPtr tr;
    {
        SgCoordRef* c = nullptr;
        if (SgStatus st = SgCoordRefCreate(&c)) return st;
        tr.reset(c);
    }
    if (SgStatus st = SgCoordRefSetPrecision(tr.get(), 64)) return st;
    const SgEnvelope wide{-kWideLon / f, -kWideLat / f, kWideLon / f, kWideLat / f};
    if (SgStatus st = SgCoordRefSetXYByEnvelope(tr.get(), &wide)) return st;
    // The z and m grids are the target's from the start, so only x and y use the temporary grid.
    tr->falsez = target->falsez, tr->zunits = target->zunits, tr->zcround = target->zcround;
    tr->zhalfsu = target->zhalfsu, tr->falsem = target->falsem, tr->munits = target->munits;
    tr->mcround = target->mcround, tr->mhalfsu = target->mhalfsu;
    int direction = SG_DATUM_NONE;
    if (SgStatus st = datum_direction(source->coordref->coordsys, target->coordsys, gt, &direction)) return st;
    const std::vector<SgEnvelope> boxes = tgt_pcs ? horizon_boxes(tgt_pcs, f, cache) : std::vector<SgEnvelope>{};
    PlaneBuffers b;
    if (!b.allocate(source)) return SG_OUT_OF_MEMORY;
    const auto parts = part_ranges(source);
    if (parts.empty()) return SG_SHAPE_INTEGRITY_ERROR;
    ShapePtr w;
    if (SgStatus st = make_shape(tr.get(), w)) return st;
    // Without boxes there is still one piece, which takes an unclipped copy of each part.
    std::vector<ShapePtr> pieces(boxes.empty() ? 1 : boxes.size());
    for (auto& p : pieces)
        if (SgStatus st = make_shape(tr.get(), p)) return st;
    for (const PartRange& part : parts) {
        const int32_t n = part.count;
        if (n < 1) return SG_SHAPE_INTEGRITY_ERROR;
        if (SgStatus st = b.to_plane(source->coordref, source, part)) return st;
        b.xy_to_work(n);
        if (src_pcs && qo_proj_to_geog(src_pcs, n, b.work.data()) != n) return SG_PROJECTION_ERROR;
        if (direction == SG_DATUM_FORWARD && qo_geog1_to_geog2(gt, n, b.work.data(), nullptr) != n)
            return SG_PROJECTION_ERROR;
        if (direction == SG_DATUM_REVERSE && qo_geog2_to_geog1(gt, n, b.work.data(), nullptr) != n)
            return SG_PROJECTION_ERROR;
        S_GeogQoToJx(n, b.work.data(), b.xy.data());
        if (SgStatus st = build_part(source->entity, n, b, w.get())) return st;
        // A geographic target needs neither projection nor horizon: the part only moves from the
        // temporary grid to the target's.
        if (!tgt_pcs) {
            SgsCoordRefMemcpy(w->coordref, target);
            if (SgStatus st = recode(w.get(), tr.get(), target, nullptr)) return st;
            if (SgStatus st = SgsShapeAddPart(w.get(), result)) return st;
            SgsCoordRefMemcpy(w->coordref, tr.get());
            continue;
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            SgShape* piece = pieces[i].get();
            if (boxes.empty()) {
                if (SgStatus st = SgsShapeDuplicate(w.get(), piece)) return st;
            } else if (SgStatus st = SgShapeClip(w.get(), &boxes[i], piece)) {
                return st;
            }
            // A part that misses this box leaves nothing to append; a part reaching into several
            // boxes adds a piece for each.
            if (piece->entity == SG_ENTITY_NIL) continue;
            SgsCoordRefMemcpy(piece->coordref, target);
            if (SgStatus st = recode(piece, tr.get(), target, tgt_pcs)) return st;
            const SgStatus st = SgsShapeAddPart(piece, result);
            SgsCoordRefMemcpy(piece->coordref, tr.get());
            if (st) return st;
        }
    }
    return verify_status(SgsShapeVerify(result));
}

}  // namespace simple_detail

}  // namespace sgreproj

SgStatus S_SimpleChangeCoordRef(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                                SgShape* result, SgHorizonCache* cache)
{
    using namespace sgreproj;
    const bool geographic = qo_geogcs_p(shape->coordref->coordsys) && qo_geogcs_p(coordref->coordsys);
    const SgStatus st = geographic ? simple_detail::both_geographic(shape, coordref, transformation, result)
                                   : simple_detail::projected(shape, coordref, transformation, result, cache);
    return st ? fail(result, st) : SG_SUCCESS;
}
