// Shared by the two units of the Peirce quincuncial horizon module (quillet only): the aspect
// and layout of a definition, the search set-up (the projection's constants and the parameters
// the notch searches run with), the notch search itself, the scale factor along the meridian
// that sizes the notches, and two small ring helpers.
#pragma once

#include "crs/core/qo_constants.h"
#include "crs/horizons/horizon_internal.h"

namespace qo::hzn::peirce {

enum class Aspect { Polar, Equatorial, Oblique };

Aspect aspect_of(double phi0);

// The notch searches' frame: the square of half side s (before the diamond layout's turn).
struct Search {
    Aspect aspect = Aspect::Polar;
    bool diamond = false;        // any Option but 0: the square turned by 45 degrees
    double phi0 = 0.0;
    qo_parm_array parm = {};     // the search parameters
    qo_constants* constants = nullptr;
    double K = 0.0, Rk = 0.0;    // K(1/2) and the sphere's radius times the scale factor
    double h = 0.0, s = 0.0, N = 0.0, T = 0.0;
    double sin_chi0 = 0.0;
    Search() = default;
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    ~Search();
};

// Fills the search for the definition; inset_always selects the inset h - h 1e-6 for every
// aspect (the geographic horizon) instead of 0.999999 h off the polar aspect. False when the
// projection's constants cannot be made.
bool setup(const qo_spheroid_ae* sph, const double* parm, bool inset_always, Search& out);

// A point of the square frame turned as the layout draws it.
void turn(const Search& s, double& x, double& y);

enum class Notch { Top, Bottom, Right };
// The notch size at which the scale factor at the middle of the notch's flank is T; every
// evaluation adds to *evaluations when it is given.
double notch(const qo_spheroid_ae* sph, const Search& s, Notch which, long* evaluations = nullptr);

// Notch sizes of the four sides (top, right, bottom, left) as the aspect and layout search them.
struct Notches {
    double top, right, bottom, left;
};
Notches notches(const qo_spheroid_ae* sph, const Search& s);

// Scale factor along the meridian at the geographic point (lon, lat) for the parameters parm
// and the projection constants made for them.
double peirce_quincuncial_distortion(const qo_spheroid_ae* sph, const double* parm, const double* point,
                                     const qo_constants* constants);

// Signed area of the plane ring of n pairs, positive counter-clockwise; 0 below three pairs.
double cartesian_polygon_area_ccw(int n, const double* points);
// Reverses n pairs in place.
void reverse_coord_array_2d(int n, double* points);

}  // namespace qo::hzn::peirce

