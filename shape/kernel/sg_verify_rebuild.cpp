// Rebuild of an area whose rings touch at vertices or share segments. Each ring is cut into runs
// at its marked vertices (segments shared in opposite directions drop out); at every vertex the
// runs are ordered by direction, and a ring arriving along one run leaves by the run that turns
// furthest left, so each traced ring keeps the area on its left and is simple. The traced rings
// are sorted into shells and their holes by containment and written back as parts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify_work.h"
#include "shape/model/sg_shape.h"

namespace sgv {

namespace {

constexpr int32_t kNoPart = 0xFFFF;

// One directed run: the points from `from` to `to` of a ring, walked either way; second is
// the point after the run's lower end (the tie-break of the order).
struct RunEnd {
    int32_t from, to, second;
};

bool same_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

int compare_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    if (a.x != b.x) return a.x < b.x ? -1 : 1;
    if (a.y != b.y) return a.y < b.y ? -1 : 1;
    return 0;
}

// Runs of every ring, two directed records each (forward at even, backward at odd positions).
std::vector<RunEnd> vf_generate_ldex(const Work& w)
{
    std::vector<RunEnd> recs;
    auto add = [&](int32_t s, int32_t e) {
        recs.push_back(RunEnd{s, e, s + 1});
        recs.push_back(RunEnd{e, s, s + 1});
    };
    for (const Ring& r : w.rings) {
        int32_t i = r.first;
        for (;;) {
            int32_t s = i;
            while (s < r.last && w.flags[s] > kNode) ++s;
            if (s >= r.last) break;
            int32_t e = s + 1;
            while (e < r.last && w.flags[e] == kPlain) ++e;
            if (same_xy(w.points[s], w.points[e])) {
                add(s, s + 1);
                add(s + 1, e);
            } else {
                add(s, e);
            }
            i = e;
        }
    }
    return recs;
}

// Order of directed runs: from, to, second (by coordinates), then position.
std::vector<int32_t> sorted_runs(const Work& w, const std::vector<RunEnd>& recs)
{
    std::vector<int32_t> order(recs.size());
    std::iota(order.begin(), order.end(), 0);
    const SgSimpleIntPoint* p = w.points;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const RunEnd& ra = recs[a];
        const RunEnd& rb = recs[b];
        if (int c = compare_xy(p[ra.from], p[rb.from])) return c < 0;
        if (int c = compare_xy(p[ra.to], p[rb.to])) return c < 0;
        if (w.variant && w.variant->tie_by_position) {
            if (ra.second != rb.second) return ra.second < rb.second;
        } else if (int c = compare_xy(p[ra.second], p[rb.second])) {
            return c < 0;
        }
        return a < b;
    });
    return order;
}

// Direction of a run's first segment from its from point.
double leave_angle(const Work& w, const RunEnd& r)
{
    const int32_t n = r.from < r.to ? r.from + 1 : r.from - 1;
    return std::atan2(static_cast<double>(w.points[n].y - w.points[r.from].y),
                      static_cast<double>(w.points[n].x - w.points[r.from].x));
}

// succ[k]: the run a ring walks after arriving along run k. At each vertex the runs leaving it
// are ordered by angle, descending; the ring that arrives along a run leaves by the run after
// the way back in that order, the sharpest turn to the left.
SgStatus link_nodes(Work& w, const std::vector<RunEnd>& recs, const std::vector<int32_t>& order,
                    std::vector<int32_t>& succ)
{
    succ.assign(recs.size(), -1);
    std::vector<std::pair<double, int32_t>> fan;
    for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && same_xy(w.points[recs[order[j]].from], w.points[recs[order[i]].from])) ++j;
        const size_t n = j - i;
        if (n < 2) return SG_POLYGON_NOT_CLOSED;
        fan.clear();
        for (size_t k = i; k < j; ++k) {
            fan.emplace_back(n == 2 ? 0.0 : leave_angle(w, recs[order[k]]), order[k]);
        }
        if (n > 2) {
            std::stable_sort(fan.begin(), fan.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            w.extra_nodes += static_cast<int32_t>(n);
        }
        for (size_t k = 0; k < n; ++k) succ[fan[k].second ^ 1] = fan[(k + 1) % n].second;
        i = j;
    }
    return SG_SUCCESS;
}

