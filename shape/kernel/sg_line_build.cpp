/* Building shapes from line work. The source's segments go into one buffer that the line index
 * turns into its link table; a walker then hands over chains or rings. Simple lines and shapes
 * with z or m take each walk as a part. A plane area collects the rings first: with one ring of
 * positive area all rings form one part; with several, each ring that is not positive joins the
 * smallest positive ring around it (by envelope and point in area), and each positive ring
 * heads a part of its own. */
#include "shape/kernel/sg_line_build.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "shape/kernel/sg_line_index.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace sglinebuild {

/* Grows a shape to hold extra more points, at least doubling it. */
SgStatus reserve(SgShape* s, int64_t extra)
{
    const int64_t need = static_cast<int64_t>(s->numpts) + extra;
    if (need > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (need <= s->capacity && s->points) return SG_SUCCESS;
    int64_t grown = 2 * static_cast<int64_t>(s->capacity);
    if (grown < need) grown = need;
    if (grown > INT32_MAX) grown = INT32_MAX;
    return SgsShapeAllocate(s, static_cast<int32_t>(grown), s->zvalues ? 1 : 0, s->mvalues ? 1 : 0);
}

/* Separator before a further part: z 0, no measure. */
void append_separator(SgShape* s)
{
    s->points[s->numpts] = SgSimpleIntPoint{-1, 0};
    if (s->zvalues) s->zvalues[s->numpts] = 0;
    if (s->mvalues) s->mvalues[s->numpts] = -1;
    ++s->numpts;
    s->entity = static_cast<int16_t>(s->entity | SG_ENTITY_MULTIPART);
}

/* A closed chain has no end points, so another chain ending at its node would meet its
 * interior and the lines would not be simple: such a loop is cut at its middle vertex into
 * two chains that both end at the node. */
SgStatus open_touching_loops(SgShape* s)
{
    struct Part {
        int32_t first, last; /* indices of the first and the last point */
    };
    std::vector<Part> parts;
    for (int32_t i = 0, start = 0; i <= s->numpts; ++i) {
        if (i < s->numpts && !SgIsPartSeparator(s->points[i])) continue;
        if (i > start) parts.push_back({start, i - 1});
        start = i + 1;
    }
    const auto same = [s](int32_t a, int32_t b) {
        return s->points[a].x == s->points[b].x && s->points[a].y == s->points[b].y;
    };
    std::vector<char> cut(parts.size(), 0);
    bool any = false;
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& loop = parts[k];
        if (loop.last - loop.first < 3 || !same(loop.first, loop.last)) continue;
        for (size_t j = 0; j < parts.size() && !cut[k]; ++j)
            if (j != k && (same(parts[j].first, loop.first) || same(parts[j].last, loop.first))) cut[k] = 1;
        any = any || cut[k];
    }
    if (!any) return SG_SUCCESS;
    std::vector<SgSimpleIntPoint> pts;
    std::vector<int64_t> zs, ms;
    const auto put = [&](int32_t i) {
        pts.push_back(s->points[i]);
        if (s->zvalues) zs.push_back(s->zvalues[i]);
        if (s->mvalues) ms.push_back(s->mvalues[i]);
    };
    const auto separator = [&] {
        pts.push_back(SgSimpleIntPoint{-1, 0});
        if (s->zvalues) zs.push_back(0);
        if (s->mvalues) ms.push_back(-1);
    };
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) separator();
        const int32_t mid = (parts[k].first + parts[k].last) / 2;
        for (int32_t i = parts[k].first; i <= parts[k].last; ++i) {
            put(i);
            if (cut[k] && i == mid) separator(), put(i);
        }
    }
    if (SgStatus st = reserve(s, static_cast<int64_t>(pts.size()) - s->numpts)) return st;
    std::copy(pts.begin(), pts.end(), s->points);
    if (s->zvalues) std::copy(zs.begin(), zs.end(), s->zvalues);
    if (s->mvalues) std::copy(ms.begin(), ms.end(), s->mvalues);
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = static_cast<int16_t>(s->entity | SG_ENTITY_MULTIPART);
    return SG_SUCCESS;
}

