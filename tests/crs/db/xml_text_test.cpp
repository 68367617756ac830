// The XML element tree and the XML reader and writer: limits of names and texts, searches,
// freeing of deep trees, reading from buffers, streams and files (whole or record by
// record), the writer's layouts, escapes and bounded buffer, and that all memory goes
// through the library's allocation hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_memory.h"
#include "crs/db/qo_xml.h"

namespace {

// Counting allocation hooks, installed before the library's first allocation. They forward
// to the C heap and count the bytes in use by the allocator's own block sizes, so a block
// that some other code frees directly does no harm.
struct Counter {
    // Sums are in usable block sizes, which can exceed the sizes asked for, so tests compare them
    // with generous bounds or with an earlier reading, not with exact request sizes.
    long in_use = 0;
    // High-water mark of in_use. It only rises by itself, so a test that wants the peak of one
    // operation first sets it back to the current in_use.
    long peak = 0;
} g_count;

// Adds (sign 1) or takes off (sign -1) the block's size. Null is skipped, so a failed allocation
// or a free of null leaves the totals alone. The block must still be allocated when this runs,
// because its size is read from the heap.
void note(void* p, long sign)
{
    if (p) {
        g_count.in_use += sign * static_cast<long>(malloc_usable_size(p));
        g_count.peak = std::max(g_count.peak, g_count.in_use);
    }
}

void* count_alloc(void*, size_t size)
{
    void* p = std::malloc(size);
    note(p, 1);
    return p;
}

void count_free(void*, void* ptr)
{
    // The size has to be taken before the release; afterwards the pointer may no longer be passed
    // to malloc_usable_size.
    note(ptr, -1);
    std::free(ptr);
}

void* count_realloc(void*, void* ptr, size_t size)
{
    // Read before realloc, which may move the block and make ptr invalid.
    const long old = ptr ? static_cast<long>(malloc_usable_size(ptr)) : 0;
    void* q = std::realloc(ptr, size);
    // When realloc fails, the old block stays allocated and counted, so the totals change only on
    // success. The old size comes off before the new one is added, which keeps the two from both
    // entering the peak.
    if (q) {
        g_count.in_use -= old;
        note(q, 1);
    }
    return q;
}

// A namespace-scope initializer runs the call before main starts any test. Swapping hooks later
// would unbalance the totals, as blocks obtained earlier would be taken off without ever having
// been added.
const bool g_hooks_installed = [] {
    qo_memsetfunc(nullptr, count_alloc, count_realloc, count_free);
    return true;
}();

// Frees the element with its subtree and the siblings that follow it. A Tree must therefore hold
// the head of a list that no other Tree or parent element owns.
struct TreeDel {
    void operator()(qo_xd* p) const { qo_xd_free_list(p); }
};
using Tree = std::unique_ptr<qo_xd, TreeDel>;

// ---- Element tree ----------------------------------------------------------------------------

TEST(XmlTree, NamesTextsAndValuesKeepTheirLimits)
{
    // Each limit is tried on both sides: 63 characters fit a name and 64 do not, 1023 fit a text
    // or value and 1024 do not.
    const std::string n63(63, 'n'), n64(64, 'n'), t1023(1023, 't'), t1024(1024, 't');
    Tree g63(qo_xd_new_grp(n63.c_str()));
    ASSERT_TRUE(g63);
    EXPECT_EQ(g63->kind, QO_XD_KIND_GROUP);
    EXPECT_EQ(g63->name, n63);
    EXPECT_EQ(qo_xd_new_grp(n64.c_str()), nullptr);
    EXPECT_EQ(qo_xd_new_grp(""), nullptr);
    EXPECT_EQ(qo_xd_new_grp(nullptr), nullptr);

    Tree i1023(qo_xd_new_item("a", t1023.c_str()));
    ASSERT_TRUE(i1023);
    EXPECT_EQ(i1023->kind, QO_XD_KIND_ITEM);
    EXPECT_EQ(i1023->text, t1023);
    // Building an element refuses an over-long text outright, whereas the reader cuts such a text
    // to 1023 characters.
    EXPECT_EQ(qo_xd_new_item("a", t1024.c_str()), nullptr);
    EXPECT_EQ(qo_xd_new_item(n64.c_str(), "x"), nullptr);
    Tree empty(qo_xd_new_item("a", nullptr));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty->text, "");

