#!/usr/bin/python3
# Expected points of the cases in robinson.txt, computed in 30-digit arithmetic from the published
# construction: the length and distance tables at 5-degree rows, read with the quadratic through
# the nearest three rows (the row below 0 mirrors the 5-degree row).
# Robinson: x = 0.8487*R*X(phi)*dlam, y = 0.8487*0.5072*pi*R*Y(phi), R the authalic radius.
# Robinson_VANTREL: x = a*X'(phi)*dlam, y = (pi/2)*a*Y(phi).
from mpmath import log, mp, mpf, pi, radians, sqrt

mp.dps = 30

LAT = [-5] + list(range(0, 91, 5))
LEN_ROBINSON = ["0.9986", "1", "0.9986", "0.9954", "0.99", "0.9822", "0.973", "0.96", "0.9427", "0.9216",
                "0.8962", "0.8679", "0.835", "0.7986", "0.7597", "0.7186", "0.6732", "0.6213", "0.5722", "0.5322"]
LEN = ["0.9844", "0.9858", "0.9844", "0.9813", "0.9759", "0.9682", "0.9591", "0.9463", "0.9293", "0.9085",
       "0.8835", "0.8556", "0.8231", "0.7872", "0.7489", "0.7084", "0.6636", "0.6125", "0.5641", "0.5246"]
DIST = ["-0.062", "0", "0.062", "0.124", "0.186", "0.248", "0.31", "0.372", "0.434", "0.4958", "0.5571",
        "0.6176", "0.6769", "0.7346", "0.7903", "0.8435", "0.8936", "0.9394", "0.9761", "1"]

def interp(col, deg):
    deg = mpf(deg)
    j = next(j for j in range(2, 20) if deg <= LAT[j])
    t = (deg - LAT[j - 1]) / 5
    v = [mpf(col[j - 2]), mpf(col[j - 1]), mpf(col[j])]
    return v[0] * t * (t - 1) / 2 + v[1] * (1 - t) * (1 + t) + v[2] * t * (t + 1) / 2

def authalic_radius(a, rf):
    if rf == 0:
        return mpf(a)
    f = 1 / mpf(rf)
    e2 = f * (2 - f)
    e = sqrt(e2)
    return a * sqrt((1 - (1 - e2) / (2 * e) * log((1 - e) / (1 + e))) / 2)

def project(lencol, ax, by, lam0, lon, lat):
    dlam = radians(mpf(lon) - lam0)
    if abs(dlam) > pi:
        dlam -= 2 * pi * (1 if dlam > 0 else -1)
    x = ax * interp(lencol, abs(lat)) * dlam
    y = by * interp(DIST, abs(lat))
    return x, (y if lat >= 0 else -y)

def emit(label, lencol, ax, by, lam0, points):
    print("#", label)
    for lon, lat in points:
        x, y = project(lencol, ax, by, lam0, lon, lat)
        print("fwd %s %s %s %s" % (lon, lat, mp.nstr(x, 17), mp.nstr(y, 17)))

for a, rf, lam0, points in [(6371000, 0, 0, [(0, 0), (100, 2.5), (-100, -2.5), (180, 45), (-60, 52.5), (30, 87.5),
                                            (-180, -90), (10, 63.3)]),
                            (6378137, "298.257223563", -90, [(90, 30), (-90, -75), (0, 22.2), (-175, 89.9)])]:
    r = authalic_radius(a, rf)
    emit("Robinson a %s rf %s lon_0 %s" % (a, rf, lam0), LEN_ROBINSON, mpf("0.8487") * r,
         mpf("0.8487") * r * mpf("0.5072") * pi, lam0, points)

for a, lam0, points in [(6371000, 0, [(0, 0), (100, 2.5), (-100, -2.5), (180, 45), (-60, 52.5), (30, 87.5),
                                      (-180, -90), (10, 63.3)]),
                        (6378137, 120, [(-60, 33.3), (130, -77.7)])]:
    emit("Robinson_VANTREL a %s lon_0 %s" % (a, lam0), LEN, mpf(a), pi / 2 * a, lam0, points)
