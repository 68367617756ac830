#!/usr/bin/python3
"""Generates crs/math/auxlat_series_coeffs.h: the Fourier coefficients c_k(e2), k = 1..7,
of the conformal and authalic latitude series in both directions, complete through e2^7,
and the rectifying ones in the third flattening n through n^7.

Run with Debian's interpreter (python3-sympy):  /usr/bin/python3 tools/gen_auxlat_series.py
The build does not run this script; its output is committed.

Method. For a forward conversion the sine of the auxiliary latitude is a power series in e2
whose coefficients are odd polynomials in s = sin(phi) vanishing at s = +-1. Writing
sin(aux) = s + D, aux - phi = sum_n D^n / n! * asin^(n)(s), and asin^(n)(s) = P_n(s) /
cos(phi)^(2n-1) with P_1 = 1, P_(n+1) = P_n' (1 - s^2) + (2n - 1) s P_n. Since (1 - s^2)
divides D, each term is cos(phi) times a polynomial in s; substituting s and cos(phi) by
exponentials of i phi gives the sine coefficients. The inverse series follow by reverting
phi = x + G(x), G(x) = -F(x + G(x)), iterated once per order of e2.
"""
import os
import sys
from fractions import Fraction

import sympy as sp

ORDER = 7
e2, s, n_ = sp.symbols("e2 s n")


def truncate(expr, var=e2, order=ORDER):
    poly = sp.Poly(sp.expand(expr), var)
    return sum(c * var**m[0] for m, c in zip(poly.monoms(), poly.coeffs()) if m[0] <= order)


def series_of(expr):
    return truncate(sp.series(expr, e2, 0, ORDER + 1).removeO())


def sine_of_conformal():
    # sin(chi) = tanh(atanh(s) - e atanh(e s)) = (s - T) / (1 - s T), T = tanh(e atanh(e s)).
    inner = sum(e2 ** (k + 1) * s ** (2 * k + 1) / (2 * k + 1) for k in range(ORDER))
    t = series_of(sp.tanh(inner))
    return series_of((s - t) / (1 - s * t))


def sine_of_authalic():
    # sin(beta) = q(s) / q(1), q(s) = (1 - e2) [s / (1 - e2 s^2) + atanh(e s) / e].
    def q(x):
        return (1 - e2) * (sum((e2 * x**2) ** k for k in range(ORDER + 1)) * x +
                           sum(e2**k * x ** (2 * k + 1) / (2 * k + 1) for k in range(ORDER + 1)))
    return series_of(q(s) / q(sp.Integer(1)))


def fourier_of_forward(sine):
    """Sine coefficients {k: polynomial in e2} of aux - phi from sin(aux) as a series."""
    d = sp.expand(sine - s)
    dq, rem = sp.div(sp.Poly(d, s), sp.Poly(1 - s**2, s))
    assert rem.is_zero, "sin(aux) - sin(phi) must vanish at the poles"
    dq = dq.as_expr()
    p = sp.Integer(1)
    total = sp.Integer(0)
    for n in range(1, ORDER + 1):
        total += truncate(dq**n) * p / sp.factorial(n)
        p = sp.expand(sp.diff(p, s) * (1 - s**2) + (2 * n - 1) * s * p)
    total = truncate(total)  # aux - phi = cos(phi) * total(s, e2)
    z = sp.symbols("z")
    expo = sp.expand((z + 1 / z) / 2 * total.subs(s, (z - 1 / z) / (2 * sp.I)) * z ** (2 * ORDER + 2))
    poly = sp.Poly(expo, z)
    coeffs = {}
    for k in range(1, ORDER + 1):
        a = poly.coeff_monomial(z ** (2 * ORDER + 2 + 2 * k))
        coeffs[k] = truncate(sp.expand(2 * sp.I * a))  # sin 2k phi = (z^2k - z^-2k) / 2i
        for j in range(1, k):
            assert sp.Poly(coeffs[k], e2).coeff_monomial(e2**j) == 0
    return coeffs


