#!/usr/bin/python3
# Expected points of peirce_quincuncial.txt, computed in 30-digit arithmetic: the stereographic
# point zeta = rho*exp(i*t) of the aspect centre (t = pi - dlam about the north pole, the azimuth
# from north otherwise; rho = tan(c/2), c the angular distance) is mapped through cn^-1 with
# m = 1/2 into the square Re w in [0, 2K], Im w in [-K, K] (Newton's method to convergence);
# u = Re w - K, v = Im w; layout 0: x = -sqrt(2)*v*R*k0, y = sqrt(2)*u*R*k0; the turned layout
# uses t - pi/4 and x = (u - v)*R*k0, y = (u + v)*R*k0. On an ellipsoid the latitudes are
# conformal (exact formula) and R keeps the scale true at the centre latitude.
from mpmath import (acos, atan2, cos, ellipf, ellipfun, ellipk, exp, log, mp, mpc, mpf, pi, radians, sin, sqrt,
                    tan)

mp.dps = 30
M = mpf(1) / 2
K = ellipk(M)


def conformal(e2, phi):
    if e2 == 0 or abs(abs(phi) - pi / 2) < mpf(10) ** -25:
        return phi
    e = sqrt(e2)
    return 2 * atan2(tan(pi / 4 + phi / 2) * ((1 - e * sin(phi)) / (1 + e * sin(phi))) ** (e / 2), 1) - pi / 2


def inverse_cn(z):
    w = ellipf(acos(z), M)
    for _ in range(200):
        d = (ellipfun('cn', w, m=M) - z) / (ellipfun('dn', w, m=M) * ellipfun('sn', w, m=M))
        w += d
        if abs(d) < mpf(10) ** -25:
            break
    return w


def peirce(a, rf, lon0, lat0, k0, turned, lon, lat):
    a = mpf(a)
    e2 = mpf(0) if rf == 0 else (1 / mpf(rf)) * (2 - 1 / mpf(rf))
    phi0 = radians(mpf(lat0))
    chi0 = conformal(e2, phi0)
    e = sqrt(e2)
    if e2 == 0 or lat0 == 0:
        r = a
    elif abs(lat0) == 90:
        r = a / sqrt((1 + e) ** (1 + e) * (1 - e) ** (1 - e))
    else:
        r = a * cos(phi0) / (sqrt(1 - e2 * sin(phi0) ** 2) * cos(chi0))
    lam = radians(mpf(lon) - lon0)
    chi = conformal(e2, radians(mpf(lat)))
    if lat0 == 90:
        t, c = pi - lam, pi / 2 - chi
    elif lat0 == -90:
        t, c = lam, pi / 2 + chi
    else:
        t = atan2(sin(lam) * cos(chi), cos(chi0) * sin(chi) - sin(chi0) * cos(chi) * cos(lam))
        c = acos(sin(chi0) * sin(chi) + cos(chi0) * cos(chi) * cos(lam))
    if turned:
        t -= pi / 4
    rho = tan(c / 2)
    w = inverse_cn(mpc(-rho * cos(t), rho * sin(t)))
    u, v = w.real - K, w.imag
    if turned:
        return (u - v) * r * k0, (u + v) * r * k0
    return -sqrt(2) * v * r * k0, sqrt(2) * u * r * k0


CASES = [
    ("north polar, layout 0", 6371000, 0, 0, 90, 1, False, [(0, 90), (10, 40), (100, -20), (-170, -60), (30, 10)]),
    ("north polar, turned", 6371000, 0, 0, 90, 1, True, [(0, 90), (10, 40), (100, -20), (-170, -60), (30, 10)]),
    ("south polar on WGS 84", 6378137, "298.257223563", 30, -90, "0.994", False,
     [(30, -90), (60, -40), (-100, 20), (170, 70)]),
    ("equatorial on WGS 84, turned", 6378137, "298.257223563", -60, 0, 1, True,
     [(-60, 0), (-20, 30), (-150, -60), (100, 10), (-59, 89)]),
    ("oblique sphere", 6371000, 0, 20, 45, 1, False, [(20, 45), (40, 60), (-120, 10), (170, -40), (20, -30)]),
    ("oblique on Clarke 1866, turned", 6378206.4, "294.9786982", -100, -35, 1, True,
     [(-100, -35), (-80, -10), (50, 40), (120, -70)]),
]

for label, a, rf, lon0, lat0, k0, turned, points in CASES:
    print("#", label)
    for lon, lat in points:
        x, y = peirce(a, rf, lon0, lat0, mpf(k0), turned, lon, lat)
        print("fwd %s %s %s %s" % (lon, lat, mp.nstr(x, 17, min_fixed=-30, max_fixed=30),
                                   mp.nstr(y, 17, min_fixed=-30, max_fixed=30)))
