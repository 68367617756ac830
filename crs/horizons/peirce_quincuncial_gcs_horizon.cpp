// Geographic horizon of the Peirce_Quincuncial projection (quillet only): excluded rings only,
// each bounded by the geographic image of one notched side, or half side, of the square moved
// inward by S = h 1e-6 (the notches sized as for the projected horizon), densified through the
// inverse projection so that its forward image keeps within S/2 (flanks) or S/4 (sides) of the
// straight projected edge, and closed through fixed points where the sides meet: a pole line,
// the antipode Z of the projection's centre (the square's corners), or the equator. Rings are
// built in the longitudes the inverse returns for the search's central meridian (0 or pi) and
// placed by a shift from the real central meridian; each placement's replicate says on which
// side of the antimeridian further copies are needed.
#ifndef QUILLET_MORVANE_REVISION

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "crs/core/qo_vector.h"
#include "crs/horizons/peirce_quincuncial_horizon.h"

namespace qo::hzn::peirce {

// A piece the densifier could not trace: the square is degenerate (a Scale_Factor of 0 or not a
// number), and so is every ring.
struct EmptyPiece {};

namespace {

struct Pt {
    double lon, lat;
};
using Ring = Vec<Pt>;

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double k1Degree = 0.017453292519943295;

struct VectorDeleter {
    void operator()(qo_vector* v) const { qo_vector_destroy(v); }
};

// Everything a ring needs: the search, the spheroid and the deviations.
struct Builder {
    const qo_spheroid_ae* sph;
    const Search& s;
    double flank_dev, side_dev;

    // The straight projected segment p -> q (square frame), densified into geographic points.
    Ring piece(double px, double py, double qx, double qy, double deviation) const
    {
        turn(s, px, py);
        turn(s, qx, qy);
        const double seg[4] = {px, py, qx, qy};
        std::unique_ptr<qo_vector, VectorDeleter> v(qo_vector_create_pct(16, 40, 50));
        if (!v)
            throw std::bad_alloc();
        qo_shape_preserve_inverse_gcs_segment(seg, 1, 1, qo_prj_peirce_quincuncial_vector.forward,
                                              qo_prj_peirce_quincuncial_vector.inverse, s.constants, 2e-7,
                                              s.parm[5], deviation, sph, s.parm, v.get());
        const int n = qo_vector_length(v.get());
        if (n < 2)
            throw EmptyPiece();
        Ring r(n);
        for (int i = 0; i < n; ++i)
            r[i] = *static_cast<const Pt*>(qo_vector_get_ptr(v.get(), i));
        return r;
    }
    Ring flank(double px, double py, double qx, double qy) const { return piece(px, py, qx, qy, flank_dev); }
    Ring side(double px, double py, double qx, double qy) const { return piece(px, py, qx, qy, side_dev); }
};

// Appends the pieces joined end to end: each after the first from its second point.
void join(Ring& out, std::initializer_list<const Ring*> pieces)
{
    bool first = true;
    for (const Ring* p : pieces) {
        for (size_t i = first ? 0 : 1; i < p->size(); ++i)
            out.push_back((*p)[i]);
        first = false;
    }
}

// Clockwise in (longitude, latitude).
void orient(Ring& r)
{
    if (cartesian_polygon_area_ccw(static_cast<int>(r.size()), &r[0].lon) > 0.0)
        reverse_coord_array_2d(static_cast<int>(r.size()), &r[0].lon);
}

int replicate_about(double u, double limit)
{
    if (std::fabs(u) <= limit)
        return QO_HORIZON_REPLICATE_BOTH;
    return u > limit ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
}

int replicate_of_shift(double d)
{
    if (std::fabs(d) <= kSliver)
        return QO_HORIZON_REPLICATE_BOTH;
    return d > 0.0 ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
}

// One record: the ring's points with the shift added to every longitude.
struct Record {
    const Ring* ring;
    double shift;
    int replicate;
};

qo_horizon* records(const std::vector<Record>& list)
{
    HorizonGuard guard(qo_horizon_allocate(static_cast<int>(list.size())));
    qo_horizon* h = guard.get();
    if (!h)
        return nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        const Ring& r = *list[i].ring;
        qo_horizon& el = h[i];
        el.kind = QO_HORIZON_POLYGON;
        el.inclusive = 0;
        el.replicate = list[i].replicate;
        el.points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * r.size(), 0, 0));
        if (!el.points)
            return nullptr;
        el.npoints = static_cast<int>(r.size());
        for (size_t k = 0; k < r.size(); ++k)
            set(&el, static_cast<int>(k), r[k].lon + list[i].shift, r[k].lat);
    }
    return guard.release();
}