# Reversion on Laurent polynomials in z = exp(i x) with coefficients polynomial in the
# small parameter: {(m, j): complex Fraction pair}, j the power of the parameter.
def lp_mul(a, b):
    out = {}
    for (m1, j1), (r1, i1) in a.items():
        for (m2, j2), (r2, i2) in b.items():
            if j1 + j2 > ORDER:
                continue
            key = (m1 + m2, j1 + j2)
            r, i = out.get(key, (Fraction(0), Fraction(0)))
            out[key] = (r + r1 * r2 - i1 * i2, i + r1 * i2 + i1 * r2)
    return out


def lp_add(a, b, scale=Fraction(1)):
    out = dict(a)
    for key, (r, i) in b.items():
        r0, i0 = out.get(key, (Fraction(0), Fraction(0)))
        out[key] = (r0 + scale * r, i0 + scale * i)
    return out


def lp_from_sines(coeffs, var):
    """sum_k c_k(var) sin 2kx as a Laurent polynomial: c (z^2k - z^-2k) / 2i."""
    out = {}
    for k, c in coeffs.items():
        poly = sp.Poly(c, var)
        for (j,), v in zip(poly.monoms(), poly.coeffs()):
            v = Fraction(int(sp.numer(v)), int(sp.denom(v)))
            out[(2 * k, j)] = (Fraction(0), -v / 2)
            out[(-2 * k, j)] = (Fraction(0), v / 2)
    return out


def lp_derivative(a):
    return {(m, j): (-m * i, m * r) for (m, j), (r, i) in a.items()}  # times i m


def revert(coeffs, var):
    f = lp_from_sines(coeffs, var)
    derivs = [f]
    for _ in range(ORDER):
        derivs.append(lp_derivative(derivs[-1]))
    g = {}
    for _ in range(ORDER):
        total, power, fact = {}, {(0, 0): (Fraction(1), Fraction(0))}, 1
        for n in range(ORDER + 1):
            if n:
                power = lp_mul(power, g)
                fact *= n
            total = lp_add(total, lp_mul(power, derivs[n]), Fraction(1, fact))
        g = {key: (-r, -i) for key, (r, i) in total.items()}
    out = {}
    for k in range(1, ORDER + 1):
        c = sp.Integer(0)
        for j in range(ORDER + 1):
            r, i = g.get((2 * k, j), (Fraction(0), Fraction(0)))
            assert r == 0
            c += sp.Rational(-2 * i.numerator, i.denominator) * var**j
        out[k] = c
    return out


def rectifying_forward():
    """Helmert: mu - phi as sine coefficients in n, normalised by A0."""
    b = {1: -3 * n_ / 2 + 3 * n_**3 / 16 + 3 * n_**5 / 128 + 15 * n_**7 / 2048,
         2: 15 * n_**2 / 16 - 15 * n_**4 / 64 - 75 * n_**6 / 2048,
         3: -35 * n_**3 / 48 + 175 * n_**5 / 768 + 245 * n_**7 / 6144,
         4: 315 * n_**4 / 512 - 441 * n_**6 / 2048,
         5: -693 * n_**5 / 1280 + 2079 * n_**7 / 10240,
         6: 1001 * n_**6 / 2048,
         7: -6435 * n_**7 / 14336}
    a0 = 1 + n_**2 / 4 + n_**4 / 64 + n_**6 / 256
    return {k: truncate(sp.series(v / a0, n_, 0, ORDER + 1).removeO(), n_) for k, v in b.items()}


