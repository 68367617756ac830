#!/usr/bin/python3
# Expected points of the Times cases in times.txt, computed in 30-digit arithmetic from the
# published formulas: x = R*dlam*(2.33246 - 1.086778*S^2)/pi, S = sin(pi/4*tan(phi/2)),
# y = R*(1 + sqrt(2)/2)*tan(phi/2), R = (a + b)/2. (PROJ's times uses other rounded constants,
# so it differs from these by up to 0.3 % in x and 3e-6 relative in y.)
from mpmath import mp, mpf, sin, tan, sqrt, pi, radians

mp.dps = 30

def times(a, rf, lam0, fe, fn, lon, lat):
    f = mpf(0) if rf == 0 else 1 / mpf(rf)
    b = mpf(a) * (1 - f)
    r = (mpf(a) + b) / 2
    dlam = radians(mpf(lon) - lam0)
    dlam = (dlam + pi) % (2 * pi) - pi if abs(dlam) > pi else dlam
    t = tan(radians(mpf(lat)) / 2)
    s = sin(pi / 4 * t)
    x = r * dlam * (mpf('2.33246') - mpf('1.086778') * s * s) / pi
    y = r * (1 + sqrt(2) / 2) * t
    return x + fe, y + fn

CASES = [
    ("sphere", 6370997, 0, 0, 0, 0, [(0, 0), (45, 30), (180, 0), (-180, 90), (-120, -90), (100, -75)]),
    ("WGS 84", 6378137, 298.257223563, -60, 100000, 200000, [(-60, 0), (30, 45), (120, -89), (-100, 10)]),
]

for label, a, rf, lam0, fe, fn, points in CASES:
    print("#", label)
    for lon, lat in points:
        x, y = times(a, rf, lam0, fe, fn, lon, lat)
        print("fwd %s %s %s %s" % (lon, lat, mp.nstr(x, 17), mp.nstr(y, 17)))