// ---- Polar aspect: one ring about a notch, mirrored into four records --------------------

qo_horizon* polar(const Builder& b, double n, double lam0)
{
    const Search& s = b.s;
    const double S = s.s;
    const bool north = s.phi0 > 0.0;
    Ring F, E;
    double A, V, B, P;
    if (!s.diamond && north) {
        F = b.flank(0, -(S - n), n, -S);
        E = b.side(n, -S, S, -S);
        A = -kQuarterPi, V = 0.0, B = kQuarterPi, P = -kHalfPi;
    } else if (!s.diamond) {
        F = b.flank(0, S - n, -n, S);
        E = b.side(-n, S, -S, S);
        A = kQuarterPi, V = 0.0, B = -kQuarterPi, P = kHalfPi;
    } else if (north) {
        F = b.flank(0, -(S - n), n, -S);
        E = b.side(n, -S, S, -S);
        A = 0.0, V = kQuarterPi, B = kHalfPi, P = -kHalfPi;
    } else {
        F = b.flank(S - n, 0, S, n);
        E = b.side(S, n, S, S);
        A = kHalfPi, V = kQuarterPi, B = 0.0, P = kHalfPi;
    }
    const auto mirror = [&s](double lon) { return s.diamond ? kHalfPi - lon : -lon; };
    Ring r;
    r.reserve(2 * (F.size() + E.size()));
    for (size_t i = E.size(); i-- > 0;)
        r.push_back({i + 1 == E.size() ? A : mirror(E[i].lon), E[i].lat});
    for (size_t i = F.size() - 1; i-- > 0;)
        r.push_back({i == 0 ? V : mirror(F[i].lon), F[i].lat});
    for (size_t i = 1; i < F.size(); ++i)
        r.push_back(F[i]);
    for (size_t i = 1; i < E.size(); ++i)
        r.push_back({i + 1 == E.size() ? B : E[i].lon, E[i].lat});
    r.push_back({B, P});
    r.push_back({A, P});
    r.push_back(r.front());
    orient(r);
    const double offsets0[4] = {0.0, kHalfPi, kPi, -kHalfPi};
    const double offsets1[4] = {-kQuarterPi, kQuarterPi, 3.0 * kQuarterPi, -3.0 * kQuarterPi};
    std::vector<Record> list;
    for (int i = 0; i < 4; ++i) {
        const double d = qo_delta(lam0 + (s.diamond ? offsets1[i] : offsets0[i]));
        list.push_back({&r, s.diamond ? d - kQuarterPi : d, replicate_of_shift(d)});
    }
    return records(list);
}

// ---- Oblique aspect ------------------------------------------------------------------------

// Z, then the side, then the flank from its second point ending at the notch vertex (vertex_lon),
// then along the pole's latitude, back to Z: a half notch closed over the pole.
Ring half_ring(const Pt& Z, const Ring& side, const Ring& flank, double v1, double P, bool negated)
{
    Ring r;
    r.reserve(side.size() + flank.size() + 3);
    r.push_back(Z);
    if (!negated) {
        for (const Pt& p : side)
            r.push_back(p);
        for (size_t i = 1; i < flank.size(); ++i)
            r.push_back({i + 1 == flank.size() ? v1 : flank[i].lon, flank[i].lat});
        r.push_back({v1, P});
        r.push_back({0.0, P});
    } else {
        r.push_back({0.0, P});
        r.push_back({-v1, P});
        for (size_t i = flank.size(); i-- > 0;)
            r.push_back({i + 1 == flank.size() ? -v1 : -flank[i].lon, flank[i].lat});
        for (size_t i = side.size() - 1; i-- > 0;)
            r.push_back({-side[i].lon, side[i].lat});
    }
    r.push_back(Z);
    return r;
}