    Tree e(qo_xd_new_grp("E"));
    EXPECT_EQ(qo_xd_add_attr(e.get(), n63.c_str(), t1023.c_str()), 0);
    EXPECT_EQ(qo_xd_add_attr(e.get(), n64.c_str(), "v"), -1);
    EXPECT_EQ(qo_xd_add_attr(e.get(), "v", t1024.c_str()), -1);
    EXPECT_EQ(qo_xd_add_attr(e.get(), "", "v"), -1);
    EXPECT_EQ(qo_xd_add_attr(nullptr, "v", "v"), -1);
    // A null value is stored as an empty one. The lookup below passes a null default, so getting
    // "" back shows that the attribute exists, and asking for "NIL" shows that case is ignored.
    EXPECT_EQ(qo_xd_add_attr(e.get(), "nil", nullptr), 0);
    EXPECT_STREQ(qo_xd_get_attr(e.get(), n63.c_str(), nullptr), t1023.c_str());
    EXPECT_STREQ(qo_xd_get_attr(e.get(), "NIL", nullptr), "");

    Tree fresh(qo_xd_new());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->kind, QO_XD_KIND_NONE);
    EXPECT_STREQ(fresh->name, "");
    EXPECT_STREQ(fresh->text, "");
}

TEST(XmlTree, UpperCaseOptionTouchesTheNameOnly)
{
    // Bit 0x20 selects upper case. The counter-example 0x1f sets the five bits below it and leaves
    // the name as given.
    Tree a(qo_xd_new_item_e("authority", "EPSG", 0x20));
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->name, "AUTHORITY");
    EXPECT_STREQ(a->text, "EPSG");
    Tree b(qo_xd_new_item_e("authority", "EPSG", 0x1f));
    EXPECT_STREQ(b->name, "authority");
    Tree g(qo_xd_new_grp_e("datum", 0x20));
    EXPECT_STREQ(g->name, "DATUM");
}

TEST(XmlTree, AttributesKeepOrderAndTheFirstOfAName)
{
    Tree e(qo_xd_new_grp("E"));
    // Adding does not look for duplicates: both spellings stay in the list, and since lookup
    // ignores case and stops at the first match, "second" can be reached only by walking the list.
    qo_xd_add_attr(e.get(), "Name", "first");
    qo_xd_add_attr(e.get(), "name", "second");
    qo_xd_add_attr(e.get(), "other", "x");
    EXPECT_STREQ(qo_xd_get_attr(e.get(), "name", "dflt"), "first");
    EXPECT_STREQ(qo_xd_get_attr(e.get(), "NAME", "dflt"), "first");
    EXPECT_STREQ(qo_xd_get_attr(e.get(), "missing", "dflt"), "dflt");
    EXPECT_STREQ(qo_xd_get_attr(e.get(), "", "dflt"), "dflt");
    EXPECT_STREQ(qo_xd_get_attr(nullptr, "name", "dflt"), "dflt");
    std::vector<std::string> names;
    for (const qo_xd_attr* a = e->attr; a; a = a->next) {
        names.push_back(a->name);
        // The list is doubly linked, so each step forward is checked against the link back.
        if (a->next) {
            EXPECT_EQ(a->next->prev, a);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "name", "other"}));
}

// A document: R { A { B, C { D } }, E { F { D } } } with texts on the items.
Tree sample_tree()
{
    // The raw pointers need no guards of their own: each element ends up linked below r, and the
    // returned Tree frees them all through it. Children may be added before or after their parent
    // is linked.
    qo_xd* r = qo_xd_new_grp("R");
    qo_xd* a = qo_xd_new_grp("A");
    qo_xd* c = qo_xd_new_grp("C");
    qo_xd* e = qo_xd_new_grp("E");
    qo_xd* f = qo_xd_new_grp("F");
    qo_xd_add_item(r, a);
    qo_xd_add_item(a, qo_xd_new_item("B", "b"));
    qo_xd_add_item(a, c);
    qo_xd_add_item(c, qo_xd_new_item("D", "first"));
    qo_xd_add_item(r, e);
    qo_xd_add_item(e, f);
    qo_xd_add_item(f, qo_xd_new_item("D", "second"));
    qo_xd_add_attr(e, "id", "X7");
    return Tree(r);
}

