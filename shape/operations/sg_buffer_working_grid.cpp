/* The planar buffer on a working grid finer than the system grid. The corridor builder and the
 * planar buffer count in system units: they simplify paths by 4 units, widen failing pieces and
 * retry by 50, round arc points to the grid and merge arc points closer than 8 units. Where the
 * distance is only a few units (a coarse grid of a metre or a thousandth per unit) those
 * constants are the size of the buffer itself: shapes lose their corners, corridors widen
 * fifty-fold, arcs turn into boxes. The input is so mapped onto a grid f times finer, buffered
 * there at f times the distance, and the result brought back to the nearest points of the
 * system grid, where rings that rounding collapsed are dropped and rings it made cross are
 * cleaned. */
#include <math.h>

#include <algorithm>

#include "shape/kernel/sg_clean.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_buffer_planar_work.h"
#include "shape/operations/sg_overlay_ops.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgbuf_working {

/* A distance of this many working units makes the constants above small against it: arcs of
 * 96 points lie within a hundred-thousandth of the distance, the simplification within 4 units
 * in 65536. */
constexpr double kWorkingDistance = 65536.0;
/* The working grid's extent stays within 2^46 units, well inside the system range and where
 * the double products of side tests stay close. */
constexpr int64_t kWorkingSpan = INT64_C(1) << 46;

struct Frame {
    int64_t f = 1, ox = 0, oy = 0;
};

/* The working grid for a buffer of the envelope at |D| system units: x' = (x - ox) * f, the
 * origin a margin beyond the reach of the corridors. f = 1 when the distance is long enough. */
Frame frame_for(const SgIntEnvelope& e, double abs_d)
{
    Frame fr;
    if (abs_d >= kWorkingDistance) return fr;
    const int64_t margin = static_cast<int64_t>(abs_d) + 3;
    const int64_t span = std::max(e.maxx - e.minx, e.maxy - e.miny) + 2 * margin;
    const int64_t f = std::min(static_cast<int64_t>(ceil(kWorkingDistance / abs_d)), kWorkingSpan / span);
    if (f <= 1) return fr;
    fr.f = f;
    fr.ox = e.minx - margin;
    fr.oy = e.miny - margin;
    return fr;
}

bool same_frame(const Frame& a, const Frame& b) { return a.f == b.f && a.ox == b.ox && a.oy == b.oy; }

/* The input on the working grid: its points (z kept only as the mark that makes a simple line
 * go by parts), type and envelope. */
SgStatus scaled_copy(const SgShape* input, const Frame& fr, SgShape*& out)
{
    out = nullptr;
    SgShape* s = nullptr;
    if (SgStatus st = SgShapeCreate(input->coordref, &s)) return st;
    if (SgStatus st = SgsShapeAllocate(s, input->numpts, input->zvalues ? 1 : 0, 0)) {
        SgShapeFree(s);
        return st;
    }
    std::copy(input->points, input->points + input->numpts, s->points);
    s->numpts = input->numpts;
    s->entity = input->entity;
    s->envelope = input->envelope;
    S_AdjustShapeResolution(s, fr.f, fr.ox, fr.oy, 1);
    SgsShapeSetExtentFlag(s, 1);
    out = s;
    return SG_SUCCESS;
}

/* The scaled input, kept in the open resumption for the next call with a larger maximum (the
 * planar buffer resumes only for the very input it stopped on), else made for this call. */
class WorkingInput {
public:
    WorkingInput(const WorkingInput&) = delete;
    WorkingInput& operator=(const WorkingInput&) = delete;
    WorkingInput() = default;
    ~WorkingInput() { SgShapeFree(own_); }

