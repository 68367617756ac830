// Shared by the two units of the Fuller horizon module (fuller_horizon.cpp: outline, cuts,
// faces, information and extent; fuller_raster_horizon.cpp: the raster slots): the option
// decoding, the icosahedron's vertices in the projection's orientation and the great circles
// along which the module traces every edge.
#pragma once

#include "crs/horizons/horizon_internal.h"

namespace qo::hzn::fuller {

struct Pt {
    double lon, lat;
};

// The Option as the module reads it: 0 (the whole net), 1 to 20, 106, 117, 206 or 217.
int option_of(const double* parm);

// Entries 1 to 12: the icosahedron's vertices; 0: the centre of the face 8, 9, 12; 13: the
// midpoint of the edge 7-8 (the corners of the cut pieces of faces 17 and 6).
extern const Pt kGcsVertex[14];

// Great circles on the sphere of radius a (the projection's sphere).
struct Sphere {
    double a;
    double distance(const Pt& p, const Pt& q) const;
    double azimuth(const Pt& p, const Pt& q) const;
    Pt move(const Pt& p, double dist, double az) const;
    // n points from p to q, both included, longitudes in [-pi, pi]; false when the arc has no
    // length (the points are then p repeated and q).
    bool densify(const Pt& p, const Pt& q, int n, Pt* out) const;
};

qo_horizon* raster_gcs(const qo_spheroid_ae* sph, const double* parm);
qo_horizon* raster_pcs(const qo_spheroid_ae* sph, const double* parm);

}  // namespace qo::hzn::fuller
