#!/usr/bin/python3
# Expected points of the Quartic_Authalic_Ellipsoidal cases in quartic_authalic.txt, computed in
# 40-digit arithmetic from the published formulas: x = R*k*cos(b)*l, y = R*k*sin(b), k = 1/cos(b/2),
# on the authalic sphere (exact authalic latitude) rotated so that (lambda0, phi0) is the centre,
# x scaled by D and y by 1/D (D keeps the central parallel true).
from mpmath import asin, atan2, cos, log, mp, mpf, pi, radians, sin, sqrt

mp.dps = 40
TINY = mpf(10) ** -30


def beta(e2, phi):
    if e2 == 0 or abs(abs(phi) - pi / 2) < TINY:
        return phi
    e = sqrt(e2)
    q = lambda p: (1 - e2) * (sin(p) / (1 - e2 * sin(p) ** 2) - log((1 - e * sin(p)) / (1 + e * sin(p))) / (2 * e))
    return asin(q(phi) / q(pi / 2))


def quartic(a, rf, lon0, lat0, lon, lat):
    a = mpf(a)
    e2 = mpf(0) if rf == 0 else (1 / mpf(rf)) * (2 - 1 / mpf(rf))
    phi0 = radians(mpf(lat0))
    if e2 == 0:
        r, d, b0 = a, mpf(1), phi0
    else:
        e = sqrt(e2)
        r = a * sqrt((1 - (1 - e2) / (2 * e) * log((1 - e) / (1 + e))) / 2)
        b0 = beta(e2, phi0)
        d = mpf(1) if abs(abs(phi0) - pi / 2) < TINY else cos(phi0) / sqrt(1 - e2 * sin(phi0) ** 2) / cos(b0) * a / r
    lam = radians(mpf(lon) - lon0)
    if abs(lam) > pi:
        lam -= 2 * pi * (1 if lam > 0 else -1)
    b = beta(e2, radians(mpf(lat)))
    if phi0 != 0:
        p = cos(b) * sin(lam)
        if abs(b0 - pi / 2) < TINY:
            q, s = sin(b), -cos(b) * cos(lam)
        elif abs(b0 + pi / 2) < TINY:
            q, s = -sin(b), cos(b) * cos(lam)
        else:
            q = cos(b0) * cos(b) * cos(lam) + sin(b0) * sin(b)
            s = cos(b0) * sin(b) - sin(b0) * cos(b) * cos(lam)
        lam, b = atan2(p, q), atan2(s, sqrt(q * q + p * p))
    k = sqrt(2 / (1 + cos(b)))
    return r * d * k * cos(b) * lam, r / d * k * sin(b)


CASES = [
    ("ellipsoidal, equator", 6378137, "298.257223563", 30, 0, [(30, 0), (75, 30), (-150, 0), (200, -60), (100, 90)]),
    ("ellipsoidal, oblique", 6378137, "298.257223563", -100, 50, [(-100, 50), (-100, 90), (-40, 70), (60, -10)]),
    ("ellipsoidal, south pole centre", 6378137, "298.257223563", 0, -90, [(0, -90), (45, -45), (-135, 0)]),
    ("sphere, oblique", 6371000, 0, 20, 30, [(20, 30), (20, 90), (100, 10), (-130, -40)]),
]

for label, a, rf, lon0, lat0, points in CASES:
    print("#", label)
    for lon, lat in points:
        x, y = quartic(a, rf, lon0, lat0, lon, lat)
        print("fwd %s %s %s %s" % (lon, lat, mp.nstr(x, 17, min_fixed=-30, max_fixed=30),
                                   mp.nstr(y, 17, min_fixed=-30, max_fixed=30)))
