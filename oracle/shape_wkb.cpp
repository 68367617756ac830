// WKB conversions of the morvane library with the context's buffers. The writer produces the
// shape library's byte format, taking its point store from the SHPOUT buffer. The reader fills
// a context work record (or any other writable shape): it takes the byte count and refuses
// counts the bytes cannot hold, sizes the shape once before reading, clamps a rectangle that
// reaches beyond the coordinate reference's range, and orders polygon rings into shells and
// holes itself before verifying through the context.
#include <algorithm>
#include <climits>
#include <new>
#include <cmath>
#include <vector>

#include "oracle/shape_routines.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/model/wkb.h"
#include "shape/model/wkb_cursor.h"

namespace mv_wkb {

using sgwkb::Cursor;
using sgwkb::Kind;

// Separators stand in the point array as ordinary entries with an x of -1. Real points have x and
// y of at least 0, so a negative coordinate is enough to tell the two apart, and order_rings
// relies on that. The y tells a new part (0) from a new ring of the same part (-1).
constexpr SgSimpleIntPoint kPartSeparator{-1, 0};
constexpr SgSimpleIntPoint kRingSeparator{-1, -1};

// The codes this reader takes: 1-6 plain, with 1000 (Z), 2000 (M) or 3000 (ZM) added.
bool accepted_code(int32_t code, Kind& k)
{
    // The bounds come first so that a negative or huge code never reaches the division. Code 2003
    // gives base 3 and dim 2, so m without z; 3006 gives base 6 with both; 1000 and 1007 pass the
    // bounds but fall to the base test.
    if (code < 1 || code > 3006) return false;
    const int32_t base = code % 1000, dim = code / 1000;
    if (base < 1 || base > 6) return false;
    k = {base, (dim & 1) != 0, (dim & 2) != 0};
    return true;
}

// The inverse of accepted_code for another base type: with a kind of z only, base 3 gives 1003.
// The base held in k is ignored, which lets a collection's kind be asked for its members' code.
int32_t code_of(int32_t base, const Kind& k) { return base + (k.z ? 1000 : 0) + (k.m ? 2000 : 0); }

// A member's header: its own byte order, and exactly the given base type of the same kind.
SgStatus member_header(Cursor& c, const Kind& k, int32_t base)
{
    // The code must match in full, so a collection of code 1004 takes members of code 1001 and
    // refuses a plain 1. Without this the members would be read with the wrong number of doubles
    // per point.
    int32_t code = 0;
    if (SgStatus st = sgwkb::header(c, code)) return st;
    return code == code_of(base, k) ? SG_SUCCESS : SG_INVALID_ENTITY_TYPE;
}

// A count of items of at least item_bytes each that the bytes left can hold.
SgStatus read_count(Cursor& c, size_t item_bytes, int32_t& n)
{
    // The negative test comes before the cast, and the product is made in 64 bits: a count of
    // 2147483647 at 16 bytes is about 34 billion and is compared unwrapped. Callers lean on this
    // check, as the point reads that follow do not test the end of the bytes again.
    if (SgStatus st = sgwkb::read_i32(c, n)) return st;
    if (n < 0 || static_cast<uint64_t>(n) * item_bytes > c.left()) return SG_BUFFER_TOO_SMALL;
    return SG_SUCCESS;
}

struct Reader {
    ExtProcInfo* ctx;
    SgShape* s;
    Kind k;
    // The number counts from 1, as work_record_of gives it, and decides in room which allocator is
    // used.
    int record;  // the context work record that s is, or 0