struct Rebuilt {
    std::vector<SgSimpleIntPoint> points;
    std::vector<int64_t> z, m;
    std::vector<std::pair<int32_t, int32_t>> rings;  // first, closing
};

void copy_point(const Work& w, Rebuilt& out, int32_t i, int32_t zm_from)
{
    out.points.push_back(w.points[i]);
    if (w.z) out.z.push_back(w.z[zm_from]);
    if (w.m) out.m.push_back(w.m[zm_from]);
}

// Offset, within the n points from first, of the start that makes the ring's cyclic point
// sequence least by x, then y: its lowest vertex, and where the ring passes that vertex more
// than once, the visit whose following vertices are lower. Candidates drop out step by step.
size_t least_rotation(const SgSimpleIntPoint* first, size_t n)
{
    std::vector<size_t> cand;
    for (size_t i = 0; i < n; ++i) {
        if (cand.empty() || compare_xy(first[i], first[cand[0]]) < 0) {
            cand.assign(1, i);
        } else if (compare_xy(first[i], first[cand[0]]) == 0) {
            cand.push_back(i);
        }
    }
    for (size_t step = 1; cand.size() > 1 && step < n; ++step) {
        const SgSimpleIntPoint* least = &first[(cand[0] + step) % n];
        for (size_t c : cand) {
            if (compare_xy(first[(c + step) % n], *least) < 0) least = &first[(c + step) % n];
        }
        std::erase_if(cand, [&](size_t c) { return compare_xy(first[(c + step) % n], *least) != 0; });
    }
    return cand[0];
}

// Starts the traced ring out.points[first..] (closing point not yet written) at its least
// rotation, with its z and m. Where a traced ring starts depends on where the input rings
// started; a fixed start makes the rebuild of an area the same whichever way its rings were
// written, and so verifying a rebuilt area again leaves it as it is.
void start_at_least(Rebuilt& out, size_t first)
{
    const size_t n = out.points.size() - first;
    const size_t k = least_rotation(out.points.data() + first, n);
    if (k == 0) return;
    const auto at = [first](auto& v) { return v.begin() + static_cast<std::ptrdiff_t>(first); };
    std::rotate(at(out.points), at(out.points) + static_cast<std::ptrdiff_t>(k), out.points.end());
    if (!out.z.empty()) std::rotate(at(out.z), at(out.z) + static_cast<std::ptrdiff_t>(k), out.z.end());
    if (!out.m.empty()) std::rotate(at(out.m), at(out.m) + static_cast<std::ptrdiff_t>(k), out.m.end());
}

// The input ring that a traced ring (the input index of each of its points but the closing
// one, in from) is, unchanged: all of that ring's points, each once, in the ring's order from
// some vertex on; null when the trace took the ring apart or joined it to another.
const Ring* same_ring(const Work& w, const std::vector<int32_t>& from)
{
    const auto begin = from.begin();
    const auto it = std::upper_bound(w.rings.begin(), w.rings.end(), *begin,
                                     [](int32_t i, const Ring& r) { return i < r.first; });
    if (it == w.rings.begin()) return nullptr;
    const Ring& ring = *(it - 1);
    if (*begin >= ring.last || from.end() - begin != ring.last - ring.first) return nullptr;
    for (auto k = begin + 1; k != from.end(); ++k) {
        const int32_t next = *(k - 1) + 1 == ring.last ? ring.first : *(k - 1) + 1;
        if (*k != next) return nullptr;
    }
    return &ring;
}