// Z, the side and flank to the notch vertex (longitude 0), the same mirrored back, Z.
Ring simple_notch(const Pt& Z, const Ring& side, const Ring& flank)
{
    Ring r;
    r.reserve(2 * (side.size() + flank.size()));
    r.push_back(Z);
    for (const Pt& p : side)
        r.push_back(p);
    for (size_t i = 1; i < flank.size(); ++i)
        r.push_back({i + 1 == flank.size() ? 0.0 : flank[i].lon, flank[i].lat});
    for (size_t i = flank.size() - 1; i-- > 0;)
        r.push_back({-flank[i].lon, flank[i].lat});
    for (size_t i = side.size() - 1; i-- > 0;)
        r.push_back({-side[i].lon, side[i].lat});
    r.push_back(Z);
    return r;
}

// Z, four pieces joined (side, flank, flank, side) through the corners' points, Z.
Ring whole_side(const Builder& b, const Pt& Z, const double (&c)[5][2])
{
    const Ring p1 = b.side(c[0][0], c[0][1], c[1][0], c[1][1]);
    const Ring p2 = b.flank(c[1][0], c[1][1], c[2][0], c[2][1]);
    const Ring p3 = b.flank(c[2][0], c[2][1], c[3][0], c[3][1]);
    const Ring p4 = b.side(c[3][0], c[3][1], c[4][0], c[4][1]);
    Ring r;
    r.push_back(Z);
    join(r, {&p1, &p2, &p3, &p4});
    r.push_back(Z);
    return r;
}

qo_horizon* oblique_square(const Builder& b, const Notches& n, double c)
{
    const Search& s = b.s;
    const double S = s.s, nT = n.top, nB = n.bottom, nR = n.right;
    const bool north = s.phi0 > 0.0;
    const Pt Z{0.0, -s.phi0};
    const double P = north ? -kHalfPi : kHalfPi, v1 = north ? kPi : -kPi;
    // The notch split over the pole and the simple notch opposite it.
    Ring split_side, split_flank, other_side, other_flank;
    if (north) {
        split_side = b.side(-S, -S, -nB, -S);
        split_flank = b.flank(-nB, -S, 0, -(S - nB));
        other_side = b.side(S, S, nT, S);
        other_flank = b.flank(nT, S, 0, S - nT);
    } else {
        split_side = b.side(S, S, nT, S);
        split_flank = b.flank(nT, S, 0, S - nT);
        other_side = b.side(-S, -S, -nB, -S);
        other_flank = b.flank(-nB, -S, 0, -(S - nB));
    }
    Ring rings[5] = {half_ring(Z, split_side, split_flank, v1, P, false),
                     half_ring(Z, split_side, split_flank, v1, P, true), simple_notch(Z, other_side, other_flank),
                     whole_side(b, Z, {{-S, -S}, {-S, -nR}, {-(S - nR), 0}, {-S, nR}, {-S, S}}),
                     whole_side(b, Z, {{S, S}, {S, nR}, {S - nR, 0}, {S, -nR}, {S, -S}})};
    const double theta[5] = {kHalfPi, -kHalfPi, 0.0, kQuarterPi, -kQuarterPi};
    const double offset[5] = {-kHalfPi, kHalfPi, 0.0, -kQuarterPi, kQuarterPi};
    const double limit[5] = {kHalfPi, kHalfPi, k1Degree, kQuarterPi, kQuarterPi};
    std::vector<Record> list;
    for (int i = 0; i < 5; ++i) {
        orient(rings[i]);
        const double shift = c > theta[i] ? c - kPi : c + kPi, u = shift + offset[i];
        int replicate;
        if (i == 2)
            replicate = std::fabs(u) < limit[i] ? QO_HORIZON_REPLICATE_BOTH
                                                : (u > 0.0 ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST);
        else
            replicate = replicate_about(u, limit[i]);
        list.push_back({&rings[i], shift, replicate});
    }
    return records(list);
}

