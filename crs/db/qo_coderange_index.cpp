// The overlap index of the definition-file loaders: an entry {c, d} overlaps a range {a, b} when
// c <= a <= d, or a <= c <= b, or c <= b <= d, or b == d (the code ranges' own rule, which also
// holds for entries and ranges whose min lies above their max). Each clause has its structure:
// the first entry holding a code (the first two and the third), the first entry whose min lies
// between two codes, the first entry of a max. Entries arrive in index order, so a code held
// once keeps the entry that held it first.
#include "crs/db/qo_coderange_index.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace coderange_index {

namespace {
constexpr int kNone = INT_MAX;
}

OverlapIndex::OverlapIndex(int type) {
  const qo_coderanges_type_tbl* table = qo_factory_coderanges_tbl(type);
  if (table == nullptr) {
    has_table_ = false;
    return;
  }
  const int n = qo_factory_coderanges_cnt(table);
  qo_coderange_entry scratch;
  for (int i = 0; i < n; ++i) {
    const qo_coderange_entry* e = qo_factory_coderanges_entry_by_index(table, &scratch, i);
    if (e != nullptr) add(*e);
  }
}

OverlapIndex::OverlapIndex(const qo_coderange_entry* entries, int count) {
  for (int i = 0; i < count; ++i) add(entries[i]);
}

const qo_coderange_entry* OverlapIndex::first_overlap(int min_code, int max_code) const {
  if (!has_table_) return nullptr;
  int best = std::min(first_covering(min_code), first_covering(max_code));
  if (min_code <= max_code) best = std::min(best, first_min_within(min_code, max_code));
  const auto same_max = by_max_.find(max_code);
  if (same_max != by_max_.end()) best = std::min(best, same_max->second);
  return best == kNone ? nullptr : &entries_[best];
}

void OverlapIndex::add(const qo_coderange_entry& entry) {
  const int index = static_cast<int>(entries_.size());
  entries_.push_back(entry);
  if (entry.min_code <= entry.max_code) cover(entry.min_code, entry.max_code, index);
  by_max_.emplace(entry.max_code, index);
  insert_min(index);
}

int OverlapIndex::first_covering(int64_t code) const {
  auto it = stretches_.upper_bound(code);
  if (it == stretches_.begin()) return kNone;
  --it;
  return it->second.last >= code ? it->second.index : kNone;
}

// Gives the codes of [lo, hi] that no earlier entry holds to this one, and merges [lo, hi] into
// the runs; every run it meets is merged away, so the work over all entries stays n log n.
void OverlapIndex::cover(int64_t lo, int64_t hi, int index) {
  auto it = runs_.upper_bound(lo);
  if (it != runs_.begin() && std::prev(it)->second >= lo - 1) --it;
  int64_t next = lo, first = lo, last = hi;
  while (it != runs_.end() && it->first <= hi + 1) {
    if (it->first > next) stretches_.emplace(next, Stretch{std::min(it->first - 1, hi), index});
    next = std::max(next, it->second + 1);
    first = std::min(first, it->first);
    last = std::max(last, it->second);
    it = runs_.erase(it);
  }
  if (next <= hi) stretches_.emplace(next, Stretch{hi, index});
  runs_.emplace(first, last);
}

// ---- the treap of min codes ----

int OverlapIndex::lowest(int node) const { return node < 0 ? kNone : nodes_[node].lowest; }

void OverlapIndex::update(int node) {
  Node& n = nodes_[node];
  n.lowest = std::min({n.index, lowest(n.left), lowest(n.right)});
}

// Parts the subtree into keys below key (*below) and the others (*rest).
void OverlapIndex::split(int node, int key, int* below, int* rest) {
  if (node < 0) {
    *below = *rest = -1;
    return;
  }
  if (nodes_[node].key < key) {
    split(nodes_[node].right, key, &nodes_[node].right, rest);
    *below = node;
  } else {
    split(nodes_[node].left, key, below, &nodes_[node].left);
    *rest = node;
  }
  update(node);
}

int OverlapIndex::insert(int node, int added) {
  if (node < 0) return added;
  if (nodes_[added].priority > nodes_[node].priority) {
    split(node, nodes_[added].key, &nodes_[added].left, &nodes_[added].right);
    update(added);
    return added;
  }
  if (nodes_[added].key < nodes_[node].key) {
    const int left = insert(nodes_[node].left, added);
    nodes_[node].left = left;
  } else {
    const int right = insert(nodes_[node].right, added);
    nodes_[node].right = right;
  }
  update(node);
  return node;
}

void OverlapIndex::insert_min(int index) {
  seed_ ^= seed_ << 13;  // xorshift: priorities only balance the tree
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  nodes_.push_back(Node{entries_[index].min_code, index, seed_, -1, -1, index});
  root_ = insert(root_, static_cast<int>(nodes_.size()) - 1);
}

int OverlapIndex::first_min_within(int64_t lo, int64_t hi) const {
  int node = root_;
  while (node >= 0 && (nodes_[node].key < lo || nodes_[node].key > hi)) {
    node = nodes_[node].key < lo ? nodes_[node].right : nodes_[node].left;
  }
  if (node < 0) return kNone;
  int best = nodes_[node].index;
  // Down the left side: every right subtree met at a key >= lo lies within.
  for (int n = nodes_[node].left; n >= 0;) {
    if (nodes_[n].key >= lo) {
      best = std::min({best, nodes_[n].index, lowest(nodes_[n].right)});
      n = nodes_[n].left;
    } else {
      n = nodes_[n].right;
    }
  }
  for (int n = nodes_[node].right; n >= 0;) {
    if (nodes_[n].key <= hi) {
      best = std::min({best, nodes_[n].index, lowest(nodes_[n].left)});
      n = nodes_[n].right;
    } else {
      n = nodes_[n].left;
    }
  }
  return best;
}

}  // namespace coderange_index