    // Room for n points with the z and m arrays of the kind, before anything is read.
    SgStatus room(int64_t n)
    {
        // The count arrives in 64 bits so that sums such as total * 2 + 4 cannot wrap before this
        // test. It caps n at 134217727, which also makes the later casts to 32 bits exact.
        if (n > INT32_MAX / 16) return SG_TOO_MANY_POINTS;
        if (n < 1) n = 1;
        // A work record is sized by its number through the context, any other shape directly.
        // Record 4 is refused for kinds with z or m.
        if (record) {
            if (record == 4 && (k.z || k.m)) return SG_INVALID_ENTITY_TYPE;
            return static_cast<SgStatus>(
                JXS_shape_allocate_zm(ctx, record, static_cast<int>(n), k.z ? 1 : 0, k.m ? 1 : 0));
        }
        return SgsShapeAllocate(s, static_cast<int32_t>(n), k.z ? 1 : 0, k.m ? 1 : 0);
    }

    // Writes a separator at index i, with z 0 and m -1 where those arrays exist. It leaves numpts
    // alone, so callers pass numpts++ to step past the entry.
    void put(int32_t i, const SgSimpleIntPoint& p)
    {
        s->points[i] = p;
        if (s->zvalues) s->zvalues[i] = 0;
        if (s->mvalues) s->mvalues[i] = -1;
    }

    // Precondition: read_count or an equal test has shown that the bytes hold n points, and room
    // has been made for index at + n - 1. The cursor moves on by n points, while numpts is left
    // for the caller to raise.
    SgStatus read_points(Cursor& c, int32_t at, int32_t n)
    {
        const SgCoordRef* cr = s->coordref;
        for (int32_t i = at; i < at + n; ++i) {
            double v[4];
            // Takes 2, 3 or 4 doubles, as the two flags each add one. With z and m the measure is
            // v[3], with m alone it is v[2], which is why j moves only when z is read.
            SgGetDouble(&c.pos, c.order, 2 + k.z + k.m, v);
            const SgSimplePoint xy{v[0], v[1]};
            if (SgStatus st = SgsSimplePointsToSystem(cr, 1, &xy, nullptr, nullptr, &s->points[i], nullptr, nullptr))
                return st;
            int j = 2;
            if (k.z) {
                const double z = v[j++];
                // A NaN has no place on the integer grid, so a missing z refuses the geometry. A
                // missing measure is allowed and is stored as -1 below.
                if (std::isnan(z)) return SG_COORD_OUT_OF_RANGE;
                if (SgStatus st = SgsValueToSystem(&s->zvalues[i], cr->falsez, cr->zunits, z)) return st;
            }
            if (k.m) {
                const double m = v[j];
                if (std::isnan(m)) s->mvalues[i] = -1;
                else if (SgStatus st = SgsValueToSystem(&s->mvalues[i], cr->falsem, cr->munits, m)) return st;
            }
        }
        return SG_SUCCESS;
    }

    SgStatus point(Cursor& c)
    {
        if (c.left() < sgwkb::point_bytes(k)) return SG_BUFFER_TOO_SMALL;
        if (SgStatus st = room(1)) return st;
        if (SgStatus st = read_points(c, 0, 1)) return st;
        // The count is set only after the read has succeeded.
        s->numpts = 1;
        s->entity = SG_ENTITY_POINT;
        return SG_SUCCESS;
    }

    SgStatus multipoint(Cursor& c)
    {
        int32_t n = 0;
        // Each member takes 5 bytes of header (byte order and code) plus its point, so this one
        // check covers the whole loop below.
        if (SgStatus st = read_count(c, 5 + sgwkb::point_bytes(k), n)) return st;
        if (n == 0) return SG_TOO_FEW_POINTS;
        if (SgStatus st = room(n)) return st;
        for (int32_t i = 0; i < n; ++i) {
            if (SgStatus st = member_header(c, k, 1)) return st;
            if (SgStatus st = read_points(c, i, 1)) return st;
        }
        s->numpts = n;
        // A collection of a single member is stored as a plain point, without the multipart flag.
        s->entity = n == 1 ? SG_ENTITY_POINT : SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
        return SG_SUCCESS;
    }

