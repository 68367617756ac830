/* The relation language: compiled programs byte for byte, the texts the compiler refuses and
 * the program limits; the stack machine on matrices filled by hand, on hand-filled hybrid
 * records and on the relations of real shapes; the branch logic of AND, OR and XOR against a
 * plain evaluation of random expressions; and the predicates of the shape interface. */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "relation_fixtures.h"
#include "shape/kernel/sg_relation_language.h"

namespace {

using reltest::wkt;
using Bytes = std::vector<int>;

// What one call of the compiler left behind, copied out so that a test can compare it after the
// program has been freed. A refused text leaves bytes empty and release 0.
struct Compiled {
    SgStatus status = SG_SUCCESS;
    Bytes bytes; /* up to and including the terminating 0 */
    // What SgCodeRelease answers for the program; it stays 0 when there is none to ask about.
    int release = 0;
};

// Compiles text and copies the program up to its first 0 byte. No operand may therefore be 0, or
// the copy would end early and the byte comparison would miss the rest.
Compiled compile(const char* text)
{
    Compiled c;
    // An address the compiler cannot hand out. If it is still there after the call, the out
    // pointer was never written, and it must be neither read nor freed, hence the early return
    // below.
    SgCode* code = reinterpret_cast<SgCode*>(1);
    c.status = SgCompareCompile(text, &code);
    if (code == reinterpret_cast<SgCode*>(1)) {
        c.status = -1; /* the out pointer was not cleared */
        return c;
    }
    if (code) {
        for (const SgCode* p = code;; ++p) {
            c.bytes.push_back(*p);
            if (!*p) break;
        }
        // The release is read from the program itself, so this has to come before SgCodeFree.
        c.release = SgCodeRelease(code);
    }
    SgCodeFree(code);
    return c;
}

/* A matrix from the nine-letter order II IB IE BI BB BE EI EB EE (F: the parts do not meet). */
SgRelationMatrix matrix(const char* text)
{
    // The table turns positions in the text into cell indexes, so the text order holds whatever
    // the SG_RM_ values are. In "0F2FF1FF2" the third letter, 2, goes to SG_RM_IE and the sixth,
    // 1, to SG_RM_BE.
    static const int order[9] = {SG_RM_II, SG_RM_IB, SG_RM_IE, SG_RM_BI, SG_RM_BB,
                                 SG_RM_BE, SG_RM_EI, SG_RM_EB, SG_RM_EE};
    SgRelationMatrix m;
    // Takes F and digits only, and at least nine of them. The pattern letters T and * belong to
    // RELATE texts; here they would turn into meaningless dimensions, T into 36.
    for (int k = 0; k < 9; ++k) m.cell[order[k]] = text[k] == 'F' ? -1 : text[k] - '0';
    return m;
}

/* The program of text run on a matrix and mask for shapes of the given entity types. */
int run(const char* text, int e1, int e2, const char* cells, SgRelationMask mask = SG_REL_COMPUTED)
{
    SgCode* code = nullptr;
    // A text that does not compile answers -99999, a value no row expects from the interpreter, so
    // a compiler refusal cannot pass for a 0, a 1 or a status.
    if (SgCompareCompile(text, &code) != SG_SUCCESS) return -99999;
    const SgRelationMatrix m = matrix(cells);
    const int r = SgEvaluateRelation(e1, e2, mask, &m, code);
    SgCodeFree(code);
    return r;
}

constexpr int P = SG_ENTITY_POINT, L = SG_ENTITY_LINE, A = SG_ENTITY_AREA;

// Fixes the exact encoding, so any change to opcodes, operand bytes or jump targets shows up here.
// Several spellings must give one program: "G1 = G2", "G1 == G2" and "(G1 IDENTICAL G2)" all give
// 16, 0x84, 28, 0.
TEST(RelationCompiler, ProgramsByteForByte)
{
    // The operand byte keeps the order of the shapes: 0x84 with G1 first, 0x48 with G2 first.
    // Operands of 13 and 14 are positions counted from the start of the program: in the IN AND
    // TOUCH OR DISJOINT row both are 10, where the 28 stands. The release is 2 only in the row
    // whose RELATE pattern contains digits.
    const struct {
        const char* text;
        Bytes program;
        int release;
    } cases[] = {
        {"g1 disjoint g2", {21, 0x84, 28, 0}, 1},
        {"G2 CONTAIN G1", {15, 0x48, 28, 0}, 1},
        {"TOUCH(G1,G2) = FALSE", {18, 0x84, 27, 28, 0}, 1},
        {"G1 NOT TOUCH G2", {18, 0x84, 27, 28, 0}, 1},
        {"TOUCH(G1,G2) != TRUE", {18, 0x84, 27, 28, 0}, 1},
        {"TOUCH(G1,G2) != FALSE", {18, 0x84, 28, 0}, 1},
        {"G1 = G2", {16, 0x84, 28, 0}, 1},
        {"= (G1, G2) = TRUE", {16, 0x84, 28, 0}, 1},
        {"G1 NOT = G2", {16, 0x84, 27, 28, 0}, 1},
        {"(G1 IDENTICAL G2)", {16, 0x84, 28, 0}, 1},
        {"DIM(G1) = AREA", {25, 8, 3, 6, 28, 0}, 1},
        {"DIM(G1.INTERIOR, G2.BOUNDARY) >= LINEAR", {26, 0xA5, 2, 7, 28, 0}, 1},
        {"NIL < DIM(G2.EXTERIOR)", {4, 25, 7, 11, 28, 0}, 1},
        {"POINT != LINEAR", {1, 2, 9, 28, 0}, 1},
        {"TOPOFORM = TRUE", {24, 28, 0}, 1},
        {"G1.BOUNDARY INTERSECTS G2.EXTERIOR", {22, 0x97, 28, 0}, 1},
        {"INTERSECTION(G2.INTERIOR, G1) = TRUE", {22, 0x68, 28, 0}, 1},
        {"G1 INSIDE G2", {17, 0x84, 28, 0}, 1},
        {"G1 CROSSES G2", {19, 0x84, 28, 0}, 1},
        {"G1 OVERLAPS G2", {20, 0x84, 28, 0}, 1},
        {"G1 =@ G2", {17, 0x84, 28, 0}, 1},
        {"G1 =! G2", {21, 0x84, 28, 0}, 1},
        {"G1 =& G2", {20, 0x84, 28, 0}, 1},
        {"G1 =* G2", {18, 0x84, 28, 0}, 1},
        {"G1 =/ G2", {19, 0x84, 28, 0}, 1},
        {"G1 =? G2", {22, 0x84, 28, 0}, 1},
        {"G1 == G2", {16, 0x84, 28, 0}, 1},
        {"RELATE(G1,G2,'T*****FF*')", {23, 0x80, 0x04, 0x28, 28, 0}, 1},
        {"RELATE(G1,G2,'0FFFFFFF2')", {23, 0x40, 0x80, 0x08, 0x80, 0x04, 28, 0}, 2},
        {"relate(g1, g2, \"t*f**f***\")", {23, 0x02, 0x06, 0x80, 28, 0}, 1},
        {"G1 IN G2 AND G1 TOUCH G2 OR G1 DISJOINT G2", {17, 0x84, 14, 10, 18, 0x84, 13, 10, 21, 0x84, 28, 0}, 1},
        {"G1 IN G2 XOR G1 TOUCH G2", {17, 0x84, 5, 18, 0x84, 12, 28, 0}, 1},
        /* OR binds tighter than AND: the OR is decided into the AND's second term. */
        {"G1 IN G2 OR G1 TOUCH G2 AND G1 CROSS G2", {17, 0x84, 13, 8, 18, 0x84, 14, 10, 19, 0x84, 28, 0}, 1},
        /* A decided OR enters the XOR at its push. */
        {"G1 IN G2 OR G1 TOUCH G2 XOR G1 CROSS G2", {17, 0x84, 13, 6, 18, 0x84, 5, 19, 0x84, 12, 28, 0}, 1},
        /* The AND inside parentheses lands on the XOR's combining instruction. */
        {"G1 IN G2 XOR (G1 TOUCH G2 AND G1 CROSS G2)", {17, 0x84, 5, 18, 0x84, 14, 9, 19, 0x84, 12, 28, 0}, 1},
        {"((G1 IN G2))", {17, 0x84, 28, 0}, 1},
    };
    for (const auto& c : cases) {
        const Compiled got = compile(c.text);
        // Stops at the first text that fails to compile, since its bytes and release would say
        // nothing.
        ASSERT_EQ(got.status, SG_SUCCESS) << c.text;
        EXPECT_EQ(got.bytes, c.program) << c.text;
        EXPECT_EQ(got.release, c.release) << c.text;
    }
}

/* RELATE with G2 first speaks of the transposed pattern. */
TEST(RelationCompiler, RelateWithG2FirstTransposes)
{
    // Each pair is a pattern and its transpose, with IB and BI, IE and EI, BE and EB exchanged.
    // "0FF1FF212" has BI 1, EI 2 and EB 1, which move to IB, IE and BE and give "012FF1FF2". The
    // first pattern is its own transpose.
    const char* patterns[][2] = {{"T*F**FFF*", "T*F**FFF*"}, {"0FF1FF212", "012FF1FF2"}, {"TTFF**F*T", "TFFT**F*T"}};
    for (const auto& p : patterns) {
        const Compiled a = compile((std::string("RELATE(G2,G1,'") + p[0] + "')").c_str());
        const Compiled b = compile((std::string("RELATE(G1,G2,'") + p[1] + "')").c_str());
        ASSERT_EQ(a.status, SG_SUCCESS) << p[0];
        EXPECT_EQ(a.bytes, b.bytes) << p[0];
    }
}

// Many of these are one step away from a text that compiles: "(G1 IDENTICAL G2)" is accepted but
// "(G1 = G2)" is not, "TOUCH(G1,G2) = FALSE" is but the bare "TOUCH(G1,G2)" is not, and a pattern
// needs exactly nine letters, neither eight nor ten.
TEST(RelationCompiler, RefusedTexts)
{
    const char* texts[] = {
        "G1 INTERSECT G1", "G1.BOUNDARY TOUCH G2", "DIM(G1) = 2", "(G1 = G2)", "RELATE(G1,G2,'T*****FF')",
        "RELATE(G1,G2,'T*****FF**')", "G1\tIN G2", "", "   ", "G1 IN", "G1 IN G2 AND", "G1 IN G2 G1",
        "(G1 IN G2", "G1 IN G2)", "G1 TOPOFORM G2", "G1.BOUNDARY", "BOUNDARY IN G2", "G1 IN G2.INTERIOR",
        "RELATE(G1.BOUNDARY,G2,'T********')", "RELATE(G1,G1,'T********')", "RELATE(G1,G2,'T*X******')",
        "RELATE(G1,G2,'T********", "G1 ! G2", "G1 IN G2 # G1 IN G2", "TOUCH(G1,G2)", "TOUCH(G1,G2) = AREA",
        "DIM(G1,G1.BOUNDARY) = POINT", "DIM(G1) = G2", "G1 NOT EQUAL G2", "INTERSECTIONS(G1,G2) = TRUE",
        "G1 CONTAINSSOMETHING G2", "'T********'", "G1 IN G2) AND (G1 IN G2 AND",
    };
    for (const char* t : texts) {
        const Compiled c = compile(t);
        // This also checks that a refusal clears the out pointer, because compile reports an
        // untouched one as -1.
        EXPECT_EQ(c.status, SG_NO_RESULT) << '"' << t << '"';
        EXPECT_TRUE(c.bytes.empty()) << t;
    }
    // Null arguments get a status of their own, apart from the SG_NO_RESULT of a bad text, and a
    // null text still has to clear the out pointer.
    SgCode* code = reinterpret_cast<SgCode*>(1);
    EXPECT_EQ(SgCompareCompile(nullptr, &code), SG_INVALID_POINTER);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(SgCompareCompile("G1 IN G2", nullptr), SG_INVALID_POINTER);
    SgCodeFree(nullptr);
}

// Joins n copies of term with n - 1 connectors; n below 2 gives the single term.
std::string repeat(const std::string& term, const std::string& connector, int n)
{
    std::string s = term;
    for (int k = 1; k < n; ++k) s += " " + connector + " " + term;
    return s;
}

/* The limits of the program format: the return instruction within 256 bytes, nesting below
 * 100 and 106 connector records, each XOR counting twice. */
TEST(RelationCompiler, ProgramLimits)
{
    /* n ORed terms put the return at 4n - 2. */
    EXPECT_EQ(compile(repeat("G1 IN G2", "OR", 64).c_str()).status, SG_SUCCESS);
    // A term takes two bytes and an OR two more, so 64 terms put the return at 254 and the
    // terminating 0 at 255. With 65 terms the return would fall on 258, outside the 256 bytes.
    EXPECT_EQ(compile(repeat("G1 IN G2", "OR", 65).c_str()).status, SG_NO_RESULT);
    // XOR chains reach the record limit long before the byte limit. 54 terms have 53 XORs and so
    // 106 records, the most allowed; 55 terms need 108, although their return would stand only at
    // 218.
    EXPECT_EQ(compile(repeat("G1 IN G2", "XOR", 54).c_str()).status, SG_SUCCESS);
    EXPECT_EQ(compile(repeat("G1 IN G2", "XOR", 55).c_str()).status, SG_NO_RESULT);
    const auto nested = [](int n) { return std::string(n, '(') + "G1 IN G2" + std::string(n, ')'); };
    // 98 pairs of parentheses around a term are the deepest nesting accepted; one pair more is
    // refused.
    EXPECT_EQ(compile(nested(98).c_str()).status, SG_SUCCESS);
    EXPECT_EQ(compile(nested(99).c_str()).status, SG_NO_RESULT);
    const Compiled longest = compile(repeat("G1 IN G2", "OR", 64).c_str());
    ASSERT_EQ(longest.bytes.size(), 256u);
    EXPECT_EQ(longest.bytes[254], SG_OP_RETURN_TRUTH);
    // Position 3 is the operand of the first OR, after the two bytes of its term and the OR
    // itself.
    EXPECT_EQ(longest.bytes[3], 254); /* every OR lands on it */
}

/* Random expressions of true and false terms, compiled and run, against a plain evaluation
 * in which OR and XOR bind alike from left to right and AND binds loosest. */
class Expressions {
public:
    // The seed fixes the sequence of expressions, so a failure can be repeated with the same
    // standard library.
    explicit Expressions(uint32_t seed) : rng_(seed) {}

