#!/usr/bin/python3
# Expected points of the ellipsoidal cases in vertical_near_side_perspective.txt, computed in
# 40-digit arithmetic by plain geometry instead of Snyder's formulas: the viewpoint lies at height h
# on the ellipsoid normal through the centre, the picture plane touches the ellipsoid at the centre,
# and a point's image is where the line from the viewpoint to the point meets that plane; x is
# measured eastward and y northward in the plane from the centre.
from mpmath import cos, matrix, mp, mpf, radians, sin, sqrt

mp.dps = 40


def ecef(a, e2, lat, lon, h):
    n = a / sqrt(1 - e2 * sin(lat) ** 2)
    return matrix([(n + h) * cos(lat) * cos(lon), (n + h) * cos(lat) * sin(lon), (n * (1 - e2) + h) * sin(lat)])


def dot(u, v):
    return sum(u[i] * v[i] for i in range(3))


def perspective(a, rf, lon0, lat0, h, lon, lat):
    a, f = mpf(a), 1 / mpf(rf)
    e2 = f * (2 - f)
    lat0, lon0, h = radians(mpf(lat0)), radians(mpf(lon0)), mpf(h)
    up = matrix([cos(lat0) * cos(lon0), cos(lat0) * sin(lon0), sin(lat0)])
    east = matrix([-sin(lon0), cos(lon0), 0])
    north = matrix([-sin(lat0) * cos(lon0), -sin(lat0) * sin(lon0), cos(lat0)])
    s0 = ecef(a, e2, lat0, lon0, 0)
    v = ecef(a, e2, lat0, lon0, h)
    p = ecef(a, e2, radians(mpf(lat)), radians(mpf(lon)), 0)
    t = dot(s0 - v, up) / dot(p - v, up)
    q = v + t * (p - v) - s0
    return dot(q, east), dot(q, north)


CASES = [
    ("clarke 1866, 500 km over 39N 77W", 6378206.4, "294.9786982", -77, 39, 500000,
     [(-77, 39), (-70, 41.5), (-90, 30), (-77, 50), (-60, 35)]),
    ("WGS 84, geostationary height over the equator", 6378137, "298.257223563", 100, 0, 35786000,
     [(100, 0), (150, 30), (40, -60), (100, 80), (175, 0)]),
    ("WGS 84, 1000 km over the north pole", 6378137, "298.257223563", 20, 90, 1000000,
     [(20, 90), (0, 70), (-160, 65), (110, 80)]),
]

for label, a, rf, lon0, lat0, h, points in CASES:
    print("#", label)
    for lon, lat in points:
        x, y = perspective(a, rf, lon0, lat0, h, lon, lat)
        print("fwd %s %s %s %s" % (lon, lat, mp.nstr(x, 17, min_fixed=-30, max_fixed=30),
                                   mp.nstr(y, 17, min_fixed=-30, max_fixed=30)))
