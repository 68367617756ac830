#!/usr/bin/python3
# Expected points of winkel.txt where PROJ is no oracle, in 40-digit arithmetic from the published
# formulas. Winkel II here is the mean of the equirectangular projection and the elliptical-meridian
# projection x = lam*sqrt(1 - (2*phi/pi)^2), y = phi (PROJ's wink2 averages with Mollweide instead).
# Winkel Tripel next to the centre: the Aitoff half tends to x = 2*cos(phi)*sin(lam/2),
# y = sin(phi) (sigma -> 1); PROJ drops it there.
from mpmath import cos, mp, mpf, pi, radians, sin, sqrt

mp.dps = 40

def winkel_ii(a, lon0, phi1, lon, lat):
    lam, phi = radians(mpf(lon) - lon0), radians(mpf(lat))
    if abs(lam) > pi:
        lam -= 2 * pi * (1 if lam > 0 else -1)
    t = min(max(2 * phi / pi, -1), 1)
    return a * lam * (sqrt(1 - t * t) + cos(radians(mpf(phi1)))) / 2, a * phi

def tripel_near_centre(a, phi1, lon, lat):
    lam, phi = radians(mpf(lon)), radians(mpf(lat))
    return (2 * a * cos(phi) * sin(lam / 2) + a * lam * cos(radians(mpf(phi1)))) / 2, (a * sin(phi) + a * phi) / 2

print("# winkel ii sphere")
for lon, lat in [(0, 0), (45, 30), (-180, 0), (180, -60), (90, 90), (-30, -90)]:
    x, y = winkel_ii(6371000, 0, "50.459970754", lon, lat)
    print("fwd %s %s %s %s" % (lon, lat, mp.nstr(x, 17), mp.nstr(y, 17)))
print("# winkel ii ellipsoid uses a")
for lon, lat in [(10, 40), (-170, -80)]:
    x, y = winkel_ii(6378137, 100, 0, lon, lat)
    print("fwd %s %s %s %s" % (lon, lat, mp.nstr(x, 17), mp.nstr(y, 17)))
print("# winkel tripel next to the centre")
x, y = tripel_near_centre(6371000, "50.459970754", "1e-9", "-1e-9")
print("fwd 1e-9 -1e-9 %s %s" % (mp.nstr(x, 17), mp.nstr(y, 17)))
