/* SQL Server geometry writer and its size: the shape's points in plane units (separators
 * dropped, rings in stored order), then, unless the shape is a single point or a single
 * segment, one figure per point, path or ring and one shape record per part. */
#include <algorithm>
#include <utility>
#include <vector>

#include "shape/model/sg_accessors.h"
#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sqlserver_geometry.h"

namespace {

// Serialises a shape in three steps tied together by one Layout: measure derives the counts and
// the byte size, fetch copies points and offsets into vectors sized from those counts, and Writer
// puts the bytes through a moving pointer without bounds checks. The entry points generate
// parametric points before measuring, so that the counts and the copied points describe the same
// state of the shape. The size query stops after measure. Part offsets index figures while figure
// offsets index points, and both tables depend on that difference.
constexpr int kLittle = 1;
constexpr int kStoredOrder = 1;

enum Property : unsigned char { kHasZ = 0x01, kHasM = 0x02, kValid = 0x04, kSinglePoint = 0x08, kSingleSegment = 0x10 };
enum Figure : unsigned char { kInteriorRing = 0, kStroke = 1, kExteriorRing = 2 };

// For a nil shape the counts and flags keep these defaults, and fetch leaves its arrays empty.
struct Layout {
    int32_t entity = 0;
    bool z = false, m = false;
    int32_t n = 0, parts = 0, figures = 0;
    bool short_form = false; // the size counts a single point or segment
    int64_t size = 0;
};

bool is_line(int32_t entity) { return entity == SG_ENTITY_LINE || entity == SG_ENTITY_SIMPLE_LINE; }

SgStatus measure(SgShape* s, Layout& l)
{
    l.entity = s->entity;
    // The low byte is the base type; masking off the multipart flag lets one test admit single and
    // multipart shapes alike.
    const int base = l.entity & 0xFF;
    if (base != SG_ENTITY_NIL && base != SG_ENTITY_POINT && !is_line(base) && base != SG_ENTITY_AREA)
        return SG_INVALID_ENTITY_TYPE;
    if (l.entity != SG_ENTITY_NIL) {
        l.z = s->zvalues != nullptr;
        l.m = s->mvalues != nullptr;
        SgsShapeGetPartCounts(s, &l.parts, &l.figures);
        if (SgStatus st = SgShapeGetNumPoints(s, 0, 0, &l.n)) return st;
    }
    // Compares the whole entity value, so a multipart line of two points does not count as a
    // single segment and keeps its tables.
    l.short_form = l.entity == SG_ENTITY_POINT || (l.n == 2 && is_line(l.entity));
    const int64_t n = l.n;
    // The 6 bytes are the SRID (4), the version (1) and the property byte (1).
    l.size = 6 + 16 * n + (l.z ? 8 * n : 0) + (l.m ? 8 * n : 0);
    if (!l.short_form) {
        // Point count, figure count and 5 bytes per figure (attribute, offset), then the shape
        // count and 9 per record (parent, first figure, type). An area of one 5-point ring takes 6
        // + 80 + 4 + 4 + 5 + 4 + 9 = 112 bytes.
        l.size += 4 + 4 + 5 * static_cast<int64_t>(l.figures) + 4 + 9 * static_cast<int64_t>(l.parts);
        // One more record is needed as the collection above several parts, or as the lone record
        // of a nil shape, which comes to 6 + 12 + 9 = 27 bytes.
        if (l.parts > 1 || l.entity == SG_ENTITY_NIL) l.size += 9;
    }
    return l.size > INT32_MAX ? SG_TOO_MANY_POINTS : SG_SUCCESS;
}

struct Points {
    std::vector<SgSimplePoint> xy;
    std::vector<double> z, m;
    std::vector<int32_t> part_offsets, figure_offsets;
};

// Expects l to be measured from the same, unchanged shape: the getter is not told how long the
// vectors are.
SgStatus fetch(SgShape* s, const Layout& l, bool swap, Points& p)
{
    if (l.entity == SG_ENTITY_NIL) return SG_SUCCESS;
    const size_t n = static_cast<size_t>(std::max(l.n, 1));
    p.xy.resize(n);
    if (l.z) p.z.resize(n);
    if (l.m) p.m.resize(n);
    p.part_offsets.resize(static_cast<size_t>(std::max(l.parts, 1)));
    p.figure_offsets.resize(static_cast<size_t>(std::max(l.figures, 1)));
    if (SgStatus st = SgShapeGetAllPoints(s, kStoredOrder, p.part_offsets.data(),
                                          p.figure_offsets.data(), p.xy.data(),
                                          l.z ? p.z.data() : nullptr, l.m ? p.m.data() : nullptr))
        return st;
    // z and measures are matched to points by index, so exchanging x and y inside a point leaves
    // them valid.
    if (swap)
        for (SgSimplePoint& q : p.xy) std::swap(q.x, q.y);
    return SG_SUCCESS;
}

// Gives 1, 2 or 3 for a single element; shapes adds 3 for the record that collects several of
// them, giving 4, 5 or 6.
unsigned char element_type(int32_t entity)
{
    const int base = entity & 0xFF;
    return base == SG_ENTITY_POINT ? 1 : base == SG_ENTITY_AREA ? 3 : 2;
}

// Keeps references to the layout and points, which must outlive it, and moves out_ forward with
// each value written.
class Writer {
public:
    Writer(unsigned char* out, const Layout& l, const Points& p) : out_(out), l_(l), p_(p) {}

