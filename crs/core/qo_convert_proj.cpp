// Projection drivers: geographic points in the system's angular unit become radians with
// latitudes clamped to the poles, pass through the projection's forward routine with the
// spheroid pair, parameter array and constants, and come back with the false origin added
// in the system's linear unit; the inverse driver does the mirror image, keeps longitudes
// near a chosen centre and refuses points that come back off the earth. A failed routine
// leaves the points in input units.
#include <cmath>
#include <new>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_memory.h"
#include "crs/math/qo_tolerance.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kCentreEps = 3.552713678800501e-15;  // 2^-48
// How far beyond a pole an inverse may put a latitude by rounding (6 mm on the ground): an
// iteration whose derivative vanishes at the pole ends a few units of 1e-14 beyond it.
constexpr double kPoleSlack = 1e-9;

// What every call of a projection routine needs. It depends only on the system's definition,
// so it is gathered on the first call and kept with the system beside its constants; changing
// a parameter unloads the constants and drops it with them (qo_projcs_unload_constants).
struct ProjectionCall {
    qo_prj_conv_rtn forward = nullptr;
    qo_prj_conv_rtn inverse = nullptr;
    qo_spheroid_ae pair{};
    qo_parm_array parm{};
    const int* ivals = nullptr;
    const double* dvals = nullptr;
    double angular = 1.0;  // radians per geographic unit
    double linear = 1.0;   // metres per linear unit

    int run(bool fwd, int count, double* xy) const
    {
        return (fwd ? forward : inverse)(&pair, parm, count, xy, ivals, dvals);
    }
};

void gather(qo_projcs* pcs, ProjectionCall& call)
{
    call.forward = qo_projection_forward(pcs->projection);
    call.inverse = qo_projection_inverse(pcs->projection);
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(pcs->geogcs));
    call.pair = {qo_spheroid_axis(sph), qo_spheroid_esquared(sph)};
    call.angular = qo_angunit_factor(qo_geogcs_unit(pcs->geogcs));
    call.linear = qo_linunit_factor(pcs->unit);
    qo_projcs_parm_array(pcs, call.parm);
    if (qo_projcs_load_constants(pcs) && pcs->constants) {
        call.ivals = pcs->constants->ivals;
        call.dvals = pcs->constants->dvals;
    }
}

// -1 for bad arguments, 0 when the projection has no routine for the direction, else 1 with
// *call pointing at the system's kept set-up (or at local when it could not be kept).
int prepare(qo_projcs* pcs, int count, const double* xy, bool forward, ProjectionCall& local,
            const ProjectionCall*& call)
{
    if (!qo_projcs_p(pcs) || !xy || count < 0)
        return -1;
    call = static_cast<const ProjectionCall*>(pcs->driver_setup);
    if (!call) {
        gather(pcs, local);
        call = &local;
        if (void* kept = qo_allocate_rtn(sizeof(ProjectionCall), 0, 0)) {
            pcs->driver_setup = new (kept) ProjectionCall(local);
            call = static_cast<const ProjectionCall*>(pcs->driver_setup);
        }
    }
    return (forward ? call->forward : call->inverse) ? 1 : 0;
}

double clamp_latitude(double lat)
{
    if (lat < -kHalfPi)
        return -kHalfPi;
    if (lat > kHalfPi)
        return kHalfPi;
    return lat;  // NaN stays NaN
}

void divide_all(int count, double* xy, double factor)
{
    for (int i = 0; i < 2 * count; ++i)
        xy[i] /= factor;
}

// A point an inverse routine handed back that is not a geographic position: a NaN or infinite
// coordinate, or a latitude beyond a pole by more than rounding (one within rounding becomes the
// pole). Such a point is written as (NaN, NaN), the form a routine gives a point it refuses.
bool refuse_off_earth(double* p)
{
    const double lat = std::fabs(p[1]);
    if (lat <= kHalfPi && std::isfinite(p[0])) return false;
    if (std::isfinite(p[0]) && lat > kHalfPi && lat - kHalfPi <= kPoleSlack) {
        p[1] = std::copysign(kHalfPi, p[1]);
        return false;
    }
    p[0] = p[1] = std::nan("");
    return true;
}

// Radians from an inverse routine to the geographic unit, longitudes kept within half a turn of
// c when c is not 0, points off the earth refused. Answers the number of points on the earth,
// no more than the routine counted.
int finish_inverse(int count, double* xy, double angular, double c, int counted)
{
    int on_earth = 0;
    for (int i = 0; i < count; ++i) {
        double* p = xy + 2 * i;
        if (!refuse_off_earth(p)) {
            ++on_earth;
            if (c != 0.0) p[0] = qo_delta_center(p[0], c);
        }
        p[0] /= angular;
        p[1] /= angular;
    }
    return on_earth < counted ? on_earth : counted;
}

// Plane metres without false origin to the system's units, and back. Systems in metres skip
// the division and multiplication by 1, which change no value.
void add_origin(const ProjectionCall& call, int count, double* xy)
{
    const double fe = call.parm[0], fn = call.parm[1];
    if (call.linear == 1.0) {
        for (int i = 0; i < count; ++i) {
            xy[2 * i] += fe;
            xy[2 * i + 1] += fn;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        xy[2 * i] = (xy[2 * i] + fe) / call.linear;
        xy[2 * i + 1] = (xy[2 * i + 1] + fn) / call.linear;
    }
}

void remove_origin(const ProjectionCall& call, int count, double* xy)
{
    const double fe = call.parm[0], fn = call.parm[1];
    if (call.linear == 1.0) {
        for (int i = 0; i < count; ++i) {
            xy[2 * i] -= fe;
            xy[2 * i + 1] -= fn;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        xy[2 * i] = xy[2 * i] * call.linear - fe;
        xy[2 * i + 1] = xy[2 * i + 1] * call.linear - fn;
    }
}

}  // namespace

extern "C" {

int qo_geog_to_proj(qo_projcs* pcs, int count, double* xy)
{
    ProjectionCall local;
    const ProjectionCall* call = nullptr;
    const int ready = prepare(pcs, count, xy, true, local, call);
    if (ready < 1)
        return ready;
    // Radians, latitudes clamped to the poles, in one pass.
    const double f = call->angular;
    for (int i = 0; i < count; ++i) {
        xy[2 * i] *= f;
        xy[2 * i + 1] = clamp_latitude(xy[2 * i + 1] * f);
    }
    const int r = call->run(true, count, xy);
    if (r < 1)
        divide_all(count, xy, call->angular);
    else
        add_origin(*call, count, xy);
    return r;
}

int qo_proj_to_geog_center(qo_projcs* pcs, int count, double* xy, double centre)
{
    ProjectionCall local;
    const ProjectionCall* call = nullptr;
    const int ready = prepare(pcs, count, xy, false, local, call);
    if (ready < 1)
        return ready;
    remove_origin(*call, count, xy);
    const int r = call->run(false, count, xy);
    if (r <= 0) {
        add_origin(*call, count, xy);
        return r;
    }
    double c = call->angular * centre;
    if (std::fabs(c) <= kCentreEps) c = 0.0;
    return finish_inverse(count, xy, call->angular, c, r);
}

int qo_proj_to_geog(qo_projcs* pcs, int count, double* xy)
{
    return qo_proj_to_geog_center(pcs, count, xy, 0.0);
}

int qo_proj_geog(qo_projcs* pcs, int count, double* xy, int direction)
{
    if (direction == 0)
        return qo_proj_to_geog(pcs, count, xy);
    if (direction == 1)
        return qo_geog_to_proj(pcs, count, xy);
    return 0;
}

}  // extern "C"
