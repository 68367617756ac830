// Transverse_Mercator (code 43006): the transverse Mercator under its common name. It has no
// computation of its own: each routine hands its arguments unchanged to the same routine of the
// Gauss_Kruger record (gauss_kruger.cpp, which cites the formulas), so a system defined with
// either name converts identically and keeps the same constants.
//
// Parameters (slot): False_Easting (0), False_Northing (1), Central_Meridian (2, required),
// Scale_Factor (5), Latitude_Of_Origin (6), all read by Gauss_Kruger.
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflists.h"

extern "C" {

static int qo_prj_transverse_mercator_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                          const int* ivals, const double* dvals)
{
    return qo_prj_gauss_kruger_vector.forward(sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_transverse_mercator_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                          const int* ivals, const double* dvals)
{
    return qo_prj_gauss_kruger_vector.inverse(sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_transverse_mercator_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return qo_prj_gauss_kruger_vector.constfunc(c, sph, parm);
}

static int qo_prj_transverse_mercator_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_prj_gauss_kruger_vector.validfunc(parms, name, err);
}

const qo_prj_vector qo_prj_transverse_mercator_vector = {
    43006, 0, "Transverse_Mercator", qo_prj_transverse_mercator_fwd, qo_prj_transverse_mercator_inv,
    qo_prj_transverse_mercator_constants, qo_prj_transverse_mercator_valid, nullptr, nullptr};

}  // extern "C"