/* Walk callback of the builds that take each walk as a part. */
int S_ConnectShape(void* data, const SgIntPoint* points, int count, double)
{
    auto* s = static_cast<SgShape*>(data);
    if (SgStatus st = reserve(s, static_cast<int64_t>(count) + 1)) return st;
    if (s->numpts > 0) append_separator(s);
    for (int i = 0; i < count; ++i, ++s->numpts) {
        s->points[s->numpts] = SgSimpleIntPoint{points[i].x, points[i].y};
        if (s->zvalues) s->zvalues[s->numpts] = points[i].z;
        if (s->mvalues) s->mvalues[s->numpts] = points[i].m;
    }
    return 0;
}

/* The same for plane walks. */
int S_ConnectPlaneShape(void* data, const SgSimpleIntPoint* points, int count, double)
{
    auto* s = static_cast<SgShape*>(data);
    if (SgStatus st = reserve(s, static_cast<int64_t>(count) + 1)) return st;
    if (s->numpts > 0) append_separator(s);
    memcpy(s->points + s->numpts, points, sizeof(SgSimpleIntPoint) * static_cast<size_t>(count));
    s->numpts += count;
    return 0;
}

/* A ring of the collector, with its staged form made on demand for point-in-area tests. */
struct Staging {
    SgShape shape;
    SgStagedShape staged;
};

struct RingEntry {
    SgSimpleIntPoint* points; /* owned, closing point included */
    int count;
    int group;
    double area;
    SgIntEnvelope envelope;
    int order; /* position in collector order: ties of the sorts keep it */
    Staging* staging;
};

void release(RingEntry& e)
{
    if (e.staging) SgsFree(e.staging->staged.block);
    SgsFree(e.staging);
    SgsFree(e.points);
    e.points = nullptr;
    e.staging = nullptr;
}

class RingCollector {
public:
    ~RingCollector()
    {
        for (RingEntry& e : entries_) release(e);
    }
    std::vector<RingEntry>& entries() { return entries_; }
    int positives() const { return positives_; }

    /* Walk callback: keeps a copy of the ring. */
    static int S_SaveShell(void* data, const SgSimpleIntPoint* points, int count, double area)
    {
        auto* self = static_cast<RingCollector*>(data);
        RingEntry e = {};
        e.points = static_cast<SgSimpleIntPoint*>(SgsMalloc(sizeof(SgSimpleIntPoint) * static_cast<size_t>(count)));
        if (!e.points) return SG_OUT_OF_MEMORY;
        memcpy(e.points, points, sizeof(SgSimpleIntPoint) * static_cast<size_t>(count));
        e.count = count;
        e.area = area;
        e.envelope = SgIntEnvelope{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int i = 0; i < count; ++i) {
            e.envelope.minx = std::min(e.envelope.minx, points[i].x);
            e.envelope.miny = std::min(e.envelope.miny, points[i].y);
            e.envelope.maxx = std::max(e.envelope.maxx, points[i].x);
            e.envelope.maxy = std::max(e.envelope.maxy, points[i].y);
        }
        e.order = static_cast<int>(self->entries_.size());
        try {
            self->entries_.push_back(e);
        } catch (const std::bad_alloc&) {
            SgsFree(e.points);
            return SG_OUT_OF_MEMORY;
        }
        if (area > 0) ++self->positives_;
        return 0;
    }

private:
    std::vector<RingEntry> entries_;
    int positives_ = 0;
};

bool covers(const SgIntEnvelope& outer, const SgIntEnvelope& inner)
{
    return outer.minx <= inner.minx && outer.miny <= inner.miny && outer.maxx >= inner.maxx && outer.maxy >= inner.maxy;
}

/* Point in the ring of an entry, staging the ring on first use. */
SgStatus contains(RingEntry& e, const SgSimpleIntPoint& probe, bool* inside)
{
    if (!e.staging) {
        auto* st = static_cast<Staging*>(SgsMalloc(sizeof(Staging)));
        if (!st) return SG_OUT_OF_MEMORY;
        st->shape.entity = SG_ENTITY_AREA;
        st->shape.numpts = e.count;
        st->shape.capacity = e.count;
        st->shape.points = e.points;
        st->shape.envelope = e.envelope;
        st->shape.flags = SG_FLAG_EXTENT_VALID;
        st->staged.shape = &st->shape;
        if (SgStatus s = SgsStageShape(&st->staged, nullptr)) {
            SgsFree(st->staged.block);
            SgsFree(st);
            return s;
        }
        e.staging = st;
    }
    *inside = SgsPointInArea(&probe, &e.staging->staged) != 0;
    return SG_SUCCESS;
}

