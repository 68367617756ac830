/* The horizon cache's record and the outline steps of the horizon clips: outlines built from a
 * horizon's entries (and kept in the cache), the boxes of its elements, the pruning of entries
 * that miss a shape, and the clip of a shape to an outline. sg_horizon_clip.cpp drives them for
 * projected and geographic shapes. */
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <utility>
#include <vector>

#include "crs/core/qo_pcsinfo.h"
#include "shape/operations/sg_reproject.h"
#include "shape/operations/sg_reproject_work.h"

/* The horizons of the systems met, each generated once, and the outlines built from them
 * (or the world ring of a geographic system) in a given coordinate reference. Few systems
 * take part in one statement: the oldest is dropped, with its outlines, past a handful. */
struct SgHorizonCache {
    struct System {
        qo_projcs* key = nullptr; /* owned clone */
        bool have_projected = false, have_geographic = false, have_extent = false;
        qo_horizon* projected = nullptr;
        qo_horizon* geographic = nullptr;
        std::vector<SgEnvelope> projected_boxes, geographic_boxes; /* of each element */
        bool known_extent = false; /* the system's information record knows its extent */
        double central_meridian = 0; /* the information record's, in the geographic unit */
        int seam_edge = -1;          /* whether the seam is the map's edge; -1 not yet known */
    };
    struct Outline {
        const qo_horizon* horizon; /* null: a world ring */
        std::vector<int32_t> live;
        int32_t entity;
        double factor;
        sgreproj::ShapePtr shape;
    };
    static constexpr size_t kSystems = 8;
    static constexpr size_t kOutlines = 16;
    /* A work shape that grew beyond this many points is not kept for the next call. */
    static constexpr int32_t kKeptPoints = 1 << 16;
    /* A box well inside a polygon element of a kept horizon, for the margin it was found with. */
    struct InnerBox {
        const qo_horizon* element;
        double margin;
        bool found;
        SgEnvelope box;
    };
    /* The route facts of a pair of held coordinate references. */
    struct Route {
        const SgCoordRef* source;
        const SgCoordRef* target;
        sgreproj::RouteFacts facts;
    };
    static constexpr size_t kRoutes = 16;
    std::vector<System> systems;
    /* With held coordinate references: the systems of those records, each by its address (alive
     * and unchanged while the cache is, so no other system can have it) with its index in
     * systems; the route facts of the pairs met; the point intermediate's system and the target
     * system it was last made equal to. */
    bool holds_coordrefs = false;
    std::vector<std::pair<const qo_projcs*, size_t>> held_systems;
    std::vector<Route> routes;
    const qo_coordsys* point_intermediate_system = nullptr;
    const qo_coordsys* point_intermediate_target = nullptr;
    std::vector<Outline> outlines;
    std::vector<InnerBox> inner_boxes;
    sgreproj::ShapePtr work[static_cast<size_t>(sgreproj::WorkSlot::count)];
    /* The system object each work shape's coordinate reference was last copied from. */
    const qo_coordsys* work_from[static_cast<size_t>(sgreproj::WorkSlot::count)] = {};

    ~SgHorizonCache()
    {
        for (System& s : systems) drop(s);
    }
    /* Forgets every system, outline, box and route kept: after a conversion that memory cut
     * short, whose answers may have been taken for the systems' own. The work shapes stay. */
    void forget()
    {
        for (System& s : systems) drop(s);
        systems.clear();
        held_systems.clear();
        routes.clear();
        outlines.clear();
        inner_boxes.clear();
        point_intermediate_system = nullptr;
        point_intermediate_target = nullptr;
        for (const qo_coordsys*& from : work_from) from = nullptr;
    }
    static void drop(System& s)
    {
        qo_projcs_del(s.key);
        qo_horizon_del(s.projected);
        qo_horizon_del(s.geographic);
    }
    /* Whether pcs is the system of a held coordinate reference of a route met. */
    bool held_system(const qo_projcs* pcs) const
    {
        if (!holds_coordrefs) return false;
        const auto* cs = reinterpret_cast<const qo_coordsys*>(pcs);
        for (const Route& r : routes)
            if (r.source->coordsys == cs || r.target->coordsys == cs) return true;
        return false;
    }
    System* find(const qo_projcs* pcs)
    {
        for (const auto& [system, index] : held_systems)
            if (system == pcs) return &systems[index];
        const bool held = held_system(pcs);
        for (System& s : systems) {
            if (!qo_projcs_eq(s.key, pcs)) continue;
            if (held && held_systems.size() < kRoutes)
                held_systems.emplace_back(pcs, static_cast<size_t>(&s - systems.data()));
            return &s;
        }
        held_systems.clear();
        if (systems.size() == kSystems) {
            System& old = systems.front();
            std::erase_if(outlines, [&](const Outline& o) {
                return o.horizon && (o.horizon == old.projected || o.horizon == old.geographic);
            });
            drop(old);
            systems.erase(systems.begin());
            inner_boxes.clear();
        }
        qo_projcs* key = qo_projcs_clone(pcs);
        if (!key) return nullptr;
        systems.emplace_back();
        systems.back().key = key;
        if (held) held_systems.emplace_back(pcs, systems.size() - 1);
        return &systems.back();
    }
};

