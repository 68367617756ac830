#!/usr/bin/python3
# Expected points of the ellipsoidal "Hammer_Ellipsoidal" and "Eckert_Greifendorff" cases in
# aitoff_hammer.txt (50 digits, mpmath). Authalic latitudes come from the closed form of q
# (Snyder 1987, eqs. 3-11, 3-12, 3-13), not from a series; the globe is rotated with vectors so
# that (lam0, beta0) becomes (0, 0); then the Hammer formula of the fraction W (Snyder 1989,
# pp. 130, 230) with the factor D of the oblique ellipsoidal equal-area projection (24-20).
# Run: /usr/bin/python3 <this file>
from mpmath import mp, mpf, sin, cos, sqrt, log, asin, atan2, radians, pi

mp.dps = 50
A = mpf(6378137)
F = 1 / mpf('298.257223563')
E2 = F * (2 - F)
E = sqrt(E2)


def q(phi):
    s = sin(phi)
    return (1 - E2) * (s / (1 - E2 * s * s) - log((1 - E * s) / (1 + E * s)) / (2 * E))


QP = q(pi / 2)
RQ = A * sqrt(QP / 2)


def beta(lat):
    return radians(lat) if abs(lat) == 90 else asin(q(radians(lat)) / QP)


def forward(w, lon0, lat0, lon, lat):
    phi0, b0 = radians(lat0), beta(lat0)
    d = 1 if abs(lat0) == 90 else A * cos(phi0) / sqrt(1 - E2 * sin(phi0) ** 2) / (RQ * cos(b0))
    lam, b = radians(lon - lon0), beta(lat)
    X, Y, Z = cos(b) * cos(lam), cos(b) * sin(lam), sin(b)
    X, Z = cos(b0) * X + sin(b0) * Z, -sin(b0) * X + cos(b0) * Z
    lam, b = atan2(Y, X), atan2(Z, sqrt(X * X + Y * Y))
    k = sqrt(2 / (1 + cos(b) * cos(w * lam)))
    return RQ * d * k * cos(b) * sin(w * lam) / w, RQ * k * sin(b) / d


POINTS = [(0, 0), (10, 20), (-120, -35), (179, 89), (-179.5, 0), (60, -89.9), (45, 45)]
for w, name in [(mpf(1) / 2, 'Hammer_Ellipsoidal'), (mpf(1) / 4, 'Eckert_Greifendorff')]:
    for lon0, lat0 in [(0, 0), (-30, 40), (15, 90), (15, -90)]:
        print(f'# {name} lon0 {lon0} lat0 {lat0}')
        for dlon, lat in POINTS:
            lon = lon0 + dlon if abs(lon0 + dlon) <= 180 else lon0 + dlon - 360 * (1 if lon0 + dlon > 0 else -1)
            x, y = forward(w, lon0, lat0, lon, lat)
            print(f'fwd {lon} {lat} {mp.nstr(x, 17)} {mp.nstr(y, 17)}')
