// Geographic transformation driver: brings longitudes and latitudes into radians (and,
// for the equation methods, onto Greenwich longitudes), builds the 24-value parameter
// array the method expects (rotations and offsets from arc-seconds to radians, scale
// from parts per million), loads the method's constants, calls the method's routine for
// the direction and brings the points into the target system's units.
#include <cmath>

#include "crs/core/qo_convert.h"
#include "crs/math/qo_tolerance.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegree = 0.017453292519943295;
constexpr double kArcSecond = 4.84813681109536e-6;
constexpr double kPpm = 1e-6;
constexpr double kCentreEps = 3.552713678800501e-15;  // 2^-48

// Slot of Longitude_Offset, which a longitude rotation may carry as its own angle.
constexpr int kLongitudeOffsetSlot = 10;

// Method codes the driver treats apart.
constexpr int kLongitudeRotation = 9601;
constexpr int kPositionVector = 9606;
constexpr int kCoordinateFrame = 9607;
constexpr int kGeographicOffset = 9619;
constexpr int kMolodenskyBadekas = 9636;
constexpr int kNadcon = 9613;
constexpr int kNtv2 = 9615;
constexpr int kNull = 109600;
constexpr int kBursaWolf = 109607;
constexpr int kHarn = 109613;
constexpr int kGeocon = 109614;

enum class Kind { Rotation, Helmert, Grid, Null, Offset, Plain };

Kind kind_of(int code)
{
    switch (code) {
    case kLongitudeRotation:
        return Kind::Rotation;
    case kPositionVector:
    case kCoordinateFrame:
    case kMolodenskyBadekas:
    case kBursaWolf:
        return Kind::Helmert;
    case kNadcon:
    case kNtv2:
    case kHarn:
    case kGeocon:
        return Kind::Grid;
    case kNull:
        return Kind::Null;
    case kGeographicOffset:
        return Kind::Offset;
    default:
        return Kind::Plain;
    }
}

// One side of the transformation: its spheroid pair, prime meridian in radians, angular
// factor, and whether longitudes are moved onto Greenwich for the method.
struct Side {
    qo_spheroid_ae pair{};
    double meridian = 0.0;
    double angular = 1.0;
    bool shift = false;
};

Side side_of(const qo_geogcs* gcs)
{
    Side s;
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(gcs));
    s.pair = {qo_spheroid_axis(sph), qo_spheroid_esquared(sph)};
    s.meridian = qo_primem_longitude(qo_geogcs_primem(gcs)) * kDegree;
    s.angular = qo_angunit_factor(qo_geogcs_unit(gcs));
    return s;
}

void copy_values(const qo_geogtran* gt, double* parm)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        parm[i] = gt->parameters[i] ? qo_parameter_value(gt->parameters[i]) : 0.0;
}

// Fills the parameter array and the two meridian switches for the method; answers 1 when
// the conversion may go on, 0 (no datum match) or -1 (grid not loaded) otherwise.
int prepare_method(qo_geogtran* gt, int direction, Side& s1, Side& s2, double* parm)
{
    switch (kind_of(gt->method->header.code)) {
    case Kind::Rotation: {
        // A rotation only renumbers longitudes: the two systems must share their spheroid,
        // though their datums differ in name wherever a datum is named after its meridian.
        if (!qo_spheroid_eq(qo_datum_spheroid(qo_geogcs_datum(gt->geogcs1)),
                            qo_datum_spheroid(qo_geogcs_datum(gt->geogcs2))))
            return 0;
        // The angle is the transformation's own Longitude_Offset (arc-seconds) when it holds
        // one, as defined rotations do (some differ from the meridians' difference), else the
        // difference of the two prime meridians.
        const qo_parameter* offset = gt->parameters[kLongitudeOffsetSlot];
        const double angle = offset ? qo_parameter_value(offset) * kArcSecond : s1.meridian - s2.meridian;
        parm[5] = direction == 0 ? angle : -angle;
        return 1;
    }
    case Kind::Helmert: {
        const int status = gt->constants_status;
        s1.shift = s1.meridian != 0.0;
        s2.shift = s2.meridian != 0.0;
        qo_geogtran_load_constants_with_extent(gt, 1, nullptr);
        if (status == QO_CONSTANTS_LOADED)
            return 1;  // the method reads its values from the constants
        copy_values(gt, parm);
        for (int i = 3; i <= 5; ++i)
            parm[i] *= kArcSecond;
        parm[6] *= kPpm;
        return 1;
    }
    case Kind::Grid: {
        const qo_parameter* dataset = gt->parameters[QO_PARM_DATASET_SLOT];
        const double v = dataset ? qo_parameter_value(dataset) : 0.0;
        return qo_geogtran_load_constants_with_extent(gt, v == 0.0 ? 1 : 0, nullptr) ? 1 : -1;
    }
    case Kind::Null:
        return 1;
    case Kind::Offset:
        s1.shift = s1.meridian != 0.0;
        s2.shift = s2.meridian != 0.0;
        copy_values(gt, parm);
        parm[10] *= kArcSecond;
        parm[11] *= kArcSecond;
        return 1;
    case Kind::Plain:
        s1.shift = s1.meridian != 0.0;
        s2.shift = s2.meridian != 0.0;
        copy_values(gt, parm);
        return 1;
    }
    return 1;
}

