/* Line index and connect walkers, written once over the plane and the 3M record types. The index
 * sorts the links three times: by from point (to find repeated segments), by to point (each
 * link's position then is that of its own reverse in the final order, the default successor),
 * and by from point again; a node of three or more links orders its links by direction angle
 * so that an arriving link continues along the next link clockwise. */
#include "shape/kernel/sg_line_index.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_status.h"

namespace sglineindex {

struct Plane {
    using Point = SgSimpleIntPoint;
    using Link = SgLink;
    using Vertex = SgVertex;
    using Callback = SgConnectCallback;
    static int pcomp(const Point& a, const Point& b) { return SgsPComp(&a, &b); }
    static int node_comp(const Point& a, const Point& b, int) { return SgsPComp(&a, &b); }
    static int lf(const Link& a, const Link& b) { return SgsLFComp(&a, &b); }
    static int lb(const Link& a, const Link& b) { return SgsLBComp(&a, &b); }
    static int vcomp(const Vertex& a, const Vertex& b) { return SgsVComp(&a, &b); }
    static double area(const Point* first, const Point* last) { return SgsShellArea(first, last); }
    /* Nodes of the plane form are told apart by x and y alone. */
    static bool same_key(const Point&, const Point&, int) { return true; }
};

struct ThreeM {
    using Point = SgIntPoint;
    using Link = SgLink3M;
    using Vertex = SgVertex3M;
    using Callback = SgConnect3MCallback;
    static int pcomp(const Point& a, const Point& b) { return SgsPComp3M(&a, &b); }
    static int node_comp(const Point& a, const Point& b, int mask) { return SgsPCompMask(&a, &b, mask); }
    static int lf(const Link& a, const Link& b) { return SgsLF3MComp(&a, &b); }
    static int lb(const Link& a, const Link& b) { return SgsLB3MComp(&a, &b); }
    static int vcomp(const Vertex& a, const Vertex& b) { return SgsVComp3M(&a, &b); }
    static double area(const Point* first, const Point* last) { return SgsShellArea3M(first, last); }
    static bool same_key(const Point& a, const Point& b, int mask)
    {
        return (!(mask & 1) || a.z == b.z) && (!(mask & 2) || a.m == b.m);
    }
};

/* A block of T through the library's allocation hooks that keeps its contents when it grows. */
template <typename T> class Block {
public:
    ~Block() { SgsFree(data_); }
    bool reserve(size_t n)
    {
        if (n <= capacity_) return true;
        size_t grown = capacity_ * 2 > n ? capacity_ * 2 : n;
        void* p = SgsRealloc(data_, grown * sizeof(T), capacity_ * sizeof(T));
        if (!p) return false;
        data_ = static_cast<T*>(p);
        capacity_ = grown;
        return true;
    }
    T* data() const { return data_; }
    T& operator[](size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t capacity_ = 0;
};

inline bool same_xy(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax == bx && ay == by; }

/* Reads the segments at the front of the buffer and writes one link per segment in their place,
 * from the last to the first: a link record is at least as long as the two points it is made of,
 * so link i never covers a segment not yet read. */
template <typename T> void links_from_segments(typename T::Link* links, int n)
{
    using Point = typename T::Point;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(links);
    for (int i = n - 1; i >= 0; --i) {
        Point seg[2];
        memcpy(seg, bytes + sizeof(seg) * static_cast<size_t>(i), sizeof(seg));
        typename T::Link link;
        memset(&link, 0, sizeof link);
        const bool forward = T::pcomp(seg[0], seg[1]) >= 0;
        link.from = forward ? seg[0] : seg[1];
        link.to = forward ? seg[1] : seg[0];
        link.direction = forward ? 1 : 0;
        link.next = i; /* the order of input, so that repeated segments keep the first given */
        links[i] = link;
    }
}

/* Keeps one link of every run of equal links (drop_repeated 0) or only the links that occur once. */
template <typename T> int drop_repeats(typename T::Link* links, int n, int drop_repeated)
{
    std::sort(links, links + n, [](const typename T::Link& a, const typename T::Link& b) {
        const int c = T::lf(a, b);
        return c ? c < 0 : a.next < b.next;
    });
    int k = 0;
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && T::lf(links[i], links[j]) == 0) ++j;
        if (j - i == 1 || !drop_repeated) links[k++] = links[i];
        i = j;
    }
    return k;
}