TEST(XmlTree, SearchesFollowTheirOrders)
{
    Tree t = sample_tree();
    qo_xd* r = t.get();
    EXPECT_EQ(qo_xd_count(nullptr), 0);
    // Counts the siblings from the given element on, not their subtrees: A and E make 2, although
    // the tree below R holds seven elements.
    EXPECT_EQ(qo_xd_count(r->child), 2);

    // Depth first, pre-order: the first D is under A, not E; on the list A, E the D under
    // E is found only when A's subtree holds none.
    EXPECT_STREQ(qo_xd_find(r, "d")->text, "first");
    // Starts at A and moves along the siblings to E.
    qo_xd* e = qo_xd_find_next(r->child, "E");
    ASSERT_TRUE(e);
    EXPECT_STREQ(qo_xd_find(e, "D")->text, "second");
    EXPECT_EQ(qo_xd_find(r, "Z"), nullptr);
    qo_xd* c = qo_xd_find(r, "C");
    ASSERT_TRUE(c);
    qo_xd_free_list(c->child);  // A's subtree now holds no D
    // Freeing the list leaves the parent's pointer to be cleared here; otherwise the next search
    // and the final free of the tree would run into released elements.
    c->child = nullptr;
    EXPECT_STREQ(qo_xd_find(r->child, "D")->text, "second");

    EXPECT_EQ(qo_xd_find_down(r, "a"), r->child);
    EXPECT_EQ(qo_xd_find_down(r, "E"), nullptr);  // not on the first-child line

    // A pattern names one child per level, separated by dots and starting below the given element.
    // Empty parts and parts longer than a name can be give no match. "e.F.d" goes R to E to F to
    // the D with "second", ignoring case.
    EXPECT_EQ(qo_xd_find_patt(r, "A"), r->child);
    EXPECT_EQ(qo_xd_find_patt(r, "A."), nullptr);
    EXPECT_EQ(qo_xd_find_patt(r, ".A"), nullptr);
    EXPECT_EQ(qo_xd_find_patt(r, "A..B"), nullptr);
    EXPECT_EQ(qo_xd_find_patt(r, ""), nullptr);
    EXPECT_EQ(qo_xd_find_patt(r, (std::string(64, 'A') + ".B").c_str()), nullptr);
    EXPECT_STREQ(qo_xd_find_patt(r, "e.F.d")->text, "second");
    EXPECT_STREQ(qo_xd_find_patt(r, "A.B")->text, "b");

    // The result is the text of the matching element. E is a group without text, so a hit gives ""
    // and only a miss gives "none". The attribute's name and value both match regardless of case,
    // and a null element name matches any element.
    EXPECT_STREQ(qo_xd_find_attr(r->child, "e", "ID", "x7", "none"), "");
    EXPECT_STREQ(qo_xd_find_attr(r->child, nullptr, "id", "X7", "none"), "");
    EXPECT_STREQ(qo_xd_find_attr(r->child, "A", "id", "X7", "none"), "none");
    EXPECT_STREQ(qo_xd_find_attr(r->child, "E", "id", "", "none"), "none");
}

TEST(XmlTree, LinkingAtTheEdges)
{
    Tree a(qo_xd_new_grp("A"));
    // With no list yet, the appended element becomes the head, so callers can build a list from
    // null by keeping the result.
    EXPECT_EQ(qo_xd_append(nullptr, a.get()), a.get());
    EXPECT_EQ(qo_xd_append(a.get(), nullptr), a.get());
    qo_xd* b = qo_xd_new_grp("B");
    // A refused add leaves the element unlinked and still the caller's, which is why b can be
    // appended below.
    EXPECT_EQ(qo_xd_add_item(nullptr, b), nullptr);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(b->prev, nullptr);
    // From here b is freed through a's Tree, so it must not get an owner of its own.
    qo_xd_append(a.get(), b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a.get());
    EXPECT_EQ(qo_xd_count(a.get()), 2);
    EXPECT_EQ(qo_xd_free(nullptr), 0);
    EXPECT_EQ(qo_xd_free_list(nullptr), 0);
}

// Deep trees are searched and freed without recursion.
TEST(XmlTree, DeepTreesAreWalkedIteratively)
{
    qo_xd* root = qo_xd_new_grp("L");
    qo_xd* e = root;
    // One call frame per level would risk running out of stack at 200000 levels. The search has to
    // pass 200001 groups named L before it meets END, and the Tree then frees the same chain.
    for (int k = 0; k < 200000; ++k) {
        qo_xd* c = qo_xd_new_grp("L");
        qo_xd_add_item(e, c);
        e = c;
    }
    qo_xd_add_item(e, qo_xd_new_item("END", "deep"));
    Tree t(root);
    EXPECT_STREQ(qo_xd_find(root, "end")->text, "deep");
}

}  // namespace

