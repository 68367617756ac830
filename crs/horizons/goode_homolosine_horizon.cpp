// Horizon of the Goode_Homolosine projection, code 43059: Goode's homolosine (sinusoidal between
// +-40 deg 44', Mollweide beyond). Option 0 (and any value but 1 or 2) is the uninterrupted world
// map with point poles. Options 1 and 2 interrupt it along fixed meridians relative to the
// central meridian, into lobes each drawn about a central meridian of its own:
//   option 1: the north at -40, the south at -100, -20 and 80 degrees (land view),
//   option 2: the north at -100 and 60, the south at -60 and 100 degrees (ocean view).
// Their projected horizon is one ring round every lobe, each pole drawn at the lobe's own
// central meridian, each interruption traced down one side to the equator and up the other;
// their geographic horizon is the five excluded slivers, 4e-7 rad wide, along the cuts: the
// antimeridian of the map pole to pole, the interruptions from the equator to their pole.
//   slot 2   Central_Meridian  radians
//   slot 15  Option            0, 1 or 2, read as value + 0.001 truncated
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/horizons/world_map_outlines.h"

namespace qo::hzn {

namespace {

// A row of the projected ring: the pole point's longitude A, the edge or interruption meridian
// B (degrees) and the run: -1 west edge northward, 1 east edge southward, 2 a northern
// interruption, -2 a southern one.
struct Lobe {
    int a, b, run;
};
constexpr Lobe kLobes[2][6] = {{{-160, -180, -1}, {-100, -40, 2}, {30, 180, 1}, {140, 80, -2}, {20, -20, -2}, {-60, -100, -2}},
                               {{-110, -180, -1}, {-140, -100, 2}, {-10, 60, 2}, {130, 180, 1}, {140, 100, -2}, {20, -60, -2}}};

enum class Run { Full, North, South };
struct Cut {
    double offset;  // radians from the central meridian
    Run run;
};
constexpr Cut kCuts[2][5] = {
    {{kPi, Run::Full}, {-0.6981317007977318, Run::North}, {-1.7453292519943295, Run::South},
     {-0.3490658503988659, Run::South}, {1.3962634015954636, Run::South}},
    {{kPi, Run::Full}, {-1.7453292519943295, Run::North}, {1.0471975511965976, Run::North},
     {-1.0471975511965976, Run::South}, {1.7453292519943295, Run::South}}};

constexpr int kRingPoints = 6 * 720 + 1;

bool interrupted(int o) { return o == 1 || o == 2; }

int cut_replicate(double lam)
{
    if (std::fabs(lam) <= kSliver)
        return QO_HORIZON_REPLICATE_BOTH;
    return lam > kSliver ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
}

// The sliver about lam, clockwise: pole to pole, or from the equator to one pole and back.
void fill_cut(qo_horizon* el, double lam, Run run)
{
    const double w = lam - kSliver, e = lam + kSliver, s = kQuarterDegree;
    int k = 0;
    switch (run) {
    case Run::Full:
        for (int j = 0; j < 720; ++j)
            set(el, k++, w, -kHalfPi + j * s);
        set(el, k++, w, kHalfPi);
        for (int j = 0; j < 720; ++j)
            set(el, k++, e, kHalfPi - j * s);
        set(el, k++, e, -kHalfPi);
        set(el, k++, w, -kHalfPi);
        break;
    case Run::North:
        set(el, k++, lam, 0.0);
        for (int j = 1; j < 360; ++j)
            set(el, k++, w, j * s);
        set(el, k++, w, kHalfPi);
        for (int j = 0; j < 360; ++j)
            set(el, k++, e, kHalfPi - j * s);
        set(el, k++, lam, 0.0);
        break;
    case Run::South:
        set(el, k++, lam, 0.0);
        for (int j = 1; j < 360; ++j)
            set(el, k++, e, -j * s);
        set(el, k++, e, -kHalfPi);
        for (int j = 0; j < 360; ++j)
            set(el, k++, w, -kHalfPi + j * s);
        set(el, k++, lam, 0.0);
        break;
    }
}

}  // namespace

qo_horizon* goode_interrupted_outline(int option)
{
    if (!interrupted(option))
        return nullptr;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, kRingPoints);
    if (!h)
        return nullptr;
    const double s = kQuarterDegree;
    int k = 0;
    for (const Lobe& row : kLobes[option - 1]) {
        const double A = row.a * kDegree, B = row.b * kDegree;
        set(h, k++, A, row.run < 0 ? -kHalfPi : kHalfPi);
        switch (row.run) {
        case -1:
            for (int l = 1; l < 720; ++l)
                set(h, k++, B + kSliver, -kHalfPi + l * s);
            break;
        case 1:
            for (int l = 1; l < 720; ++l)
                set(h, k++, B - kSliver, kHalfPi - l * s);
            break;
        case -2:
            for (int l = 1; l < 360; ++l)
                set(h, k++, B + kSliver, -kHalfPi + l * s);
            set(h, k++, B, 0.0);
            for (int l = 1; l < 360; ++l)
                set(h, k++, B - kSliver, -l * s);
            break;
        default:  // 2
            for (int l = 1; l < 360; ++l)
                set(h, k++, B - kSliver, kHalfPi - l * s);
            set(h, k++, B, 0.0);
            for (int l = 1; l < 360; ++l)
                set(h, k++, B + kSliver, l * s);
            break;
        }
    }
    set(h, k, kLobes[option - 1][0].a * kDegree, -kHalfPi);
    return h;
}

}  // namespace qo::hzn

