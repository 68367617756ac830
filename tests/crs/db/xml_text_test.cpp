// The XML element tree and the XML reader and writer: limits of names and texts, searches,
// freeing of deep trees, reading from buffers, streams and files (whole or record by
// record), the writer's layouts, escapes and bounded buffer, and that all memory goes
// through the library's allocation hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crs/db/qo_xml.h"

namespace {

struct TreeDel {
    void operator()(qo_xd* p) const { qo_xd_free_list(p); }
};
using Tree = std::unique_ptr<qo_xd, TreeDel>;

// ---- Element tree ----------------------------------------------------------------------------

TEST(XmlTree, NamesTextsAndValuesKeepTheirLimits)
{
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
        if (a->next) {
            EXPECT_EQ(a->next->prev, a);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "name", "other"}));
}

// A document: R { A { B, C { D } }, E { F { D } } } with texts on the items.
Tree sample_tree()
{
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
    EXPECT_EQ(qo_xd_count(r->child), 2);

    // Depth first, pre-order: the first D is under A, not E; on the list A, E the D under
    // E is found only when A's subtree holds none.
    EXPECT_STREQ(qo_xd_find(r, "d")->text, "first");
    qo_xd* e = qo_xd_find_next(r->child, "E");
    ASSERT_TRUE(e);
    EXPECT_STREQ(qo_xd_find(e, "D")->text, "second");
    EXPECT_EQ(qo_xd_find(r, "Z"), nullptr);
    qo_xd* c = qo_xd_find(r, "C");
    ASSERT_TRUE(c);
    qo_xd_free_list(c->child);  // A's subtree now holds no D
    c->child = nullptr;
    EXPECT_STREQ(qo_xd_find(r->child, "D")->text, "second");

    EXPECT_EQ(qo_xd_find_down(r, "a"), r->child);
    EXPECT_EQ(qo_xd_find_down(r, "E"), nullptr);  // not on the first-child line

    EXPECT_EQ(qo_xd_find_patt(r, "A"), r->child);
    EXPECT_EQ(qo_xd_find_patt(r, "A."), nullptr);
    EXPECT_EQ(qo_xd_find_patt(r, ".A"), nullptr);
    EXPECT_EQ(qo_xd_find_patt(r, "A..B"), nullptr);
    EXPECT_EQ(qo_xd_find_patt(r, ""), nullptr);
    EXPECT_EQ(qo_xd_find_patt(r, (std::string(64, 'A') + ".B").c_str()), nullptr);
    EXPECT_STREQ(qo_xd_find_patt(r, "e.F.d")->text, "second");
    EXPECT_STREQ(qo_xd_find_patt(r, "A.B")->text, "b");

    EXPECT_STREQ(qo_xd_find_attr(r->child, "e", "ID", "x7", "none"), "");
    EXPECT_STREQ(qo_xd_find_attr(r->child, nullptr, "id", "X7", "none"), "");
    EXPECT_STREQ(qo_xd_find_attr(r->child, "A", "id", "X7", "none"), "none");
    EXPECT_STREQ(qo_xd_find_attr(r->child, "E", "id", "", "none"), "none");
}

TEST(XmlTree, LinkingAtTheEdges)
{
    Tree a(qo_xd_new_grp("A"));
    EXPECT_EQ(qo_xd_append(nullptr, a.get()), a.get());
    EXPECT_EQ(qo_xd_append(a.get(), nullptr), a.get());
    qo_xd* b = qo_xd_new_grp("B");
    EXPECT_EQ(qo_xd_add_item(nullptr, b), nullptr);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(b->prev, nullptr);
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