/* Orders the links arriving at a node of three or more by the direction in which they leave it,
 * descending, and gives each the successor of the one after it: the next link clockwise. */
template <typename T> bool turn_at_node(typename T::Link* run, int size, Block<typename T::Vertex>& vertices)
{
    if (!vertices.reserve(static_cast<size_t>(size))) return false;
    for (int q = 0; q < size; ++q) {
        const typename T::Link& link = run[q];
        if (T::pcomp(link.from, link.to) == 0) return false;
        vertices[q].link = link;
        vertices[q].angle = atan2(static_cast<double>(link.from.y - link.to.y), static_cast<double>(link.from.x - link.to.x));
    }
    std::sort(vertices.data(), vertices.data() + size,
              [](const typename T::Vertex& a, const typename T::Vertex& b) { return T::vcomp(a, b) < 0; });
    for (int q = 1; q < size; ++q) {
        if (vertices[q].angle == vertices[q - 1].angle) return false;
    }
    for (int q = 0; q < size; ++q) {
        run[q] = vertices[q].link;
        run[q].next = vertices[(q + 1) % size].link.next;
    }
    return true;
}

template <typename T> int build_index(typename T::Link* links, int n, int keep_branches, int drop_repeated)
{
    using Link = typename T::Link;
    if (!links || n < 1) return 0;
    links_from_segments<T>(links, n);
    const int k = drop_repeats<T>(links, n, drop_repeated);
    if (k == 0) return 0;
    for (int i = 0; i < k; ++i) {
        Link reverse = links[i];
        reverse.from = links[i].to;
        reverse.to = links[i].from;
        reverse.direction = links[i].direction ? 0 : 1;
        links[k + i] = reverse;
    }
    const int count = 2 * k;
    std::sort(links, links + count, [](const Link& a, const Link& b) { return T::lb(a, b) < 0; });
    for (int i = 0; i < count; ++i) {
        links[i].next = i;
        links[i].used = links[i].end = 0;
    }
    Block<typename T::Vertex> vertices;
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && T::pcomp(links[i].to, links[j].to) == 0) ++j;
        const int size = j - i;
        if (size == 2) {
            std::swap(links[i].next, links[i + 1].next);
        } else if (size > 2 && !keep_branches) {
            if (!turn_at_node<T>(links + i, size, vertices)) return 0;
        }
        i = j;
    }
    std::sort(links, links + count, [](const Link& a, const Link& b) { return T::lf(a, b) < 0; });
    return count;
}

/* Sets the end flag of every link whose from point is a node of other than two links. Nodes are
 * runs of equal x and y in the table; within one, the mask's z and m tell nodes apart. */
template <typename T> bool mark_end_nodes(typename T::Link* links, int count, int mask)
{
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && same_xy(links[i].from.x, links[i].from.y, links[j].from.x, links[j].from.y)) ++j;
        for (int a = i; a < j; ++a) {
            int degree = 0;
            for (int b = i; b < j && degree < 3; ++b) degree += T::same_key(links[a].from, links[b].from, mask) ? 1 : 0;
            links[a].end = degree != 2 ? 1 : 0;
        }
        i = j;
    }
    return true;
}