qo_horizon* oblique_diamond(const Builder& b, const Notches& n, double c)
{
    const double S = b.s.s, nA = n.right, nC = n.bottom;
    const Pt Z{0.0, -b.s.phi0};
    Ring rings[4] = {whole_side(b, Z, {{S, S}, {nA, S}, {0, S - nA}, {-nA, S}, {-S, S}}),
                     whole_side(b, Z, {{-S, -S}, {-nC, -S}, {0, -(S - nC)}, {nC, -S}, {S, -S}}),
                     whole_side(b, Z, {{-S, S}, {-S, nC}, {-(S - nC), 0}, {-S, -nC}, {-S, -S}}),
                     whole_side(b, Z, {{S, -S}, {S, -nA}, {S - nA, 0}, {S, nA}, {S, S}})};
    const double a = 0.5 * std::atan2(1.0, -b.s.sin_chi0), bb = 0.5 * std::atan2(1.0, b.s.sin_chi0);
    const double shift[4] = {c > -a ? c - kPi : c + kPi, bb >= c ? c + kPi : c - kPi, c > -bb ? c - kPi : c + kPi,
                             a >= c ? c + kPi : c - kPi};
    const double centre[4] = {shift[0] + a, shift[1] - bb, shift[2] + bb, shift[3] - a};
    const double limit[4] = {a, bb, bb, a};
    std::vector<Record> list;
    for (int i = 0; i < 4; ++i) {
        orient(rings[i]);
        list.push_back({&rings[i], shift[i], replicate_about(centre[i], limit[i])});
    }
    return records(list);
}

// ---- Equatorial aspect ---------------------------------------------------------------------

qo_horizon* equatorial_square(const Builder& b, const Notches& n, double c)
{
    const double S = b.s.s, nT = n.top, nR = n.right;
    // Ring A: the top notch's flank and side, across the corner to the far side of the poles.
    const Ring F = b.flank(0, S - nT, nT, S), E = b.side(nT, S, S, S);
    const double lc = E.back().lon;
    Ring A;
    A.reserve(2 * (F.size() + E.size()) + 4);
    for (size_t i = 0; i < F.size(); ++i)
        A.push_back({i == 0 ? 0.0 : F[i].lon, F[i].lat});
    for (size_t i = 1; i < E.size(); ++i)
        A.push_back(E[i]);
    for (const Pt& p : {Pt{lc, 0.0}, Pt{kPi, 0.0}, Pt{kPi, kHalfPi}, Pt{-kPi, kHalfPi}, Pt{-kPi, 0.0}, Pt{-lc, 0.0}})
        A.push_back(p);
    for (size_t i = E.size(); i-- > 1;)
        A.push_back({-E[i].lon, E[i].lat});
    for (size_t i = F.size(); i-- > 0;)
        A.push_back({-F[i].lon, F[i].lat});
    A.back() = A.front();
    Ring A2 = A;
    for (Pt& p : A2)
        p.lat = -p.lat;
    // Ring B: the right notch's flank and side, mirrored across the equator.
    const Ring FB = b.flank(S - nR, 0, S, nR), EB = b.side(S, nR, S, S);
    Ring B;
    B.reserve(2 * (FB.size() + EB.size()));
    for (size_t i = 0; i < FB.size(); ++i)
        B.push_back({FB[i].lon, i == 0 ? 0.0 : FB[i].lat});
    for (size_t i = 1; i < EB.size(); ++i)
        B.push_back(EB[i]);
    B.push_back({kPi, 0.0});
    for (size_t i = EB.size(); i-- > 1;)
        B.push_back({EB[i].lon, -EB[i].lat});
    for (size_t i = FB.size(); i-- > 0;)
        B.push_back({FB[i].lon, i == 0 ? 0.0 : -FB[i].lat});
    const double first = B.front().lon;
    // Record 4: ring B backwards, every longitude l turned to c'' - l (added by the shift).
    Ring B2(B.rbegin(), B.rend());
    for (Pt& p : B2)
        p.lon = -p.lon;
    int ra = QO_HORIZON_REPLICATE_BOTH;
    if (c >= kPi)
        ra = QO_HORIZON_REPLICATE_WEST;
    else if (c <= -kPi)
        ra = QO_HORIZON_REPLICATE_EAST;
    double c1 = c, c2 = c;
    int r3, r4;
    if (c > kQuarterPi) {
        c1 = c - kTwoPi;
        r3 = QO_HORIZON_REPLICATE_EAST;
    } else {
        r3 = c >= -first ? QO_HORIZON_REPLICATE_WEST : (c > -kPi ? QO_HORIZON_REPLICATE_BOTH : QO_HORIZON_REPLICATE_EAST);
    }
    if (c < kQuarterPi) {
        c2 = c + kTwoPi;
        r4 = QO_HORIZON_REPLICATE_WEST;
    } else {
        r4 = c >= first ? QO_HORIZON_REPLICATE_EAST : (c < kPi ? QO_HORIZON_REPLICATE_BOTH : QO_HORIZON_REPLICATE_WEST);
    }
    return records({{&A, c, ra}, {&A2, c, ra}, {&B, c1, r3}, {&B2, c2, r4}});
}

