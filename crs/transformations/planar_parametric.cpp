// Horizontal (planar) transformation methods of adjusted coordinate systems:
// "Affine_Parametric" (119624), x' = c0·x + c1·y + c2, y' = c3·x + c4·y + c5; and
// "2D_Projective_Parametric" (119625), the same over w = c6·x + c7·y + 1 (EPSG Guidance Note
// 7-2, methods 9624 and 9687 in parametric form). Inverses go through the determinant (affine)
// or the adjugate of [[c0, c1, c2], [c3, c4, c5], [c6, c7, 1]] (projective); an exactly
// singular or NaN determinant converts nothing.
#include "crs/core/qo_axis.h"
#include "crs/core/qo_deflist_rows.h"

namespace {

// Neither below nor above zero: zero or NaN.
bool singular(double d) { return !(d < 0.0) && !(d > 0.0); }

}  // namespace

extern "C" {

int qo_htm_affine_parametric_fwd(void*, const double* c, int n, double* xy)
{
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        xy[2 * i] = c[0] * x + c[1] * y + c[2];
        xy[2 * i + 1] = c[3] * x + c[4] * y + c[5];
    }
    return n;
}

int qo_htm_affine_parametric_inv(void*, const double* c, int n, double* xy)
{
    if (n <= 0) return 0;
    const double d = c[0] * c[4] - c[1] * c[3];
    if (singular(d)) return 0;
    const double a0 = c[4] / d, a1 = -c[1] / d, a2 = (c[1] * c[5] - c[2] * c[4]) / d;
    const double b0 = -c[3] / d, b1 = c[0] / d, b2 = (c[2] * c[3] - c[0] * c[5]) / d;
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        xy[2 * i] = a0 * x + a1 * y + a2;
        xy[2 * i + 1] = b0 * x + b1 * y + b2;
    }
    return n;
}

int qo_htm_2d_projective_parametric_fwd(void*, const double* c, int n, double* xy)
{
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        const double w = c[6] * x + c[7] * y + 1.0;
        xy[2 * i] = (c[0] * x + c[1] * y + c[2]) / w;
        xy[2 * i + 1] = (c[3] * x + c[4] * y + c[5]) / w;
    }
    return n;
}

int qo_htm_2d_projective_parametric_inv(void*, const double* c, int n, double* xy)
{
    if (n <= 0) return 0;
    const double p = c[1] * c[5] - c[2] * c[4];
    const double q = c[2] * c[3] - c[0] * c[5];
    const double r = c[0] * c[4] - c[1] * c[3];
    if (singular(p * c[6] + q * c[7] + r)) return 0;
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        const double w = (c[3] * c[7] - c[4] * c[6]) * x + (c[1] * c[6] - c[0] * c[7]) * y + r;
        xy[2 * i] = ((c[4] - c[5] * c[7]) * x + (c[2] * c[7] - c[1]) * y + p) / w;
        xy[2 * i + 1] = ((c[5] * c[6] - c[3]) * x + (c[0] - c[2] * c[6]) * y + q) / w;
    }
    return n;
}

qo_array* qo_htm_affine_parametric_array(void)
{
    static const double identity[6] = {1, 0, 0, 0, 1, 0};
    return qo_array_new("Coefficients", 6, identity);
}

qo_array* qo_htm_2d_projective_parametric_array(void)
{
    static const double identity[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    return qo_array_new("Coefficients", 8, identity);
}

const qo_htm_vector qo_htm_2d_projective_parametric_vector = {
    119625, "2D_Projective_Parametric", qo_htm_2d_projective_parametric_fwd, qo_htm_2d_projective_parametric_inv,
    qo_htm_2d_projective_parametric_array};

const qo_htm_vector qo_htm_affine_parametric_vector = {119624, "Affine_Parametric", qo_htm_affine_parametric_fwd,
                                                       qo_htm_affine_parametric_inv, qo_htm_affine_parametric_array};

}  // extern "C"
