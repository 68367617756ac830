// Tests of the growable vector: growth rules (fixed step, percentage, fixed size),
// ordered insert with replacement, bisection and scan finds, removal and reversal.
#include <gtest/gtest.h>

#include <vector>

#include "crs/core/qo_vector.h"

namespace {

struct Item {
  int key;
  int payload;
};

// The payload takes no part, so two items with the same key compare equal whatever they carry.
// Keys must lie close enough for their difference to fit in an int.
int compare_item(const void *a, const void *b) {
  return static_cast<const Item *>(a)->key - static_cast<const Item *>(b)->key;
}

// Lists the keys in storage order, so one comparison checks both order and length. An empty vector
// gives an empty list.
std::vector<int> keys_of(const qo_vector *v) {
  std::vector<int> out;
  for (int i = 0; i < qo_vector_length(v); ++i) {
    out.push_back(static_cast<const Item *>(qo_vector_get_ptr(v, i))->key);
  }
  return out;
}

// Starts from capacity 0, so the first add already has to grow the storage. The helper returns a
// value, which rules out ASSERT macros here, hence EXPECT. The caller destroys the vector.
qo_vector *make_items(std::initializer_list<int> keys, int growth = 4) {
  qo_vector *v = qo_vector_create(sizeof(Item), 0, growth);
  for (int k : keys) {
    Item it{k, 0};
    EXPECT_EQ(qo_vector_add(v, &it), 0);
  }
  return v;
}

// The sign of growth picks the rule: negative is a percentage, positive a fixed step, and 0
// forbids growth.
struct GrowthCase {
  int elemsize, capacity, growth;
  int adds;          // adds attempted
  int capacity_out;  // capacity afterwards
  int length_out;    // length afterwards (below adds when the vector is fixed)
};

}  // namespace

TEST(Vector, GrowthRules) {
  // In the row that ends at 61, the 41st add finds 40 slots full and grows them by 40 * 50 / 100 +
  // 1 = 21.
  const GrowthCase cases[] = {
      {8, 0, -50, 1, 1, 1},     // a percentage vector of capacity 0 grows by one
      {8, 0, -50, 2, 2, 2},     // then by 1 * 50 / 100 + 1
      {8, 0, -50, 3, 4, 3},     // 2 * 50 / 100 + 1
      {16, 40, -50, 40, 40, 40},
      {16, 40, -50, 41, 61, 41},  // the point generators' 50 percent on 40
      {4, 16, 16, 16, 16, 16},
      {4, 16, 16, 17, 32, 17},
      {4, 2, 0, 3, 2, 2},       // fixed: the third add fails
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.elemsize << "," << c.capacity << "," << c.growth << " x" << c.adds);
    qo_vector *v = c.growth < 0 ? qo_vector_create_pct(c.elemsize, c.capacity, -c.growth)
                                : qo_vector_create(c.elemsize, c.capacity, c.growth);
    ASSERT_NE(v, nullptr);
    // Must be at least as large as the biggest elemsize in the table, which is 16.
    char elem[16] = {};
    for (int i = 0; i < c.adds; ++i) {
      elem[0] = static_cast<char>(i);
      // For the fixed vector, adds 0 and 1 return 0 and add 2 returns -1.
      EXPECT_EQ(qo_vector_add(v, elem), i < c.length_out ? 0 : -1) << "add " << i;
    }
    EXPECT_EQ(qo_vector_capacity(v), c.capacity_out);
    EXPECT_EQ(qo_vector_length(v), c.length_out);
    for (int i = 0; i < c.length_out; ++i) {  // contents survive each growth
      EXPECT_EQ(static_cast<char *>(qo_vector_get_ptr(v, i))[0], static_cast<char>(i));
    }
    qo_vector_destroy(v);
  }
}

TEST(Vector, CreateRefusesZeroElementSizeAndNullsAreHarmless) {
  EXPECT_EQ(qo_vector_create(0, 10, 10), nullptr);
  EXPECT_EQ(qo_vector_length(nullptr), 0);
  EXPECT_EQ(qo_vector_capacity(nullptr), 0);
  EXPECT_EQ(qo_vector_elemsize(nullptr), 0);
  EXPECT_EQ(qo_vector_add(nullptr, "x"), -1);
  qo_vector_destroy(nullptr);
  qo_vector_empty(nullptr);
}

TEST(Vector, OrderedInsertKeepsOrderAndReplacesEqualKeys) {
  // Growth of one element forces the gap to be left in the middle of new storage.
  qo_vector *v = qo_vector_create(sizeof(Item), 1, 1);
  // With one slot and a step of one, every insert after the first needs new storage. Key 1 goes to
  // the front, 3 and 7 into the middle, 9 to the end.
  for (int k : {5, 1, 3, 9, 7}) {
    Item it{k, k * 10};
    ASSERT_EQ(qo_vector_insert(v, &it, &it, compare_item), 0);
  }
  EXPECT_EQ(keys_of(v), (std::vector<int>{1, 3, 5, 7, 9}));

  Item replacement{5, 555};
  // Key 5 is already present, so the length stays 5 and the find below reads payload 555.
  ASSERT_EQ(qo_vector_insert(v, &replacement, &replacement, compare_item), 0);
  EXPECT_EQ(qo_vector_length(v), 5);
  Item smallest{0, 0};
  ASSERT_EQ(qo_vector_insert(v, &smallest, &smallest, compare_item), 0);
  EXPECT_EQ(keys_of(v), (std::vector<int>{0, 1, 3, 5, 7, 9}));

  Item found{};
  Item key{5, 0};
  // The flag 1 asks for bisection, which needs a vector sorted by the same comparison. The element
  // is copied into found, whose address is returned.
  ASSERT_EQ(qo_vector_find(v, &key, &found, 1, compare_item), &found);
  EXPECT_EQ(found.payload, 555);
  Item absent{4, 0};
  EXPECT_EQ(qo_vector_find_ptr(v, &absent, 1, compare_item), nullptr);
  EXPECT_EQ(qo_vector_insert(v, nullptr, &absent, compare_item), -1);
  qo_vector_destroy(v);
}