    /* Writes an expression into text and answers its value. */
    bool make(std::string& text, int depth = 0)
    {
        // One to four terms, joined by n - 1 connectors. The text is appended to, so the outermost
        // caller must pass an empty string, while the recursive calls rely on it to write between
        // the parentheses.
        const int n = pick(1, 4);
        std::vector<bool> values;
        std::vector<int> ops; /* 0 OR, 1 XOR, 2 AND */
        for (int k = 0; k < n; ++k) {
            if (k > 0) {
                ops.push_back(pick(0, 2));
                text += ops.back() == 0 ? " OR " : ops.back() == 1 ? " XOR " : " AND ";
            }
            // About one term in four becomes a parenthesised expression. The depth check ends the
            // recursion after three levels, and the value of the inner expression counts as a
            // single term outside.
            if (depth < 3 && pick(0, 3) == 0) {
                text += "(";
                values.push_back(make(text, depth + 1));
                text += ")";
            } else {
                const bool v = pick(0, 1);
                // Both terms compare fixed dimensions, so their truth is known here without a
                // matrix or shapes.
                text += v ? "POINT < AREA" : "AREA < POINT";
                values.push_back(v);
            }
        }
        /* Split at the ANDs; within each run fold OR and XOR from the left. */
        bool result = true, run = values[0];
        // run holds the value of the terms since the last AND, result the conjunction of the runs
        // already closed. For true XOR true OR true AND false, run goes true, false, true; the AND
        // moves that into result and starts run at false, so the answer is false.
        for (size_t k = 0; k < ops.size(); ++k) {
            const bool v = values[k + 1];
            if (ops[k] == 2) {
                result = result && run;
                run = v;
            } else {
                run = ops[k] == 0 ? (run || v) : (run != v);
            }
        }
        // The last run has no AND after it to close it, so it is joined here.
        return result && run;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::mt19937 rng_;
};

TEST(RelationInterpreter, ConnectorsAgreeWithPlainEvaluation)
{
    Expressions gen(7);
    // The interpreter wants a matrix, but its cells do not matter here, because the terms compare
    // only named dimensions.
    const SgRelationMatrix m = matrix("FFFFFFFF2");
    int checked = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        const bool want = gen.make(text);
        SgCode* code = nullptr;
        const SgStatus st = SgCompareCompile(text.c_str(), &code);
        // Only long texts may be refused. A term has 12 characters and the shortest connector 4,
        // so 150 characters hold at most nine terms, far below the program limits; a refusal of
        // such a text is a real failure.
        if (st == SG_NO_RESULT && text.size() > 150) continue; /* may exceed the program limit */
        ASSERT_EQ(st, SG_SUCCESS) << text;
        EXPECT_EQ(SgEvaluateRelation(P, P, SG_REL_COMPUTED, &m, code), want ? 1 : 0) << text;
        SgCodeFree(code);
        ++checked;
    }
    // Keeps the skip above from emptying the test: of the 3000 expressions more than 2500 must
    // have been run.
    EXPECT_GT(checked, 2500);
}

TEST(RelationInterpreter, InstructionsOnFilledMatrices)
{
    const struct {
        const char* text;
        // The types matter beside the cells: a crossing of two lines is told from an overlap by
        // the dimension of II, 0 against 1, while for two areas an II of 2 is an overlap.
        int e1, e2;
        const char* cells;
        int want;
    } cases[] = {
        /* An area and a point inside it. */
        {"G1 CONTAIN G2", A, P, "0F2FF1FF2", 1},
        {"G2 CONTAIN G1", A, P, "0F2FF1FF2", 0},
        {"G2 IN G1", A, P, "0F2FF1FF2", 1},
        {"G1 IN G2", A, P, "0F2FF1FF2", 0},
        {"G1 INTERSECT G2", A, P, "0F2FF1FF2", 1},
        {"G1 DISJOINT G2", A, P, "0F2FF1FF2", 0},
        {"G1 TOUCH G2", A, P, "0F2FF1FF2", 0},
        /* An area and a point on its boundary. */
        {"G1 TOUCH G2", A, P, "FF20F1FF2", 1},
        {"G1.BOUNDARY INTERSECT G2", A, P, "FF20F1FF2", 1},
        {"G1.INTERIOR INTERSECT G2", A, P, "FF20F1FF2", 0},
        {"DIM(G1.BOUNDARY, G2) = POINT", A, P, "FF20F1FF2", 1},
        {"DIM(G2, G1.BOUNDARY) = POINT", A, P, "FF20F1FF2", 1},
        {"DIM(G1, G2.EXTERIOR) = AREA", A, P, "FF20F1FF2", 1},
        /* Two lines crossing, two lines sharing a stretch, two overlapping areas. */
        {"G1 CROSS G2", L, L, "0F1FF0102", 1},
        {"G1 OVERLAP G2", L, L, "0F1FF0102", 0},
        {"G1 OVERLAP G2", L, L, "1010F0102", 1},
        {"G1 CROSS G2", L, L, "1010F0102", 0},
        {"G1 OVERLAP G2", A, A, "212101212", 1},
        {"G1 CROSS G2", A, A, "212101212", 0},
        /* A line across an area. */
        {"G1 CROSS G2", L, A, "101FF0212", 1},
        {"G2 CROSS G1", L, A, "101FF0212", 1},
        /* Identity is the mask's. */
        {"G1 = G2", A, A, "2FFF1FFF2", 0},
        {"G1 IDENTICAL G2", A, A, "2FFF1FFF2", 1},
        /* Dimensions of the shapes and their parts. */
        {"DIM(G1.BOUNDARY) = NULL", P, A, "FF0FFF212", 1},
        {"DIM(G2.BOUNDARY) = LINEAR", P, A, "FF0FFF212", 1},
        {"DIM(G2) > DIM(G1)", P, A, "FF0FFF212", 1},
        {"DIM(G1.EXTERIOR) = AREA", P, A, "FF0FFF212", 1},
        {"RELATE(G1,G2,'FF0FFF212')", P, A, "FF0FFF212", 1},
        {"RELATE(G1,G2,'FF*FFF***')", P, A, "FF0FFF212", 1},
        {"RELATE(G1,G2,'FFTFFFTTT')", P, A, "FF0FFF212", 1},
        {"RELATE(G1,G2,'FF1FFF212')", P, A, "FF0FFF212", 0},
        {"RELATE(G1,G2,'TF0FFF212')", P, A, "FF0FFF212", 0},
        {"RELATE(G2,G1,'FFFFF0FF0')", P, A, "FF0FFF212", 0},
        {"RELATE(G2,G1,'FF2FF10F2')", P, A, "FF0FFF212", 1},
    };
    for (const auto& c : cases) {
        // Both identity rows run the same instruction on the same matrix; only the text with
        // IDENTICAL gets the bit. That "G1 = G2" answers 0 without it shows that equality is not
        // worked out from the cells.
        const SgRelationMask mask = SG_REL_COMPUTED | (std::string(c.text).find("IDENTICAL") != std::string::npos
                                                           ? SG_REL_IDENTICAL
                                                           : 0);
        EXPECT_EQ(run(c.text, c.e1, c.e2, c.cells, mask), c.want) << c.text << " on " << c.cells;
    }
}

TEST(RelationInterpreter, RunsAndStatuses)
{
    const SgRelationMatrix m = matrix("0F2FF1FF2");
    // A null program answers yes, so a caller has to check the compiler's status before it trusts
    // the answer.
    EXPECT_EQ(SgEvaluateRelation(A, P, SG_REL_COMPUTED, &m, nullptr), 1);
    // Without SG_REL_COMPUTED in the mask the predicate answers 0, though the cells would give 1;
    // the identity bit alone does not stand in for it.
    EXPECT_EQ(run("G1 CONTAIN G2", A, P, "0F2FF1FF2", 0), 0);
    EXPECT_EQ(run("G1 CONTAIN G2", A, P, "0F2FF1FF2", SG_REL_IDENTICAL), 0);
    EXPECT_EQ(run("G1 CONTAIN G2", SG_ENTITY_NIL, P, "0F2FF1FF2"), SG_INVALID_ENTITY_TYPE);
    // The multipart flag and the line subtype must not change the answer.
    EXPECT_EQ(run("G1 CONTAIN G2", A | SG_ENTITY_MULTIPART, SG_ENTITY_SIMPLE_LINE, "0F2FF1FF2"), 1);

    /* 255 pushes fit the stack; the 256th fills it. */
    for (int pushes : {255, 256}) {
        // Built by hand, since the stack is to be filled without any comparison emptying it.
        // Nothing here decides a truth, so the expected answer of 1 is the one a null program
        // gives.
        std::vector<SgCode> code(static_cast<size_t>(pushes), SG_OP_PUSH_AREA_DIM);
        code.push_back(SG_OP_RETURN_TRUTH);
        code.push_back(0);
        EXPECT_EQ(SgEvaluateRelation(A, P, SG_REL_COMPUTED, &m, code.data()), pushes == 255 ? 1 : SG_NO_RESULT);
    }
    /* Comparing with too few values on the stack. */
    const SgCode underflow[] = {SG_OP_PUSH_NIL, SG_OP_COMPARE_EQ, SG_OP_RETURN_TRUTH, 0};
    EXPECT_EQ(SgEvaluateRelation(A, P, SG_REL_COMPUTED, &m, underflow), SG_NO_RESULT);
    /* A pattern cut short by the end of the program. */
    const SgCode cut[] = {SG_OP_RELATE, 0x80, 0x04, 0};
    EXPECT_EQ(SgEvaluateRelation(A, P, SG_REL_COMPUTED, &m, cut), SG_NO_RESULT);
}

/* The interpreter on the relations the engine computes. */
TEST(RelationInterpreter, RelationsOfShapes)
{
    // Here matrix and mask both come from the engine. The "G1 = G2" row thus checks that the
    // identity bit is set for one square written from two different starting corners.
    const struct {
        const char* text;
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"G1 CONTAIN G2", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POINT (5 5)", 1},
        {"G2 CONTAIN G1", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POINT (5 5)", 0},
        {"TOPOFORM = TRUE", "LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", 0},
        {"TOPOFORM = TRUE", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))",
         1},
        {"G1 TOUCH G2", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))", 1},
        {"DIM(G1.BOUNDARY) = NULL", "POINT (1 1)", "POINT (2 2)", 1},
        {"G1 = G2", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((0 10, 0 0, 10 0, 10 10, 0 10))", 1},
        {"DIM(G1, G2) = LINEAR", "LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", 0},
        {"DIM(G1, G2) = POINT", "LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", 1},
        {"G1 CROSS G2 AND NOT TOPOFORM = TRUE", "LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", -99999},
    };
    for (const auto& c : cases) {
        auto a = wkt(c.a), b = wkt(c.b);
        ASSERT_TRUE(a && b) << c.a << " | " << c.b;
        SgRelationMatrix m;
        SgRelationMask mask = 0;
        ASSERT_EQ(SgShapeFindRelation(a.get(), b.get(), &m, &mask), SG_SUCCESS) << c.a << " | " << c.b;
        SgCode* code = nullptr;
        const SgStatus st = SgCompareCompile(c.text, &code);
        // The status has to be tested first: a refused text leaves a null program, which would
        // answer 1. The last row expects this marker, because NOT cannot stand before a term.
        const int got = st == SG_SUCCESS ? SgEvaluateRelation(a->entity, b->entity, mask, &m, code) : -99999;
        SgCodeFree(code);
        EXPECT_EQ(got, c.want) << c.text << ": " << c.a << " | " << c.b;
    }
}

