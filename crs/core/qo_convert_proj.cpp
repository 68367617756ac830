// Projection drivers: geographic points in the system's angular unit become radians with
// latitudes clamped to the poles, pass through the projection's forward routine with the
// spheroid pair, parameter array and constants, and come back with the false origin added
// in the system's linear unit; the inverse driver does the mirror image and keeps
// longitudes near a chosen centre. A failed routine leaves the points in input units.
#include <cmath>
#include <new>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_memory.h"
#include "crs/math/qo_tolerance.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kCentreEps = 3.552713678800501e-15;  // 2^-48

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
    const double c = call->angular * centre;
    if (c != 0.0 && std::fabs(c) > kCentreEps) {
        for (int i = 0; i < count; ++i)
            xy[2 * i] = qo_delta_center(xy[2 * i], c);
    }
    divide_all(count, xy, call->angular);
    return r;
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