qo_horizon* equatorial_diamond(const Builder& b, const Notches& n, double c)
{
    const double S = b.s.s, m = n.top;
    const Ring p1 = b.side(S, S, m, S), p2 = b.flank(m, S, 0, S - m), p3 = b.flank(0, S - m, -m, S),
               p4 = b.side(-m, S, -S, S);
    Ring P;
    P.push_back({0.0, 0.0});
    join(P, {&p1, &p2, &p3, &p4});
    P[1].lon = 0.0;
    P.back().lat = 0.0;
    P.push_back({0.0, 0.0});
    Ring P2 = P, P3(P.rbegin(), P.rend()), P4(P.rbegin(), P.rend());
    for (Pt& p : P2)
        p = {-p.lon, -p.lat};
    for (Pt& p : P3)
        p.lat = -p.lat;
    for (Pt& p : P4)
        p.lon = -p.lon;
    const double s13 = c > -kQuarterPi ? c - kPi : c + kPi, s24 = c > kQuarterPi ? c - kPi : c + kPi;
    return records({{&P, s13, replicate_about(s13 + kQuarterPi, kQuarterPi)},
                    {&P2, s24, replicate_about(s24 - kQuarterPi, kQuarterPi)},
                    {&P3, s13, replicate_about(s13 + kQuarterPi, kQuarterPi)},
                    {&P4, s24, replicate_about(s24 - kQuarterPi, kQuarterPi)}});
}

qo_horizon* build(const qo_spheroid_ae* sph, const double* parm)
{
    Search s;
    if (!setup(sph, parm, true, s))
        return nullptr;
    const Notches n = notches(sph, s);
    const double S = s.h * 1e-6;
    const Builder b{sph, s, S / 2.0, S / 4.0};
    const double c = qo_delta(parm[2]);
    switch (s.aspect) {
    case Aspect::Polar:
        return polar(b, n.top, c);
    case Aspect::Oblique:
        return s.diamond ? oblique_diamond(b, n, c) : oblique_square(b, n, c);
    case Aspect::Equatorial:
        break;
    }
    return s.diamond ? equatorial_diamond(b, n, c) : equatorial_square(b, n, c);
}

}  // namespace

}  // namespace qo::hzn::peirce

extern "C" qo_horizon* qo_hzn_peirce_quincuncial_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    try {
        return qo::hzn::peirce::build(sph, parm);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const qo::hzn::peirce::EmptyPiece&) {
        return nullptr;
    }
}

#endif  // QUILLET_MORVANE_REVISION