namespace sgreproj::horizon_detail {

/* What an outline is built from: a horizon array's live entries, the entity type and unit
 * factor of the build, and the coordinate reference it is coded in. */
struct OutlineKey {
    const qo_horizon* horizon;
    std::vector<int32_t> live;
    int32_t entity;
    double factor;
    const SgCoordRef* coordref;
};

/* The box of one horizon element. */
SgEnvelope element_envelope(const qo_horizon& h);

/* Owns the entry list and the generated horizon array of one clip. */
struct EntryList {
    qo_horizon* horizon = nullptr;
    bool owned = true; /* false: the array belongs to a cache */
    SgHorizonEntry* list = nullptr;
    int32_t length = 0;
    ~EntryList()
    {
        S_FreeHorizonList(list, length);
        if (owned) qo_horizon_del(horizon);
    }
    /* One borrowed entry per envelope or polygon element, with the elements' boxes when they
     * are known already; -2018 when the list cannot be made. */
    SgStatus build(const SgEnvelope* boxes = nullptr)
    {
        const int n = horizon->count;
        list = static_cast<SgHorizonEntry*>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(SgHorizonEntry)));
        if (!list) return SG_OUT_OF_MEMORY;
        for (int i = 0; i < n; ++i) {
            qo_horizon& h = horizon[i];
            if (h.kind != QO_HORIZON_ENVELOPE && h.kind != QO_HORIZON_POLYGON) continue;
            if (!h.points || h.npoints < (h.kind == QO_HORIZON_ENVELOPE ? 2 : 1)) continue;
            list[length++] = SgHorizonEntry{&h, 1, boxes ? boxes[i] : element_envelope(h)};
        }
        return SG_SUCCESS;
    }
    void remove(int32_t i)
    {
        if (!list[i].borrowed && list[i].horizon) {
            free(list[i].horizon->points);
            free(list[i].horizon);
        }
        list[i].horizon = nullptr;
    }
};

/* The outline the cache keeps for the key, or null. */
SgShape* cached_outline(SgHorizonCache* cache, const OutlineKey& key);
/* Hands the outline over to the cache; the pointer stays valid for the current clip. */
void keep_outline(SgHorizonCache* cache, const OutlineKey& key, ShapePtr& shape);
/* Envelope tests and the box shrunk by a margin on every side. */
bool strictly_inside(const SgEnvelope& inner, const SgEnvelope& outer);
SgEnvelope inner_box(const SgEnvelope& box, double margin);
/* Room kept between a shape and an outline for the short cuts below: the outline's vertices
 * move by up to half a unit of the integer coding, and the overlay snaps within the cluster
 * tolerance. */
double outline_margin(const SgCoordRef* cr);
/* The boxes of the elements of a horizon array the cache holds, or null. */
const SgEnvelope* element_boxes(SgHorizonCache* cache, const qo_horizon* horizon);
/* Drops the entries whose box misses the extent (of a shape coded in cr), then the entries
 * inside a live envelope entry. */
void prune(EntryList& entries, const SgEnvelope& extent, const SgCoordRef* cr);
/* A copy of the shape into the result (the result keeps its own coordinate reference). */
SgStatus copy_into(const SgShape* shape, SgShape* result);
/* copy_into, or with kept given only *kept set: the caller reads the shape itself in place of
 * the copy. */
SgStatus copy_or_keep(const SgShape* shape, SgShape* result, bool* kept);
/* The shape intersected with the outline (first common shape, or empty) or with the outline
 * subtracted; points are kept or dropped one by one with their z and m. */
SgStatus apply_outline(SgShape* shape, SgShape* outline, bool inclusive, SgShape* result);
/* Whether the clip gives back a copy of the shape once the entries are pruned: its extent
 * misses every entry of an exclusive horizon, lies strictly inside a single inclusive
 * envelope, or, with a cache, lies well inside a single inclusive ring (what the intersection
 * would give back; the uncached clip runs the overlay, the reference the tests compare with). */
bool keeps_whole(EntryList& entries, const SgEnvelope& extent, const SgCoordRef* cr, SgHorizonCache* cache);
/* The clip of a work shape to the pruned entries: a copy when the shape is kept whole, an
 * envelope clip for one inclusive envelope, else the outline built (or taken from the cache)
 * and applied. */
SgStatus clip_with_entries(EntryList& entries, SgShape* work, const SgEnvelope& extent, int32_t entity, double factor,
                           bool generated, SgShape* result, SgHorizonCache* cache, bool* kept, bool settle = false);
/* Intermediate points of a densified edge of the given length at the step; -1 when the edge
 * would need more than a horizon can hold. */
int32_t dense_count(double length, double step);

}  // namespace sgreproj::horizon_detail
