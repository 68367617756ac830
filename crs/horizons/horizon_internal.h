// Helpers shared by the horizon framework and the horizon modules: the library's
// tolerance tests in the forms the modules use, one-element horizons, running an outline
// through a projection's forward routine, the great-circle direct problem the cap
// outlines are traced with, default parameter objects and extent clones.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <new>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_pcsinfo.h"
#include "crs/horizons/qo_horizon.h"
#include "crs/math/qo_tolerance.h"

namespace qo::hzn {

constexpr double kPi = QO_PI;
constexpr double kHalfPi = QO_PI_2;
constexpr double kTwoPi = QO_TWO_PI;
constexpr double kDegree = 0.017453292519943295;
constexpr double kQuarterDegree = 0.004363323129985824;
constexpr double kTenthDegree = 0.0017453292519943296;
constexpr double kSliver = 2e-7;
constexpr double kGnomonicRadius = 1.3089969389957472;  // 75 degrees  // distance kept from an antimeridian or singular line

// Parameter codes of the default-parameter routines.
enum ParmCode : int {
    kFalseEasting = 100001,
    kFalseNorthing = 100002,
    kScaleFactor = 100003,
    kCentralMeridian = 100010,
    kStandardParallel1 = 100025,
    kStandardParallel2 = 100026,
    kLatitudeOfOrigin = 100021,
    kCentralParallel = 100020,
    kLongitudeOfOrigin = 100011,
    kLongitudeOfCenter = 100012,
    kLatitudeOfCenter = 100022,
    kAuxiliarySphereType = 100035,
    kAspectRatio = 100070,
};

// Parameter codes of the oblique, perspective and two-point methods' default routines.
enum PointParmCode : int {
    kAzimuth = 100004,
    kHeight = 100005,
    kLongitudeOf1stPoint = 100013,
    kLongitudeOf2ndPoint = 100014,
    kLatitudeOf1stPoint = 100023,
    kLatitudeOf2ndPoint = 100024,
    kPseudoStandardParallel1 = 100027,
    kOption = 100036,
    kXScale = 100037,
    kYScale = 100038,
    kXYPlaneRotation = 100039,
};

// Work buffers come from the library's memory hooks like the horizons themselves; an
// exhausted hook throws std::bad_alloc, which the exported builders turn into null.
template <typename T>
struct HookAllocator {
    using value_type = T;
    HookAllocator() = default;
    template <typename U>
    HookAllocator(const HookAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        void* p = qo_allocate_rtn(n * sizeof(T), 0, 0);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { qo_deallocate_rtn(p, 0, 0); }
    template <typename U>
    bool operator==(const HookAllocator<U>&) const noexcept { return true; }
};
template <typename T>
using Vec = std::vector<T, HookAllocator<T>>;

// x and y equal within the library tolerance (1 + (|x| + |y|)/2) * 2^-48.
inline bool eq(double x, double y) { return qo_eq(x, y) != 0; }
// Tolerance zero: x == 0 or |x| <= 2^-48.
inline bool zero(double x) { return qo_zero(x) != 0; }
// A latitude at the pole of its own sign.
inline bool at_pole(double phi) { return phi >= 0.0 ? eq(phi, kHalfPi) : eq(phi, -kHalfPi); }
// A spheroid treated as a sphere.
inline bool sphere(double e2) { return e2 < QO_EPS; }

// Owns a horizon array under construction: released unless handed on, so that a work buffer
// that runs out of memory part-way leaks nothing.
class HorizonGuard {
public:
    explicit HorizonGuard(qo_horizon* h) : h_(h) {}
    ~HorizonGuard() { qo_horizon_del(h_); }
    HorizonGuard(const HorizonGuard&) = delete;
    HorizonGuard& operator=(const HorizonGuard&) = delete;
    qo_horizon* get() const { return h_; }
    qo_horizon* release()
    {
        qo_horizon* h = h_;
        h_ = nullptr;
        return h;
    }

private:
    qo_horizon* h_;
};

// One element of the given kind with room for npoints pairs; null when memory runs out.
qo_horizon* single(int kind, int inclusive, int replicate, int npoints);
// One envelope element with corners (x1, y1), (x2, y2).
qo_horizon* envelope(double x1, double y1, double x2, double y2, int inclusive, int replicate);
// Point i of an element, as an lvalue pair.
inline double* pt(qo_horizon* h, int i) { return h->points + 2 * i; }
inline void set(qo_horizon* h, int i, double x, double y)
{
    h->points[2 * i] = x;
    h->points[2 * i + 1] = y;
}

// Runs every point of every element through the projection's forward routine with
// (sph, parm) and no constants. Frees the horizon and answers null when the projection
// has no forward routine; answers the horizon (null stays null) otherwise.
qo_horizon* project(const qo_prj_vector& prj, const qo_spheroid_ae* sph, const double* parm,
                    qo_horizon* h);

// As project, on a copy of the parameters whose central meridian (slot 2) is 0: for
// outlines drawn about longitude 0.
qo_horizon* project_about_zero(const qo_prj_vector& prj, const qo_spheroid_ae* sph, const double* parm,
                               qo_horizon* h);

// The point reached from (lon0, lat0) after the distance along the great circle leaving
// at the azimuth (clockwise from north) on the sphere of radius a; longitude in -pi..pi.
void sphere_coordinate(double* lon, double* lat, double a, double lon0, double lat0,
                       double distance, double azimuth);

// Stores a new parameter object of each code in its slot; answers how many were made.
int store_defaults(qo_parameter** parms, std::initializer_list<int> codes);

// A copy of the system with Central_Meridian (slot 2) 0, the parameter created when
// absent; null when the copy fails. Delete with qo_projcs_del.
qo_projcs* clone_at_zero_meridian(const qo_projcs* pcs);
// Radians per unit of the system's geographic angular unit.
double angular_factor(const qo_projcs* pcs);
// Eccentricity squared of the system's spheroid.
double esquared(const qo_projcs* pcs);

// Information of a world-filling normal cylinder: both poles straight lines on the edge
// (0x99), flags |= 0x16, flags2 |= 0x01, the central meridian in the geographic unit.
int cylinder_info(qo_pcsinfo* info, const double* parm, double factor);
// The projected world rectangle -X..X by ylo..yhi, its sides 1e-6 m inside.
qo_horizon* world_box(double half_width, double ylo, double yhi);
// The world envelope about the central meridian (less 2e-7 rad at its antimeridian)
// between the two latitudes; a NaN meridian gives longitudes 0 and replicate 0.
qo_horizon* mercator_envelope(double central_meridian, double south, double north);
// Information of a conic projection with two standard parallels (slots 3 and 4): the
// poles by whether the cone degenerates (parallels symmetric about the equator: a
// cylinder; both at one pole: a plane), flag 0x02 when the cone constant, from the
// routine given, is at most 0.5 in magnitude. -1 for parallels at opposite poles.
using ConeConstant = double (*)(const qo_spheroid_ae* sph, double phi1, double phi2);
int conic_info(qo_pcsinfo* info, const qo_spheroid_ae* sph, const double* parm, double factor, ConeConstant cone);
// Pole codes of a valid region that is the cap of angular radius rho about a centre at
// latitude phi0: each pole inside (6), on the rim (5) or outside (0).
unsigned char cap_pole_codes(double rho, double phi0);
// Disc radius of the stereographic family for the centre scale k0: pi - k0 pi/4, kept
// within 1 .. 179 degrees.
double stereographic_radius(double k0);
// The projected outline of an azimuthal equidistant region of cap radius rho (used
// when the centre is not polar), projected with the record's forward routine.
qo_horizon* azimuthal_equidistant_outline(const qo_prj_vector& prj, const qo_spheroid_ae* sph, const double* parm,
                                          double rho);
// The latitude at which the Loximuthal edge meridians lie farthest from the central
// meridian, for the central parallel phi1 (radians).
double loximuthal_widest_latitude(double phi1);
// Geographic disc radius of the orthographic hemisphere about a centre at latitude phi.
double orthographic_radius(double phi);
// Step in degrees of the orthographic projected disc. Within 6e-5 rad of the rim the map's
// radius a sin c falls only 1.15 cm short of a, while a chord traced every s degrees falls
// a (1 - cos(s / 2)) inside its ends (2.4 m at 0.1 degree), which cut points the forward
// projection put by the rim off the way back, and the cut fell between the image's
// vertices, off the line. At 0.005 degree a chord falls 6 mm inside its ends, which lie 1.3 mm
// inside the rim: the disc holds the image of the geographic disc.
inline constexpr double kOrthographicRimStep = 0.005;
// The Lambert azimuthal equal-area ring 2e-7 rad from the far pole of a polar centre:
// longitudes from pi westward (or -pi eastward), on the south (or north) ring latitude.
qo_horizon* lambert_azimuthal_polar_ring(bool lon_from_east, bool north_centre);
// Integer parameter (Option, Auxiliary_Sphere_Type): value + 0.001 truncated; a value that is
// not a number reads 0 and one beyond the int range the nearest int (a cast would be undefined).
inline int int_parm(double v)
{
    const double t = v + 0.001;
    if (!(t == t))
        return 0;
    if (t <= -2147483648.0)
        return -2147483647 - 1;
    if (t >= 2147483647.0)
        return 2147483647;
    return static_cast<int>(t);
}

// Projects n (lon, lat) pairs given in the clone's angular unit and stores their
// minimum and maximum; deletes the clone; answers 1, or 0 when the projection converted
// nothing (no forward routine), leaving min and max untouched.
int extent_of_points(qo_projcs* clone, int n, double* xy, double* min, double* max);

}  // namespace qo::hzn