    // Walks the line strings once for their point total with separators, then reads them.
    SgStatus lines(Cursor& c, bool multi)
    {
        int32_t count = 1;
        if (multi) {
            // The smallest member is 5 bytes of header and 4 of point count, hence 9.
            if (SgStatus st = read_count(c, 9, count)) return st;
            if (count == 0) return SG_INVALID_PART_COUNT;
        }
        // The walk runs on a copy, leaving c at the first member for the second pass. It also
        // checks each header and count, so the second pass can ignore those statuses.
        Cursor walk = c;
        int64_t total = 0;
        for (int32_t e = 0; e < count; ++e) {
            if (multi) {
                if (SgStatus st = member_header(walk, k, 2)) return st;
            }
            int32_t n = 0;
            if (SgStatus st = read_count(walk, sgwkb::point_bytes(k), n)) return st;
            if (n < 2) return SG_TOO_FEW_POINTS;
            walk.pos += static_cast<size_t>(n) * sgwkb::point_bytes(k);
            // The extra 1 is for a separator. Lines of 3 and 4 points give 9, of which 8 are used,
            // since no separator stands before the first line.
            total += n + 1;
        }
        if (SgStatus st = room(total)) return st;
        for (int32_t e = 0; e < count; ++e) {
            // The separator goes in at numpts, so the points that follow start one entry later.
            // The count must begin at zero, which is why read empties the shape first.
            if (e > 0) put(s->numpts++, kPartSeparator);
            int32_t member = 0;
        if (multi) sgwkb::header(c, member);  // checked by the walk
            int32_t n = 0;
            sgwkb::read_i32(c, n);
            if (SgStatus st = read_points(c, s->numpts, n)) return st;
            s->numpts += n;
        }
        // The stricter type is tried first. Only when that verification fails for a reason of the
        // geometry is the shape marked as a plain line and verified again.
        s->entity = SG_ENTITY_SIMPLE_LINE;
        // A verification that could not be made is that failure, not a line found not simple.
        const SgStatus simple = SgsShapeVerify(s);
        if (simple == SG_SUCCESS || simple == SG_OUT_OF_MEMORY || simple == SG_INTERRUPTED) return simple;
        s->entity = SG_ENTITY_LINE;
        return SgsShapeVerify(s);
    }

