#!/usr/bin/python3
# Expected points of the "Gnomonic_Ellipsoidal" cases in gnomonic.txt, computed here from the
# geometry alone (50 digits, mpmath): the point on the ellipsoid in Earth-centred coordinates is
# projected from the centre of the ellipsoid onto the plane tangent at the centre point, and
# measured east and north from the point of contact. The inverse intersects the line from the
# centre through the plane point with the ellipsoid. Run: /usr/bin/python3 <this file>
from mpmath import mp, mpf, sin, cos, sqrt, atan2, radians, degrees

mp.dps = 50
A = mpf(6378137)
F = 1 / mpf('298.257223563')
E2 = F * (2 - F)


def ecef(lon, lat):
    lam, phi = radians(lon), radians(lat)
    n = A / sqrt(1 - E2 * sin(phi) ** 2)
    return [n * cos(phi) * cos(lam), n * cos(phi) * sin(lam), n * (1 - E2) * sin(phi)]


def frame(lon_c, lat_c):
    lam, phi = radians(lon_c), radians(lat_c)
    normal = [cos(phi) * cos(lam), cos(phi) * sin(lam), sin(phi)]
    east = [-sin(lam), cos(lam), 0]
    north = [-sin(phi) * cos(lam), -sin(phi) * sin(lam), cos(phi)]
    return ecef(lon_c, lat_c), normal, east, north


def dot(u, v):
    return sum(a * b for a, b in zip(u, v))


def forward(lon_c, lat_c, lon, lat):
    p0, normal, east, north = frame(lon_c, lat_c)
    p = ecef(lon, lat)
    t = dot(p0, normal) / dot(p, normal)
    q = [t * c - c0 for c, c0 in zip(p, p0)]
    return dot(q, east), dot(q, north)


def inverse(lon_c, lat_c, x, y):
    p0, normal, east, north = frame(lon_c, lat_c)
    q = [c0 + x * e + y * n for c0, e, n in zip(p0, east, north)]
    b2 = A * A * (1 - E2)
    s = 1 / sqrt((q[0] ** 2 + q[1] ** 2) / (A * A) + q[2] ** 2 / b2)
    X, Y, Z = (s * c for c in q)
    lat = atan2(Z, sqrt(X * X + Y * Y) * (1 - E2))  # on the surface: tan(phi) = Z / ((1 - e2) p)
    return degrees(atan2(Y, X)), degrees(lat)


CASES = {(5, 40): [(5, 40), (10, 50), (-40, 10), (60, 70), (5, -30), (100, 45)],
         (-150, -60): [(-150, -60), (170, -70), (-100, -20), (30, -85)]}
for (lon_c, lat_c), points in CASES.items():
    print(f'# centre {lon_c} {lat_c}')
    for lon, lat in points:
        x, y = forward(lon_c, lat_c, lon, lat)
        print(f'fwd {lon} {lat} {mp.nstr(x, 17, min_fixed=-30, max_fixed=30)} {mp.nstr(y, 17, min_fixed=-30, max_fixed=30)}')
    phi_c = radians(lat_c)
    d = A * E2 * sin(phi_c) * cos(phi_c) / sqrt(1 - E2 * sin(phi_c) ** 2)  # foot of the centre's normal
    for x, y in [(0, 0), (0, float(d)), (3e6, -2e6), (-4e7, 1e7)]:
        lon, lat = inverse(lon_c, lat_c, mpf(x), mpf(y))
        print(f'inv {x!r} {y!r} {mp.nstr(lon, 17)} {mp.nstr(lat, 17)}')