/* Gives every ring a group: a positive ring its own position, any other ring the position of the
 * first later (larger) ring, not negative, that holds it. */
SgStatus group_by_containment(std::vector<RingEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const RingEntry& a, const RingEntry& b) {
        const double x = a.area < 0 ? -a.area : a.area, y = b.area < 0 ? -b.area : b.area;
        return x != y ? x < y : a.order < b.order;
    });
    const int n = static_cast<int>(entries.size());
    for (int i = 0; i < n; ++i) {
        RingEntry& r = entries[i];
        if (r.area > 0) {
            r.group = i;
            continue;
        }
        r.group = 0;
        const SgSimpleIntPoint probe = {(r.points[0].x + r.points[1].x) / 2, (r.points[0].y + r.points[1].y) / 2};
        for (int j = i + 1; j < n; ++j) {
            RingEntry& c = entries[j];
            if (c.area < 0 || !covers(c.envelope, r.envelope)) continue;
            bool inside = false;
            if (SgStatus st = contains(c, probe, &inside)) return st;
            if (inside) {
                r.group = j;
                break;
            }
        }
    }
    return SG_SUCCESS;
}

/* Writes the collected rings into the result as area parts. */
SgStatus assemble(RingCollector& collector, SgShape* result)
{
    std::vector<RingEntry>& entries = collector.entries();
    int64_t total = 0;
    for (const RingEntry& e : entries) total += e.count + 1;
    if (SgStatus st = reserve(result, total)) return st;
    const int n = static_cast<int>(entries.size());
    if (collector.positives() == 1) {
        if (n > 1 && entries[0].area < 0) {
            const auto first_positive =
                std::find_if(entries.begin(), entries.end(), [](const RingEntry& e) { return e.area > 0; });
            std::swap(entries[0], *first_positive);
        }
        for (RingEntry& e : entries) e.group = 0;
    } else {
        const bool all_positive =
            std::all_of(entries.begin(), entries.end(), [](const RingEntry& e) { return e.area > 0; });
        if (all_positive) {
            for (int i = 0; i < n; ++i) entries[i].group = i;
        } else {
            if (SgStatus st = group_by_containment(entries)) return st;
            std::sort(entries.begin(), entries.end(), [](const RingEntry& a, const RingEntry& b) {
                if (a.group != b.group) return a.group < b.group;
                return a.area != b.area ? a.area > b.area : a.order < b.order;
            });
        }
    }
    for (int i = 0; i < n; ++i) {
        if (i > 0 && entries[i].group != entries[i - 1].group) append_separator(result);
        memcpy(result->points + result->numpts, entries[i].points, sizeof(SgSimpleIntPoint) * entries[i].count);
        result->numpts += entries[i].count;
    }
    return SG_SUCCESS;
}

/* An owned buffer through the library's allocation hooks. */
struct Buffer {
    void* p = nullptr;
    ~Buffer() { SgsFree(p); }
};

/* Number of segments of a line: consecutive points of one part. */
int64_t count_segments(const SgShape* s)
{
    int64_t n = 0;
    for (int32_t i = 0; i + 1 < s->numpts; ++i)
        n += !SgIsPartSeparator(s->points[i]) && !SgIsPartSeparator(s->points[i + 1]) ? 1 : 0;
    return n;
}

SgStatus build_3m(const SgShape* source, int type, int drop_repeated, int mask, int64_t segments, SgShape* result)
{
    Buffer buffer;
    buffer.p = SgsMalloc(sizeof(SgLink3M) * 2 * static_cast<size_t>(segments > 0 ? segments : 1));
    if (!buffer.p) return SG_OUT_OF_MEMORY;
    auto* seg = static_cast<SgIntPoint*>(buffer.p);
    int n = 0;
    const auto point = [source](int32_t i) {
        return SgIntPoint{source->points[i].x, source->points[i].y, source->zvalues ? source->zvalues[i] : 0,
                          source->mvalues ? source->mvalues[i] : -1};
    };
    for (int32_t i = 0; i + 1 < source->numpts; ++i) {
        if (SgIsPartSeparator(source->points[i]) || SgIsPartSeparator(source->points[i + 1])) continue;
        seg[2 * n] = point(i);
        seg[2 * n + 1] = point(i + 1);
        ++n;
    }
    auto* links = static_cast<SgLink3M*>(buffer.p);
    const int count = SgsMLIndex3M(links, n, type == SG_CONNECT_CHAINS ? 1 : 0, drop_repeated);
    if (count == 0) return SG_INVALID_SHAPE;
    const int r = SgsMConnect3M(links, count, type, mask, S_ConnectShape, result);
    return r > 0 ? SG_SUCCESS : (r == 0 ? SG_INVALID_SHAPE : r);
}