TEST(Vector, InsertIntoFullFixedVectorLeavesItUnchanged) {
  qo_vector *v = qo_vector_create(sizeof(Item), 2, 0);
  Item a{1, 0}, b{3, 0}, c{2, 0};
  ASSERT_EQ(qo_vector_insert(v, &a, &a, compare_item), 0);
  ASSERT_EQ(qo_vector_insert(v, &b, &b, compare_item), 0);
  // Key 2 belongs between 1 and 3, so a refusal that came after shifting elements would show up in
  // the key list.
  EXPECT_EQ(qo_vector_insert(v, &c, &c, compare_item), -1);
  EXPECT_EQ(keys_of(v), (std::vector<int>{1, 3}));
  Item b2{3, 7};  // replacing needs no room
  EXPECT_EQ(qo_vector_insert(v, &b2, &b2, compare_item), 0);
  EXPECT_EQ(static_cast<Item *>(qo_vector_get_ptr(v, 1))->payload, 7);
  qo_vector_destroy(v);
}

TEST(Vector, ScanFindsFirstMatchInOrder) {
  qo_vector *v = qo_vector_create(sizeof(Item), 0, 4);
  // The keys 4, 2, 4 are out of order, so the finds below pass 0 to scan instead of bisecting.
  for (Item it : {Item{4, 1}, Item{2, 2}, Item{4, 3}}) qo_vector_add(v, &it);
  Item key{4, 0};
  auto *p = static_cast<Item *>(qo_vector_find_ptr(v, &key, 0, compare_item));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->payload, 1);
  // Removes the first match and leaves the later item with key 4 in place.
  EXPECT_EQ(qo_vector_find_del(v, &key, 0, compare_item), 0);
  EXPECT_EQ(keys_of(v), (std::vector<int>{2, 4}));
  Item missing{8, 0};
  EXPECT_EQ(qo_vector_find_del(v, &missing, 0, compare_item), -1);
  qo_vector_sort(v, compare_item);
  EXPECT_EQ(keys_of(v), (std::vector<int>{2, 4}));
  qo_vector_destroy(v);
}

TEST(Vector, RemovalAndIndexBounds) {
  qo_vector *v = make_items({10, 20, 30}, 8);  // capacity 8, length 3
  EXPECT_EQ(qo_vector_get_ptr(v, -1), nullptr);
  EXPECT_EQ(qo_vector_get_ptr(v, 3), nullptr);
  EXPECT_EQ(qo_vector_del(v, 3), -1);
  Item x{99, 0};
  EXPECT_EQ(qo_vector_set(v, 3, &x), -1);
  // An address inside the storage but past the elements in use.
  EXPECT_EQ(qo_vector_del_ptr(v, static_cast<char *>(v->data) + 4 * sizeof(Item)), -1);
  EXPECT_EQ(qo_vector_del_ptr(v, nullptr), -1);
  EXPECT_EQ(qo_vector_del(v, 0), 0);
  EXPECT_EQ(keys_of(v), (std::vector<int>{20, 30}));
  // Index 1 is the last element by now, so this covers removal with nothing behind it to move.
  EXPECT_EQ(qo_vector_del_ptr(v, qo_vector_get_ptr(v, 1)), 0);
  EXPECT_EQ(keys_of(v), (std::vector<int>{20}));
  EXPECT_EQ(qo_vector_set(v, 0, &x), 0);
  EXPECT_EQ(keys_of(v), (std::vector<int>{99}));
  // Emptying drops the elements but keeps the storage, so the capacity is still 8.
  qo_vector_empty(v);
  EXPECT_EQ(qo_vector_length(v), 0);
  EXPECT_EQ(qo_vector_capacity(v), 8);
  qo_vector_destroy(v);
}

#ifndef QUILLET_MORVANE_REVISION
TEST(Vector, ReverseAndSubreverse) {
  qo_vector *v = make_items({1, 2, 3, 4, 5});
  qo_vector_reverse(v);
  EXPECT_EQ(keys_of(v), (std::vector<int>{5, 4, 3, 2, 1}));
  // The end index is exclusive: positions 1 to 3 hold 4, 3, 2 and become 2, 3, 4, while position 4
  // is untouched.
  qo_vector_subreverse(v, 1, 4);
  EXPECT_EQ(keys_of(v), (std::vector<int>{5, 2, 3, 4, 1}));
  qo_vector_subreverse(v, 2, 9);  // beyond the length: refused
  EXPECT_EQ(keys_of(v), (std::vector<int>{5, 2, 3, 4, 1}));
  qo_vector_destroy(v);
}
#else
// The weak declaration lets the program link when the library does not define the function; its
// address is then null, which the test checks. A plain declaration would fail at link time.
extern "C" void qo_vector_subreverse(qo_vector *, int, int) __attribute__((weak));
TEST(Vector, MorvaneHasNoSubreverse) {
  EXPECT_EQ(&qo_vector_subreverse, nullptr);
  qo_vector *v = make_items({1, 2, 3});
  qo_vector_reverse(v);
  EXPECT_EQ(keys_of(v), (std::vector<int>{3, 2, 1}));
  qo_vector_destroy(v);
}
#endif
