/* Compiler of the relation language: the scanner turns the text into one-byte tokens
 * (keywords by their index in the sorted keyword table, then punctuation, combined operands
 * and pattern characters), the parser reads groups of terms joined by AND, OR and XOR and
 * writes the stack-machine program, and the branch targets of OR and AND are filled in once
 * the whole text is read, so that a decided connector skips what can no longer change it. */
#include <string.h>

#include "shape/kernel/sg_relation_language.h"
#include "shape/model/sg_memory.h"

namespace sgrel_compile {

/* Tokens: keywords 0 .. 35 in byte order, then the rest. */
enum Token : uint8_t {
    T_AND, T_AREA, T_BOUNDARY, T_CONTAIN, T_CONTAINS, T_CROSS, T_CROSSES, T_DIM, T_DISJOINT, T_EQUAL,
    T_EQUALS, T_EXTERIOR, T_FALSE, T_G1, T_G2, T_IDENTICAL, T_IN, T_INSIDE, T_INTERIOR, T_INTERSECT,
    T_INTERSECTION, T_INTERSECTS, T_LINEAR, T_NIL, T_NOT, T_NULL, T_OR, T_OVERLAP, T_OVERLAPS, T_POINT,
    T_RELATE, T_TOPOFORM, T_TOUCH, T_TOUCHES, T_TRUE, T_XOR,
    T_LPAREN = 36, T_RPAREN, T_NE, T_GT, T_LT, T_GE, T_LE, T_COMMA, T_DOT,
    T_G1_BOUNDARY = 47, T_G1_INTERIOR, T_G1_EXTERIOR, T_G2_BOUNDARY, T_G2_INTERIOR, T_G2_EXTERIOR,
    T_PAT_ANY = 53, T_PAT_TRUE, T_PAT_FALSE, T_PAT_0, T_PAT_1, T_PAT_2,
    T_END = 0xFF /* past the last token */
};

constexpr const char* keywords[36] = {
    "AND",      "AREA",      "BOUNDARY",     "CONTAIN",    "CONTAINS", "CROSS",    "CROSSES", "DIM",
    "DISJOINT", "EQUAL",     "EQUALS",       "EXTERIOR",   "FALSE",    "G1",       "G2",      "IDENTICAL",
    "IN",       "INSIDE",    "INTERIOR",     "INTERSECT",  "INTERSECTION", "INTERSECTS", "LINEAR", "NIL",
    "NOT",      "NULL",      "OR",           "OVERLAP",    "OVERLAPS", "POINT",    "RELATE",  "TOPOFORM",
    "TOUCH",    "TOUCHES",   "TRUE",         "XOR"};

enum Class : uint8_t {
    C_PREDICATE = 0, C_COMPARISON = 1, C_CONNECTOR = 2, C_DIMENSION = 3, C_DIM = 4, C_OPERAND = 6, C_PART = 7,
    C_NOT = 8, C_PAREN = 9, C_PUNCT = 10, C_TRUTH = 11, C_PATTERN = 12, C_RELATE = 13, C_NONE = 0xFF
};

constexpr uint8_t tokenclass[59] = {
    C_CONNECTOR, C_DIMENSION, C_PART, C_PREDICATE, C_PREDICATE, C_PREDICATE, C_PREDICATE, C_DIM,       /* 0 */
    C_PREDICATE, C_COMPARISON, C_COMPARISON, C_PART, C_TRUTH, C_OPERAND, C_OPERAND, C_PREDICATE,       /* 8 */
    C_PREDICATE, C_PREDICATE, C_PART, C_PREDICATE, C_PREDICATE, C_PREDICATE, C_DIMENSION, C_DIMENSION, /* 16 */
    C_NOT, C_DIMENSION, C_CONNECTOR, C_PREDICATE, C_PREDICATE, C_DIMENSION, C_RELATE, C_PREDICATE,     /* 24 */
    C_PREDICATE, C_PREDICATE, C_TRUTH, C_CONNECTOR, C_PAREN, C_PAREN, C_COMPARISON, C_COMPARISON,     /* 32 */
    C_COMPARISON, C_COMPARISON, C_COMPARISON, C_PUNCT, C_PUNCT, C_PUNCT, C_PUNCT, C_OPERAND,          /* 40 */
    C_OPERAND, C_OPERAND, C_OPERAND, C_OPERAND, C_OPERAND, C_PATTERN, C_PATTERN, C_PATTERN,            /* 48 */
    C_PATTERN, C_PATTERN, C_PATTERN};                                                                  /* 56 */

/* Text position k of a pattern (II IB IE BI BB BE EI EB EE) to its matrix cell. */
constexpr int iso_2mike[9] = {SG_RM_II, SG_RM_IB, SG_RM_IE, SG_RM_BI, SG_RM_BB,
                              SG_RM_BE, SG_RM_EI, SG_RM_EB, SG_RM_EE};

/* Program limits: the return instruction within the first 256 bytes, nesting below 100,
 * 106 connector records. */
constexpr int kProgramBytes = 256;
constexpr int kMaxDepth = 100;
constexpr int kMaxRecords = 106;

uint8_t class_of(uint8_t t) { return t < sizeof tokenclass ? tokenclass[t] : static_cast<uint8_t>(C_NONE); }

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/* Keyword index by binary search, or -1. */
int find_keyword(const char* word, size_t len)
{
    int lo = 0, hi = 35;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const char* k = keywords[mid];
        const size_t klen = strlen(k);
        int c = memcmp(word, k, len < klen ? len : klen);
        if (c == 0) c = len < klen ? -1 : (len > klen ? 1 : 0);
        if (c == 0) return mid;
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

struct Scanner {
    const char* text;
    uint8_t* tokens;
    int count = 0;

    void put(uint8_t t) { tokens[count++] = t; }
    uint8_t last(int back = 1) const { return count >= back ? tokens[count - back] : static_cast<uint8_t>(T_END); }

    bool word(const char* w, size_t len)
    {
        if (len < 1 || len > 12) return false;
        char buf[12];
        for (size_t i = 0; i < len; ++i) buf[i] = upper(w[i]);
        const int k = find_keyword(buf, len);
        if (k < 0) return false;
        uint8_t t = static_cast<uint8_t>(k);
        switch (t) {
        case T_CONTAINS: t = T_CONTAIN; break;
        case T_CROSSES: t = T_CROSS; break;
        case T_INSIDE: t = T_IN; break;
        case T_INTERSECTION:
        case T_INTERSECTS: t = T_INTERSECT; break;
        case T_NIL: t = T_NULL; break;
        case T_OVERLAPS: t = T_OVERLAP; break;
        case T_TOUCHES: t = T_TOUCH; break;
        case T_EQUALS: t = T_EQUAL; break;
        default: break;
        }
        if (t == T_EQUAL && last() == T_NOT) {
            tokens[count - 1] = T_NE;
            return true;
        }
        if (t == T_BOUNDARY || t == T_INTERIOR || t == T_EXTERIOR) {
            /* G1 . BOUNDARY and the like become one operand. */
            if (last() != T_DOT || (last(2) != T_G1 && last(2) != T_G2)) return false;
            const int part = t == T_BOUNDARY ? 0 : (t == T_INTERIOR ? 1 : 2);
            const uint8_t geometry = last(2);
            count -= 2;
            put(static_cast<uint8_t>((geometry == T_G1 ? T_G1_BOUNDARY : T_G2_BOUNDARY) + part));
            return true;
        }
        put(t);
        return true;
    }

    static int pattern_token(char c)
    {
        switch (c) {
        case '*': return T_PAT_ANY;
        case 'T': return T_PAT_TRUE;
        case 'F': return T_PAT_FALSE;
        case '0': return T_PAT_0;
        case '1': return T_PAT_1;
        case '2': return T_PAT_2;
        default: return -1;
        }
    }

    /* Reads the whole text; false on any error. */
    bool run()
    {
        if (!*text) return false;
        int opened = 0, closed = 0;
        const char* p = text;
        while (*p) {
            const char c = upper(*p);
            if (c == ' ') {
                ++p;
                continue;
            }
            if (is_letter(c)) {
                const char* start = p++;
                while (is_letter(upper(*p)) || *p == '1' || *p == '2') ++p;
                if (!word(start, static_cast<size_t>(p - start))) return false;
                continue;
            }
            const char next = p[1];
            switch (c) {
            case '(': put(T_LPAREN); ++opened; break;
            case ')': put(T_RPAREN); ++closed; break;
            case ',': put(T_COMMA); break;
            case '.': put(T_DOT); break;
            case '!':
                if (next != '=') return false;
                put(T_NE);
                ++p;
                break;
            case '<':
            case '>':
                if (next == '=') {
                    put(c == '<' ? T_LE : T_GE);
                    ++p;
                } else {
                    put(c == '<' ? T_LT : T_GT);
                }
                break;
            case '=': {
                /* A predicate written as an operator: =! == =& =* =/ =? =@. */
                int t = -1;
                switch (next) {
                case '!': t = T_DISJOINT; break;
                case '=': t = T_EQUAL; break;
                case '&': t = T_OVERLAP; break;
                case '*': t = T_TOUCH; break;
                case '/': t = T_CROSS; break;
                case '?': t = T_INTERSECT; break;
                case '@': t = T_IN; break;
                default: break;
                }
                if (t >= 0) ++p;
                put(static_cast<uint8_t>(t >= 0 ? t : T_EQUAL));
                break;
            }
            case '\'':
            case '"': {
                for (int k = 1; k <= 9; ++k) {
                    const int t = pattern_token(upper(p[k]));
                    if (t < 0) return false;
                    put(static_cast<uint8_t>(t));
                }
                if (p[10] != '\'' && p[10] != '"') return false;
                p += 10;
                break;
            }
            default: return false;
            }
            ++p;
        }
        return opened == closed;
    }
};

enum Kind : uint8_t { K_OR = 0, K_XOR = 1, K_AND = 2 }; /* tightest first */

/* A connector record: kind, nesting depth and where it sits in the program (the branch's
 * target byte for OR and AND, the instruction itself for the two records of an XOR). */
struct Record {
    Kind kind;
    int depth;
    int pos;
};

struct Parser {
    uint8_t* t = nullptr; /* tokens, T_END beyond the last */
    int n = 0;
    int p = 0;
    uint8_t code[kProgramBytes + 8];
    int len = 0;
    Record records[kMaxRecords];
    int nrec = 0;
    int xor_depth[kMaxRecords]; /* pending XORs awaiting their second term */
    int nxor = 0;
    int depth = 1;

    uint8_t at(int i) const { return i < n ? t[i] : static_cast<uint8_t>(T_END); }

    bool emit(uint8_t b)
    {
        if (len >= kProgramBytes) return false;
        code[len++] = b;
        return true;
    }

    bool record(Kind kind, int d, int pos)
    {
        if (nrec >= kMaxRecords) return false;
        records[nrec++] = {kind, d, pos};
        return true;
    }

    static int operand_code(uint8_t tok)
    {
        switch (tok) {
        case T_G1: return 8;
        case T_G2: return 4;
        default:
            if (tok >= T_G1_BOUNDARY && tok <= T_G1_EXTERIOR) return 8 + (tok - T_G1_BOUNDARY + 1);
            if (tok >= T_G2_BOUNDARY && tok <= T_G2_EXTERIOR) return 4 + (tok - T_G2_BOUNDARY + 1);
            return -1;
        }
    }

    static int predicate_opcode(uint8_t tok)
    {
        switch (tok) {
        case T_CONTAIN: return SG_OP_CONTAIN;
        case T_IDENTICAL: return SG_OP_IDENTICAL;
        case T_IN: return SG_OP_IN;
        case T_TOUCH: return SG_OP_TOUCH;
        case T_CROSS: return SG_OP_CROSS;
        case T_OVERLAP: return SG_OP_OVERLAP;
        case T_DISJOINT: return SG_OP_DISJOINT;
        case T_INTERSECT: return SG_OP_INTERSECT;
        default: return -1; /* TOPOFORM has a form of its own */
        }
    }

    /* One operand of each geometry; parts only where allowed. The pair byte or -1. */
    static int pair(int a, int b, bool parts)
    {
        if (a < 0 || b < 0 || ((a ^ b) & 12) != 12) return -1;
        if (!parts && ((a & 3) || (b & 3))) return -1;
        return a << 4 | b;
    }

    /* "=" or "!=" and TRUE or FALSE; adds the negation where the two disagree. */
    bool truth_test()
    {
        const uint8_t op = at(p), value = at(p + 1);
        if ((op != T_EQUAL && op != T_NE) || (value != T_TRUE && value != T_FALSE)) return false;
        p += 2;
        return (op == T_EQUAL) == (value == T_TRUE) || emit(SG_OP_NEGATE_TRUTH);
    }

    bool infix()
    {
        const int a = operand_code(at(p));
        bool negate = false;
        ++p;
        if (at(p) == T_NOT) {
            negate = true;
            ++p;
        }
        const int op = predicate_opcode(at(p));
        if (op < 0) return false;
        const int b = operand_code(at(p + 1));
        const int pr = pair(a, b, op == SG_OP_INTERSECT);
        if (pr < 0) return false;
        p += 2;
        return emit(static_cast<uint8_t>(op)) && emit(static_cast<uint8_t>(pr)) &&
               (!negate || emit(SG_OP_NEGATE_TRUTH));
    }

    bool function_predicate()
    {
        const int op = predicate_opcode(at(p));
        if (op < 0 || at(p + 1) != T_LPAREN || at(p + 3) != T_COMMA || at(p + 5) != T_RPAREN) return false;
        const int pr = pair(operand_code(at(p + 2)), operand_code(at(p + 4)), op == SG_OP_INTERSECT);
        if (pr < 0) return false;
        p += 6;
        return emit(static_cast<uint8_t>(op)) && emit(static_cast<uint8_t>(pr)) && truth_test();
    }

    /* POINT, LINEAR, AREA, NULL, DIM(operand) or DIM(operand, operand). */
    bool number()
    {
        switch (at(p)) {
        case T_POINT: ++p; return emit(SG_OP_PUSH_POINT_DIM);
        case T_LINEAR: ++p; return emit(SG_OP_PUSH_LINEAR_DIM);
        case T_AREA: ++p; return emit(SG_OP_PUSH_AREA_DIM);
        case T_NULL: ++p; return emit(SG_OP_PUSH_NIL);
        case T_DIM: break;
        default: return false;
        }
        if (at(p + 1) != T_LPAREN) return false;
        const int a = operand_code(at(p + 2));
        if (a < 0) return false;
        if (at(p + 3) == T_RPAREN) {
            p += 4;
            return emit(SG_OP_DIM) && emit(static_cast<uint8_t>(a));
        }
        if (at(p + 3) != T_COMMA || at(p + 5) != T_RPAREN) return false;
        const int pr = pair(a, operand_code(at(p + 4)), true);
        if (pr < 0) return false;
        p += 6;
        return emit(SG_OP_DIM2) && emit(static_cast<uint8_t>(pr));
    }

    bool comparison()
    {
        if (!number()) return false;
        int op;
        switch (at(p)) {
        case T_EQUAL: op = SG_OP_COMPARE_EQ; break;
        case T_GE: op = SG_OP_COMPARE_GE; break;
        case T_GT: op = SG_OP_COMPARE_GT; break;
        case T_NE: op = SG_OP_COMPARE_NE; break;
        case T_LE: op = SG_OP_COMPARE_LE; break;
        case T_LT: op = SG_OP_COMPARE_LT; break;
        default: return false;
        }
        ++p;
        return number() && emit(static_cast<uint8_t>(op));
    }

    /* RELATE(G1, G2, 'pattern'), the pattern turned to speak of (G1, G2). */
    bool relate()
    {
        if (at(p + 1) != T_LPAREN || at(p + 3) != T_COMMA || at(p + 5) != T_COMMA || at(p + 15) != T_RPAREN)
            return false;
        const int a = operand_code(at(p + 2)), b = operand_code(at(p + 4));
        if (pair(a, b, false) < 0) return false;
        int cells[9];
        bool digits = false;
        for (int k = 0; k < 9; ++k) {
            const uint8_t tok = at(p + 6 + k);
            if (class_of(tok) != C_PATTERN) return false;
            digits = digits || tok >= T_PAT_0;
            cells[iso_2mike[k]] = tok;
        }
        if (a == SG_OPERAND_G2) {
            const int swaps[3][2] = {{SG_RM_BI, SG_RM_IB}, {SG_RM_BE, SG_RM_EB}, {SG_RM_IE, SG_RM_EI}};
            for (const auto& s : swaps) {
                const int c = cells[s[0]];
                cells[s[0]] = cells[s[1]];
                cells[s[1]] = c;
            }
        }
        p += 16;
        if (!emit(SG_OP_RELATE)) return false;
        uint8_t bytes[5];
        int nbytes;
        if (digits) {
            /* Three bits a cell: F 0, 0 1, 1 2, 2 4, * 6, T 7. */
            int c3[9];
            for (int k = 0; k < 9; ++k) {
                switch (cells[k]) {
                case T_PAT_FALSE: c3[k] = 0; break;
                case T_PAT_0: c3[k] = 1; break;
                case T_PAT_1: c3[k] = 2; break;
                case T_PAT_2: c3[k] = 4; break;
                case T_PAT_ANY: c3[k] = 6; break;
                default: c3[k] = 7; break;
                }
            }
            bytes[0] = static_cast<uint8_t>(0x40 | c3[SG_RM_BB] << 3 | c3[SG_RM_BI]);
            bytes[1] = static_cast<uint8_t>(c3[SG_RM_BE] << 3 | c3[SG_RM_IB]);
            bytes[2] = static_cast<uint8_t>(c3[SG_RM_II] << 3 | c3[SG_RM_IE]);
            bytes[3] = static_cast<uint8_t>(c3[SG_RM_EB] << 3 | c3[SG_RM_EI]);
            bytes[4] = static_cast<uint8_t>(c3[SG_RM_EE]);
            nbytes = 5;
        } else {
            /* Two bits a cell, one byte a row: * 0, T 1, F 2. */
            for (int r = 0; r < 3; ++r) {
                int b2 = 0;
                for (int col = 0; col < 3; ++col) {
                    const int c = cells[r * 3 + col];
                    b2 = b2 << 2 | (c == T_PAT_TRUE ? 1 : (c == T_PAT_FALSE ? 2 : 0));
                }
                bytes[r] = static_cast<uint8_t>(b2);
            }
            nbytes = 3;
        }
        for (int k = 0; k < nbytes; ++k)
            if (!emit(bytes[k] ? bytes[k] : 0x80)) return false;
        return true;
    }

    bool term()
    {
        const uint8_t tok = at(p);
        if (tok == T_RELATE) return relate();
        if (tok == T_TOPOFORM) {
            ++p;
            return emit(SG_OP_TOPOFORM) && truth_test();
        }
        switch (class_of(tok)) {
        case C_PREDICATE: return function_predicate();
        case C_OPERAND: return infix();
        case C_DIMENSION:
        case C_DIM: return comparison();
        default: return false;
        }
    }

    /* Where the term of the group starting at p begins: the count of its opening
     * parentheses, or -1. */
    int opening_parens()
    {
        int k = 0;
        while (at(p + k) == T_LPAREN) ++k;
        if (at(p + k) == T_RELATE) return k;
        int stop = p;
        for (;; ++stop) {
            if (stop >= n) return -1;
            const uint8_t tok = at(stop);
            if (class_of(tok) == C_COMPARISON) break;
            if (class_of(tok) == C_OPERAND && class_of(at(stop + 1)) == C_PREDICATE) break;
            if (at(stop + 1) == T_NOT && class_of(at(stop + 2)) == C_PREDICATE) break;
        }
        /* Unmatched "(" of the stretch must all stand at its start. */
        int open = 0, leading = 0;
        bool inside = false;
        for (int i = p; i < stop; ++i) {
            if (t[i] == T_LPAREN) {
                if (!inside) ++leading;
                else ++open;
            } else {
                inside = true;
                if (t[i] == T_RPAREN) {
                    if (open > 0) --open;
                    else return -1;
                }
            }
        }
        return open == 0 ? leading : -1;
    }

    /* EQUAL at the start of a group, or after its first operand (with or without NOT), names
     * identity rather than a comparison of numbers. */
    void identity_words()
    {
        if (at(p) == T_EQUAL) {
            t[p] = T_IDENTICAL;
        } else if (class_of(at(p)) == C_OPERAND) {
            if (at(p + 1) == T_EQUAL) t[p + 1] = T_IDENTICAL;
            else if (at(p + 1) == T_NOT && at(p + 2) == T_EQUAL) t[p + 2] = T_IDENTICAL;
        }
    }

    bool groups()
    {
        for (;;) {
            if (p >= n) return false;
            identity_words();
            const int k = opening_parens();
            if (k < 0) return false;
            depth += k;
            if (depth >= kMaxDepth) return false;
            p += k;
            if (!term()) return false;
            while (at(p) == T_RPAREN) {
                if (--depth < 0) return false;
                ++p;
            }
            /* XORs whose second term this was. */
            while (nxor > 0 && depth <= xor_depth[nxor - 1]) {
                if (!record(K_XOR, xor_depth[nxor - 1], len) || !emit(SG_OP_TEST_NONEXCLUSIVE)) return false;
                --nxor;
            }
            if (p >= n) return depth == 1;
            const uint8_t c = at(p++);
            if (c == T_XOR) {
                if (!record(K_XOR, depth, len) || !emit(SG_OP_PUSH_TRUTH)) return false;
                xor_depth[nxor++] = depth;
            } else if (c == T_OR || c == T_AND) {
                if (!emit(c == T_OR ? SG_OP_BRANCH_IF_TRUE : SG_OP_BRANCH_IF_FALSE)) return false;
                if (!record(c == T_OR ? K_OR : K_AND, depth, len) || !emit(0)) return false;
            } else {
                return false;
            }
        }
    }

    /* Target of the OR or AND record i: the first later record at the running depth of a
     * looser kind, or at a lower depth of another kind; the return instruction otherwise. */
    int target(int i, int ret) const
    {
        const Record& r = records[i];
        int running = r.depth;
        for (int j = i + 1; j < nrec; ++j) {
            const Record& s = records[j];
            const bool found = (s.depth == running && s.kind > r.kind) || (s.depth < running && s.kind != r.kind);
            if (found) return s.kind == K_XOR ? s.pos : s.pos + 1;
            if (s.depth < running) running = s.depth;
        }
        return ret;
    }

    bool finish()
    {
        const int ret = len;
        if (ret >= kProgramBytes || !emit(SG_OP_RETURN_TRUTH)) return false;
        code[len++] = 0;
        for (int i = 0; i < nrec; ++i) {
            if (records[i].kind == K_XOR) continue;
            code[records[i].pos] = static_cast<uint8_t>(target(i, ret));
        }
        return true;
    }
};

} // namespace sgrel_compile

extern "C" {

using namespace sgrel_compile;

SgStatus SgCompareCompile(const char* text, SgCode** code)
{
    if (!code) return SG_INVALID_POINTER;
    *code = nullptr;
    if (!text) return SG_INVALID_POINTER;
    /* One token at most per character: short texts (every fixed text of the predicates) take
     * their tokens on the stack, longer ones a work buffer. */
    const size_t length = strlen(text);
    uint8_t local[512];
    uint8_t* tokens = length + 256 <= sizeof local ? local : static_cast<uint8_t*>(SgsMalloc(length + 256));
    if (!tokens) return SG_OUT_OF_MEMORY;
    Scanner scan{text, tokens};
    Parser parse;
    parse.t = tokens;
    bool ok = scan.run();
    if (ok) {
        parse.n = scan.count;
        ok = parse.groups() && parse.finish();
    }
    if (tokens != local) SgsFree(tokens);
    if (!ok) return SG_NO_RESULT;
    auto* out = static_cast<SgCode*>(SgsMalloc(static_cast<size_t>(parse.len)));
    if (!out) return SG_OUT_OF_MEMORY;
    memcpy(out, parse.code, static_cast<size_t>(parse.len));
    *code = out;
    return SG_SUCCESS;
}

void SgCodeFree(SgCode* code) { SgsFree(code); }

int SgCodeRelease(const SgCode* code)
{
    if (!code) return 1;
    for (const SgCode* ip = code; *ip;) {
        const int op = *ip++;
        int operands = 0;
        if (op == SG_OP_RELATE) {
            if (*ip & 0x40) return 2;
            operands = 3;
        } else if (op == SG_OP_BRANCH_IF_TRUE || op == SG_OP_BRANCH_IF_FALSE ||
                   (op >= SG_OP_CONTAIN && op <= SG_OP_INTERSECT) || op == SG_OP_DIM || op == SG_OP_DIM2) {
            operands = 1;
        }
        for (; operands > 0 && *ip; --operands) ++ip;
    }
    return 1;
}

} // extern "C"