    SgStatus rectangle(Cursor c, bool multi, bool& taken);
    SgStatus polygons(Cursor c, bool multi, bool separated);
    SgStatus order_rings();
};

// A single five-point ring that is an axis-parallel rectangle and does not convert is
// clamped to the reference's range and taken alone; otherwise taken stays false.
SgStatus Reader::rectangle(Cursor c, bool multi, bool& taken)
{
    taken = false;
    int32_t count = 1, rings = 0, n = 0;
    if (multi) {
        // Bytes that do not fit here are no error yet: the method returns success with taken
        // false, and polygons then reads the same bytes and reports the fault. The cursor is a
        // copy, so nothing is consumed for the caller.
        if (read_count(c, 9, count) || count > 1) return SG_SUCCESS;
        if (count == 1 && member_header(c, k, 3)) return SG_SUCCESS;
    }
    if (read_count(c, 4, rings) || rings < 1 || read_count(c, sgwkb::point_bytes(k), n) || n != 5) return SG_SUCCESS;
    double ring[10];
    for (int i = 0; i < 5; ++i) {
        double v[4];
        // The z and m values are read along with the rest only to step over them; ring keeps the x
        // and y pairs.
        SgGetDouble(&c.pos, c.order, 2 + k.z + k.m, v);
        ring[2 * i] = v[0];
        ring[2 * i + 1] = v[1];
    }
    int orientation = 0;
    if (!is_envelope(ring, &orientation)) return SG_SUCCESS;
    bool out_of_range = false;
    for (int i = 0; i < 5 && !out_of_range; ++i) {
        const SgSimplePoint p{ring[2 * i], ring[2 * i + 1]};
        SgSimpleIntPoint q;
        // Only the out-of-range status counts. Any other failure to convert is left for the
        // ordinary reading to meet and report.
        out_of_range = SgsSimplePointsToSystem(s->coordref, 1, &p, nullptr, nullptr, &q, nullptr, nullptr) ==
                       SG_COORD_OUT_OF_RANGE;
    }
    if (!out_of_range) return SG_SUCCESS;
    // Set before the clamping, so that a failure from here on is returned by read and the polygon
    // reading is not tried.
    taken = true;
    double extent[4], current[4];
    JXS_get_system_extent(s->coordref, extent);
    JXS_get_current_extent(ring, s->coordref, current);
    JXS_update_envelope(ring, s->coordref, extent, current, orientation);
    // With integer division this is 3 * 4 + 4, room for 16 points where 5 are written.
    if (SgStatus st = room(((5 + 5) / 3) * 4 + 4)) return st;
    for (int i = 0; i < 5; ++i) {
        const SgSimplePoint p{ring[2 * i], ring[2 * i + 1]};
        if (SgStatus st = SgsSimplePointsToSystem(s->coordref, 1, &p, nullptr, nullptr, &s->points[i], nullptr,
                                                  nullptr))
            return st;
        if (s->zvalues) s->zvalues[i] = 0;
        if (s->mvalues) s->mvalues[i] = -1;
    }
    s->numpts = 5;
    s->entity = SG_ENTITY_AREA;
    return SgsNvelop(s);
}

// first and last are inclusive indexes into the shape's points, last being the closing point. kind
// is 2 for a shell and 1 for a hole. container is an index into the sorted records, so it holds
// only while their order stays as it is; -1 means no container.
struct RingRecord {
    int32_t first, last;
    SgIntEnvelope env;
    int32_t container = -1;
    int kind = 2;
    double area;
};

// Shared edges count as held. This is a cheap test made before the point-in-shell test, which
// decides.
bool holds(const SgIntEnvelope& o, const SgIntEnvelope& i)
{
    return o.minx <= i.minx && o.miny <= i.miny && i.maxx <= o.maxx && i.maxy <= o.maxy;
}

// Orders the rings of the parsed shape into shells, each followed by the rings it holds:
// (-1, 0) before every shell but the first, (-1, -1) before each of its holes.
SgStatus Reader::order_rings()
{
    // Works in four steps: cut the points into closed rings, sort them by area, find the innermost
    // container of each, then write shells and holes back with separators.
    std::vector<RingRecord> recs;
    const int32_t n = s->numpts;
    for (int32_t i = 0; i < n;) {
        if (s->points[i].x < 0 || s->points[i].y < 0) return SG_INVALID_SYSTEM_UNITS;
        // The shortest closed ring has four points, so the search for a repeat of the first point
        // starts three further on. A square stored at 0 to 4 closes at j = 4 and the next ring
        // starts at 5.
        int32_t j = i + 3;
        while (j < n && !(s->points[j].x == s->points[i].x && s->points[j].y == s->points[i].y)) ++j;
        if (j >= n) return SG_POLYGON_NOT_CLOSED;
        SgIntEnvelope e{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int32_t p = i; p <= j; ++p) {
            // A separator has an x of -1 and is refused here too, so the rings must lie end to
            // end.
            if (s->points[p].x < 0 || s->points[p].y < 0) return SG_INVALID_SYSTEM_UNITS;
            e = {std::min(e.minx, s->points[p].x), std::min(e.miny, s->points[p].y),
                 std::max(e.maxx, s->points[p].x), std::max(e.maxy, s->points[p].y)};
        }
        recs.push_back({i, j, e, -1, 2, std::fabs(SgsShellArea(&s->points[i], &s->points[j]))});
        i = j + 1;
    }
    if (recs.size() == 1) {
        s->entity = SG_ENTITY_AREA;
        return SG_SUCCESS;
    }
    // Ascending area puts every possible container after the rings it may hold. The sort is
    // stable, so rings of equal area keep their stored order.
    std::stable_sort(recs.begin(), recs.end(), [](const RingRecord& a, const RingRecord& b) { return a.area < b.area; });
    // Starts at the second largest ring and goes down; the largest stays a shell. With three rings
    // r takes 1, then 0. Each outer ring thus has its kind settled before a smaller one asks for
    // it.
    for (size_t r = recs.size() - 1; r-- > 0;) {
        RingRecord& ring = recs[r];
        SgSimpleIntPoint test = s->points[ring.first];
        for (int32_t p = ring.first; p < ring.last; ++p) {
            const SgSimpleIntPoint a = s->points[p], b = s->points[p + 1];
            const SgSimpleIntPoint mid{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
            // An edge midpoint is a better probe than a corner, which may touch the outer ring.
            // The edge must be long enough for a grid point between its ends: (0,0) to (1,1)
            // rounds back to (0,0) and is skipped. If no edge serves, the first corner is used.
            if ((mid.x != a.x || mid.y != a.y) && (mid.x != b.x || mid.y != b.y)) {
                test = mid;
                break;
            }
        }
        // Going upward in area, the first ring that holds this one is the innermost. A ring inside
        // a shell becomes a hole, while a ring inside a hole stays a shell, as an island does.
        for (size_t o = r + 1; o < recs.size(); ++o) {
            const RingRecord& outer = recs[o];
            if (holds(outer.env, ring.env) &&
                SgsPointInsideShell(&test, &s->points[outer.first], &s->points[outer.last])) {
                ring.container = static_cast<int32_t>(o);
                if (outer.kind == 2) ring.kind = 1;
                break;
            }
        }
    }
    // Rewritten into a copy of the points, then back into the shape.
    std::vector<SgSimpleIntPoint> pts;
    // The points are still being read by index while the new order is built, so writing straight
    // into the shape would overwrite rings not yet copied.
    std::vector<int64_t> zs, ms;
    auto emit = [&](const SgSimpleIntPoint& p, int64_t z, int64_t m) {
        pts.push_back(p);
        zs.push_back(z);
        ms.push_back(m);
    };
    int shells = 0;
    SgIntEnvelope env{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t r = recs.size(); r-- > 0;) {
        if (recs[r].kind != 2) continue;
        if (shells++ > 0) emit(kPartSeparator, 0, -1);
        auto copy = [&](const RingRecord& ring) {
            for (int32_t p = ring.first; p <= ring.last; ++p)
                emit(s->points[p], s->zvalues ? s->zvalues[p] : 0, s->mvalues ? s->mvalues[p] : -1);
            env = {std::min(env.minx, ring.env.minx), std::min(env.miny, ring.env.miny),
                   std::max(env.maxx, ring.env.maxx), std::max(env.maxy, ring.env.maxy)};
        };
        copy(recs[r]);
        // If A holds B and C lies apart and is smaller than A, the result is A, (-1,-1), B,
        // (-1,0), C.
        for (size_t h = recs.size(); h-- > 0;) {
            if (recs[h].kind == 1 && recs[h].container == static_cast<int32_t>(r)) {
                emit(kRingSeparator, 0, -1);
                copy(recs[h]);
            }
        }
    }
    // One separator is added between neighbouring rings, so three rings of 5 points need 17
    // entries. This is checked before the first write, as the arrays are not grown here.
    if (pts.size() > static_cast<size_t>(s->capacity)) return SG_OUT_OF_MEMORY;
    for (size_t i = 0; i < pts.size(); ++i) {
        s->points[i] = pts[i];
        if (s->zvalues) s->zvalues[i] = zs[i];
        if (s->mvalues) s->mvalues[i] = ms[i];
    }
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = shells > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA;
    s->envelope = env;
    return SG_SUCCESS;
}

// With separated false the rings are laid end to end and S_ParsePolys and order_rings arrange
// them; with true the polygons are kept as given, divided by part separators, and only verified.
// The cursor is passed by value, so both readings start at the same byte.
SgStatus Reader::polygons(Cursor c, bool multi, bool separated)
{
    int32_t count = 1;
    if (multi) {
        if (SgStatus st = read_count(c, 9, count)) return st;
        if (count == 0) return SG_INVALID_PART_COUNT;
    }
    // One walk for the point total; room for twice that covers separators and loop output.
    Cursor walk = c;
    int64_t total = 0;
    for (int32_t p = 0; p < count; ++p) {
        if (multi) {
            if (SgStatus st = member_header(walk, k, 3)) return st;
        }
        int32_t rings = 0;
        if (SgStatus st = read_count(walk, 4, rings)) return st;
        if (rings == 0) return SG_INVALID_PART_COUNT;
        for (int32_t r = 0; r < rings; ++r) {
            int32_t n = 0;
            if (SgStatus st = read_count(walk, sgwkb::point_bytes(k), n)) return st;
            if (n < 4) return SG_TOO_FEW_POINTS;
            walk.pos += static_cast<size_t>(n) * sgwkb::point_bytes(k);
            total += n;
        }
        // One entry per polygon for its separator. Two polygons of one 5-point ring each give 12,
        // so room is asked for 28.
        total += 1;
    }
    if (SgStatus st = room(total * 2 + 4)) return st;
    s->entity = count >= 2 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA;
    for (int32_t p = 0; p < count; ++p) {
        if (p > 0 && separated) put(s->numpts++, kPartSeparator);
        int32_t member = 0;
        if (multi) sgwkb::header(c, member);  // checked by the walk
        int32_t rings = 0;
        sgwkb::read_i32(c, rings);
        for (int32_t r = 0; r < rings; ++r) {
            int32_t n = 0;
            sgwkb::read_i32(c, n);
            if (SgStatus st = read_points(c, s->numpts, n)) return st;
            s->numpts += n;
        }
    }
    // The envelope is worked out from the points as read, before either the parse or the
    // verification.
    if (SgStatus st = SgsNvelop(s)) return st;
    if (!separated) {
        if (int st = S_ParsePolys(ctx, s, 1)) return static_cast<SgStatus>(st);
        if (SgStatus st = order_rings()) return st;
    }
    return static_cast<SgStatus>(Sg_ShapeVerify(ctx, s));
}

bool cleanable(SgStatus st)
{
    // These statuses describe the geometry, which cleaning may change. Others, such as a lack of
    // memory, go back to the caller unchanged.
    switch (st) {
    case SG_SELF_INTERSECTING:
    case SG_OVERLAPPING_PARTS:
    case SG_SHELL_ZERO_AREA:
    case SG_SHELL_NOT_ENCLOSING:
    case SG_POLYGON_NOT_CLOSED:
    case SG_SHELLS_OVERLAP:
    case SG_SHAPE_INTEGRITY_ERROR:
        return true;
    default:
        return false;
    }
}

// An area refused on both readings rebuilt by cleaning a copy of it into the shape.
SgStatus clean(SgShape* s)
{
    SgShape* copy = nullptr;
    SgStatus st = SgShapeCreate(s->coordref, &copy);
    // Each step runs only if the one before succeeded, so st keeps the first failure. The copy is
    // needed because the shape itself is the target of the cleaning.
    if (st == SG_SUCCESS) st = SgsShapeAllocate(copy, s->numpts * 2 + 2, s->zvalues ? 1 : 0, s->mvalues ? 1 : 0);
    if (st == SG_SUCCESS) st = SgsShapeDuplicate(s, copy);
    if (st == SG_SUCCESS) st = SgsCleanArea(copy, s);
    SgShapeFree(copy);
    // A failed cleaning leaves the shape empty, not half rebuilt.
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(s);
    return st;
}

int work_record_of(const ExtProcInfo* ctx, const SgShape* shape)
{
    // The match is by address, and the result counts from 1 so that 0 can mean a shape that is not
    // one of the four records.
    if (!ctx) return 0;
    for (int r = 0; r < 4; ++r)
        if (&ctx->work[r].feature_shape == shape) return r + 1;
    return 0;
}

SgStatus read(ExtProcInfo* ctx, const unsigned char* wkb, int32_t length, int32_t* type, SgShape* shape)
{
    // The shape's state is tested before its flags are read, and the arguments before the shape is
    // emptied, so a call refused here leaves the old contents in place.
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!wkb || !type || length < 0) return SG_INVALID_POINTER;
    SgsShapeMakeEmpty(shape);
    Cursor c{wkb, wkb + length};
    // The type is handed back as soon as the header is read, even when the code is then refused.
    if (SgStatus st = sgwkb::header(c, *type)) return st;
    Reader r{ctx, shape, {}, work_record_of(ctx, shape)};
    if (!accepted_code(*type, r.k)) return SG_INVALID_ENTITY_TYPE;
    if (r.k.base != 1) {
        Cursor probe = c;
        int32_t first = 0;
        if (SgStatus st = sgwkb::read_i32(probe, first)) return st;
        // For every kind but the point the first number is a count. Zero is a valid empty geometry
        // and returns success with the shape left empty.
        if (first == 0) return SG_SUCCESS;
    }
    // The point readers fill z and m wherever the arrays exist, so arrays left from earlier use
    // have to go when the kind lacks them.
    if (!r.record) {
        // A shape of the caller's own gets exactly the arrays of the kind.
        if (!r.k.z) {
            SgsFree(shape->zvalues);
            shape->zvalues = nullptr;
        }
        if (!r.k.m) {
            SgsFree(shape->mvalues);
            shape->mvalues = nullptr;
        }
    }
    switch (r.k.base) {
    case 1: return r.point(c);
    case 4: return r.multipoint(c);
    case 2:
    case 5: return r.lines(c, r.k.base == 5);
    default: break;
    }
    const bool multi = r.k.base == 6;
    bool taken = false;
    if (SgStatus st = r.rectangle(c, multi, taken); taken) return st;
    // First the rings are sorted by position whatever polygon they came in; if that fails, the
    // polygons are taken as written. Cleaning is the last resort.
    SgStatus st = r.polygons(c, multi, false);
    if (st == SG_SUCCESS) return st;
    // The reading appends at numpts, so the points of the failed attempt have to be dropped first.
    SgsShapeMakeEmpty(shape);
    st = r.polygons(c, multi, true);
    if (st == SG_SUCCESS || !cleanable(st)) return st;
    return clean(shape);
}

}  // namespace mv_wkb

