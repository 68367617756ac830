// Helpers of the editing engine: point scans and copies, gaps opened and closed in the point,
// z and m arrays together, the walk over pieces, the search for a path between two points of
// a piece (with wrap-around through a ring's closing point), and the snapshot and commit that
// make every edit all or nothing.
#include "shape/kernel/sg_edit_work.h"

#include <cstring>

#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace sged {

namespace {

// Tags of the match table of sed_findstring; 5 is a point that is both start and end.
constexpr int kStart = 1, kVia = 2, kEnd = 4, kBoth = 5;

struct Match {
    int32_t pos;
    int tag;
};

// The matches of a piece, in array order; grows with them (a point may repeat any number of
// times in a line).
class MatchTable {
public:
    MatchTable() = default;
    ~MatchTable() { SgsFree(items_); }
    MatchTable(const MatchTable&) = delete;
    MatchTable& operator=(const MatchTable&) = delete;

    bool push(Match m)
    {
        if (size_ == capacity_) {
            const size_t grown = capacity_ ? capacity_ * 2 : 100;
            void* p = SgsRealloc(items_, grown * sizeof(Match), capacity_ * sizeof(Match));
            if (!p) return false;
            items_ = static_cast<Match*>(p);
            capacity_ = grown;
        }
        items_[size_++] = m;
        return true;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Match& operator[](size_t i) const { return items_[i]; }
    const Match& front() const { return items_[0]; }
    const Match& back() const { return items_[size_ - 1]; }

private:
    Match* items_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

void move_values(SgShape* s, int32_t from, int32_t to, int32_t n)
{
    if (n <= 0) return;
    std::memmove(s->points + to, s->points + from, sizeof(SgSimpleIntPoint) * static_cast<size_t>(n));
    if (s->zvalues) std::memmove(s->zvalues + to, s->zvalues + from, sizeof(int64_t) * static_cast<size_t>(n));
    if (s->mvalues) std::memmove(s->mvalues + to, s->mvalues + from, sizeof(int64_t) * static_cast<size_t>(n));
}

bool same_point(const SgIntPoint& a, const SgIntPoint& b, bool with_z)
{
    return a.x == b.x && a.y == b.y && (!with_z || a.z == b.z);
}

// The adjacent start and end of a run without a via point.
int find_adjacent(const MatchTable& t, int32_t* out_start, int32_t* out_end)
{
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        const Match &a = t[i], &b = t[i + 1];
        const bool pair = (a.tag == kStart && b.tag == kEnd) || (a.tag == kEnd && b.tag == kStart);
        if (!pair || (a.pos - b.pos != 1 && b.pos - a.pos != 1)) continue;
        *out_start = a.tag == kStart ? a.pos : b.pos;
        *out_end = a.tag == kStart ? b.pos : a.pos;
        return a.tag == kStart ? 1 : -1;
    }
    return 0;
}

// The start and end around a run of via entries. A closed piece remembers an end-before-start
// pair and goes on, so that a later start-before-end pair still wins.
int find_through_via(MatchTable& t, bool closed, int32_t* out_start, int32_t* out_end)
{
    int non_via = 0, tags = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        non_via += t[i].tag != kVia;
        tags |= t[i].tag;
    }
    if (non_via < 2 || tags != (kStart | kVia | kEnd)) return 0;
    if (closed && (t.front().tag == kVia || t.back().tag == kVia)) {
        // Copies of the leading entries up to the first non-via one let a run pass through
        // the ring's closing point.
        const size_t n = t.size();
        for (size_t i = 0; i < n; ++i) {
            const Match copy = t[i];
            if (!t.push(copy)) return SG_OUT_OF_MEMORY;
            if (copy.tag != kVia) break;
        }
    }
    bool remembered = false;
    for (size_t i = 0; i < t.size();) {
        if (t[i].tag != kVia) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < t.size() && t[j].tag == kVia) ++j;
        if (i > 0 && j < t.size()) {
            const Match &before = t[i - 1], &after = t[j];
            if ((before.tag == kStart && after.tag == kEnd) || (before.tag == kBoth && after.tag == kBoth)) {
                *out_start = before.pos;
                *out_end = after.pos;
                return 1;
            }
            if (before.tag == kEnd && after.tag == kStart) {
                *out_start = after.pos;
                *out_end = before.pos;
                if (!closed) return -1;
                remembered = true;
            }
        }
        i = j;
    }
    return remembered ? -1 : 0;
}

}  // namespace

int32_t sed_ptscan(const SgShape* s, int32_t from, const SgIntPoint& p)
{
    if (from < 0 || from >= s->numpts || p.x < 0 || p.y < 0) return s->numpts;
    for (int32_t i = from; i < s->numpts; ++i) {
        if (matches(s, i, p)) return i;
    }
    return s->numpts;
}

int sed_compare_points(const SgShape* s, int32_t p, int32_t q)
{
    const SgSimpleIntPoint &a = s->points[p], &b = s->points[q];
    if (a.x != b.x) return a.x < b.x ? -1 : 1;
    if (a.y != b.y) return a.y < b.y ? -1 : 1;
    if (s->zvalues && s->zvalues[p] != s->zvalues[q]) return s->zvalues[p] < s->zvalues[q] ? -1 : 1;
    return 0;
}

void sed_copypoint(SgShape* s, int32_t from, int32_t to)
{
    if (from < 0 || to < 0 || from >= s->numpts || to >= s->numpts) return;
    s->points[to] = s->points[from];
    if (s->zvalues) s->zvalues[to] = s->zvalues[from];
    if (s->mvalues) s->mvalues[to] = s->mvalues[from];
}