// Traces the rings: each starts at a run walked in its ring's direction and follows succ until
// it returns; a run walked against its ring's direction means shells or holes overlap.
// A traced ring that is an input ring unchanged (one that only touches others) and closes on
// another measure than it starts with is written as it was given: from its own first point,
// every vertex with its own z and measure, its closing point with its own measure (and its
// first height: a ring closes in z, as verification asks of every ring). Any other ring has no
// start of its own worth a value: it starts at its least rotation, whatever order the runs and
// rings were written in, and closes on a copy of its first point and values. Either way the
// rings that verifying the result traces again are those rings, unchanged, and reading an area
// again leaves it as it is.
SgStatus trace(const Work& w, const std::vector<RunEnd>& recs, const std::vector<int32_t>& order,
               const std::vector<int32_t>& succ, Rebuilt& out)
{
    std::vector<char> used(recs.size(), 0);
    std::vector<int32_t> from;  // the input index of each point of the ring being traced
    for (int32_t start : order) {
        if (used[start] || recs[start].from > recs[start].to) continue;
        const auto first = static_cast<int32_t>(out.points.size());
        from.clear();
        int32_t cur = start;
        do {
            const RunEnd& r = recs[cur];
            if (r.to <= r.from) return SG_SHELLS_OVERLAP;
            if (used[cur]) return SG_SHAPE_INTEGRITY_ERROR;
            for (int32_t i = r.from; i < r.to; ++i) {
                copy_point(w, out, i, i);
                if (w.m) from.push_back(i);
            }
            used[cur] = 1;
            cur = succ[cur];
        } while (cur != start);
        const auto f = static_cast<size_t>(first);
        const Ring* given = w.m ? same_ring(w, from) : nullptr;
        if (given && w.m[given->first] != w.m[given->last]) {
            out.points.resize(f);
            out.z.resize(w.z ? f : 0);
            out.m.resize(w.m ? f : 0);
            for (int32_t i = given->first; i < given->last; ++i) copy_point(w, out, i, i);
            copy_point(w, out, given->last, given->last);
            if (w.z) out.z.back() = w.z[given->first];
        } else {
            start_at_least(out, f);
            const SgSimpleIntPoint closing = out.points[f];
            out.points.push_back(closing);
            if (w.z) out.z.push_back(int64_t{out.z[f]});
            if (w.m) out.m.push_back(int64_t{out.m[f]});
        }
        out.rings.emplace_back(first, static_cast<int32_t>(out.points.size()) - 1);
    }
    return SG_SUCCESS;
}

// Rings of equal size are ordered by their points (x, then y, point after point), so that the
// output does not depend on the order in which the rings were traced.
bool points_before(const Work& r, int32_t a, int32_t b)
{
    const Ring& ra = r.rings[a];
    const Ring& rb = r.rings[b];
    return std::lexicographical_compare(r.points + ra.first, r.points + ra.last + 1, r.points + rb.first,
                                        r.points + rb.last + 1,
                                        [](const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) {
                                            return compare_xy(p, q) < 0;
                                        });
}

// Numbers the shells by decreasing area and gives each hole the part of the shell holding it;
// holes outside every shell get no part.
SgStatus assign_parts(Work& r)
{
    std::vector<int32_t> order(r.rings.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const double sa = std::fabs(r.rings[a].area), sb = std::fabs(r.rings[b].area);
        return sa != sb ? sa < sb : points_before(r, a, b);
    });
    const std::vector<int32_t> container_of = vf_containers(r, order);
    int32_t shells = 0;
    for (size_t pos = order.size(); pos-- > 0;) {
        Ring& ring = r.rings[order[pos]];
        const Ring* container = container_of[pos] < 0 ? nullptr : &r.rings[order[container_of[pos]]];
        if (ring.kind == kShell) {
            if (container && container->kind == kShell) return SG_OVERLAPPING_PARTS;
            ring.part = ++shells;
        } else if (container && container->kind == kShell) {
            ring.part = container->part;
        } else {
            ring.part = kNoPart;
            ring.kind = kOrphanHole;
        }
    }
    return SG_SUCCESS;
}

// Rings in output order (shell, its holes by increasing size, next shell ...), orphans dropped.
SgStatus output_order(const Work& r, std::vector<int32_t>& kept)
{
    kept.resize(r.rings.size());
    std::iota(kept.begin(), kept.end(), 0);
    std::stable_sort(kept.begin(), kept.end(), [&](int32_t a, int32_t b) {
        const auto pa = static_cast<uint32_t>(r.rings[a].part), pb = static_cast<uint32_t>(r.rings[b].part);
        if (pa != pb) return pa < pb;
        if (r.rings[a].area != r.rings[b].area) return r.rings[a].area > r.rings[b].area;
        return points_before(r, a, b);
    });
    while (!kept.empty() && r.rings[kept.back()].part == kNoPart) kept.pop_back();
    if (kept.empty()) return SG_SHAPE_INTEGRITY_ERROR;
    int32_t part = -1;
    for (int32_t k : kept) {
        const Ring& ring = r.rings[k];
        if (ring.kind == kShell) {
            part = ring.part;
        } else if (ring.part != part) {
            return SG_SHAPE_INTEGRITY_ERROR;
        }
    }
    return r.rings[kept.front()].kind == kShell ? SG_SUCCESS : SG_SHAPE_INTEGRITY_ERROR;
}