SgStatus build_plane(const SgShape* source, int type, int drop_repeated, int64_t segments, SgShape* result)
{
    Buffer buffer;
    buffer.p = SgsMalloc(sizeof(SgLink) * 2 * static_cast<size_t>(segments > 0 ? segments : 1));
    if (!buffer.p) return SG_OUT_OF_MEMORY;
    auto* seg = static_cast<SgSimpleIntPoint*>(buffer.p);
    int n = 0;
    for (int32_t i = 0; i + 1 < source->numpts; ++i) {
        if (SgIsPartSeparator(source->points[i]) || SgIsPartSeparator(source->points[i + 1])) continue;
        seg[2 * n] = source->points[i];
        seg[2 * n + 1] = source->points[i + 1];
        ++n;
    }
    auto* links = static_cast<SgLink*>(buffer.p);
    const int count = SgsMLIndex(links, n, type == SG_CONNECT_CHAINS ? 1 : 0, drop_repeated);
    if (count == 0) return SG_INVALID_SHAPE;
    if (type == SG_CONNECT_CHAINS) {
        /* Simple lines: each chain and ring is a part, as with z and m. */
        const int r = SgsMConnect(links, count, type, S_ConnectPlaneShape, result);
        return r > 0 ? SG_SUCCESS : (r == 0 ? SG_INVALID_SHAPE : r);
    }
    RingCollector collector;
    const int r = SgsMConnect(links, count, type, RingCollector::S_SaveShell, &collector);
    if (r <= 0) return r == 0 ? SG_INVALID_SHAPE : r;
    if (collector.entries().empty()) return SG_POLYGON_NOT_CLOSED;
    if (collector.positives() == 0) return SG_INVALID_SHAPE;
    return assemble(collector, result);
}

} // namespace sglinebuild

extern "C" SgStatus SgShapeBuild(const SgShape* source, int type, int drop_repeated, int mask, SgShape* result)
{
    using namespace sglinebuild;
    if (!SgsShapeIsActive(source) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!(source->entity & SG_ENTITY_LINE)) return SG_INVALID_ENTITY_TYPE;
    SgsShapeMakeEmpty(result);
    if (!source->zvalues) {
        SgsFree(result->zvalues);
        result->zvalues = nullptr;
    }
    if (!source->mvalues) {
        SgsFree(result->mvalues);
        result->mvalues = nullptr;
    }
    const int64_t segments = count_segments(source);
    SgStatus st = segments > INT32_MAX / 2 ? SG_TOO_MANY_POINTS : SG_SUCCESS;
    if (!st) {
        const int64_t room = 2 * static_cast<int64_t>(source->numpts);
        st = SgsShapeAllocate(result, static_cast<int32_t>(room > INT32_MAX ? INT32_MAX : (room > 0 ? room : 1)),
                              source->zvalues ? 1 : 0, source->mvalues ? 1 : 0);
    }
    if (!st) {
        result->numpts = 0;
        result->entity = type == SG_CONNECT_CHAINS ? SG_ENTITY_SIMPLE_LINE : SG_ENTITY_AREA;
        st = source->zvalues || source->mvalues ? build_3m(source, type, drop_repeated, mask, segments, result)
                                                : build_plane(source, type, drop_repeated, segments, result);
    }
    if (!st && type == SG_CONNECT_CHAINS) st = open_touching_loops(result);
    if (!st) {
        st = SgsShapeVerify(result);
        if (st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR) st = SG_INVALID_SHAPE;
    }
    if (st) {
        SgsShapeMakeEmpty(result);
        return st;
    }
    SgsCoordRefMemcpy(result->coordref, source->coordref);
    return SG_SUCCESS;
}