CHECKS = {  # leading terms given with the conversions, and the highest terms of c1 and c7
    "conformal_forward": {1: [-sp.Rational(1, 2), -sp.Rational(5, 24), -sp.Rational(3, 32),
                              -sp.Rational(281, 5760), -sp.Rational(7, 240)],
                          2: [0, sp.Rational(5, 48), sp.Rational(7, 80), sp.Rational(697, 11520)],
                          3: [0, 0, -sp.Rational(13, 480), -sp.Rational(461, 13440)],
                          4: [0, 0, 0, sp.Rational(1237, 161280)]},
    "conformal_inverse": {1: [sp.Rational(1, 2), sp.Rational(5, 24), sp.Rational(1, 12),
                              sp.Rational(13, 360), sp.Rational(3, 160)],
                          2: [0, sp.Rational(7, 48), sp.Rational(29, 240), sp.Rational(811, 11520)],
                          3: [0, 0, sp.Rational(7, 120), sp.Rational(81, 1120)],
                          4: [0, 0, 0, sp.Rational(4279, 161280)]},
    "authalic_forward": {1: [-sp.Rational(1, 3), -sp.Rational(31, 180), -sp.Rational(59, 560),
                             -sp.Rational(42811, 604800)],
                         2: [0, sp.Rational(17, 360), sp.Rational(61, 1260), sp.Rational(76969, 1814400)],
                         3: [0, 0, -sp.Rational(383, 45360), -sp.Rational(3347, 259200)],
                         4: [0, 0, 0, sp.Rational(6007, 3628800)]},
    "authalic_inverse": {1: [sp.Rational(1, 3), sp.Rational(31, 180), sp.Rational(517, 5040),
                             sp.Rational(120389, 1814400)],
                         2: [0, sp.Rational(23, 360), sp.Rational(251, 3780), sp.Rational(102287, 1814400)],
                         3: [0, 0, sp.Rational(761, 45360), sp.Rational(47561, 1814400)],
                         4: [0, 0, 0, sp.Rational(6059, 1209600)]},
}
# The e2^7 terms of c1 and c7 as classically listed. The authalic ones in that listing
# (c1 -0.028103213345957733 and 0.023353554499824156, c7 -0.000018601548066063426 and
# 0.0001878436562308182) are not the expansion's: numeric_check() measures the true ones
# from the exact authalic latitude and agrees with the expansion here, not with them.
HIGHEST = {"conformal_forward": (-0.013882559317129629, -0.0002173240893944019),
           "conformal_inverse": (0.008863673941798942, 0.003463473736911237)}
RECTIFYING_INVERSE = {
    1: 3 * n_ / 2 - 27 * n_**3 / 32 + 269 * n_**5 / 512 - 6607 * n_**7 / 24576,
    2: 21 * n_**2 / 16 - 55 * n_**4 / 32 + 6759 * n_**6 / 4096,
    3: 151 * n_**3 / 96 - 417 * n_**5 / 128 + 87963 * n_**7 / 20480,
    4: 1097 * n_**4 / 512 - 15543 * n_**6 / 2560,
    5: 8011 * n_**5 / 2560 - 69119 * n_**7 / 6144,
    6: 293393 * n_**6 / 61440,
    7: 6845701 * n_**7 / 860160}


def check(name, coeffs):
    for k, terms in CHECKS.get(name, {}).items():
        poly = sp.Poly(coeffs[k], e2)
        for j, want in enumerate(terms, start=1):
            got = poly.coeff_monomial(e2**j)
            assert got == want, f"{name} c{k} e2^{j}: {got} != {want}"
    if name in HIGHEST:
        c1_top = float(sp.Poly(coeffs[1], e2).coeff_monomial(e2**7))
        c7_top = float(sp.Poly(coeffs[7], e2).coeff_monomial(e2**7))
        for got, want in ((c1_top, HIGHEST[name][0]), (c7_top, HIGHEST[name][1])):
            assert abs(got - want) <= 1e-15 * abs(want), f"{name}: {got!r} != {want!r}"


def numeric_check(forward, inverse):
    """Fourier coefficients of the exact authalic latitude at e2 = 1e-5 (120 digits): the
    e2^7 terms of c1 and c7, after removing the lower orders, must match to O(e2)."""
    import mpmath as mp
    mp.mp.dps = 120
    ev2 = mp.mpf(1) / 100000
    e = mp.sqrt(ev2)

    def q(x):
        return (1 - ev2) * (x / (1 - ev2 * x * x) + mp.atanh(e * x) / e)

    def beta(phi):
        return mp.asin(q(mp.sin(phi)) / q(1))

    def top_term(coeff, k, aux_minus_x):
        points = 160
        acc = 0
        for j in range(points):
            x = -mp.pi / 2 + mp.pi * (j + mp.mpf(1) / 2) / points
            acc += aux_minus_x(x) * mp.sin(2 * k * x)
        poly = sp.Poly(coeff, e2)
        lower = sum(mp.mpf(sp.N(poly.coeff_monomial(e2**j), 60)) * ev2**j for j in range(1, ORDER))
        return (2 * acc / points - lower) / ev2**ORDER, float(poly.coeff_monomial(e2**ORDER))

    def inverse_minus_x(b):
        return mp.findroot(lambda p: beta(p) - b, b) - b

    for coeffs, k, fn in ((forward, 1, lambda x: beta(x) - x), (forward, 7, lambda x: beta(x) - x),
                          (inverse, 1, inverse_minus_x), (inverse, 7, inverse_minus_x)):
        measured, derived = top_term(coeffs[k], k, fn)
        assert abs(measured - derived) <= 1e-3 * abs(derived), f"authalic c{k}: {measured} vs {derived}"