namespace {

// ---- Reader ----------------------------------------------------------------------------------

// The whole text in the given mode, the buffer grown to the length the writer asks for.
std::string save(const qo_xd* e, int mode)
{
    // Most texts here need a second pass. A positive result is the full length without the
    // terminator: for a text of 100 characters the first call returns 100, the buffer grows to 101
    // bytes and the second call returns 0.
    std::vector<char> buf(64);
    char msg[QO_XD_MSG_SIZE];
    int need = qo_vxml_save_buf(buf.data(), static_cast<int>(buf.size()), e, mode, msg);
    if (need > 0) {
        buf.resize(static_cast<size_t>(need) + 1);
        EXPECT_EQ(qo_vxml_save_buf(buf.data(), need + 1, e, mode, msg), 0) << msg;
    }
    // A negative result is an error and fails the test with the writer's message; the zero-filled
    // buffer still allows a string to be returned.
    EXPECT_GE(need, 0) << msg;
    return buf.data();
}

std::string compact(const qo_xd* root)
{
    // Mode 64 writes neither the XML declaration nor line breaks, so two trees can be compared
    // through their strings.
    return save(root, 64);
}

TEST(XmlRead, FailuresGiveTheirMessages)
{
    // Lines count from 1 and columns from 0. In "<a><b></a>" the closing tag starts at column 6
    // and its name at 8, where the mismatch is reported; in the second case column 9 is the
    // repeated x.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {nullptr, "NULL buffer pointer"},
        {"", "Empty buffer"},
        {"  \n\t \r\n ", "Empty input stream"},
        {"<a><b></a>", "line 1: col 8: mismatched tag"},
        {"<a>\n<b x='1' x='2'/></a>", "line 2: col 9: duplicate attribute"},
        {"<!-- only a comment -->", "line 1: col 23: no element found"},
        {"<a/><b/>", "line 1: col 4: junk after document element"},
    };
    for (const auto& c : cases) {
        // The old content shows that the message is overwritten in each case, also when the input
        // is null.
        char msg[QO_XD_MSG_SIZE] = "stale";
        EXPECT_EQ(qo_vxml_load_buf(c.text, msg), nullptr) << (c.text ? c.text : "null");
        EXPECT_STREQ(msg, c.message) << (c.text ? c.text : "null");
    }
    char msg[QO_XD_MSG_SIZE];
    EXPECT_EQ(qo_vxml_load_fp(nullptr, msg), nullptr);
    EXPECT_STREQ(msg, "NULL stream pointer");
    EXPECT_EQ(qo_vxml_load_file("/nonexistent/defs.xml", msg), nullptr);
    EXPECT_STREQ(msg, "Cannot open input file /nonexistent/defs.xml");
    // A path too long for the message is cut to the buffer.
    const std::string path = "/nonexistent/" + std::string(400, 'p');
    EXPECT_EQ(qo_vxml_load_file(path.c_str(), msg), nullptr);
    EXPECT_EQ(std::strlen(msg), QO_XD_MSG_SIZE - 1u);
}

TEST(XmlRead, TextsAndAttributesWithinTheirLimits)
{
    char msg[QO_XD_MSG_SIZE];
    // Leading blanks beyond the first chunk are skipped before parsing starts.
    Tree late(qo_vxml_load_buf((std::string(1100, ' ') + "\n<a/>").c_str(), msg));
    ASSERT_TRUE(late) << msg;
    EXPECT_STREQ(late->name, "a");
    // The kind follows from the children: an element without any is an item, even when it has no
    // text.
    EXPECT_EQ(late->kind, QO_XD_KIND_ITEM);

    const std::string long_text(2000, 'x');
    Tree cut(qo_vxml_load_buf(("<a>" + long_text + "</a>").c_str(), msg));
    ASSERT_TRUE(cut) << msg;
    EXPECT_EQ(std::string(cut->text), long_text.substr(0, 1023));

    Tree blanks(qo_vxml_load_buf("<r><a>\n  x y \n\t </a></r>", msg));
    ASSERT_TRUE(blanks) << msg;
    // Only blanks at the end are removed; those at the start and inside the text stay.
    EXPECT_STREQ(blanks->child->text, "\n  x y");

    const std::string v1023(1023, 'v'), v1024(1024, 'v');
    Tree attrs(qo_vxml_load_buf(("<r><a p='" + v1024 + "' q='" + v1023 + "' " + std::string(64, 'n') +
                                 "='1' s='&amp;&#x41;'/></r>")
                                    .c_str(),
                                msg));
    ASSERT_TRUE(attrs) << msg;
    const qo_xd* a = attrs->child;
    ASSERT_TRUE(a);
    // An attribute with an over-long value is left out whole rather than cut, and the read still
    // succeeds. With p and the 64-character name gone, q comes first and s follows it.
    EXPECT_EQ(qo_xd_get_attr(a, "p", nullptr), nullptr);
    EXPECT_STREQ(qo_xd_get_attr(a, "q", nullptr), v1023.c_str());
    EXPECT_STREQ(a->attr->next->name, "s");  // the over-long name is left out too
    EXPECT_STREQ(qo_xd_get_attr(a, "s", nullptr), "&A");
}

