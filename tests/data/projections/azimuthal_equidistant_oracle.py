#!/usr/bin/python3
# Expected points of the ellipsoidal polar cases in azimuthal_equidistant.txt (30 digits,
# mpmath): the distance from the pole is the meridian arc, integrated numerically. (PROJ's
# polar aeqd uses a meridian-distance series that differs from it by up to 5.7e-6 m on WGS 84.)
# Run: /usr/bin/python3 <this file>
from mpmath import mp, mpf, quad, sin, cos, radians, pi

mp.dps = 30
A = mpf(6378137)
F = 1 / mpf('298.257223563')
E2 = F * (2 - F)


def arc(phi):
    return quad(lambda t: A * (1 - E2) / (1 - E2 * sin(t) ** 2) ** 1.5, [0, phi])


QUADRANT = arc(pi / 2)
for lat0, lon0, x0, y0, points in [(-90, 45, 0, 0, [(0, -60), (-120, -1), (-135, 75), (44, 89.9)]),
                                   (90, 0, 2000000, 2000000, [(10, 70), (-170, -30)])]:
    print(f'# lat0 {lat0} lon0 {lon0}')
    for lon, lat in points:
        s = 1 if lat0 > 0 else -1
        rho = QUADRANT - s * arc(radians(lat))
        dlam = radians(lon - lon0)
        x, y = x0 + rho * sin(dlam), y0 - s * rho * cos(dlam)
        print(f'fwd {lon} {lat} {mp.nstr(x, 17)} {mp.nstr(y, 17)}')
