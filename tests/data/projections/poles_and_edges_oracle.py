#!/usr/bin/python3
# Expected values of poles_and_edges.txt that PROJ gives less exactly: Lambert azimuthal equal
# area, oblique aspect on the ellipsoid (EPSG Guidance Note 7-2, method 9820), with 40 digits.
from mpmath import mp, mpf, sin, cos, sqrt, log, asin, pi

mp.dps = 40
a = mpf(6378137)
f = 1 / mpf('298.257223563')
e2 = f * (2 - f)
e = sqrt(e2)


def q(phi):
    s = sin(phi)
    return (1 - e2) * (s / (1 - e2 * s * s) - 1 / (2 * e) * log((1 - e * s) / (1 + e * s)))


qp = q(pi / 2)
rq = a * sqrt(qp / 2)
phi0 = pi / 6
b0 = asin(q(phi0) / qp)
d = a * (cos(phi0) / sqrt(1 - e2 * sin(phi0) ** 2)) / (rq * cos(b0))
for lam, phi in [(0, -pi / 2)]:
    b = asin(q(phi) / qp)
    big_b = rq * sqrt(2 / (1 + sin(b0) * sin(b) + cos(b0) * cos(b) * cos(lam)))
    x = big_b * d * cos(b) * sin(lam)
    y = (big_b / d) * (cos(b0) * sin(b) - sin(b0) * cos(b) * cos(lam))
    print("laea lat_0=30:", mp.nstr(x, 17), mp.nstr(y.real, 17))