extern "C" {

int Sg_ShapeToWkb(ExtProcInfo* ctx, SgShape* shape, int32_t buffer_size, int32_t type, int32_t point_option,
                  int32_t swap, int32_t* written, unsigned char* buffer)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!written || !buffer) return SG_INVALID_POINTER;
    ctx = ctx ? ctx : pHandle;
    int32_t n = 0;
    // A single point or an empty shape asks for no buffer, nor does a call that has no context
    // even after the fallback to pHandle.
    if (shape->entity != SG_ENTITY_NIL && SgShapeGetNumPoints(shape, 0, 0, &n) == SG_SUCCESS && n > 1 && ctx) {
        // The points are gathered in the SHPOUT buffer of the context, 16 bytes a point.
        if (JXS_shpbuf_allocate(ctx, n) != 0) return SG_OUT_OF_MEMORY;
    }
    return SgShapeToWkbEx(shape, buffer_size, type, point_option, swap, written, buffer);
}

int Sg_ShapeFromWkb(ExtProcInfo* ctx, const unsigned char* wkb, int32_t length, int32_t* type, SgShape* shape)
{
    // The vectors in order_rings can throw, and an exception must not leave through a C interface,
    // so a failed allocation becomes a status.
    try {
        return mv_wkb::read(ctx ? ctx : pHandle, wkb, length, type, shape);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // extern "C"