SgStatus write_shape(const Work& r, const std::vector<int32_t>& kept, SgShape* shape)
{
    int32_t count = 0, shells = 0;
    for (int32_t k : kept) {
        const Ring& ring = r.rings[k];
        if (ring.kind == kShell && shells++ > 0) ++count;
        count += ring.last - ring.first + 1;
    }
    if (count > shape->capacity) {
        const Variant* v = r.variant;
        if (v && v->grow) {
            if (SgStatus st = v->grow(v->user, shape, count)) return st;
        } else if (SgsShapeAllocate(shape, count, 0, 0) != SG_SUCCESS) {
            return SG_OUT_OF_MEMORY;
        }
        if (count > shape->capacity) return SG_OUT_OF_MEMORY;
    }
    shape->entity = SG_ENTITY_AREA;
    shape->area = 0;
    int32_t n = 0;
    bool first_shell = true;
    for (int32_t k : kept) {
        const Ring& ring = r.rings[k];
        if (ring.kind == kShell) {
            if (first_shell) {
                shape->envelope = ring.envelope;
            } else {
                SgIntEnvelope& e = shape->envelope;
                e.minx = std::min(e.minx, ring.envelope.minx);
                e.miny = std::min(e.miny, ring.envelope.miny);
                e.maxx = std::max(e.maxx, ring.envelope.maxx);
                e.maxy = std::max(e.maxy, ring.envelope.maxy);
                shape->points[n] = SgSimpleIntPoint{-1, 0};
                if (shape->zvalues) shape->zvalues[n] = 0;
                if (shape->mvalues) shape->mvalues[n] = -1;
                ++n;
            }
            first_shell = false;
        }
        for (int32_t i = ring.first; i <= ring.last; ++i, ++n) {
            shape->points[n] = r.points[i];
            if (shape->zvalues) shape->zvalues[n] = r.z[i];
            if (shape->mvalues) shape->mvalues[n] = r.m[i];
        }
        shape->area += ring.area;
    }
    shape->numpts = n;
    if (shells > 1) shape->entity = static_cast<int16_t>(shape->entity | SG_ENTITY_MULTIPART);
    return SG_SUCCESS;
}

}  // namespace

SgStatus vf_rebuild(Work& w)
{
    const std::vector<RunEnd> recs = vf_generate_ldex(w);
    if (recs.empty()) return SG_SHAPE_INTEGRITY_ERROR;
    const std::vector<int32_t> order = sorted_runs(w, recs);
    std::vector<int32_t> succ;
    if (SgStatus st = link_nodes(w, recs, order, succ)) return st;
    Rebuilt out;
    if (SgStatus st = trace(w, recs, order, succ, out)) return st;
    if (out.rings.empty()) return SG_SHAPE_INTEGRITY_ERROR;

    Work r;
    r.shape = w.shape;
    r.variant = w.variant;
    r.points = out.points.data();
    r.z = w.z ? out.z.data() : nullptr;
    r.m = w.m ? out.m.data() : nullptr;
    r.point_count = static_cast<int32_t>(out.points.size());
    r.is_area = true;
    for (const auto& [first, last] : out.rings) {
        Ring ring{};
        ring.first = first;
        ring.last = last;
        ring.area = SgsShellArea(r.points + first, r.points + last);
        ring.kind = ring.area > 0 ? kShell : kHole;
        ring.index = static_cast<int32_t>(r.rings.size());
        r.rings.push_back(std::move(ring));
    }
    vf_parse_paths(r);
    vf_parse_groups(r);
    if (SgStatus st = assign_parts(r)) return st;
    std::vector<int32_t> kept;
    if (SgStatus st = output_order(r, kept)) return st;
    return write_shape(r, kept, w.shape);
}

}  // namespace sgv