    SgStatus make(const SgShape* input, const Frame& fr)
    {
        SgBufferResume* r = sgbuf_planar::open_resume;
        if (!r) {
            if (SgStatus st = scaled_copy(input, fr, own_)) return st;
            shape_ = own_;
            return SG_SUCCESS;
        }
        const uint64_t digest = SgBufferResume::digest_of(input);
        const Frame kept = {r->scaled_factor, r->scaled_ox, r->scaled_oy};
        if (r->scaled && r->scaled_of == input && r->scaled_numpts == input->numpts && r->scaled_digest == digest &&
            same_frame(kept, fr)) {
            shape_ = r->scaled;
            return SG_SUCCESS;
        }
        r->drop_scaled();
        if (SgStatus st = scaled_copy(input, fr, r->scaled)) return st;
        r->scaled_of = input;
        r->scaled_numpts = input->numpts;
        r->scaled_digest = digest;
        r->scaled_factor = fr.f, r->scaled_ox = fr.ox, r->scaled_oy = fr.oy;
        shape_ = r->scaled;
        return SG_SUCCESS;
    }
    SgShape* get() const { return shape_; }

private:
    SgShape* own_ = nullptr;
    SgShape* shape_ = nullptr;
};

/* The buffer brought back to the system grid as the result: nil, or the verified (cleaned)
 * area when it fits the maximum. */
SgStatus deliver(SgShape* fine, const Frame& fr, int32_t max_points, SgShape* result)
{
    if (fine->entity != SG_ENTITY_NIL && fine->numpts > 0) {
        S_AdjustShapeResolution(fine, fr.f, fr.ox, fr.oy, 0);
        sgops::drop_collapsed(fine);
    }
    if (fine->entity == SG_ENTITY_NIL || fine->numpts == 0) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    SgsShapeSetCalcFlags(fine, 0);
    SgsShapeSetExtentFlag(fine, 1);
    if (SgStatus st = SgsShapeVerifyOrClean(fine)) return st;
    if (fine->numpts > max_points || fine->numpts > result->capacity) return SG_TOO_MANY_POINTS;
    SgsShapeSortStoreFree(result);
    std::copy(fine->points, fine->points + fine->numpts, result->points);
    result->numpts = fine->numpts;
    result->entity = fine->entity;
    result->envelope = fine->envelope;
    /* The result as verification left it: its measures and the form of its rings. */
    const int16_t kept = SG_FLAG_CALC_MASK | SG_FLAG_INCLUSIONS_ARE_RINGS | SG_FLAG_TRUSTED;
    result->flags = static_cast<int16_t>((result->flags & ~kept) | (fine->flags & kept));
    result->area = fine->area;
    result->length = fine->length;
    buf_flush_out_feature(result);
    return SG_SUCCESS;
}

} // namespace sgbuf_working

SgStatus SgsBufferOnWorkingGrid(SgShape* input, SgShape* result, int32_t n, int32_t max_points, double d)
{
    using namespace sgbuf_working;
    const double abs_d = fabs(d);
    const Frame fr = abs_d >= 1 ? frame_for(input->envelope, abs_d) : Frame{};
    /* A corridor leaving the system range is refused on the system grid, as without the frame. */
    const int64_t o = static_cast<int64_t>(abs_d + 1);
    const SgIntEnvelope& e = input->envelope;
    const int64_t top = INT64_C(1) << 53;
    if (fr.f <= 1 || e.minx - o < 1 || e.miny - o < 1 || o >= top - e.maxx || o >= top - e.maxy)
        return SgsBufferWithRetries(input, result, n, max_points, d, SgsShapeBuffer);
    WorkingInput work;
    if (SgStatus st = work.make(input, fr)) return st;
    SgShape* fine = nullptr;
    if (SgStatus st = SgShapeCreate(input->coordref, &fine)) return st;
    SgStatus st = SgsShapeAllocate(fine, max_points, 0, 0);
    if (st == SG_SUCCESS)
        st = SgsBufferWithRetries(work.get(), fine, n, max_points, d * static_cast<double>(fr.f), SgsShapeBuffer);
    if (st == SG_SUCCESS) st = deliver(fine, fr, max_points, result);
    /* The planar buffer's own record is gone: the result is not it. */
    sgbuf_planar::verified_as_is = nullptr;
    SgShapeFree(fine);
    return st;
}