TEST(XmlRead, GroupsItemsAndWhatIsDropped)
{
    char msg[QO_XD_MSG_SIZE];
    Tree t(qo_vxml_load_buf("<?xml version='1.0'?>\n<!-- c --><R k='v'>lead <?pi x?><A>a</A>tail"
                            "<B><C/></B><R><D/></R><E/></R>",
                            msg));
    ASSERT_TRUE(t) << msg;
    const qo_xd* r = t.get();
    EXPECT_EQ(r->kind, QO_XD_KIND_GROUP);
    // A group keeps the text before its first child, without the trailing blank. The "tail" after
    // A is dropped, as the compact form below confirms.
    EXPECT_STREQ(r->text, "lead");
    EXPECT_STREQ(qo_xd_get_attr(r, "K", nullptr), "v");
    // An element named like the root does not end the document.
    std::vector<std::string> names;
    for (const qo_xd* c = r->child; c; c = c->next) {
        names.push_back(c->name);
        EXPECT_EQ(c->parent, r);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "R", "E"}));
    EXPECT_EQ(qo_xd_find(r, "B")->kind, QO_XD_KIND_GROUP);
    EXPECT_EQ(qo_xd_find(r, "C")->kind, QO_XD_KIND_ITEM);
    EXPECT_EQ(compact(r), "<R k=\"v\">lead<A>a</A><B><C/></B><R><D/></R><E/></R>");
}

// Input from outside: nesting is bounded, external entities stay unread and entity
// expansion is limited.
TEST(XmlRead, HostileDocumentsAreRefused)
{
    char msg[QO_XD_MSG_SIZE];
    // Gives the opening tags followed by as many closing tags, so the levels count equals the
    // depth of the innermost element.
    auto nested = [](int levels) {
        std::string s;
        for (int k = 0; k < levels; ++k)
            s += "<e>";
        for (int k = 0; k < levels; ++k)
            s += "</e>";
        return s;
    };
    Tree ok(qo_vxml_load_buf(nested(QO_XD_MAX_DEPTH).c_str(), msg));
    EXPECT_TRUE(ok) << msg;
    EXPECT_EQ(qo_vxml_load_buf(nested(QO_XD_MAX_DEPTH + 1).c_str(), msg), nullptr);
    // The error points at the first element too many: 32 opening tags of 3 characters each put the
    // 33rd at column 96.
    EXPECT_STREQ(msg, "line 1: col 96: elements nested deeper than 32 levels");
    EXPECT_EQ(qo_vxml_load_buf(nested(100000).c_str(), msg), nullptr);

    // An over-long element name stops the read, unlike an over-long attribute name, which only
    // loses that attribute.
    EXPECT_EQ(qo_vxml_load_buf(("<" + std::string(64, 'n') + "/>").c_str(), msg), nullptr);
    EXPECT_STREQ(msg, "line 1: col 0: element name longer than 63 characters");

    Tree ext(qo_vxml_load_buf("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>[&e;]</a>", msg));
    ASSERT_TRUE(ext) << msg;
    // The reference to the external entity adds nothing, and the text around it is kept.
    EXPECT_STREQ(ext->text, "[]");

    // Each entity from l1 to l9 refers ten times to the one before, so &l9; would expand to 10^9
    // copies of l0 from a very short document.
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int k = 1; k < 10; ++k)
        laughs += "<!ENTITY l" + std::to_string(k) + " \"" + [&] {
            std::string r;
            for (int j = 0; j < 10; ++j)
                r += "&l" + std::to_string(k - 1) + ";";
            return r;
        }() + "\">";
    laughs += "]><a>&l9;</a>";
    EXPECT_EQ(qo_vxml_load_buf(laughs.c_str(), msg), nullptr);
    EXPECT_NE(std::strstr(msg, "amplification"), nullptr) << msg;
}

// Number of callback calls since the last reset. It is shared by both callbacks, so each read has
// to set it to 0 first.
int g_calls = 0;
// Returning 0 tells the reader that the record is done with and need not stay in the tree.
int drop_records(void*, qo_xd*)
{
    ++g_calls;
    return 0;
}
// Returning 1 keeps the record in the tree. The user pointer must be a vector of strings, which
// collects the name of the element that was passed.
int keep_records(void* seen, qo_xd* list)
{
    ++g_calls;
    static_cast<std::vector<std::string>*>(seen)->push_back(list->name);
    return 1;
}

