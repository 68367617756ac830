// Steps the azimuth and two-point forms of the oblique Mercator share when they compute their
// constants (hotine_azimuth.cpp defines them): the values that depend on the centre latitude,
// the u of the centre, and the pole and exact-cosine tests.
#pragma once

#include "crs/core/qo_deflists.h"

namespace qo_prj {

// B, A, the isometric latitude of the centre, D (at least 1) and ln E for a centre latitude.
struct HotineCentre {
    double B;
    double A;
    double psic;
    double D;
    double lnE;
};

// Latitude equal to +-pi/2 under the library's tolerance, on its own side of 0.
bool at_pole(double phi);
// cos, exactly 0 at exactly +-pi/2.
double exact_cos(double angle);
// ln tan(pi/4 + chi/2) of the conformal latitude of phi; 0 when phi is exactly 0.
double isometric_latitude(const double* block, double e2, double phi);
// The centre values; block is the conformal-latitude block of e2.
HotineCentre hotine_centre(double a, double e2, double phic, const double* block);
// u of the centre, dlamc = delta(lambda_c - lambda0); A k0 dlamc when the central line runs
// east-west at the centre (cos alpha_c within 2^-48 of 0).
double hotine_uc(const HotineCentre& h, double k0, double cos_alpha, double sin_g0, double cos_g0, double dlamc);

// Skew {v, u} to grid {x, y} in place: x = v c + (u - u0) s, y = (u - u0) c - v s.
inline void skew_to_grid(int n, double* xy, double s, double c, double u0)
{
    for (int i = 0; i < n; ++i) {
        const double v = xy[2 * i], u = xy[2 * i + 1] - u0;
        xy[2 * i] = v * c + u * s;
        xy[2 * i + 1] = u * c - v * s;
    }
}

// Grid {x, y} back to skew {v, u} in place: v = x c - y s, u = y c + x s + u0.
inline void grid_to_skew(int n, double* xy, double s, double c, double u0)
{
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        xy[2 * i] = x * c - y * s;
        xy[2 * i + 1] = y * c + x * s + u0;
    }
}

// How a grid record turns the core's skew coordinates into grid coordinates: the core's
// constants routine and forward or inverse, the sine and cosine of the rotation (from the
// parameters and the constants), and whether u is measured from the centre (u_c) or from the
// natural origin.
struct HotineGrid {
    qo_prj_const_rtn constants;
    qo_prj_conv_rtn core;
    void (*rotation)(const double* parm, const double* dvals, double* s, double* c);
    bool from_centre;
};

// The rotation of the Hotine records: by the azimuth of the central line at the centre.
void rotation_by_alpha_c(const double* parm, const double* dvals, double* s, double* c);

// Forward: the core on all points (with temporary constants when dvals is null), then the
// rotation; inverse: the rotation back, then the core. Both answer the core's count, or 0
// when no constants could be had (the points untouched).
int hotine_grid_fwd(const HotineGrid& g, const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                    const int* ivals, const double* dvals);
int hotine_grid_inv(const HotineGrid& g, const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                    const int* ivals, const double* dvals);

}  // namespace qo_prj
