/* The stack machine that runs a compiled relation program on the facts of one pair of shapes:
 * the nine-cell matrix, the mask and the two dimensions, or in hybrid form the matrices and
 * masks of the piece slots that the hybrid relation filled. One handler per opcode in a
 * constant table; the run allocates nothing and never writes to the program. */
#include <algorithm>

#include "shape/kernel/sg_relation_language.h"

namespace sgrel_interpret {

// Fetches one opcode byte at a time and dispatches it through func, while the handlers read their
// own operand bytes from the program. Handlers pass results on through the Machine: truth holds
// the latest answer, and the stack carries dimensions and saved truths to later comparisons. A
// handler that cannot go on sets status, which the loop returns right after it. Shape predicates
// branch on hybrid, since the plain form reads one matrix and the hybrid form a set of slots.
constexpr int kStackSize = 256;

struct Machine {
    const SgCode* start;
    const SgCode* ip;
    SgRelationMask mask;
    int32_t truth;
    int running;
    SgStatus status;
    int32_t stack[kStackSize];
    int top;
    int dim1, dim2;
    const SgRelationMatrix* matrix;
    bool hybrid;
    // Filled only for the hybrid form; a plain run leaves it unset, so test hybrid before reading
    // it.
    SgHybridRelation rel;
};

using Handler = void (*)(Machine&);

// The write comes before the check yet stays inside the array: a handler pushes at most once, and
// the run stops as soon as top reaches 256.
void push(Machine& m, int32_t v)
{
    m.stack[m.top++] = v;
    if (m.top >= kStackSize) m.status = SG_NO_RESULT;
}

// Values come back in the order they were pushed: after pushes of 1 and then 2, out is {1, 2}.
// With fewer than n values nothing is popped and the run ends.
bool pop(Machine& m, int n, int32_t* out)
{
    if (m.top < n) {
        m.status = SG_NO_RESULT;
        return false;
    }
    for (int k = n - 1; k >= 0; --k) out[k] = m.stack[--m.top];
    return true;
}

// At the terminating 0 it answers 0 without moving ip, so a missing operand cannot carry the run
// past the end of the program.
uint8_t operand(Machine& m) { return *m.ip ? *m.ip++ : 0; }

/* Tests of one matrix, as the plain form runs them. reversed: G2 was written first. */
bool contain_test(const int32_t* c, bool reversed)
{
    // A cell of -1 means the two parts do not meet. Containment needs meeting interiors and
    // nothing of the inner shape in the outer one's exterior; reversed makes G2 the outer shape.
    return reversed ? c[SG_RM_II] >= 0 && c[SG_RM_IE] == -1 && c[SG_RM_BE] == -1
                    : c[SG_RM_II] >= 0 && c[SG_RM_EI] == -1 && c[SG_RM_EB] == -1;
}
bool touch_test(const int32_t* c)
{
    return c[SG_RM_II] == -1 && (c[SG_RM_BB] >= 0 || c[SG_RM_BI] >= 0 || c[SG_RM_IB] >= 0);
}
bool disjoint_test(const int32_t* c)
{
    return c[SG_RM_II] == -1 && c[SG_RM_BB] == -1 && c[SG_RM_BI] == -1 && c[SG_RM_IB] == -1;
}
// True when each shape has some boundary or interior in the other's exterior, which keeps
// containment and equality from counting as a cross or an overlap.
bool apart_both_ways(const int32_t* c)
{
    return (c[SG_RM_BE] >= 0 || c[SG_RM_IE] >= 0) && (c[SG_RM_EB] >= 0 || c[SG_RM_EI] >= 0);
}

/* The pattern operand against a matrix; steps past it. A pattern cut short by the end of the
 * program stops the run. */
bool relate_test(const int32_t* c, Machine& m)
{
    const SgCode* b = m.ip;
    const int size = (b[0] & 0x40) ? 5 : 3;
    // Looking for a 0 byte before any cell is tested keeps the reads and the later step of ip
    // inside the program.
    for (int k = 0; k < size; ++k) {
        if (!b[k]) {
            m.status = SG_NO_RESULT;
            return false;
        }
    }
    bool pass = true;
    if (size == 5) {
        for (int k = 0; k < 9 && pass; ++k) {
            // Two 3-bit codes share a byte, the even cell in the higher bits; the ninth cell uses
            // the low bits of the last byte. A first byte of 0x79 gives cell 0 code 7, not empty,
            // and cell 1 code 1, dimension 0.
            const int byte = k / 2, code = k == 8 ? (b[4] & 7) : ((k % 2 == 0 ? b[byte] >> 3 : b[byte]) & 7);
            switch (code) {
            case 0: pass = c[k] == -1; break;
            case 1: pass = c[k] == 0; break;
            case 2: pass = c[k] == 1; break;
            case 4: pass = c[k] == 2; break;
            case 7: pass = c[k] != -1; break;
            default: break;
            }
        }
        m.ip += 5;
    } else {
        for (int k = 0; k < 9 && pass; ++k) {
            // Three 2-bit codes per byte, the first cell highest. Byte 0x12 holds 1, 0, 2: first
            // cell not empty, second free, third empty.
            const int code = b[k / 3] >> (2 * (2 - k % 3)) & 3;
            if (code == 1) pass = c[k] != -1;
            else if (code == 2) pass = c[k] == -1;
        }
        m.ip += 3;
    }
    return pass;
}

/* --- Hybrid form: the slots each pair of dimensions uses ----------------------------------- */

enum Key { K_POINT_LINE, K_LINE_POINT, K_LINE_LINE, K_LINE_AREA, K_AREA_LINE, K_NO_LINE };

// The result indexes the slot tables below, whose rows follow the order of Key. K_NO_LINE has no
// row, so refuse_without_line must come before any lookup.
Key key(const Machine& m)
{
    if (m.dim1 == 0 && m.dim2 == 1) return K_POINT_LINE;
    if (m.dim1 == 1 && m.dim2 == 0) return K_LINE_POINT;
    if (m.dim1 == 1 && m.dim2 == 1) return K_LINE_LINE;
    if (m.dim1 == 1 && m.dim2 == 2) return K_LINE_AREA;
    if (m.dim1 == 2 && m.dim2 == 1) return K_AREA_LINE;
    return K_NO_LINE;
}

bool computed(const Machine& m, int slot) { return (m.rel.mask[slot] & SG_REL_COMPUTED) != 0; }
const int32_t* cells(const Machine& m, int slot) { return m.rel.matrix[slot].cell; }
/* A cell of a computed slot, -1 for a slot not computed. */
int32_t cell(const Machine& m, int slot, int c) { return computed(m, slot) ? cells(m, slot)[c] : -1; }

/* The shape predicates that need a line among the two shapes. */
bool refuse_without_line(Machine& m, Key k)
{
    if (k != K_NO_LINE) return false;
    m.truth = 0;
    m.status = SG_NO_RESULT;
    return true;
}

void hybrid_contain(Machine& m, bool reversed)
{
    static const int order[5][4] = {{5, 1, -1, -1}, {5, 2, -1, -1}, {5, 1, 2, 0}, {3, 6, -1, -1}, {4, 7, -1, -1}};
    const Key k = key(m);
    if (refuse_without_line(m, k)) return;
    m.truth = 1;
    for (int slot : order[k]) {
        if (slot < 0 || !m.truth) break;
        // A slot not computed is skipped and sets no condition; the first computed slot that fails
        // settles the answer as 0.
        if (computed(m, slot)) m.truth = contain_test(cells(m, slot), reversed);
    }
}

// A single computed slot with contact refutes disjointness, and at least one slot must be computed
// for a yes.
bool hybrid_disjoint(const Machine& m)
{
    bool any = false;
    for (int s = 0; s < 8; ++s) {
        if (!computed(m, s)) continue;
        if (!disjoint_test(cells(m, s))) return false;
        any = true;
    }
    return any;
}

void hybrid_touch(Machine& m)
{
    static const int slots[5][3] = {{1, -1, -1}, {2, -1, -1}, {0, 1, 2}, {6, 3, -1}, {7, 4, -1}};
    const Key k = key(m);
    if (refuse_without_line(m, k)) return;
    m.truth = 0;
    for (int slot : slots[k])
        if (slot >= 0 && computed(m, slot) && touch_test(cells(m, slot))) {
            m.truth = 1;
            break;
        }
}

void hybrid_cross(Machine& m)
{
    const Key k = key(m);
    if (refuse_without_line(m, k)) return;
    bool t = false;
    switch (k) {
    case K_POINT_LINE:
    case K_LINE_POINT: {
        const int s = k == K_POINT_LINE ? 1 : 2;
        const int outside = k == K_POINT_LINE ? SG_RM_IE : SG_RM_EI;
        const bool p = cell(m, 5, SG_RM_II) >= 0;
        const bool q = cell(m, 5, SG_RM_IE) >= 0 || cell(m, 5, SG_RM_EI) >= 0;
        const bool r = cell(m, s, SG_RM_II) >= 0;
        const bool u = cell(m, s, outside) >= 0;
        // Both a contact and an outside part are needed, but slot 5 and slot s may each supply
        // either one.
        t = (p || r) && (q || u);
        break;
    }
    case K_LINE_LINE:
        // Either slot 0 alone shows interiors meeting in dimension 0, or a contact in slot 1 or 2
        // combines with an outside part from either. A slot not computed reads as -1 and so fails
        // these tests.
        t = (computed(m, 0) && cells(m, 0)[SG_RM_II] == 0 && apart_both_ways(cells(m, 0))) ||
            ((cell(m, 1, SG_RM_II) >= 0 || cell(m, 2, SG_RM_II) >= 0) &&
             (cell(m, 1, SG_RM_IE) >= 0 || cell(m, 2, SG_RM_EI) >= 0));
        break;
    default: {
        const int whole = k == K_LINE_AREA ? 6 : 7, points = k == K_LINE_AREA ? 3 : 4;
        const int outside = k == K_LINE_AREA ? SG_RM_IE : SG_RM_EI;
        const int32_t ii = cell(m, whole, SG_RM_II);
        t = (computed(m, whole) && (ii == 0 || ii == 1) && apart_both_ways(cells(m, whole))) ||
            ((ii >= 0 || cell(m, points, SG_RM_II) >= 0) &&
             (cell(m, whole, outside) >= 0 || cell(m, points, outside) >= 0));
        break;
    }
    }
    m.truth = t;
}

void hybrid_overlap(Machine& m)
{
    const Key k = key(m);
    if (refuse_without_line(m, k)) return;
    // In this form a line against a point or an area ends the run with a status, where the plain
    // form would answer 0.
    if (k != K_LINE_LINE) {
        m.truth = 0;
        m.status = SG_INCOMPATIBLE_SHAPES;
        return;
    }
    if (computed(m, 0) && cells(m, 0)[SG_RM_II] == 1 && apart_both_ways(cells(m, 0))) {
        m.truth = 1;
        return;
    }
    m.truth = computed(m, 5) && cells(m, 5)[SG_RM_II] >= 0 &&
              (cells(m, 5)[SG_RM_IE] >= 0 || cells(m, 5)[SG_RM_EI] >= 0);
}

/* --- Handlers ------------------------------------------------------------------------------ */

void push_point_dim_(Machine& m) { push(m, 0); }
void push_linear_dim_(Machine& m) { push(m, 1); }
void push_area_dim_(Machine& m) { push(m, 2); }
void push_nil_(Machine& m) { push(m, -1); }
void push_truth_(Machine& m) { push(m, m.truth); }

template <typename Compare>
void compare(Machine& m, Compare cmp)
{
    int32_t v[2];
    if (pop(m, 2, v)) m.truth = cmp(v[0], v[1]) ? 1 : 0;
}
void compare_EQ_(Machine& m) { compare(m, [](int32_t a, int32_t b) { return a == b; }); }
void compare_GE_(Machine& m) { compare(m, [](int32_t a, int32_t b) { return a >= b; }); }
void compare_GT_(Machine& m) { compare(m, [](int32_t a, int32_t b) { return a > b; }); }
void compare_NE_(Machine& m) { compare(m, [](int32_t a, int32_t b) { return a != b; }); }
void compare_LE_(Machine& m) { compare(m, [](int32_t a, int32_t b) { return a <= b; }); }
void compare_LT_(Machine& m) { compare(m, [](int32_t a, int32_t b) { return a < b; }); }

// Sets truth to the exclusive or of itself and the popped value: 1 and 1 give 0, 1 and 0 give 1.
// The mask keeps truth at 0 or 1, which branch and negate_truth_ rely on.
void test_nonexclusive_(Machine& m)
{
    int32_t v;
    if (pop(m, 1, &v)) m.truth = (m.truth ^ v) & 1;
}

void branch(Machine& m, int32_t when)
{
    const uint8_t target = operand(m);
    if (m.truth == when) m.ip = m.start + target;
}
void branch_if_true_(Machine& m) { branch(m, 1); }
void branch_if_false_(Machine& m) { branch(m, 0); }

void shape_contain_(Machine& m)
{
    // Bit 8 of the low half marks G1 as the operand written second: byte 0x84 is G1 then G2 and
    // leaves it clear, 0x48 sets it.
    const bool reversed = operand(m) & 8;
    if (m.hybrid) hybrid_contain(m, reversed);
    else m.truth = contain_test(m.matrix->cell, reversed);
}

void shape_identical_(Machine& m)
{
    // The operand does not affect this symmetric test but must be consumed, or the loop would run
    // it as an opcode.
    operand(m);
    if (!m.hybrid) {
        m.truth = (m.mask & SG_REL_IDENTICAL) != 0;
        return;
    }
    if (refuse_without_line(m, key(m))) return;
    m.truth = 1;
    for (int s = 0; s < 8 && m.truth; ++s)
        if (computed(m, s)) m.truth = (m.rel.mask[s] & SG_REL_IDENTICAL) != 0;
}

/* IN is CONTAIN with the operands exchanged. */
void shape_in_(Machine& m)
{
    const bool reversed = operand(m) & 8;
    if (m.hybrid) hybrid_contain(m, !reversed);
    else m.truth = contain_test(m.matrix->cell, !reversed);
}

void shape_touch_(Machine& m)
{
    operand(m);
    if (m.hybrid) hybrid_touch(m);
    else m.truth = touch_test(m.matrix->cell);
}

void shape_cross_(Machine& m)
{
    operand(m);
    if (m.hybrid) {
        hybrid_cross(m);
        return;
    }
    const int32_t* c = m.matrix->cell;
    // Interiors must meet below the larger dimension: two lines meeting at a point give 0 < 1, a
    // line through an area 1 < 2.
    m.truth = c[SG_RM_II] >= 0 && c[SG_RM_II] < std::max(m.dim1, m.dim2) && apart_both_ways(c);
}

void shape_overlap_(Machine& m)
{
    operand(m);
    if (m.hybrid) {
        hybrid_overlap(m);
        return;
    }
    const int32_t* c = m.matrix->cell;
    m.truth = m.dim1 == c[SG_RM_II] && m.dim2 == c[SG_RM_II] && apart_both_ways(c);
}

void shape_disjoint_(Machine& m)
{
    operand(m);
    m.truth = m.hybrid ? hybrid_disjoint(m) : disjoint_test(m.matrix->cell);
}

/* The matrix value of an operand pair: G1's part the row, G2's the column; a whole geometry
 * stands for its boundary and interior together, and the largest cell answers. */
int32_t pair_value(const int32_t* c, uint8_t pair)
{
    int g1 = pair >> 4, g2 = pair & 15;
    if (g2 & 8) std::swap(g1, g2);
    int rows[2], nrows = 0, cols[2], ncols = 0;
    const auto parts = [](int part, int* out, int& n) {
        if (part == 0) {
            out[n++] = 0;
            out[n++] = 1;
        } else {
            out[n++] = part - 1;
        }
    };
    // Byte 0xA5 asks for G1's interior and G2's boundary: row 1, column 0, cell 3. Byte 0x84 names
    // two whole shapes and takes the largest of cells 0, 1, 3 and 4.
    parts(g1 & 3, rows, nrows);
    parts(g2 & 3, cols, ncols);
    int32_t v = -1;
    for (int r = 0; r < nrows; ++r)
        for (int k = 0; k < ncols; ++k) v = std::max(v, c[rows[r] * 3 + cols[k]]);
    return v;
}

void dim2_(Machine& m)
{
    const uint8_t pair = operand(m);
    if (m.hybrid) {
        /* No single matrix to read. */
        m.status = SG_NO_RESULT;
        return;
    }
    push(m, pair_value(m.matrix->cell, pair));
}

void shape_intersect_(Machine& m)
{
    if (m.hybrid) {
        operand(m);
        m.truth = !hybrid_disjoint(m);
        return;
    }
    // dim2_ reads the operand and pushes the value, which is popped again at once, so the stack
    // ends as it began.
    dim2_(m);
    int32_t v;
    if (m.status == SG_SUCCESS && pop(m, 1, &v)) m.truth = v != -1;
}

void shape_relate_(Machine& m)
{
    if (!m.hybrid) {
        m.truth = relate_test(m.matrix->cell, m);
        return;
    }
    int slot = -1;
    for (int s = 0; s < 8; ++s) {
        if (!computed(m, s)) continue;
        // A pattern is held against one matrix only, so a second computed slot ends the run.
        if (slot >= 0) {
            m.status = SG_DAZ_MULTIPLE_MATRICES;
            return;
        }
        slot = s;
    }
    if (slot < 0) {
        m.status = SG_NO_RESULT;
        return;
    }
    m.truth = relate_test(cells(m, slot), m);
}

void topoform_(Machine& m) { m.truth = (m.mask & (SG_REL_CROSS | SG_REL_VERTEX_ON_SEGMENT | SG_REL_OVERLAP)) == 0; }

void dim_(Machine& m)
{
    const uint8_t op = operand(m);
    const int d = (op & 8) ? m.dim1 : m.dim2;
    // A boundary lies one dimension below its shape: 1 for an area, -1 for a point, the same value
    // push_nil_ pushes. An exterior counts as 2.
    switch (op & 3) {
    case 1: push(m, d - 1); break;
    case 3: push(m, 2); break;
    default: push(m, d); break;
    }
}

void negate_truth_(Machine& m) { m.truth = 1 - m.truth; }
void return_truth_(Machine& m) { m.running = 0; }

// Indexed by opcode, so entries must stay in the order of the SG_OP values. Entry 0 is never
// called because the loop stops at a 0 byte.
constexpr Handler func[29] = {
    nullptr,         push_point_dim_,   push_linear_dim_, push_area_dim_,   push_nil_,        push_truth_,
    compare_EQ_,     compare_GE_,       compare_GT_,      compare_NE_,      compare_LE_,      compare_LT_,
    test_nonexclusive_, branch_if_true_, branch_if_false_, shape_contain_,  shape_identical_, shape_in_,
    shape_touch_,    shape_cross_,      shape_overlap_,   shape_disjoint_,  shape_intersect_, shape_relate_,
    topoform_,       dim_,              dim2_,            negate_truth_,    return_truth_};

int dimension(int32_t entity)
{
    switch (entity & 0xff) {
    case SG_ENTITY_POINT: return 0;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: return 1;
    case SG_ENTITY_AREA: return 2;
    default: return -1;
    }
}

} // namespace sgrel_interpret