double clamp_latitude(double lat)
{
    if (lat < -kHalfPi)
        return -kHalfPi;
    if (lat > kHalfPi)
        return kHalfPi;
    return lat;  // NaN stays NaN
}

// Source units to radians, latitude clamped, longitude onto Greenwich when switched on.
void to_method(const Side& s, int count, double* xy)
{
    for (int i = 0; i < count; ++i) {
        double& lon = xy[2 * i];
        double& lat = xy[2 * i + 1];
        lat = clamp_latitude(lat * s.angular);
        lon *= s.angular;
        if (s.shift)
            lon = qo_delta(lon + s.meridian);
    }
}

// Radians to target units, longitude back from Greenwich when switched on.
void from_method(const Side& s, int count, double* xy)
{
    for (int i = 0; i < count; ++i) {
        double& lon = xy[2 * i];
        double& lat = xy[2 * i + 1];
        if (s.shift)
            lon = qo_delta(lon - s.meridian);
        lat = clamp_latitude(lat) / s.angular;
        lon /= s.angular;
    }
}

}  // namespace

extern "C" {

int qo_geog_to_geog(qo_geogtran* gt, int count, double* xy, double* h, int direction)
{
    if (!qo_geogtran_p(gt) || !xy || count < 0)
        return -1;
    qo_mth_conv_rtn routine = direction == 0 ? qo_method_forward(gt->method) : qo_method_inverse(gt->method);
    if (!routine)
        return 0;
    Side s1 = side_of(gt->geogcs1);
    Side s2 = side_of(gt->geogcs2);
    qo_parm_array parm{};
    const int ready = prepare_method(gt, direction, s1, s2, parm);
    if (ready < 1)
        return ready;
    if (count == 0)
        return routine(gt, &s1.pair, &s2.pair, parm, 0, xy, h);
    const Side& from = direction == 0 ? s1 : s2;
    const Side& to = direction == 0 ? s2 : s1;
    to_method(from, count, xy);
    const int r = routine(gt, &s1.pair, &s2.pair, parm, count, xy, h);
    from_method(to, count, xy);
    return r;
}

int qo_geog1_to_geog2(qo_geogtran* gt, int count, double* xy, double* h)
{
    return qo_geog_to_geog(gt, count, xy, h, 0);
}

int qo_geog2_to_geog1(qo_geogtran* gt, int count, double* xy, double* h)
{
    return qo_geog_to_geog(gt, count, xy, h, 1);
}

int qo_geog_to_geog_center(qo_geogtran* gt, int count, double* xy, double* h, int direction,
                           double centre)
{
    const int r = qo_geog_to_geog(gt, count, xy, h, direction);
    if (r <= 0 || centre == 0.0 || std::fabs(centre) <= kCentreEps)
        return r;
    const double f = qo_angunit_factor(qo_geogcs_unit(direction == 0 ? gt->geogcs2 : gt->geogcs1));
    const double c = centre * f;
    for (int i = 0; i < count; ++i)
        xy[2 * i] = qo_delta_center(xy[2 * i] * f, c) / f;
    return r;
}

}  // extern "C"
