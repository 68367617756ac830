/* WKT reader: tokens, keyword and dimension words, one counting scan of the body (points,
 * parentheses, parts), then a second pass that reads the coordinates into working arrays.
 * Points are built with the point generator; lines and polygons are handed to the WKB reader
 * as the WKB of the coordinates read, so that the text and the WKB of one value are staged by
 * one code path (rings closed, sorted, cleaned where they cross or touch) and read alike. */
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "crs/core/qo_unicode.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/model/small_vector.h"
#include "shape/model/wkb.h"
#include "shape/model/wkt.h"

namespace {

// Points held in place by the working arrays; larger shapes move them to the heap.
constexpr size_t kInPlacePoints = 8;

enum class Tok { End, Open, Close, Comma, Word, Number, Bad };

struct Token {
    Tok kind = Tok::End;
    const char* start = nullptr;
    size_t length = 0;
};

bool is_blank(unsigned char c) { return c <= 0x20 || c >= 0x80; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Cuts tokens from a NUL-terminated text; every token knows where it starts and how long it is.
class Lexer {
public:
    explicit Lexer(const char* p) : p_(p) {}

    const char* position() const { return p_; }

    Token next()
    {
        while (*p_ && is_blank(static_cast<unsigned char>(*p_))) ++p_;
        Token t;
        t.start = p_;
        const char c = *p_;
        if (!c) return t;
        if (c == '(' || c == ')' || c == ',') {
            t.kind = c == '(' ? Tok::Open : c == ')' ? Tok::Close : Tok::Comma;
            ++p_;
        } else if (is_letter(c)) {
            while (is_letter(*p_)) ++p_;
            t.kind = Tok::Word;
        } else if (c == '+' || c == '-' || c == '.' || is_digit(c)) {
            t.kind = number() ? Tok::Number : Tok::Bad;
        } else {
            // Consume the stray character: every token moves the lexer on, so no loop over
            // tokens can stall on it.
            t.kind = Tok::Bad;
            ++p_;
        }
        t.length = static_cast<size_t>(p_ - t.start);
        return t;
    }

    Token peek()
    {
        const char* keep = p_;
        Token t = next();
        p_ = keep;
        return t;
    }

private:
    size_t digits()
    {
        size_t n = 0;
        while (is_digit(*p_)) ++p_, ++n;
        return n;
    }
    // sign? (digits ("." digits?)? | "." digits) (("e"|"E") sign? digits)?
    bool number()
    {
        if (*p_ == '+' || *p_ == '-') ++p_;
        size_t whole = digits();
        size_t fraction = 0;
        if (*p_ == '.') {
            ++p_;
            fraction = digits();
        }
        if (whole == 0 && fraction == 0) return false;
        if (*p_ == 'e' || *p_ == 'E') {
            ++p_;
            if (*p_ == '+' || *p_ == '-') ++p_;
            if (digits() == 0) return false;
        }
        return true;
    }

    const char* p_;
};

bool word_is(const Token& t, const char* w)
{
    const size_t n = std::strlen(w);
    if (t.kind != Tok::Word || t.length != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (lower(t.start[i]) != w[i]) return false;
    return true;
}

bool word_starts_with(const Token& t, const char* w)
{
    const size_t n = std::strlen(w);
    if (t.kind != Tok::Word || t.length < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (lower(t.start[i]) != w[i]) return false;
    return true;
}

// The Z and M part of dimension letters, -1 for any other: "M", "Z", "ZM" or "MZ" in any case.
int dims_of_letters(const char* p, size_t n)
{
    char a = n > 0 ? lower(p[0]) : 0, b = n > 1 ? lower(p[1]) : 0;
    if (n == 1 && a == 'm') return GEO_KIND_M;
    if (n == 1 && a == 'z') return GEO_KIND_Z;
    if (n == 2 && ((a == 'z' && b == 'm') || (a == 'm' && b == 'z'))) return GEO_KIND_Z | GEO_KIND_M;
    return -1;
}

// The kind keyword of the first word: its base kind and, in *glued, the Z and M part of the
// dimension letters written onto it ("POINTM", "POLYGONZM", as other tools write the spaced
// forms), -1 when the word is the keyword alone. GEO_KIND_GEOMETRY when the word is none of the
// six keywords, with or without those letters: any other ending ("POINTQ") is not read as a
// point of a guessed dimension.
int32_t keyword_kind(const Token& t, int* glued)
{
    static constexpr struct { const char* word; int32_t kind; } kKeywords[] = {
        {"point", GEO_KIND_POINT}, {"multipoint", GEO_KIND_MULTIPOINT}, {"linestring", GEO_KIND_LINESTRING},
        {"polygon", GEO_KIND_POLYGON}, {"multilinestring", GEO_KIND_MULTILINESTRING},
        {"multipolygon", GEO_KIND_MULTIPOLYGON}};
    *glued = -1;
    for (const auto& k : kKeywords) {
        if (!word_starts_with(t, k.word)) continue;
        const size_t n = std::strlen(k.word);
        if (t.length == n) return k.kind;
        *glued = dims_of_letters(t.start + n, t.length - n);
        if (*glued >= 0) return k.kind;
    }
    *glued = -1;
    return GEO_KIND_GEOMETRY;
}

// The Z and M part of the kind for a whole dimension word, -1 for any other token.
int dims_of(const Token& t)
{
    return t.kind == Tok::Word ? dims_of_letters(t.start, t.length) : -1;
}

struct Counts {
    int64_t points = 0;  // commas + 1
    int64_t opened = 0, closed = 0;
    int64_t depth_one = 0;  // ")" that bring the depth back to 1
    int64_t empties = 0;    // words EMPTY at depth 1 (empty members of a multi kind)
};

Counts scan(const char* p)
{
    Counts c;
    c.points = 1;
    int64_t depth = 0;
    for (; *p; ++p) {
        switch (*p) {
        case ',': ++c.points; break;
        case '(': ++c.opened, ++depth; break;
        case ')':
            ++c.closed, --depth;
            if (depth == 1) ++c.depth_one;
            break;
        default:
            if (is_letter(*p)) {
                const char* word = p;
                while (is_letter(p[1])) ++p;
                Token t{Tok::Word, word, static_cast<size_t>(p - word + 1)};
                if (depth == 1 && word_is(t, "empty")) ++c.empties;
            }
            break;
        }
    }
    return c;
}

// Nothing, or one word that agrees with "empty" over the shorter of the two and nothing after
// it but blanks.
bool rest_is_empty_word(const char* p)
{
    Lexer lex(p);
    const Token t = lex.next();
    if (t.kind == Tok::End) return true;
    if (t.kind != Tok::Word) return false;
    static constexpr char kEmpty[] = "empty";
    for (size_t i = 0; i < 5 && i < t.length; ++i)
        if (lower(t.start[i]) != kEmpty[i]) return false;
    return lex.next().kind == Tok::End;
}

bool to_double(const Token& t, double& out)
{
    if (t.kind != Tok::Number) return false;
    // The lexer has made sure of a plain decimal, which from_chars reads correctly rounded as
    // strtod does, without a copy or the locale. What it leaves (a leading '+', a value
    // beyond the range of the doubles) goes the C library's way below.
    const char* end = t.start + t.length;
    const std::from_chars_result r = std::from_chars(t.start + (t.start[0] == '+' ? 1 : 0), end, out);
    if (r.ec == std::errc() && r.ptr == end) return true;
    char small[64];
    std::string big;
    const char* s = small;
    if (t.length < sizeof small) {
        std::memcpy(small, t.start, t.length);
        small[t.length] = '\0';
    } else {
        big.assign(t.start, t.length);
        s = big.c_str();
    }
    out = qo_atod(s);
    if (out == 0) {
        for (size_t i = 0; i < t.length; ++i) {
            const char c = t.start[i];
            if (!(is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
                return false;
        }
    }
    return true;
}

// Working arrays of the reader, sized for P points and N parts.
struct Arrays {
    bool has_z = false, has_m = false;
    sgmodel::SmallVector<SgSimplePoint, kInPlacePoints> xy;
    sgmodel::SmallVector<double, kInPlacePoints> z, m;
    sgmodel::SmallVector<int32_t, kInPlacePoints> offsets;
    // Start of every point list of a polygon body (its rings).
    sgmodel::SmallVector<int32_t, kInPlacePoints> rings;
    int32_t count = 0;
};

class BodyReader {
public:
    BodyReader(Lexer& lex, Arrays& a, int64_t capacity) : lex_(lex), a_(a), capacity_(capacity) {}

    SgStatus point()
    {
        if (a_.count >= capacity_) return SG_TEXT_SYNTAX_ERROR;
        double v[4];
        int want = 2 + a_.has_z + a_.has_m;
        for (int i = 0; i < want; ++i) {
            const Token t = lex_.next();
            // A point without a measure is written with the measure NaN: it reads back so.
            if (a_.has_m && i == want - 1 && word_is(t, "nan")) {
                v[i] = std::numeric_limits<double>::quiet_NaN();
                continue;
            }
            if (!to_double(t, v[i])) return SG_TEXT_SYNTAX_ERROR;
        }
        const int32_t i = a_.count++;
        a_.xy[i] = SgSimplePoint{v[0], v[1]};
        int k = 2;
        if (a_.has_z) a_.z[i] = v[k++];
        if (a_.has_m) a_.m[i] = v[k];
        return SG_SUCCESS;
    }

    // "(" point { "," point } ")"; with wrapped (a multipoint), each point may be "(" point ")"
    // or the word EMPTY, an empty point, which adds nothing: a multipoint holds no empty point.
    SgStatus point_list(bool wrapped)
    {
        if (lex_.next().kind != Tok::Open) return SG_TEXT_SYNTAX_ERROR;
        for (;;) {
            if (wrapped && word_is(lex_.peek(), "empty")) {
                lex_.next();
            } else if (wrapped && lex_.peek().kind == Tok::Open) {
                lex_.next();
                if (SgStatus st = point()) return st;
                if (lex_.next().kind != Tok::Close) return SG_TEXT_SYNTAX_ERROR;
            } else if (SgStatus st = point()) {
                return st;
            }
            const Token t = lex_.next();
            if (t.kind == Tok::Close) return SG_SUCCESS;
            if (t.kind != Tok::Comma) return SG_TEXT_SYNTAX_ERROR;
        }
    }

    void start_part() { a_.offsets.push_back(a_.count); }
    void start_ring() { a_.rings.push_back(a_.count); }

private:
    Lexer& lex_;
    Arrays& a_;
    int64_t capacity_;
};

// "(" point list { "," point list } ")": the rings of one polygon, which start a part.
SgStatus read_rings(Lexer& lex, BodyReader& r)
{
    if (lex.next().kind != Tok::Open) return SG_TEXT_SYNTAX_ERROR;
    r.start_part();
    for (;;) {
        r.start_ring();
        if (SgStatus st = r.point_list(false)) return st;
        const Token t = lex.next();
        if (t.kind == Tok::Comma) continue;
        return t.kind == Tok::Close ? SG_SUCCESS : SG_TEXT_SYNTAX_ERROR;
    }
}

// Lists of point lists: polygon rings, multilinestring lines, multipolygon polygons. A member
// of a multilinestring or multipolygon may be the word EMPTY, an empty line or polygon, which
// adds nothing, as an empty point adds nothing to a multipoint.
SgStatus read_nested(Lexer& lex, BodyReader& r, int32_t base)
{
    if (base == GEO_KIND_POLYGON) return read_rings(lex, r);
    if (lex.next().kind != Tok::Open) return SG_TEXT_SYNTAX_ERROR;
    for (;;) {
        if (word_is(lex.peek(), "empty")) {
            lex.next();
        } else if (base == GEO_KIND_MULTILINESTRING) {
            r.start_part();
            if (SgStatus st = r.point_list(false)) return st;
        } else if (SgStatus st = read_rings(lex, r)) {
            return st;
        }
        const Token t = lex.next();
        if (t.kind == Tok::Close) return SG_SUCCESS;
        if (t.kind != Tok::Comma) return SG_TEXT_SYNTAX_ERROR;
    }
}

// With no dimension word: a third number after the first x and y makes the kind a Z kind.
bool first_point_has_third(const char* body)
{
    Lexer lex(body);
    Token t;
    do {
        t = lex.next();
    } while (t.kind != Tok::End && t.kind != Tok::Number);
    if (t.kind != Tok::Number || lex.next().kind != Tok::Number) return false;
    return lex.next().kind == Tok::Number;
}

// Lines and polygons are staged as the WKB reader stages them: the lines and rings read are
// written as the little-endian WKB of the value (the doubles as read, so nothing is rounded on the way) and
// read by the WKB reader, so that a text and the WKB of the same value read alike.
void put_u32(std::string& out, uint32_t v)
{
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out.append(reinterpret_cast<const char*>(b), 4);
}

void put_f64(std::string& out, double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(static_cast<unsigned char>(u >> (8 * i))));
}

SgStatus through_wkb(int32_t base, const Arrays& a, SgShape* shape)
{
    const uint32_t dims = (a.has_z ? 1000u : 0u) + (a.has_m ? 2000u : 0u);
    const int32_t parts = static_cast<int32_t>(a.offsets.size());
    const int32_t rings = static_cast<int32_t>(a.rings.size());
    const size_t point_bytes = 8u * (2 + a.has_z + a.has_m);
    std::string out;
    out.reserve(9 + 9 * static_cast<size_t>(parts) + 4 * static_cast<size_t>(rings) +
                point_bytes * static_cast<size_t>(a.count));
    auto header = [&](uint32_t code) {
        out.push_back('\1');
        put_u32(out, code + dims);
    };
    auto put_points = [&](int32_t from, int32_t to) {
        put_u32(out, static_cast<uint32_t>(to - from));
        for (int32_t i = from; i < to; ++i) {
            put_f64(out, a.xy[i].x);
            put_f64(out, a.xy[i].y);
            if (a.has_z) put_f64(out, a.z[i]);
            if (a.has_m) put_f64(out, a.m[i]);
        }
    };
    if (base == GEO_KIND_LINESTRING) {
        header(2);
        put_points(0, a.count);
    } else if (base == GEO_KIND_MULTILINESTRING) {
        header(5);
        put_u32(out, static_cast<uint32_t>(parts));
        for (int32_t p = 0; p < parts; ++p) {
            header(2);
            put_points(a.offsets[p], p + 1 < parts ? a.offsets[p + 1] : a.count);
        }
    }
    const bool multi = base == GEO_KIND_MULTIPOLYGON;
    if (multi) {
        header(6);
        put_u32(out, static_cast<uint32_t>(parts));
    }
    const bool areas = base == GEO_KIND_POLYGON || multi;
    int32_t ring = 0;
    for (int32_t p = 0; areas && p < parts; ++p) {
        const int32_t part_end = p + 1 < parts ? a.offsets[p + 1] : a.count;
        int32_t first_ring = ring, last_ring = ring;
        while (last_ring < rings && a.rings[last_ring] < part_end) ++last_ring;
        header(3);
        put_u32(out, static_cast<uint32_t>(last_ring - first_ring));
        for (; ring < last_ring; ++ring) put_points(a.rings[ring], ring + 1 < rings ? a.rings[ring + 1] : a.count);
    }
    if (out.size() > static_cast<size_t>(INT32_MAX)) return SG_TOO_MANY_POINTS;
    int32_t code = 0;
    return SgShapeFromWkbEx(reinterpret_cast<const unsigned char*>(out.data()), static_cast<int32_t>(out.size()),
                            &code, 0, shape);
}

SgStatus build(int32_t base, Arrays& a, SgShape* shape)
{
    const double* z = a.has_z ? a.z.data() : nullptr;
    const double* m = a.has_m ? a.m.data() : nullptr;
    switch (base) {
    case GEO_KIND_POINT:
    case GEO_KIND_MULTIPOINT: return SgShapeGeneratePoint(a.count, a.xy.data(), z, m, shape);
    default: return through_wkb(base, a, shape);
    }
}

SgStatus structure(int32_t base, const Counts& c, int64_t& parts)
{
    switch (base) {
    case GEO_KIND_POINT:
    case GEO_KIND_LINESTRING:
        if (c.opened > 1) return SG_TEXT_TOO_MANY_PARTS;
        parts = 1;
        return SG_SUCCESS;
    case GEO_KIND_MULTIPOINT:
        if (c.opened != 1 && c.depth_one != c.points - c.empties) return SG_TEXT_SYNTAX_ERROR;
        parts = c.points - c.empties;
        return SG_SUCCESS;
    case GEO_KIND_POLYGON:
        if (c.opened <= 1) return SG_TEXT_SYNTAX_ERROR;
        parts = 1;
        return SG_SUCCESS;
    case GEO_KIND_MULTILINESTRING:
        if (c.opened <= 1 && c.empties == 0) return SG_TEXT_SYNTAX_ERROR;
        parts = c.opened - 1;
        return SG_SUCCESS;
    default:
        if (c.opened <= 2 && c.empties == 0) return SG_TEXT_SYNTAX_ERROR;
        parts = c.depth_one;
        return SG_SUCCESS;
    }
}

SgStatus read_text(int32_t expected, const char* text, int32_t* found, SgShape* shape)
{
    Lexer lex(text);
    const Token keyword = lex.next();
    const Token after = lex.peek();
    int glued = -1;
    const int32_t base = keyword.kind == Tok::Word ? keyword_kind(keyword, &glued) : GEO_KIND_GEOMETRY;
    // Dimension letters glued on stand for the dimension word: "POINTZ" alone is "POINT Z", the
    // empty point Z, and a dimension word after them is left for the body, which refuses it.
    if (keyword.kind == Tok::End || (after.kind == Tok::End && glued < 0)) return SG_TEXT_SYNTAX_ERROR;
    int dims = glued;
    if (glued < 0) {
        dims = dims_of(after);
        if (dims >= 0) lex.next();
    }
    if (base == GEO_KIND_GEOMETRY) return SG_INVALID_GEOMETRY_TYPE;
    int32_t kind = base + (dims > 0 ? dims : 0);

    const char* body = lex.position();
    const Counts c = scan(body);
    if (c.opened != c.closed) return SG_TEXT_PAREN_MISMATCH;
    if (base == GEO_KIND_POINT && c.points != 1) return SG_TEXT_TOO_MANY_PARTS;
    int64_t points = c.points, parts = 0;
    if (c.opened == 0) {
        if (!rest_is_empty_word(body)) return SG_TEXT_SYNTAX_ERROR;
        points = 0;
    } else {
        if (SgStatus st = structure(base, c, parts)) return st;
        // Each EMPTY member stands between commas without a point of its own.
        if (base == GEO_KIND_MULTIPOINT || base == GEO_KIND_MULTILINESTRING || base == GEO_KIND_MULTIPOLYGON)
            points -= c.empties;
        // Fewer points than none: EMPTY members that no comma separates.
        if (points < 0) return SG_TEXT_SYNTAX_ERROR;
        if (dims < 0 && first_point_has_third(body)) kind += GEO_KIND_Z;
    }
    *found = kind;
    // A plain expected kind of one type takes text of that type with any z and m.
    if (S_kind_is_typed(expected) && S_kind_base(expected) == expected && S_kind_base(kind) != expected)
        return SG_SQL_TYPE_MISMATCH;
    if (points == 0 && c.opened == 0) return SgShapeMakeNil(shape);
    if (points > INT32_MAX / 2) return SG_TOO_MANY_POINTS;

    Arrays a;
    a.has_z = S_kind_has_z(kind);
    a.has_m = S_kind_has_m(kind);
    try {
        a.xy.resize(points);
        if (a.has_z) a.z.resize(points);
        if (a.has_m) a.m.resize(points);
        a.offsets.reserve(static_cast<size_t>(parts));
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    BodyReader r(lex, a, points);
    const bool one_list = base == GEO_KIND_POINT || base == GEO_KIND_MULTIPOINT || base == GEO_KIND_LINESTRING;
    SgStatus st = one_list ? r.point_list(base == GEO_KIND_MULTIPOINT) : read_nested(lex, r, base);
    if (st) return st;
    if (a.count != points || lex.next().kind != Tok::End) return SG_TEXT_SYNTAX_ERROR;
    // A multi kind of empty members only is its empty geometry.
    if (points == 0) return SgShapeMakeNil(shape);
    return build(base, a, shape);
}

}  // namespace

extern "C" {

SgStatus SgShapeFromText(int32_t expected, const char* text, int32_t* found, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!text || !found) return SG_INVALID_POINTER;
    if (!shape->coordref) return SG_INVALID_COORDREF_OBJECT;
    try {
        return read_text(expected, text, found, shape);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    } catch (...) {
        return SG_SHAPE_INTEGRITY_ERROR;
    }
}

}  // extern "C"