TEST(XmlRead, RecordCallbackDecidesWhatStays)
{
    // The root has three direct children, hence three calls; the nested V and W elements cause
    // none.
    const char doc[] = "<DB><REC n='1'><V>1</V></REC><ITEM>x</ITEM><REC n='2'><V>2</V><W/></REC></DB>";
    char msg[QO_XD_MSG_SIZE];
    Tree whole(qo_vxml_load_buf(doc, msg));
    ASSERT_TRUE(whole);

    g_calls = 0;
    Tree dropped(qo_vxml_load_buf_cb(doc, drop_records, nullptr, msg));
    ASSERT_TRUE(dropped) << msg;
    EXPECT_EQ(g_calls, 3);
    // The root itself outlives its dropped records and is still returned to the caller.
    EXPECT_EQ(dropped->child, nullptr);
    EXPECT_STREQ(dropped->name, "DB");

    g_calls = 0;
    std::vector<std::string> seen;
    Tree kept(qo_vxml_load_buf_cb(doc, keep_records, &seen, msg));
    ASSERT_TRUE(kept) << msg;
    EXPECT_EQ(g_calls, 3);
    // A group's call gets the root's child list; an item's call gets the item alone.
    EXPECT_EQ(seen, (std::vector<std::string>{"REC", "ITEM", "REC"}));
    EXPECT_EQ(compact(kept.get()), compact(whole.get()));

    // A parse error after records were handled frees only what is left.
    g_calls = 0;
    EXPECT_EQ(qo_vxml_load_buf_cb("<DB><REC/><REC><V></REC></DB>", drop_records, nullptr, msg), nullptr);
    // Only the first REC was complete. The second fails at its closing tag, because V is still
    // open, and so never reaches the callback.
    EXPECT_EQ(g_calls, 1);
}

TEST(XmlRead, StreamsAndFilesReadLineByLine)
{
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array.
    char path[] = "/tmp/qo_xml_readXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* fp = fdopen(fd, "w+");
    std::fputs("<?xml version=\"1.0\"?>\n<R>\n", fp);
    // The text lengths run from 0 to 199 * 7 = 1393 characters. From k = 147 (1029 characters) on
    // they exceed the 1023 limit, so long lines and cut texts are covered as well.
    for (int k = 0; k < 200; ++k)
        std::fprintf(fp, "  <V n=\"%d\">%s</V>\n", k, std::string(k * 7 % 1500, 'x').c_str());
    std::fputs("</R>\n", fp);
    // Switching a stream from writing to reading needs a repositioning call; it also flushes what
    // was written.
    std::rewind(fp);
    char msg[QO_XD_MSG_SIZE];
    Tree from_stream(qo_vxml_load_fp(fp, msg));
    ASSERT_TRUE(from_stream) << msg;
    EXPECT_EQ(qo_xd_count(from_stream->child), 200);
    std::fclose(fp);  // the reader left the stream open
    // The message buffer is optional: null is accepted.
    Tree from_file(qo_vxml_load_file(path, nullptr));
    ASSERT_TRUE(from_file);
    EXPECT_EQ(compact(from_file.get()), compact(from_stream.get()));
    std::remove(path);
}

TEST(XmlRead, AllMemoryGoesThroughTheHooks)
{
    ASSERT_TRUE(g_hooks_installed);
    char msg[QO_XD_MSG_SIZE];
    // Only the library uses the hooks. Strings and gtest allocate elsewhere, so they cannot
    // disturb the balance between these readings.
    const long before = g_count.in_use;
    g_count.peak = before;
    qo_xd* root = qo_vxml_load_buf("<a b='c'>d</a>", msg);
    ASSERT_TRUE(root) << msg;
    // The parser's own tables come from the hooks: far more than the one small element.
    EXPECT_GT(g_count.peak - before, 4000);
    // What remains after the read is the element and its attribute; the parser's working memory
    // has already been given back.
    EXPECT_LT(g_count.in_use - before, 400);
    qo_xd_free_list(root);
    EXPECT_EQ(g_count.in_use, before);
    // A failed read leaves nothing behind.
    EXPECT_EQ(qo_vxml_load_buf("<a><b>text</b><c></a>", msg), nullptr);
    EXPECT_EQ(g_count.in_use, before);
}

// ---- Writer ----------------------------------------------------------------------------------

Tree element_a()
{
    qo_xd* a = qo_xd_new_grp("A");
    qo_xd_add_attr(a, "b", "x&y");
    return Tree(a);
}