    int64_t run(int32_t srid, int32_t numpts)
    {
        // The point test comes first and rules out the segment, so at most one of the two
        // short-form bits is set. Either one drops the point count and both tables.
        const bool single_point = numpts == 1;
        const bool single_segment = !single_point && l_.n == 2 && is_line(l_.entity);
        unsigned char props = kValid | (l_.z ? kHasZ : 0) | (l_.m ? kHasM : 0);
        if (single_point) props |= kSinglePoint;
        if (single_segment) props |= kSingleSegment;
        put_int(srid);
        *out_++ = 1;
        *out_++ = props;
        if (!single_point && !single_segment) put_int(l_.n);
        points();
        if (!single_point && !single_segment) {
            figures();
            shapes();
        }
        return out_ - start_;
    }

private:
    void put_int(int32_t v) { SgPutInteger(&out_, kLittle, 1, &v); }
    void points()
    {
        S_put_xy(&out_, kLittle, l_.n, p_.xy.data());
        if (l_.z) SgPutDouble(&out_, kLittle, l_.n, p_.z.data());
        if (l_.m) SgPutDouble(&out_, kLittle, l_.n, p_.m.data());
    }
    void figures()
    {
        put_int(l_.figures);
        const bool area = (l_.entity & 0xFF) == SG_ENTITY_AREA;
        int32_t next_part = 0;
        for (int32_t r = 0; r < l_.figures; ++r) {
            unsigned char attribute = kStroke;
            if (area) {
                // A ring is exterior when it opens the next part. With part offsets 0 and 2 and
                // three rings, the attributes are 2, 0, 2: shell, hole, shell. The next_part bound
                // stops the lookup once the last part has begun.
                const bool first = next_part < l_.parts && p_.part_offsets[next_part] == r;
                attribute = first ? kExteriorRing : kInteriorRing;
                if (first) ++next_part;
            }
            *out_++ = attribute;
            put_int(p_.figure_offsets[r]);
        }
    }
    void record(int32_t parent, int32_t first_figure, unsigned char type)
    {
        put_int(parent);
        put_int(first_figure);
        *out_++ = type;
    }
    // Parents are record indices, with -1 for the root. A line of three parts writes the count 4,
    // a root of type 5, then three records of type 2 whose parent is record 0. With one part there
    // is no collection, and the element itself is the root.
    void shapes()
    {
        if (l_.entity == SG_ENTITY_NIL) {
            put_int(1);
            record(-1, -1, 7);
            return;
        }
        const unsigned char type = element_type(l_.entity);
        if (l_.parts > 1) {
            put_int(l_.parts + 1);
            record(-1, 0, static_cast<unsigned char>(type + 3));
        } else {
            put_int(l_.parts);
        }
        for (int32_t k = 0; k < l_.parts; ++k) record(l_.parts == 1 ? -1 : 0, p_.part_offsets[k], type);
    }

    unsigned char* out_;
    // Copies out_ and so must stay declared after it, as members are initialised in declaration
    // order; run subtracts it to get the bytes written.
    unsigned char* const start_ = out_;
    const Layout& l_;
    const Points& p_;
};

}  // namespace

extern "C" {

SgStatus SgShapeGetSqlServerSize(SgShape* shape, int32_t* size)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!size) return SG_INVALID_POINTER;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    Layout l;
    if (SgStatus st = measure(shape, l)) return st;
    *size = static_cast<int32_t>(l.size);
    return SG_SUCCESS;
}

SgStatus SgShapeToSqlServer(SgShape* shape, int32_t srid, int32_t swap_option,
                            int32_t buffer_size, int32_t* written, unsigned char* buffer)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!buffer || !written) return SG_INVALID_POINTER;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    Layout l;
    if (SgStatus st = measure(shape, l)) return st;
    // Tested before fetch, so a short buffer is refused without copying points and stays
    // untouched.
    if (buffer_size < l.size) return SG_BUFFER_TOO_SMALL;
    Points p;
    if (SgStatus st = fetch(shape, l, swap_option == SG_SQLSERVER_SWAP_XY, p)) return st;
    *written = static_cast<int32_t>(Writer(buffer, l, p).run(srid, shape->numpts));
    return SG_SUCCESS;
}

}  // extern "C"