/* Hybrid records filled by hand: slot matrices and which slots were computed. */
struct Hybrid {
    // Zeroed, so every slot starts as not computed. The zeroed cells would read as dimension 0,
    // which is why the mask must decide whether a slot counts.
    SgHybridRelation h = {};
    // Returns the record itself, so that several slots can be filled in one statement.
    Hybrid& slot(int s, const char* cells, SgRelationMask extra = 0)
    {
        h.matrix[s] = matrix(cells);
        h.mask[s] = SG_REL_COMPUTED | extra;
        return *this;
    }
    // Works like the free run, with the same marker for a refused text, but hands the whole record
    // to the hybrid interpreter.
    int run(const char* text, int e1, int e2) const
    {
        SgCode* code = nullptr;
        if (SgCompareCompile(text, &code) != SG_SUCCESS) return -99999;
        const int r = SgsEvaluateHybridRelation(e1, e2, &h, code);
        SgCodeFree(code);
        return r;
    }
};

TEST(RelationInterpreter, HybridRecords)
{
    /* A line and an area: the true lines in slot 6 run across the area, the standing points
     * in slot 3 lie inside it. */
    Hybrid across;
    across.slot(6, "101FF0212").slot(3, "0FFFFF212");
    /* A line standing on one point inside the area only (slot 3). */
    Hybrid standing;
    standing.slot(3, "0FFFFF212");
    /* Two lines: true lines apart (slot 0), standing point of the first on the second (slot 1). */
    Hybrid lines;
    lines.slot(0, "FF1FF0102").slot(1, "0FFFFF102");
    // A predicate has to weigh all the slots of its pair of types: the line across the area is not
    // inside it, although its standing point is. RELATE needs a single matrix, so two computed
    // slots give SG_DAZ_MULTIPLE_MATRICES and one slot gives an answer.
    const struct {
        const Hybrid* h;
        const char* text;
        int e1, e2;
        int want;
    } cases[] = {
        {&across, "G1 OVERLAP G2", L, A, SG_INCOMPATIBLE_SHAPES},
        {&across, "G1 CROSS G2", L, A, 1},
        {&across, "G1 IN G2", L, A, 0},
        {&across, "G2 CONTAIN G1", L, A, 0},
        {&across, "G1 INTERSECT G2", L, A, 1},
        {&across, "G1 DISJOINT G2", L, A, 0},
        {&across, "G1 TOUCH G2", L, A, 0},
        {&across, "RELATE(G1,G2,'T********')", L, A, SG_DAZ_MULTIPLE_MATRICES},
        {&across, "DIM(G1, G2) = LINEAR", L, A, SG_NO_RESULT},
        {&across, "DIM(G1) = LINEAR", L, A, 1},
        {&across, "TOPOFORM = TRUE", L, A, 1},
        {&standing, "G1 IN G2", L, A, 1},
        {&standing, "G2 CONTAIN G1", L, A, 1},
        {&standing, "G1 CONTAIN G2", L, A, 0},
        {&standing, "G1 CROSS G2", L, A, 0},
        {&standing, "RELATE(G1,G2,'0FFFFF212')", L, A, 1},
        {&standing, "RELATE(G1,G2,'T*F**F***')", L, A, 1},
        {&standing, "G2 CONTAIN G1", A, L, 1}, /* slots 4 and 7 hold nothing: vacuously true */
        {&lines, "G1 OVERLAP G2", L, L, 0},
        {&lines, "G1 CROSS G2", L, L, 0},
        {&lines, "G1 DISJOINT G2", L, L, 0},
        {&lines, "G1 TOUCH G2", L, L, 0},
        {&lines, "G1 = G2", L, L, 0},
        /* Pairs without a line refuse the shape predicates. */
        {&standing, "G1 CONTAIN G2", P, A, SG_NO_RESULT},
        {&standing, "G1 TOUCH G2", A, A, SG_NO_RESULT},
        {&standing, "G1 = G2", P, P, SG_NO_RESULT},
        {&standing, "G1 INTERSECT G2", P, A, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.h->run(c.text, c.e1, c.e2), c.want) << c.text;

    // With no slot computed RELATE has no matrix to test, IN finds nothing that speaks against it
    // and answers 1, yet DISJOINT answers 0.
    const Hybrid empty;
    EXPECT_EQ(empty.run("RELATE(G1,G2,'FF*FF****')", L, A), SG_NO_RESULT);
    EXPECT_EQ(empty.run("G1 DISJOINT G2", L, A), 0);
    EXPECT_EQ(empty.run("G1 IN G2", L, A), 1);
}

/* --- Predicates of the shape interface ----------------------------------------------------- */

TEST(RelationPredicates, AnswersOfEachPredicate)
{
    using Predicate = int (*)(SgShape*, SgShape*);
    // Each row is asked twice, through the predicate function and through its text, and both must
    // give the same answer. In the multipoint row the extents overlap though no points coincide,
    // so comparing extents cannot settle it.
    const char* sq = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
    const struct {
        Predicate f;
        const char* text;
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {SgShapeIsContaining, "G1 CONTAIN G2", sq, "POINT (5 5)", 1},
        {SgShapeIsContaining, "G1 CONTAIN G2", "POINT (5 5)", sq, 0},
        {SgShapeIsWithin, "G1 IN G2", "POINT (5 5)", sq, 1},
        {SgShapeIsWithin, "G1 IN G2", "POINT (50 5)", sq, 0},
        {SgShapeIsTouching, "G1 TOUCH G2", "POINT (10 5)", sq, 1},
        {SgShapeIsTouching, "G1 TOUCH G2", "POINT (5 5)", sq, 0},
        {SgShapeIsDisjoint, "G1 DISJOINT G2", "POINT (50 5)", sq, 1},
        {SgShapeIsDisjoint, "G1 DISJOINT G2", "POINT (10 5)", sq, 0},
        {SgShapeIsCrossing, "G1 CROSS G2", "LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", 1},
        {SgShapeIsOverlapping, "G1 OVERLAP G2", sq, "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", 1},
        {SgShapeIsOverlapping, "G1 OVERLAP G2", sq, "POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))", 0},
        {SgShapeIsDisjoint, "G1 DISJOINT G2", "MULTIPOINT ((1 1), (30 30))", "MULTIPOINT ((2 2), (31 31))", 1},
    };
    for (const auto& c : cases) {
        auto a = wkt(c.a), b = wkt(c.b);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(c.f(a.get(), b.get()), c.want) << c.text << ": " << c.a << " | " << c.b;
        // Starts at a value that is no answer, so a call that succeeds without writing is noticed.
        int answer = -1;
        EXPECT_EQ(SgShapeRelation(a.get(), b.get(), 0, c.text, &answer), SG_SUCCESS);
        EXPECT_EQ(answer, c.want) << c.text << ": " << c.a << " | " << c.b;
    }
}

// The predicates return a plain int and answer 0 on failure, SgShapeIsDisjoint included. A 0 from
// it therefore does not prove that the shapes meet; SgShapeRelation is the call that reports the
// reason.
TEST(RelationPredicates, FailuresFoldIntoNo)
{
    auto sq = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    auto inside = wkt("POINT (5 5)");
    auto elsewhere = wkt("POINT (5 5)", 10); /* another coordinate reference */
    auto nil = wkt("POINT EMPTY");
    ASSERT_TRUE(sq && inside && elsewhere && nil);
    int (*predicates[])(SgShape*, SgShape*) = {SgShapeIsDisjoint, SgShapeIsOverlapping, SgShapeIsCrossing,
                                               SgShapeIsContaining, SgShapeIsWithin,   SgShapeIsTouching};
    for (auto f : predicates) {
        EXPECT_EQ(f(sq.get(), elsewhere.get()), 0);
        EXPECT_EQ(f(nil.get(), sq.get()), 0);
        EXPECT_EQ(f(sq.get(), nullptr), 0);
    }
    // The same square and point in one coordinate reference do answer 1, so the zeros above come
    // from the failures. A point does not touch itself, because the interiors meet.
    EXPECT_EQ(SgShapeIsContaining(sq.get(), inside.get()), 1);
    EXPECT_EQ(SgShapeIsTouching(inside.get(), inside.get()), 0);

    // A value no call would write: after the five failing calls it must still be there, since a
    // failure leaves the answer alone.
    int answer = 7;
    EXPECT_EQ(SgShapeRelation(sq.get(), elsewhere.get(), 0, "G1 CONTAIN G2", &answer), SG_COORDREFS_INCOMPATIBLE);
    EXPECT_EQ(SgShapeRelation(sq.get(), inside.get(), 0, "G1 CONTAIN", &answer), SG_NO_RESULT);
    EXPECT_EQ(SgShapeRelation(sq.get(), inside.get(), 0, nullptr, &answer), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeRelation(sq.get(), inside.get(), 0, "G1 CONTAIN G2", nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeRelation(sq.get(), nullptr, 0, "G1 CONTAIN G2", &answer), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(answer, 7);
}

// The third argument 1 asks for the hybrid relation. The line stands on one point in plan, so only
// one slot is computed and RELATE can answer, while OVERLAP is refused for a line and an area
// whatever their position.
TEST(RelationPredicates, HybridRelationOfAStandingLine)
{
    auto standing = wkt("LINESTRING Z (5 5 0, 5 5 10)");
    auto sq = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    ASSERT_TRUE(standing && sq);
    int answer = -1;
    EXPECT_EQ(SgShapeRelation(standing.get(), sq.get(), 1, "G1 OVERLAP G2", &answer), SG_INCOMPATIBLE_SHAPES);
    EXPECT_EQ(SgShapeRelation(standing.get(), sq.get(), 1, "G1 IN G2", &answer), SG_SUCCESS);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(SgShapeRelation(standing.get(), sq.get(), 1, "RELATE(G1,G2,'0FFFFF212')", &answer), SG_SUCCESS);
    EXPECT_EQ(answer, 1);
}

} // namespace