template <typename T> class Walker {
public:
    using Point = typename T::Point;
    using Link = typename T::Link;

    Walker(Link* links, int count, typename T::Callback callback, void* data)
        : links_(links), count_(count), callback_(callback), data_(data)
    {
    }
    SgStatus allocate() { return points_.reserve(2 * static_cast<size_t>(count_) + 2) ? SG_SUCCESS : SG_OUT_OF_MEMORY; }

    /* Follows the successors from start until stop(record) holds for the record reached; the
     * points are the from points of the records passed and of the one reached. */
    template <typename Stop> int walk(int start, Stop&& stop)
    {
        int n = 0, cur = start;
        points_[n++] = links_[cur].from;
        for (;;) {
            links_[cur].used = 1;
            const int next = links_[cur].next;
            if (next < 0 || next >= count_ || n > count_) return SG_SHAPE_INTEGRITY_ERROR;
            cur = next;
            points_[n++] = links_[cur].from;
            if (stop(cur)) break;
        }
        reached_ = cur;
        return n;
    }
    int reached() const { return reached_; }
    int hand_over(int n, double area)
    {
        const int r = callback_(data_, points_.data(), n, area);
        if (r == 0) ++handed_;
        return r;
    }
    int handed() const { return handed_; }
    const Point* points() const { return points_.data(); }

    /* Types 2 to 5: closed rings, each handed over when keep(area) holds. */
    template <typename Start, typename Keep> int rings(Start&& may_start, Keep&& keep)
    {
        for (int s = 0; s < count_; ++s) {
            if (links_[s].used || !may_start(links_[s])) continue;
            const int n = walk(s, [s](int cur) { return cur == s; });
            if (n < 0) return n;
            const double area = T::area(points_.data(), points_.data() + n - 1);
            if (!keep(area)) continue;
            if (int r = hand_over(n, area)) return r;
        }
        return 0;
    }

    /* Type 1: chains between end nodes, each handed over once (from the end that sorts first); a
     * chain that comes back to its own end node from the other side is a loop, handed over once as
     * well. Rings met on the way are handed over when positive. */
    int chains(int mask, double* last_area)
    {
        mark_end_nodes<T>(links_, count_, mask);
        for (int s = 0; s < count_; ++s) {
            if (links_[s].used || !links_[s].end) continue;
            const int n = walk(s, [this](int cur) { return links_[cur].end != 0; });
            if (n < 0) return n;
            const Point* p = points_.data();
            bool take;
            double area = *last_area;
            if (reached() == s) {
                area = *last_area = T::area(p, p + n - 1);
                take = area > 0;
            } else {
                const int c = T::pcomp(p[0], p[n - 1]);
                take = c < 0 || (c == 0 && n > 3 && T::pcomp(p[1], p[n - 2]) < 0);
            }
            if (!take) continue;
            if (int r = hand_over(n, area)) return r;
        }
        return 0;
    }

private:
    Link* links_;
    int count_;
    typename T::Callback callback_;
    void* data_;
    Block<Point> points_;
    int reached_ = -1;
    int handed_ = 0;
};

template <typename T>
int connect(typename T::Link* links, int count, int type, int mask, typename T::Callback callback, void* data)
{
    if (!links || count < 1 || type < SG_CONNECT_CHAINS || type > SG_CONNECT_BACKWARD) return 0;
    Walker<T> walker(links, count, callback, data);
    if (SgStatus st = walker.allocate()) return st;
    const auto any = [](const typename T::Link&) { return true; };
    const auto positive = [](double a) { return a > 0 || isnan(a); };
    int r = 0;
    switch (type) {
    case SG_CONNECT_CHAINS: {
        double last_area = 0;
        r = walker.chains(mask, &last_area);
        if (r == 0) r = walker.rings(any, positive);
        break;
    }
    case SG_CONNECT_POSITIVE: r = walker.rings(any, positive); break;
    case SG_CONNECT_NEGATIVE: r = walker.rings(any, [](double a) { return a < 0 || isnan(a); }); break;
    default: {
        const uint8_t key = type == SG_CONNECT_FORWARD ? 1 : 0;
        r = walker.rings([key](const typename T::Link& l) { return l.direction == key; },
                         [](double a) { return a != 0; });
        break;
    }
    }
    return r != 0 ? r : walker.handed();
}

} // namespace sglineindex

extern "C" {

int SgsMLIndex(SgLink* links, int n, int keep_branches, int drop_repeated)
{
    return sglineindex::build_index<sglineindex::Plane>(links, n, keep_branches, drop_repeated);
}

int SgsMLIndex3M(SgLink3M* links, int n, int keep_branches, int drop_repeated)
{
    return sglineindex::build_index<sglineindex::ThreeM>(links, n, keep_branches, drop_repeated);
}

int SgsMConnect(SgLink* links, int count, int type, SgConnectCallback callback, void* data)
{
    return sglineindex::connect<sglineindex::Plane>(links, count, type, 0, callback, data);
}

int SgsMConnect3M(SgLink3M* links, int count, int type, int mask, SgConnect3MCallback callback, void* data)
{
    return sglineindex::connect<sglineindex::ThreeM>(links, count, type, mask, callback, data);
}

double SgsShellArea3M(const SgIntPoint* first, const SgIntPoint* last)
{
    const int64_t n = last - first;
    if (n < 2) return 0.0;
    const int64_t ox = first[0].x;
    double sum = 0.0;
    for (int64_t i = 1; i <= n; ++i) {
        const int64_t ynext = i == n ? first[1].y : first[i + 1].y;
        sum += static_cast<double>(first[i].x - ox) * static_cast<double>(ynext - first[i - 1].y);
    }
    return 0.5 * sum;
}

} // extern "C"