void sed_insertpoints(SgShape* s, int32_t at, const SgIntPoint* points, int32_t count)
{
    if (!points || count == 0 || at < 0 || at > s->numpts) return;
    const int32_t n = count < 0 ? -count : count;
    if (at < s->numpts) move_values(s, at, at + n, s->numpts - at);
    s->numpts += n;
    for (int32_t i = 0; i < n; ++i) {
        const SgIntPoint& p = points[count > 0 ? i : n - 1 - i];
        s->points[at + i] = SgSimpleIntPoint{p.x, p.y};
        if (s->zvalues) s->zvalues[at + i] = p.z;
        if (s->mvalues) s->mvalues[at + i] = p.m;
    }
}

void sed_closegap(SgShape* s, int32_t from, int32_t to)
{
    if (to < 0 || to >= s->numpts || from <= to) return;
    if (from > s->numpts) from = s->numpts;
    move_values(s, from, to, s->numpts - from);
    s->numpts -= from - to;
}

bool sed_getpiece(const SgShape* s, int32_t* cursor, int32_t* first, int32_t* last)
{
    int32_t c = *cursor;
    if (c >= 0 && c < s->numpts && SgIsPartSeparator(s->points[c])) *cursor = ++c;
    if (c < 0 || c >= s->numpts) return false;
    int32_t e = c;
    while (e + 1 < s->numpts && !SgIsPartSeparator(s->points[e + 1])) ++e;
    if (e <= c) return false;
    if ((s->entity & 0xFF) == SG_ENTITY_AREA) {
        // A ring ends at the last point of the part with its first point's x and y.
        const SgSimpleIntPoint& p = s->points[c];
        while (e > c && (s->points[e].x != p.x || s->points[e].y != p.y)) --e;
        if (e == c) return false;
    }
    *first = c;
    *last = e;
    return true;
}

int sed_findstring(const SgShape* s, int32_t first, int32_t last, const SgIntPoint* start,
                   const SgIntPoint* via, const SgIntPoint* end, int32_t* out_start, int32_t* out_end)
{
    const int type = s->entity & 0xFF;
    const bool closed = (type == SG_ENTITY_AREA || type == SG_ENTITY_SIMPLE_LINE) &&
                        sed_compare_points(s, first, last) == 0;
    const bool with_z = s->zvalues != nullptr;
    const bool ends_meet = same_point(*start, *end, with_z);
    const bool counting_via = via && !same_point(*via, *start, with_z) && !same_point(*via, *end, with_z);
    if (ends_meet && !counting_via) return 0;
    // Every match in the piece, in array order.
    MatchTable table;
    for (int32_t i = first; i <= last; ++i) {
        int tag = 0;
        if (matches(s, i, *start)) tag = ends_meet ? kBoth : kStart;
        else if (matches(s, i, *end)) tag = kEnd;
        else if (counting_via && matches(s, i, *via)) tag = kVia;
        if (tag && !table.push({i, tag})) return SG_OUT_OF_MEMORY;
    }
    if (table.empty()) return 0;
    return counting_via ? find_through_via(table, closed, out_start, out_end)
                        : find_adjacent(table, out_start, out_end);
}

Snapshot::Snapshot(const SgShape* s)
{
    const size_t n = s->numpts > 0 ? static_cast<size_t>(s->numpts) : 0;
    const size_t record = (sizeof(SgShape) + 7) / 8 * 8;
    const size_t size = record + n * sizeof(SgSimpleIntPoint) + (s->zvalues ? n * 8 : 0) + (s->mvalues ? n * 8 : 0);
    block_ = SgsMalloc(size);
    if (!block_) return;
    auto* bytes = static_cast<unsigned char*>(block_);
    std::memcpy(bytes, s, sizeof(SgShape));
    points_ = reinterpret_cast<SgSimpleIntPoint*>(bytes + record);
    if (n) std::memcpy(points_, s->points, n * sizeof(SgSimpleIntPoint));
    int64_t* next = reinterpret_cast<int64_t*>(points_ + n);
    if (s->zvalues) {
        z_ = next;
        if (n) std::memcpy(z_, s->zvalues, n * 8);
        next += n;
    }
    if (s->mvalues) {
        m_ = next;
        if (n) std::memcpy(m_, s->mvalues, n * 8);
    }
}

Snapshot::~Snapshot() { SgsFree(block_); }

void Snapshot::restore(SgShape* s) const
{
    const SgShape current = *s;
    std::memcpy(s, block_, sizeof(SgShape));
    s->points = current.points;
    s->zvalues = current.zvalues;
    s->mvalues = current.mvalues;
    s->capacity = current.capacity;
    s->coordref = current.coordref;
    s->parametric = current.parametric;
    // A sorted index built since the snapshot describes other points.
    s->sort_store = current.sort_store;
    SgsShapeSortStoreFree(s);
    const size_t n = s->numpts > 0 ? static_cast<size_t>(s->numpts) : 0;
    if (!n) return;
    std::memcpy(s->points, points_, n * sizeof(SgSimpleIntPoint));
    if (z_ && s->zvalues) std::memcpy(s->zvalues, z_, n * 8);
    if (m_ && s->mvalues) std::memcpy(s->mvalues, m_, n * 8);
}

SgStatus commit_edit(SgShape* s, const Snapshot& snapshot)
{
    // Cached values and sorted indexes describe the points before the edit.
    SgsShapeSortStoreFree(s);
    SgsShapeSetCalcFlags(s, 0);
    const SgStatus st = SgsShapeVerify(s);
    if (st != SG_SUCCESS) snapshot.restore(s);
    return st;
}

}  // namespace sged
