#!/usr/bin/python3
# Expected points of the cases in wagner.txt, computed in 40-digit arithmetic from the published
# formulas: Wagner IV and VII on the sphere, or on the authalic sphere (exact authalic latitude,
# x scaled by k and y by 1/k, k true on the parallel of origin), with the globe rotated about the
# east-west axis so that (lambda0, phi0) becomes the centre; Wagner V on the sphere of radius a.
from mpmath import asin, atan2, cos, findroot, log, mp, mpf, pi, radians, sin, sqrt

mp.dps = 40

CX4, CY4, CP4 = mpf("0.8630951398862577"), mpf("1.5654814159993375"), 2 * pi / 3 + sqrt(3) / 2
CX5, CY5, CP5, L5 = mpf("0.909772508796036"), mpf("1.6501447980520194"), mpf("3.0089552244534206"), mpf(
    "0.8855017059025997")
CX7, CY7, S65 = mpf("2.6672334514633254"), mpf("1.241036383624926"), sin(radians(65))


def spheroid(a, rf):
    a = mpf(a)
    if rf == 0:
        return a, mpf(0)
    f = 1 / mpf(rf)
    return a, f * (2 - f)


def q(e2, phi):
    e = sqrt(e2)
    s = sin(phi)
    return (1 - e2) * (s / (1 - e2 * s * s) - log((1 - e * s) / (1 + e * s)) / (2 * e))


def beta(e2, phi):
    if e2 == 0 or abs(abs(phi) - pi / 2) < mpf(10) ** -30:
        return phi
    return asin(q(e2, phi) / q(e2, pi / 2))


def frame(a, e2, phi0):
    """radius, x factor, y factor, rotation latitude (authalic on an ellipsoid)"""
    if e2 == 0:
        return a, 1, 1, phi0
    e = sqrt(e2)
    r = a * sqrt((1 - (1 - e2) / (2 * e) * log((1 - e) / (1 + e))) / 2)
    b0 = beta(e2, phi0)
    k = 1 if abs(abs(phi0) - pi / 2) < mpf(10) ** -30 else cos(phi0) / sqrt(1 - e2 * sin(phi0) ** 2) / cos(b0) * a / r
    return r, k, 1 / k, b0


def rotate(lam, phi, p0):
    if p0 == 0:
        return lam, phi
    if abs(p0 - pi / 2) < mpf(10) ** -30:
        x, z = sin(phi), -cos(phi) * cos(lam)
    elif abs(p0 + pi / 2) < mpf(10) ** -30:
        x, z = -sin(phi), cos(phi) * cos(lam)
    else:
        x = cos(p0) * cos(phi) * cos(lam) + sin(p0) * sin(phi)
        z = -sin(p0) * cos(phi) * cos(lam) + cos(p0) * sin(phi)
    y = cos(phi) * sin(lam)
    return atan2(y, x), atan2(z, sqrt(x * x + y * y))


def dlam_of(lon, lon0):
    d = radians(mpf(lon) - lon0)
    if abs(d) > pi:
        d -= 2 * pi * (1 if d > 0 else -1)
    return d


def theta_of(rhs):
    rhs = mp.re(rhs)
    if abs(abs(rhs) - CP4) < mpf(10) ** -30:
        return pi / 3 if rhs > 0 else -pi / 3
    return findroot(lambda t: 2 * t + sin(2 * t) - rhs, rhs / 3)


def wagner_iv(a, rf, lon0, lat0, lon, lat):
    a, e2 = spheroid(a, rf)
    r, kx, ky, b0 = frame(a, e2, radians(mpf(lat0)))
    lam, phi = rotate(dlam_of(lon, lon0), beta(e2, radians(mpf(lat))), b0)
    t = theta_of(CP4 * sin(phi))
    return r * kx * CX4 * lam * cos(t), r * ky * CY4 * sin(t)


def wagner_vii(a, rf, lon0, lat0, lon, lat):
    a, e2 = spheroid(a, rf)
    r, kx, ky, b0 = frame(a, e2, radians(mpf(lat0)))
    lam, phi = rotate(dlam_of(lon, lon0), beta(e2, radians(mpf(lat))), b0)
    s = sin(phi) * S65
    c = sqrt(1 - s * s)
    b = sqrt(2 / (c * cos(lam / 3) + 1))
    return b * c * r * kx * CX7 * sin(lam / 3), b * r * ky * CY7 * s


def wagner_v(a, rf, lon0, lat0, lon, lat):
    a = mpf(a)
    lam, phi = dlam_of(lon, lon0), radians(mpf(lat))
    rhs = CP5 * sin(L5 * phi)
    t = findroot(lambda t: 2 * t + sin(2 * t) - rhs, 2 * phi / 3)
    return a * CX5 * lam * cos(t), a * CY5 * sin(t)


CASES = [
    ("wagner iv ellipsoid", wagner_iv, 6378137, "298.257223563", 20, 0,
     [(20, 0), (65, 30), (-160, 0), (200, -60), (110, 90), (-100, -90), (199.99, 89.99)]),
    ("wagner iv oblique sphere", wagner_iv, 6371000, 0, 10, 40,
     [(10, 40), (10, 90), (80, 60), (-60, -30), (170, 10)]),
    ("wagner iv oblique ellipsoid", wagner_iv, 6378137, "298.257223563", -75, 45,
     [(-75, 45), (-75, 90), (-10, 70), (100, -20), (-150, 0)]),
    ("wagner iv north pole centre", wagner_iv, 6378137, "298.257223563", 0, 90,
     [(0, 90), (30, 60), (-120, 0), (179, -80)]),
    ("wagner v sphere", wagner_v, 6371000, 0, 0, 0,
     [(0, 0), (45, 30), (-180, 0), (180, -60), (90, 90), (-120, -90), (179.99, 89.99)]),
    ("wagner v ignores e2", wagner_v, 6378137, "298.257223563", -30, 0, [(150, 45), (0, -75)]),
    ("wagner vii sphere", wagner_vii, 6371000, 0, 0, 0,
     [(0, 0), (45, 30), (-180, 0), (180, -60), (90, 90), (-120, -90), (179.99, 89.99)]),
    ("wagner vii ellipsoid", wagner_vii, 6378137, "298.257223563", 100, 0, [(100, 0), (-80, 45), (150, -89)]),
    ("wagner vii oblique", wagner_vii, 6378137, "298.257223563", 10, -50,
     [(10, -50), (10, -90), (60, 20), (-100, -10)]),
    ("wagner vii south pole centre", wagner_vii, 6371000, 0, 0, -90, [(0, -90), (45, -45), (-90, 30)]),
]

for label, fn, a, rf, lon0, lat0, points in CASES:
    print("#", label)
    for lon, lat in points:
        x, y = fn(a, rf, lon0, lat0, lon, lat)
        print("fwd %s %s %s %s" % (lon, lat, mp.nstr(x, 17, min_fixed=-30, max_fixed=30),
                                   mp.nstr(y, 17, min_fixed=-30, max_fixed=30)))
