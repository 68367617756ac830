// Horizon of the Gnomonic_Ellipsoidal projection, code 43065: the gnomonic projection
// maps a hemisphere onto the whole plane, so its usable area is the disc of 75 degrees
// about (Longitude_Of_Center, Latitude_Of_Center). On an ellipsoid the disc is drawn on
// the sphere of radius a w(phi_c) about the centre and its latitudes are read as
// geocentric ones. Gnomonic and Gnomonic_Auxiliary_Sphere build on this module.
#include <cmath>

#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_gnomonic_ellipsoidal_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                     double factor)
{
    const double phi = parm[11], m = std::fabs(phi), r = 0.26179938779914935;
    info->flags = static_cast<unsigned char>((info->flags & ~0x05) | 0x02);
    if (m < r)
        info->pole_codes = 0x00;
    else if (eq(m, r))
        info->pole_codes = phi > 0.0 ? 0x05 : 0x50;
    else
        info->pole_codes = phi > 0.0 ? 0x06 : 0x60;
    info->flags |= 0x10;
    info->central_meridian = parm[10] / factor;
    return 0;
}

int qo_hzn_gnomonic_ellipsoidal_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfCenter, kLatitudeOfCenter});
}

// The 75-degree disc from the given circle set-up, on the sphere or read geocentrically.
qo_horizon* disc(qo_horizon* (*setup)(double, double, double, double, double, double), const qo_spheroid_ae* sph,
                 const double* parm)
{
    if (sphere(sph->e2))
        return setup(sph->a, 0.0, parm[10], parm[11], kGnomonicRadius, 0.25);
    qo_horizon* h = setup(sph->a * qo_w(sph->e2, parm[11]), 0.0, parm[10], parm[11], kGnomonicRadius, 0.25);
    for (int k = 0; h && h->points && k < h->npoints; ++k)
        h->points[2 * k + 1] = qo_phig_to_phi(sph->e2, h->points[2 * k + 1]);
    return h;
}

qo_horizon* qo_hzn_gnomonic_ellipsoidal_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return disc(qo_horizon_gcs_circle_setup, sph, parm);
}

qo_horizon* qo_hzn_gnomonic_ellipsoidal_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project(qo_prj_gnomonic_ellipsoidal_vector, sph, parm, disc(qo_horizon_pcs_circle_setup, sph, parm));
}

// The disc's rim about (0, 0) due west, north, east and south; on an ellipsoid projected
// on the sphere of radius a w(phi_c) the horizon is drawn on.
int qo_hzn_gnomonic_ellipsoidal_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = qo_projcs_clone(pcs);
    if (!clone)
        return 0;
    const double e2 = esquared(clone), f = angular_factor(clone), b = kGnomonicRadius / f;
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    qo_parameter_value_set(slots[10], 0.0);
    const double phi_g = qo_parameter_value(slots[11]);
    qo_parameter_value_set(slots[11], 0.0);
    qo_projcs_unload_constants(clone);
    double xy[8] = {-b, 0.0, 0.0, b, b, 0.0, 0.0, -b};
    if (sphere(e2))
        return extent_of_points(clone, 4, xy, min, max);

    const qo_geogcs* g = qo_projcs_geogcs(clone);
    const double a = qo_spheroid_axis(qo_datum_spheroid(qo_geogcs_datum(g)));
    qo_spheroid* s = qo_spheroid_new("tmp", a * qo_w(e2, phi_g * f), 0.0);
    qo_datum* d = s ? qo_datum_new("tmp", s) : nullptr;
    if (!d)
        qo_spheroid_del(s);
    qo_primem* pm = qo_primem_clone(qo_geogcs_primem(g));
    qo_angunit* au = qo_angunit_clone(qo_geogcs_unit(g));
    qo_geogcs* gcs = d && pm && au ? qo_geogcs_new("tmp", d, pm, au) : nullptr;
    if (!gcs) {
        qo_datum_del(d);
        qo_primem_del(pm);
        qo_angunit_del(au);
    }
    qo_projection* prj = qo_projection_clone(qo_projcs_projection(clone));
    qo_linunit* lu = qo_linunit_clone(qo_projcs_unit(clone));
    qo_parameter* parms[QO_PARM_COUNT] = {};
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        parms[i] = slots[i] ? qo_parameter_clone(slots[i]) : nullptr;
    qo_projcs_del(clone);
    qo_projcs* tmp = gcs ? qo_projcs_new("tmp", gcs, prj, parms, lu) : nullptr;
    if (!tmp) {
        qo_geogcs_del(gcs);
        qo_projection_del(prj);
        qo_linunit_del(lu);
        for (qo_parameter* p : parms)
            qo_parameter_del(p);
        return 0;
    }
    return extent_of_points(tmp, 4, xy, min, max);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_gnomonic_ellipsoidal_vector = {
    43065, 0, qo_hzn_gnomonic_ellipsoidal_horizon_gcs, qo_hzn_gnomonic_ellipsoidal_horizon_pcs, nullptr, nullptr,
    qo_hzn_gnomonic_ellipsoidal_info, qo_hzn_gnomonic_ellipsoidal_dflts, qo_hzn_gnomonic_ellipsoidal_pcsminmax};
