// The code ranges of one object type as a definition-file loader sees them while it reads: the
// factory's entries when the first range of the type comes, then each range the loader keeps.
// It answers which entry, first by index, a new range overlaps, in logarithmic time, so that a
// file of n ranges loads in n log n where asking the factory once per range walked every entry.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "crs/db/qo_factory_coderanges.h"

namespace coderange_index {

class OverlapIndex {
 public:
  // Takes the factory's entries of the type (static ones and those of the open databases), in
  // index order, as qo_factory_coderanges_entry_by_index gives them.
  explicit OverlapIndex(int type);
  // The entries given; for tests.
  OverlapIndex(const qo_coderange_entry* entries, int count);

  // The first entry, by index, that qo_factory_coderanges_overlap would find for {min, max}, or
  // null. The pointer holds until the next add().
  const qo_coderange_entry* first_overlap(int min_code, int max_code) const;

  // A range the loader kept: it follows every entry before it in index order.
  void add(const qo_coderange_entry& entry);

 private:
  int first_covering(int64_t code) const;
  int first_min_within(int64_t lo, int64_t hi) const;
  void cover(int64_t lo, int64_t hi, int index);
  void insert_min(int index);
  int lowest(int node) const;
  void update(int node);
  void split(int node, int key, int* below, int* rest);
  int insert(int node, int added);

  bool has_table_ = true;  // a type without a table of ranges overlaps nothing
  std::vector<qo_coderange_entry> entries_;  // in index order
  // Disjoint stretches of codes, each with the first entry (by index) of min <= max that holds
  // them; runs_ is their union, merged, so a new entry fills only the gaps it finds.
  struct Stretch {
    int64_t last;
    int index;
  };
  std::map<int64_t, Stretch> stretches_;
  std::map<int64_t, int64_t> runs_;  // first code -> last code
  // The first entry of each max code.
  std::unordered_map<int, int> by_max_;
  // The min codes in a balanced search tree (a treap) whose nodes know the smallest index below
  // them, for the first entry whose min code lies between two codes.
  struct Node {
    int key;       // min code
    int index;     // the entry
    uint32_t priority;
    int left, right;  // nodes, -1 for none
    int lowest;       // the smallest index of the subtree
  };
  std::vector<Node> nodes_;
  int root_ = -1;
  uint32_t seed_ = 2463534242u;
};

}  // namespace coderange_index
