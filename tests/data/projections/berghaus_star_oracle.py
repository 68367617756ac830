#!/usr/bin/python3
# Expected points of berghaus_star.txt (50 digits, mpmath), from the construction itself: the
# northern hemisphere of the north-polar map is azimuthal equidistant; a southern point is where
# the circle of radius R (pi/2 - mu) around the centre crosses the segment from its meridian's
# point on the equator circle to the tip of its arm (arms of 72 degrees, tips at pi R). Rectifying
# latitudes and radius come from the meridian arc integrated numerically; oblique centres are
# reached by rotating the sphere with vectors. Run: /usr/bin/python3 <this file>
from mpmath import mp, mpf, sin, cos, sqrt, atan2, radians, pi, quad, asin, findroot

mp.dps = 40
A = mpf(6378137)
F = 1 / mpf('298.257223563')
E2 = F * (2 - F)


def arc(phi, e2):
    return quad(lambda t: A * (1 - e2) / (1 - e2 * sin(t) ** 2) ** 1.5, [0, phi])


def rect(e2):
    if e2 == 0:
        return A, lambda phi: phi
    mp90 = arc(pi / 2, e2)
    return mp90 / (pi / 2), lambda phi: arc(phi, e2) / mp90 * pi / 2


def wrap(lam):
    # into [-pi, pi], keeping pi itself (the cut between the two back arms)
    return lam if -pi <= lam <= pi else (lam + pi) % (2 * pi) - pi


def arm(lam):
    m = abs(lam)
    if m <= pi / 5:
        return mpf(0)
    return (2 * pi / 5 if m <= 3 * pi / 5 else 4 * pi / 5) * (1 if lam > 0 else -1)


def np_fwd(r, lam, mu, omega):
    rho = r * (pi / 2 - mu)
    if mu >= 0:
        x, y = rho * sin(lam), -rho * cos(lam)
    else:
        g = arm(lam)
        ex, ey = r * pi / 2 * sin(lam), -r * pi / 2 * cos(lam)
        tx, ty = r * pi * sin(g), -r * pi * cos(g)
        # |E + t (T - E)| = rho, t in [0, 1]
        dx, dy = tx - ex, ty - ey
        qa, qb, qc = dx * dx + dy * dy, 2 * (ex * dx + ey * dy), ex * ex + ey * ey - rho * rho
        t = (-qb + sqrt(qb * qb - 4 * qa * qc)) / (2 * qa)
        x, y = ex + t * dx, ey + t * dy
    return x * cos(omega) - y * sin(omega), x * sin(omega) + y * cos(omega)


def forward(e2, lon0, lat0, omega, lon, lat):
    r, mu = rect(e2)
    lam, m = radians(lon - lon0), mu(radians(lat))
    lam = wrap(lam)
    omega = radians(omega)
    if lat0 == 90:
        return np_fwd(r, lam, m, omega)
    if lat0 == -90:
        return np_fwd(r, wrap(pi - lam), -m, omega)
    d = pi / 2 - mu(radians(lat0))
    X, Y, Z = cos(m) * cos(lam), cos(m) * sin(lam), sin(m)
    X, Z = cos(d) * X - sin(d) * Z, sin(d) * X + cos(d) * Z
    return np_fwd(r, atan2(Y, X), asin(Z), omega)


CASES = [(0, 0, 90, 0, [(30, 60), (10, -30), (36, -30), (72, -45), (0, -90), (-100, -10), (150, -70),
                       (51.8, -20), (179, -1)]),
         (0, 0, 90, 0, [(-51.8, -60), (51.8272, -45)]),
         (0, 0, 90, 15, [(30, 60), (-130, -50)]),
         (0, 20, -90, 0, [(20, -60), (20, 60), (100, 30), (-170, -10)]),
         (E2, -60, 90, 30, [(-60, 0), (0, 45), (-20, -30), (150, -80)]),
         (E2, -60, -90, 0, [(-60, 0), (0, -45), (-20, 30)]),
         (0, 10, 40, 0, [(10, 40), (30, 50), (-100, -20), (-170, -35)]),
         (E2, 120, -35, -20, [(120, -35), (150, 0), (-30, 35), (10, 50)])]
for e2, lon0, lat0, omega, points in CASES:
    print(f'# e2 {float(e2)} lon0 {lon0} lat0 {lat0} omega {omega}')
    for lon, lat in points:
        x, y = forward(e2, lon0, lat0, omega, lon, lat)
        print(f'fwd {lon} {lat} {mp.nstr(x, 17)} {mp.nstr(y, 17)}')