namespace {

using namespace qo::hzn;

int qo_hzn_goode_homolosine_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                 double factor)
{
    info->pole_codes = 0x55;
    unsigned char f = static_cast<unsigned char>((info->flags & ~0x11) | 0x04);
    if (interrupted(int_parm(parm[15])))
        f |= 0x01;
    info->flags = f;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_goode_homolosine_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kOption, kCentralMeridian});
}

int qo_hzn_goode_homolosine_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double u = angular_factor(clone);
    double xy[8] = {-kPi / u, 0.0, 0.0, kHalfPi / u, kPi / u, 0.0, 0.0, -kHalfPi / u};
    return extent_of_points(clone, 4, xy, min, max);
}

qo_horizon* qo_hzn_goode_homolosine_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const int o = int_parm(parm[15]);
    qo_horizon* outline = interrupted(o) ? goode_interrupted_outline(o) : qo_horizon_pcs_world_point_poles_setup(0.25, 2e-7);
    return project_about_zero(qo_prj_goode_homolosine_vector, sph, parm, outline);
}

qo_horizon* qo_hzn_goode_homolosine_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const int o = int_parm(parm[15]);
    if (!interrupted(o))
        return qo_horizon_gcs_normal_cylindrical(sph, parm);
    const double lam0 = qo_delta(parm[2]);
    qo_horizon* h = qo_horizon_allocate(5);
    if (!h)
        return nullptr;
    for (int i = 0; i < 5; ++i) {
        const Cut& cut = kCuts[o - 1][i];
        const double lam = qo_delta(lam0 + cut.offset);
        const int n = cut.run == Run::Full ? 1443 : 722;
        qo_horizon& el = h[i];
        el.kind = QO_HORIZON_POLYGON;
        el.inclusive = 0;
        el.replicate = cut_replicate(lam);
        el.points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * n, 0, 0));
        if (!el.points) {
            qo_horizon_del(h);
            return nullptr;
        }
        el.npoints = n;
        fill_cut(&el, lam, cut.run);
    }
    return h;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_goode_homolosine_vector = {
    43059, 0, qo_hzn_goode_homolosine_horizon_gcs, qo_hzn_goode_homolosine_horizon_pcs, nullptr, nullptr,
    qo_hzn_goode_homolosine_info, qo_hzn_goode_homolosine_dflts, qo_hzn_goode_homolosine_pcsminmax};