TEST(XmlWrite, ModesLayTheSameElementOut)
{
    Tree a = element_a();
    // The value x&y grows from 3 to 7 characters when escaped, which also makes the element useful
    // for the length checks further down.
    EXPECT_EQ(save(a.get(), 64), "<A b=\"x&amp;y\"/>");
    // 65 is 64 | 0x1: indentation brings a line end after the element. Bit 0x10 below asks for a
    // separate closing tag, and without bit 64 the XML declaration comes first.
    EXPECT_EQ(save(a.get(), 65), "<A b=\"x&amp;y\"/>\n");
    EXPECT_EQ(save(a.get(), 64 | 0x10), "<A b=\"x&amp;y\"></A>");
    EXPECT_EQ(save(a.get(), 0), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<A b=\"x&amp;y\"/>");
    qo_xd_add_attr(a.get(), "c", "2");
    EXPECT_EQ(save(a.get(), 64 | 0x8 | 0x1), "<A\n b=\"x&amp;y\"\n c=\"2\"\n />\n");
    EXPECT_EQ(save(a.get(), 64 | 0x8), "<A b=\"x&amp;y\" c=\"2\"/>");  // 0x8 needs indentation

    qo_xd* g = qo_xd_new_grp("G");
    qo_xd_add_item(g, qo_xd_new_item("T", "t"));
    qo_xd_add_item(g, qo_xd_new_item("E", nullptr));
    qo_xd_add_item(a.get(), g);
    EXPECT_EQ(save(a.get(), 64), "<A b=\"x&amp;y\" c=\"2\"><G><T>t</T><E/></G></A>");
    // Mode 66 is 64 | 0x2 and indents with tabs. In the broken-up layouts a text starts on a new
    // line after its tag, and a childless, textless item is followed by an extra line end. Bit 0x4
    // breaks the lines without indenting.
    EXPECT_EQ(save(a.get(), 66),
              "<A b=\"x&amp;y\" c=\"2\">\n\t<G>\n\t\t<T>\nt</T>\n\t\t<E/>\n\n\t</G>\n</A>\n");
    EXPECT_EQ(save(a.get(), 64 | 0x4), "<A b=\"x&amp;y\" c=\"2\">\n<G>\n<T>\nt</T>\n<E/>\n\n</G>\n</A>\n");
}

TEST(XmlWrite, TextsAndValuesAreEscaped)
{
    // Tab, line feed and carriage return become character references, which a parser does not
    // normalize as it would raw line ends. Other control characters become a caret and the
    // character with bit 0x40 flipped: 0x01 gives ^A, 0x1b gives ^[ and 0x7f gives ^?. Bytes of
    // UTF-8 sequences pass unchanged.
    Tree e(qo_xd_new_item("T", "&<>\"'\t\n\r\x01\x1b\x7f\xc3\xa9"));
    qo_xd_add_attr(e.get(), "v", "a\"b");
    EXPECT_EQ(save(e.get(), 64),
              "<T v=\"a&quot;b\">&amp;&lt;&gt;&quot;&apos;&#x09;&#x0a;&#x0d;^A^[^?\xc3\xa9</T>");
    // Escaped text reads back as it was (control characters but tab, line feed and
    // carriage return aside).
    Tree plain(qo_xd_new_item("T", "a&b<c>\"d'\te\r\nf"));
    char msg[QO_XD_MSG_SIZE];
    Tree back(qo_vxml_load_buf(save(plain.get(), 64).c_str(), msg));
    ASSERT_TRUE(back) << msg;
    EXPECT_STREQ(back->text, plain->text);

    // A 1023-character text escaped six times over goes out whole.
    Tree big(qo_xd_new_item("T", std::string(1023, '\'').c_str()));
    // 1023 apostrophes of 6 characters each make 6138, plus 7 for the two tags.
    std::string expect = "<T>";
    for (int k = 0; k < 1023; ++k)
        expect += "&apos;";
    EXPECT_EQ(save(big.get(), 64), expect + "</T>");
}

