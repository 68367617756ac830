#!/usr/bin/python3
# Reference values of the Hotine oblique Mercator cases whose azimuth at the centre lies at or
# near 90 degrees, where PROJ's omerc loses decimetres to rounding: the formulas of EPSG Guidance
# Note 7-2 (Hotine Oblique Mercator, variants A and B), in 40-digit arithmetic (mpmath). Prints
# "fwd lon lat x y" lines.
# Usage: hotine_oblique_mercator_reference.py centre|origin a rf k azimuth lon_c lat_c fe fn lon,lat ...
import sys

import mpmath as mp

mp.mp.dps = 40


def forward(centre, a, rf, k, az, lonc, latc, fe, fn, lon, lat):
    d = mp.pi / 180
    f = 1 / rf if rf else mp.mpf(0)
    e2 = f * (2 - f)
    e = mp.sqrt(e2)
    az, lonc, latc, lon, lat = az * d, lonc * d, latc * d, lon * d, lat * d

    def t(phi):
        return mp.tan(mp.pi / 4 - phi / 2) / ((1 - e * mp.sin(phi)) / (1 + e * mp.sin(phi))) ** (e / 2)

    B = mp.sqrt(1 + e2 * mp.cos(latc) ** 4 / (1 - e2))
    A = a * B * k * mp.sqrt(1 - e2) / (1 - e2 * mp.sin(latc) ** 2)
    D = B * mp.sqrt(1 - e2) / (mp.cos(latc) * mp.sqrt(1 - e2 * mp.sin(latc) ** 2))
    F = D + mp.sqrt(max(D * D - 1, 0)) * mp.sign(latc)
    H = F * t(latc) ** B
    G = (F - 1 / F) / 2
    g0 = mp.asin(mp.sin(az) / D)
    lam0 = lonc - mp.asin(max(min(G * mp.tan(g0), 1), -1)) / B
    uc = A / B * mp.atan2(mp.sqrt(D * D - 1), mp.cos(az)) * mp.sign(latc)
    Q = H / t(lat) ** B
    S = (Q - 1 / Q) / 2
    T = (Q + 1 / Q) / 2
    V = mp.sin(B * (lon - lam0))
    U = (-V * mp.cos(g0) + S * mp.sin(g0)) / T
    v = A * mp.log((1 - U) / (1 + U)) / (2 * B)
    u = A / B * mp.atan2(S * mp.cos(g0) + V * mp.sin(g0), mp.cos(B * (lon - lam0)))
    if centre:
        u -= uc
    return v * mp.cos(az) + u * mp.sin(az) + fe, u * mp.cos(az) - v * mp.sin(az) + fn


args = sys.argv[1:]
centre = args[0] == "centre"
a, rf, k, az, lonc, latc, fe, fn = (mp.mpf(x) for x in args[1:9])
for point in args[9:]:
    lon, lat = (mp.mpf(x) for x in point.split(","))
    x, y = forward(centre, a, rf, k, az, lonc, latc, fe, fn, lon, lat)
    print("fwd %s %s %s %s" % (point.split(",")[0], point.split(",")[1], mp.nstr(x, 17), mp.nstr(y, 17)))