def c_literal(r):
    r = sp.Rational(r)
    if r == 0:
        return "0.0"
    return f"{int(r.p)}.0 / {int(r.q)}.0" if r.q != 1 else f"{int(r.p)}.0"


def table(name, coeffs, var, doc):
    lines = [f"// {doc}", f"constexpr double {name}[7][7] = {{"]
    for k in range(1, ORDER + 1):
        poly = sp.Poly(coeffs[k], var)
        row = [c_literal(poly.coeff_monomial(var**j)) for j in range(k, ORDER + 1)]
        row += ["0.0"] * (ORDER - len(row))
        lines.append("    {" + ", ".join(row) + "},")
    lines.append("};")
    return "\n".join(lines)


def main():
    conformal_forward = fourier_of_forward(sine_of_conformal())
    authalic_forward = fourier_of_forward(sine_of_authalic())
    conformal_inverse = revert(conformal_forward, e2)
    authalic_inverse = revert(authalic_forward, e2)
    rect_forward = rectifying_forward()
    rect_inverse = revert(rect_forward, n_)
    # The reversion reproduces the classical mu -> phi series through c6. For c7 the classical
    # 6845701/860160 is not the reversion of the forward series: the reversion (and a direct
    # numerical Fourier analysis of the inverse meridian arc) gives 6459601/860160. The
    # difference, 0.45 n^7, is below 1e-19 rad wherever the series is used.
    for k in range(1, ORDER):
        assert sp.expand(rect_inverse[k] - RECTIFYING_INVERSE[k]) == 0, f"rectifying inverse c{k}"
    assert rect_inverse[7] == sp.Rational(6459601, 860160) * n_**7
    for name, coeffs in (("conformal_forward", conformal_forward), ("conformal_inverse", conformal_inverse),
                         ("authalic_forward", authalic_forward), ("authalic_inverse", authalic_inverse)):
        check(name, coeffs)
    numeric_check(authalic_forward, authalic_inverse)

    row_doc = "row k-1 holds c_k: the coefficients of {v}^k .. {v}^7, then zeros."
    body = [
        table("kConformalForward", conformal_forward, e2, "phi -> chi; " + row_doc.format(v="e2")),
        table("kConformalInverse", conformal_inverse, e2, "chi -> phi; " + row_doc.format(v="e2")),
        table("kAuthalicForward", authalic_forward, e2, "phi -> beta; " + row_doc.format(v="e2")),
        table("kAuthalicInverse", authalic_inverse, e2, "beta -> phi; " + row_doc.format(v="e2")),
        table("kRectifyingForward", rect_forward, n_, "phi -> mu; " + row_doc.format(v="n")),
        table("kRectifyingInverse", rect_inverse, n_, "mu -> phi (c7 by reversion, see the generator); " + row_doc.format(v="n")),
    ]
    text = "\n".join([
        "// Generated by tools/gen_auxlat_series.py (/usr/bin/python3 with sympy); do not edit.",
        "// Fourier coefficients c_k of aux = x + sum_k c_k sin 2kx for the auxiliary latitudes,",
        "// as polynomials in e2 (conformal, authalic) or in the third flattening n (rectifying),",
        "// complete through the seventh power. Each value is numerator / denominator in double.",
        "#ifndef QO_MATH_AUXLAT_SERIES_COEFFS_H",
        "#define QO_MATH_AUXLAT_SERIES_COEFFS_H",
        "",
        "namespace qo_math {",
        "",
        "\n\n".join(body),
        "",
        "}  // namespace qo_math",
        "",
        "#endif",
        "",
    ])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "crs", "math", "auxlat_series_coeffs.h")
    with open(out, "w") as f:
        f.write(text)
    print("wrote", out)


if __name__ == "__main__":
    main()