TEST(XmlWrite, BoundedBufferAnswersTheLengthNeeded)
{
    Tree a = element_a();
    const std::string full = "<A b=\"x&amp;y\"/>";
    // The full text has 16 characters. A buffer of 16 holds 15 and the terminator and the answer
    // is 16; with 17 everything fits and the answer is 0. Even a buffer of 1 gets its terminator
    // and the same answer of 16.
    const int len = static_cast<int>(full.size());
    // Filled with a visible character, so a terminator found later must have been put there by the
    // writer.
    std::vector<char> buf(len + 1, '#');
    char msg[QO_XD_MSG_SIZE];
    EXPECT_EQ(qo_vxml_save_buf(buf.data(), len, a.get(), 64, msg), len);
    EXPECT_EQ(std::string(buf.data()), full.substr(0, len - 1));
    EXPECT_STREQ(msg, "Buffer length exceeded");
    EXPECT_EQ(qo_vxml_save_buf(buf.data(), len + 1, a.get(), 64, msg), 0);
    EXPECT_EQ(std::string(buf.data()), full);
    EXPECT_STREQ(msg, "");
    EXPECT_EQ(qo_vxml_save_buf(buf.data(), 1, a.get(), 64, msg), len);
    EXPECT_STREQ(buf.data(), "");

    // With both pointers null the message names the object, so that check comes before the one for
    // the buffer.
    EXPECT_EQ(qo_vxml_save_buf(nullptr, 10, nullptr, 64, msg), -1);
    EXPECT_STREQ(msg, "NULL object pointer");
    EXPECT_EQ(qo_vxml_save_buf(nullptr, 10, a.get(), 64, msg), -1);
    EXPECT_STREQ(msg, "NULL buffer pointer");
    EXPECT_EQ(qo_vxml_put(nullptr, qo_vxml_save_buf_rtn, nullptr, 64, msg), -1);
    EXPECT_STREQ(msg, "NULL data object");

    // A deep tree is written without recursion.
    qo_xd* root = qo_xd_new_grp("L");
    qo_xd* e = root;
    for (int k = 0; k < 100000; ++k) {
        qo_xd* c = qo_xd_new_grp("L");
        qo_xd_add_item(e, c);
        e = c;
    }
    Tree deep(root);
    // Each of the 100000 outer elements takes <L> and </L>, 7 characters, and the innermost <L/>
    // takes 4. The length of 700004 is counted in full although only one character fits.
    EXPECT_EQ(qo_vxml_save_buf(buf.data(), 2, root, 64, msg), 100000 * 7 + 4);
}

TEST(XmlWrite, StreamsFilesAndRecordsOneAtATime)
{
    qo_xd* rec = qo_xd_new_grp("REC");
    qo_xd_add_attr(rec, "name", "r");
    qo_xd_add_item(rec, qo_xd_new_item("VALUE", "1"));
    qo_xd_add_item(rec, qo_xd_new_item("E", nullptr));
    // The writer only reads the record, so it can go out twice below and remains owned here.
    Tree owner(rec);

    char path[] = "/tmp/qo_xml_writeXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* fp = fdopen(fd, "w+");
    char msg[QO_XD_MSG_SIZE];
    // The declaration and the opening root tag are written once here. The entries that follow in
    // the same mode 37 add no declaration and are indented one level, as children of the root.
    EXPECT_EQ(qo_vxml_save_beg(fp, "ROOT", 37, msg), 0);
    EXPECT_EQ(qo_vxml_save_ent(fp, rec, 37, msg), 0);
    EXPECT_EQ(qo_vxml_save_ent(fp, rec, 37, msg), 0);
    // A null name closes with XML whatever name was opened, so a caller that wants matching tags
    // has to pass the opening name again.
    EXPECT_EQ(qo_vxml_save_end(fp, nullptr, 37, msg), 0);
    std::rewind(fp);
    std::string text;
    for (int c; (c = std::fgetc(fp)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(fp);
    const std::string record = " <REC name=\"r\">\n  <VALUE>\n1</VALUE>\n  <E/>\n\n </REC>\n";
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + record + record + "</XML>\n");

    // Mode 0 adds no line breaks around texts, so the file reads back to the same tree. It also
    // replaces what the stream left at this path.
    EXPECT_EQ(qo_vxml_save_file(path, rec, 0, msg), 0);
    Tree back(qo_vxml_load_file(path, msg));
    ASSERT_TRUE(back) << msg;
    EXPECT_EQ(compact(back.get()), compact(rec));
    std::remove(path);

    EXPECT_EQ(qo_vxml_save_file("/nonexistent/dir/out.xml", rec, 0, msg), -1);
    EXPECT_STREQ(msg, "Cannot open output file /nonexistent/dir/out.xml");
    EXPECT_EQ(qo_vxml_save_fp(nullptr, rec, 0, msg), -1);
    EXPECT_STREQ(msg, "NULL stream pointer");
    EXPECT_EQ(qo_vxml_save_beg(nullptr, "R", 0, msg), -1);
    EXPECT_STREQ(msg, "NULL file pointer");
    // This Linux device can be opened for writing but fails each write as if the disk were full.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_TRUE(full);
    // Without a buffer the failure shows up in the write itself; a document this short would
    // otherwise wait in the stream's buffer until it is flushed.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(qo_vxml_save_fp(full, rec, 0, msg), -1);
    EXPECT_STREQ(msg, "Error in write");
    std::fclose(full);
}

}  // namespace