extern "C" {

using namespace sgrel_interpret;

int SgsEvaluateRelationImpl(int32_t entity1, int32_t entity2, SgRelationMask mask, const SgRelationMatrix* matrix,
                            const SgCode* code, const SgHybridRelation* hybrid)
{
    // These two answers come before the argument checks, so a null program gives 1 even with an
    // unknown entity type or no matrix.
    if (!code) return 1;
    if (!(mask & SG_REL_COMPUTED)) return 0;
    Machine m;
    m.dim1 = dimension(entity1);
    m.dim2 = dimension(entity2);
    if (m.dim1 < 0 || m.dim2 < 0) return SG_INVALID_ENTITY_TYPE;
    if (!hybrid && !matrix) return SG_INVALID_POINTER;
    m.start = m.ip = code;
    m.mask = mask;
    m.truth = 1;
    m.running = 1;
    m.status = SG_SUCCESS;
    m.top = 0;
    m.matrix = matrix;
    m.hybrid = hybrid != nullptr;
    if (hybrid) m.rel = *hybrid;
    while (*m.ip && m.running) {
        const uint8_t op = *m.ip++;
        if (op >= sizeof func / sizeof func[0]) return SG_NO_RESULT;
        func[op](m);
        if (m.status != SG_SUCCESS) return m.status;
    }
    return m.truth;
}

int SgEvaluateRelation(int32_t entity1, int32_t entity2, SgRelationMask mask, const SgRelationMatrix* matrix,
                       const SgCode* code)
{
    return SgsEvaluateRelationImpl(entity1, entity2, mask, matrix, code, nullptr);
}

int SgsEvaluateHybridRelation(int32_t entity1, int32_t entity2, const SgHybridRelation* relation, const SgCode* code)
{
    // A null relation must be caught here because the common body would take it as a request for
    // the plain form; a null program still answers 1.
    if (code && !relation) return SG_INVALID_POINTER;
    // SG_REL_COMPUTED gets the call past the mask gate; the handlers check each slot's own mask
    // instead.
    return SgsEvaluateRelationImpl(entity1, entity2, SG_REL_COMPUTED, nullptr, code, relation);
}

} // extern "C"
