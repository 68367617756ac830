// Shared pieces of the geographic transformation methods: parameter checks and defaults,
// and the exact geocentric similarity used by the seven-parameter and Molodensky-Badekas
// methods.
#include "crs/transformations/mth_common.h"

#include <cmath>
#include <cstring>

#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_parameter.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"

namespace qo_mth {

namespace {
constexpr int kMissingParameter = 347;
constexpr int kCategoryArguments = 8;
constexpr int kLevelError = 4;
// 9 values of M, 9 of Mi and 3 of T.
constexpr int kStoredCount = 21;
}  // namespace

// Goes on after a missing parameter, so one call reports them all. A null parms counts every known
// code as absent, while a code the parameter list does not know is skipped without failing the
// check.
int require(qo_parameter** parms, const char* name, qo_errext* err, const int* codes, int count)
{
    int ok = 1;
    for (int i = 0; i < count; ++i) {
        const qo_parmlist_entry* row = qo_parmlist_from_code(codes[i]);
        if (!row || (parms && parms[row->index])) continue;
        qo_err_arg(err, kLevelError, kCategoryArguments, kMissingParameter, name, 's', row->name);
        ok = 0;
    }
    return ok;
}

int defaults(qo_parameter** parms, const int* codes, int count)
{
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        const qo_parmlist_entry* row = qo_parmlist_from_code(codes[i]);
        if (!row) continue;
        qo_parameter* p = qo_parmlist_parameter_from_code(codes[i], nullptr);
        if (!p) continue;
        // The old parameter is deleted only once its replacement exists, so a failed creation
        // leaves the slot as it was. The array must be initialised, since the slot's old content
        // is passed on for deletion.
        qo_parameter_del(parms[row->index]);
        parms[row->index] = p;
        ++stored;
    }
    return stored;
}

// out must have room for QO_PARM_COUNT doubles; a null parms fills it with zeros.
void values(qo_parameter* const* parms, double* out)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        out[i] = parms && parms[i] ? qo_parameter_value(parms[i]) : 0.0;
}

// s must not be -1, since the inverse matrix divides by 1 + s.
Similarity similarity(const double t[3], const double r[3], double s, const double origin[3])
{
    const double cx = std::cos(r[0]), sx = std::sin(r[0]);
    const double cy = std::cos(r[1]), sy = std::sin(r[1]);
    const double cz = std::cos(r[2]), sz = std::sin(r[2]);
    // R = R3(rz)·R2(ry)·R1(rx), row-major.
    const double rot[9] = {cy * cz, cx * sz + sx * sy * cz, sx * sz - cx * sy * cz,
                           -cy * sz, cx * cz - sx * sy * sz, sx * cz + cx * sy * sz,
                           sy,       -sx * cy,               cx * cy};
    Similarity sim{};
    const double k = 1.0 + s;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // A rotation's inverse is its transpose, hence the exchanged indices for mi. Dividing
            // by k undoes the scale, and no system has to be solved.
            sim.m[3 * i + j] = k * rot[3 * i + j];
            sim.mi[3 * i + j] = rot[3 * j + i] / k;
        }
    for (int i = 0; i < 3; ++i) {
        double mx = 0.0;
        for (int j = 0; j < 3; ++j)
            mx += sim.m[3 * i + j] * origin[j];
        // Folds the origin into one translation, because M·(X − Xr) + Xr + t = M·X + (t + Xr −
        // M·Xr). With s = 1e-5, no rotation, an origin of 4000000 and t = 100, this gives 100 +
        // 4000000 − 4000040 = 60.
        sim.t[i] = t[i] + origin[i] - mx;
    }
    return sim;
}

int store(qo_constants* c, const Similarity& sim)
{
    int* iv = static_cast<int*>(qo_allocate_rtn(2 * sizeof(int), 0, 0));
    double* dv = static_cast<double*>(qo_allocate_rtn(kStoredCount * sizeof(double), 0, 0));
    // One allocation may have succeeded, so both are released; the record has not been touched
    // yet.
    if (!iv || !dv) {
        qo_deallocate_rtn(iv, 0, 0);
        qo_deallocate_rtn(dv, 0, 0);
        return -1;
    }
    // iv[1] tells how many doubles follow, and loaded checks it before copying.
    iv[0] = 2;
    iv[1] = kStoredCount;
    std::memcpy(dv, sim.m, sizeof sim.m);
    std::memcpy(dv + 9, sim.mi, sizeof sim.mi);
    std::memcpy(dv + 18, sim.t, sizeof sim.t);
    qo_constants_ivals_set(c, iv);
    qo_constants_dvals_set(c, dv);
    return 1;
}

// On false *sim is left unwritten, so the caller must fill it another way.
bool loaded(qo_geogtran* gt, Similarity* sim)
{
    if (!gt || qo_geogtran_constants_status(gt) != 1) return false;
    const qo_constants* c = qo_geogtran_constants(gt);
    const double* dv = c ? qo_constants_dvals(c) : nullptr;
    const int* iv = c ? qo_constants_ivals(c) : nullptr;
    if (!dv || !iv || iv[1] < kStoredCount) return false;
    std::memcpy(sim->m, dv, sizeof sim->m);
    std::memcpy(sim->mi, dv + 9, sizeof sim->mi);
    std::memcpy(sim->t, dv + 18, sizeof sim->t);
    return true;
}

void apply(const Similarity& sim, bool inverse, const qo_spheroid_ae* from, const qo_spheroid_ae* to, int n,
           double* xy, double* h)
{
    const double* m = inverse ? sim.mi : sim.m;
    for (int i = 0; i < n; ++i) {
        double x, y, z;
        // The conversion takes latitude before longitude, while xy holds longitude first.
        qo_curv_to_cart(&x, &y, &z, from->a, from->e2, xy[2 * i + 1], xy[2 * i], h ? h[i] : 0.0);
        // The inverse takes T off before the matrix is applied, while the forward adds it after.
        // Swapping that order would scale and rotate the translation too.
        if (inverse) {
            x -= sim.t[0];
            y -= sim.t[1];
            z -= sim.t[2];
        }
        double out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z + (inverse ? 0.0 : sim.t[r]);
        double phi, lam, height;
        qo_cart_to_curv(&phi, &lam, &height, to->a, to->e2, out[0], out[1], out[2]);
        xy[2 * i] = qo_delta(lam);
        xy[2 * i + 1] = clamp_lat(phi);
        if (h) h[i] = height;
    }
}

}  // namespace qo_mth
