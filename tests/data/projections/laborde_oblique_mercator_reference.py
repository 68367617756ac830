#!/usr/bin/python3
# Reference values of the Laborde Oblique Mercator case file, from the formulas of EPSG Guidance
# Note 7-2, method 9813, in 40-digit arithmetic (mpmath): prints "fwd lon lat x y" lines.
# Usage: laborde_oblique_mercator_reference.py a rf k azimuth lon_c lat_c fe fn lon,lat ...
import sys

import mpmath as mp

mp.mp.dps = 40


def forward(a, rf, k, az, lonc, latc, fe, fn, lon, lat):
    d = mp.pi / 180
    f = 1 / rf if rf else mp.mpf(0)
    e2 = f * (2 - f)
    e = mp.sqrt(e2)
    az, lonc, latc, lon, lat = az * d, lonc * d, latc * d, lon * d, lat * d
    b = mp.sqrt(1 + e2 * mp.cos(latc) ** 4 / (1 - e2))
    phis = mp.asin(mp.sin(latc) / b)
    r = a * k * mp.sqrt(1 - e2) / (1 - e2 * mp.sin(latc) ** 2)

    def iso(phi):
        return mp.log(mp.tan(mp.pi / 4 + phi / 2)) - e / 2 * mp.log((1 + e * mp.sin(phi)) / (1 - e * mp.sin(phi)))

    c = mp.log(mp.tan(mp.pi / 4 + phis / 2)) - b * iso(latc)
    L = b * (lon - lonc)
    P = 2 * mp.atan(mp.exp(c + b * iso(lat))) - mp.pi / 2
    U = mp.cos(P) * mp.cos(L) * mp.cos(phis) + mp.sin(P) * mp.sin(phis)
    V = mp.cos(P) * mp.cos(L) * mp.sin(phis) - mp.sin(P) * mp.cos(phis)
    W = mp.cos(P) * mp.sin(L)
    dd = mp.sqrt(U * U + V * V)
    Lp = 2 * mp.atan(V / (U + dd))
    Pp = mp.asin(W)
    H = mp.mpc(-Lp, mp.log(mp.tan(mp.pi / 4 + Pp / 2)))
    G = mp.mpc(1 - mp.cos(2 * az), mp.sin(2 * az)) / 12
    Z = H + G * H ** 3
    return fe + r * Z.imag, fn + r * Z.real


if __name__ == "__main__":
    args = [mp.mpf(v) for v in sys.argv[1:9]]
    for pair in sys.argv[9:]:
        lon, lat = (mp.mpf(v) for v in pair.split(","))
        x, y = forward(*args, lon, lat)
        print("fwd %s %s %s %s" % (pair.split(",")[0], pair.split(",")[1], mp.nstr(x, 17), mp.nstr(y, 17)))
