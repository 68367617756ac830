/* The planar buffer on a working grid finer than the system grid. The corridor builder and the
 * planar buffer count in system units: they simplify paths by 4 units, widen failing pieces and
 * retry by 50, round arc points to the grid and merge arc points closer than 8 units. Where the
 * distance is a few units (a coarse grid of a metre or a thousandth per unit) those constants
 * are the size of the buffer itself: shapes lose their corners, corridors widen fifty-fold,
 * arcs turn into boxes. The input is so mapped onto a grid f times finer, buffered there at f
 * times the distance, and the result brought back to the system grid
 * (sg_buffer_grid_return.cpp). */
#include <math.h>

#include <algorithm>

#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_buffer_planar_work.h"
#include "shape/operations/sg_buffer_working_grid.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgbuf_working {

/* The working grid is as fine as keeps the buffer's extent within 2^46 units, well inside the
 * system range and where the double products of side tests stay close. On it a distance of a
 * unit or two is millions of units, and the arcs of vertices a unit apart, whose crossings
 * the corridor walk takes, meet at angles it resolves: on the system grid, arcs of radius d
 * around vertices s apart cross at an angle of s/d, and half a unit of rounding moves the
 * crossing by d/(2s) along them. */
constexpr int64_t kWorkingSpan = INT64_C(1) << 46;

/* The working grid for a buffer of the envelope at |D| system units: x' = (x - ox) * f, f even,
 * the origin a margin beyond the reach of the corridors and of the widening that their retries
 * add (50 working units at a time, up to 10 passes of a piece and 5 tries of the ladder).
 * f = 1 when no finer grid fits. */
constexpr int64_t kRetryReach = 2048;

Frame frame_for(const SgIntEnvelope& e, double abs_d)
{
    Frame fr;
    const int64_t reach = static_cast<int64_t>(abs_d) + 3;
    const int64_t widest = std::max(e.maxx - e.minx, e.maxy - e.miny) + 2 * reach;
    if (widest <= 0 || widest > kWorkingSpan / 4) return fr;
    const int64_t f = kWorkingSpan / widest / 2 * 2;
    fr.f = f;
    fr.ox = e.minx - reach - (kRetryReach + f - 1) / f;
    fr.oy = e.miny - reach - (kRetryReach + f - 1) / f;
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
    /* The planar buffer weeds its work shape by 4 units, a speck on this grid: by a quarter of a
     * system unit instead, it spares the corridor walk (which pays for each vertex of a piece
     * with a scan to the next extreme one) the vertices that change the buffer less than its
     * return to the system grid does. */
    struct Tolerance {
        double kept = sgbuf_planar::filter_tolerance;
        ~Tolerance() { sgbuf_planar::filter_tolerance = kept; }
    } tolerance;
    sgbuf_planar::filter_tolerance = std::max(4.0, static_cast<double>(fr.f) / 4);
    SgStatus st = SgsBufferWithRetries(work.get(), result, n, max_points, d * static_cast<double>(fr.f), SgsShapeBuffer);
    if (st == SG_SUCCESS) st = back_to_system_grid(result, fr);
    /* The result is no longer the planar buffer's record as it verified it. */
    sgbuf_planar::verified_as_is = nullptr;
    if (st == SG_SUCCESS && result->numpts > max_points) st = SG_TOO_MANY_POINTS;
    return st;
}
