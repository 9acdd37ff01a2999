/*
 * Builds neighbour-joining trees from a distance matrix, reroots them for drawing, writes them as
 * Newick text and counts the splits that a set of trees shares. Trees are flat node vectors linked
 * by index, and the builders here append children before their parent, with the root last;
 * SplitsOf relies on that order. SplitTally sends each replicate's tree through SplitsOf into a
 * map of counts, which Label and Consensus read back as percentages. A leaf's index is its matrix
 * row and its position in the name list, so one sample order has to hold throughout.
 */
#include "report/nj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qvl {
namespace report {

// Works on a copy of the matrix and shrinks a list of live slots instead of the matrix: a join
// reuses slot bi and drops bj. Each round takes time with the square of the live slots, so the run
// grows with the cube of n. For n < 1 the tree has no nodes and root stays -1.
Tree NeighbourJoining(const std::vector<double>& d, int n) {
  Tree tree;
  if (n < 1) return tree;
  const std::size_t un = static_cast<std::size_t>(n);
  std::vector<double> dist(un * un, 0.0);
  // Mirroring the upper triangle lets the loops below read a whole row through one pointer,
  // whichever index is larger.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double v = d[static_cast<std::size_t>(i) * un + static_cast<std::size_t>(j)];
      dist[static_cast<std::size_t>(i) * un + static_cast<std::size_t>(j)] = v;
      dist[static_cast<std::size_t>(j) * un + static_cast<std::size_t>(i)] = v;
    }
  auto D = [&](int i, int j) -> double& {
    return dist[static_cast<std::size_t>(i) * un + static_cast<std::size_t>(j)];
  };
  std::vector<int> node(un);  // the tree node that occupies each matrix slot
  for (int i = 0; i < n; ++i) {
    TreeNode leaf;
    leaf.leaf = i;
    tree.nodes.push_back(leaf);
    node[static_cast<std::size_t>(i)] = i;
  }
  std::vector<double> r(un, 0.0);
  // The active slots in ascending order: the sums and the search below take
  // them in the order of a walk over every slot that skips the joined ones.
  std::vector<int> live(un);
  for (int i = 0; i < n; ++i) live[static_cast<std::size_t>(i)] = i;
  // Stopping at three leaves the final trifurcation and keeps remaining - 2 at 2 or more, so the
  // division for li cannot hit zero. With n = 5 there are two joins, at remaining 5 and 4.
  for (int remaining = n; remaining > 3; --remaining) {
    for (int i : live) {
      const double* row = &D(i, 0);
      double sum = 0.0;
      for (int j : live)
        if (j != i) sum += row[j];
      r[static_cast<std::size_t>(i)] = sum;
    }
    int bi = -1, bj = -1;
    double best = 0.0;
    for (std::size_t a = 0; a < live.size(); ++a) {
      const int i = live[a];
      const double* row = &D(i, 0);
      const double ri = r[static_cast<std::size_t>(i)];
      for (std::size_t b = a + 1; b < live.size(); ++b) {
        const int j = live[b];
        const double q = (remaining - 2) * row[j] - ri - r[static_cast<std::size_t>(j)];
        // The strict < keeps the first pair in row order on a tie. Testing bi < 0 accepts the
        // first pair whatever its q, so bi and bj are valid slots afterwards.
        if (bi < 0 || q < best) {
          best = q;
          bi = i;
          bj = j;
        }
      }
    }
    const double dij = D(bi, bj);
    // Half the distance, shifted towards the slot that lies closer to the others. For dij = 5, row
    // sums 31 and 34 and remaining = 5, li = 2.5 - 3 / 6 = 2 and lj = 3.
    const double li =
        0.5 * dij + (r[static_cast<std::size_t>(bi)] - r[static_cast<std::size_t>(bj)]) / (2.0 * (remaining - 2));
    const double lj = dij - li;
    TreeNode joined;
    joined.children = {node[static_cast<std::size_t>(bi)], node[static_cast<std::size_t>(bj)]};
    tree.nodes[static_cast<std::size_t>(node[static_cast<std::size_t>(bi)])].length = li;
    tree.nodes[static_cast<std::size_t>(node[static_cast<std::size_t>(bj)])].length = lj;
    tree.nodes.push_back(joined);
    for (int k : live) {
      if (k == bi || k == bj) continue;
      // Distance from k to the new node: with distances 9 and 10 to the pair and dij = 5 it is 7.
      // Both halves are written because the sums and the search read whole rows; row bj goes stale
      // but is not read once bj leaves the live list.
      const double v = 0.5 * (D(bi, k) + D(bj, k) - dij);
      D(bi, k) = v;
      D(k, bi) = v;
    }
    node[static_cast<std::size_t>(bi)] = static_cast<int>(tree.nodes.size()) - 1;
    // Erasing keeps the list ascending, which the tie rule of the search depends on.
    live.erase(std::find(live.begin(), live.end(), bj));
  }
  const std::vector<int>& last = live;
  TreeNode root;
  if (last.size() == 3) {
    const int a = last[0], b = last[1], c = last[2];
    // Solves the three lengths so that each pair adds up to its distance: distances ab = 5, ac = 7
    // and bc = 8 give la = 2, lb = 3 and lc = 5.
    const double la = 0.5 * (D(a, b) + D(a, c) - D(b, c));
    const double lb = 0.5 * (D(a, b) + D(b, c) - D(a, c));
    const double lc = 0.5 * (D(a, c) + D(b, c) - D(a, b));
    const double lengths[3] = {la, lb, lc};
    for (int k = 0; k < 3; ++k) {
      const int id = node[static_cast<std::size_t>(last[static_cast<std::size_t>(k)])];
      tree.nodes[static_cast<std::size_t>(id)].length = lengths[k];
      root.children.push_back(id);
    }
  } else if (last.size() == 2) {
    // Two samples: one branch of the whole distance, split in halves.
    for (int k = 0; k < 2; ++k) {
      const int id = node[static_cast<std::size_t>(last[static_cast<std::size_t>(k)])];
      tree.nodes[static_cast<std::size_t>(id)].length = 0.5 * D(last[0], last[1]);
      root.children.push_back(id);
    }
  } else {
    // Only n = 1 gets here: the root has the single leaf as its child, with the default length 0.
    root.children.push_back(node[static_cast<std::size_t>(last[0])]);
  }
  tree.nodes.push_back(root);
  tree.root = static_cast<int>(tree.nodes.size()) - 1;
  return tree;
}

// Treats the tree as an undirected graph, finds a longest leaf-to-leaf path with two walks, then
// copies the tree outwards from both ends of the branch that holds the middle. A tree without a
// root or with fewer than three nodes comes back unchanged.
Tree MidpointRooted(const Tree& tree) {
  const std::size_t count = tree.nodes.size();
  if (tree.root < 0 || count < 3) return tree;
  // The tree as undirected branches: node, length, support of the branch.
  struct Branch {
    int to;
    double length;
    int support;
  };
  std::vector<std::vector<Branch>> next(count);
  for (std::size_t id = 0; id < count; ++id)
    for (int c : tree.nodes[id].children) {
      const TreeNode& child = tree.nodes[static_cast<std::size_t>(c)];
      // The walk reads a negative distance as "not visited", and finding the longest path with two
      // walks only works when no branch is negative.
      const double length = std::max(0.0, child.length);
      next[id].push_back({c, length, child.support});
      next[static_cast<std::size_t>(c)].push_back({static_cast<int>(id), length, child.support});
    }
  // Distances and the path back from one node to every other.
  auto walk = [&](int from, std::vector<double>& dist, std::vector<int>& back) {
    dist.assign(count, -1.0);
    back.assign(count, -1);
    std::vector<int> stack = {from};
    dist[static_cast<std::size_t>(from)] = 0;
    while (!stack.empty()) {
      const int u = stack.back();
      stack.pop_back();
      for (const Branch& b : next[static_cast<std::size_t>(u)])
        if (dist[static_cast<std::size_t>(b.to)] < 0) {
          dist[static_cast<std::size_t>(b.to)] = dist[static_cast<std::size_t>(u)] + b.length;
          back[static_cast<std::size_t>(b.to)] = u;
          stack.push_back(b.to);
        }
    }
  };
  auto farthestLeaf = [&](const std::vector<double>& dist) {
    int best = -1;
    for (std::size_t id = 0; id < count; ++id)
      if (tree.nodes[id].leaf >= 0 && (best < 0 || dist[id] > dist[static_cast<std::size_t>(best)]))
        best = static_cast<int>(id);
    return best;
  };
  std::vector<double> dist;
  std::vector<int> back;
  // Any leaf will do as the start, since the leaf farthest from it is one end of a longest path.
  // The tree must hold at least one leaf for the search to end.
  int first = 0;
  while (tree.nodes[static_cast<std::size_t>(first)].leaf < 0) ++first;
  walk(first, dist, back);
  const int a = farthestLeaf(dist);
  walk(a, dist, back);
  const int b = farthestLeaf(dist);
  const double half = dist[static_cast<std::size_t>(b)] / 2;
  // The branch (u, v) of the path from b back to a that holds the midpoint:
  // u nearer to a, dist[u] <= half <= dist[v].
  int v = b, u = back[static_cast<std::size_t>(b)];
  while (u >= 0 && dist[static_cast<std::size_t>(u)] > half) {
    v = u;
    u = back[static_cast<std::size_t>(u)];
  }
  // Happens when a and b are the same leaf, as when every branch has length 0: there is no branch
  // to divide.
  if (u < 0) return tree;
  int support = -1;
  double length = 0;
  for (const Branch& br : next[static_cast<std::size_t>(u)])
    if (br.to == v) {
      support = br.support;
      length = br.length;
    }
  Tree rooted;
  // Copies the part of the tree on the side of `node` away from `from`,
  // children first; returns the new index of `node`.
  auto copy = [&](auto& self, int node, int from, double branch, int label) -> int {
    TreeNode n;
    n.leaf = tree.nodes[static_cast<std::size_t>(node)].leaf;
    n.length = branch;
    n.support = n.leaf >= 0 ? -1 : label;
    for (const Branch& br : next[static_cast<std::size_t>(node)])
      if (br.to != from) n.children.push_back(self(self, br.to, node, br.length, br.support));
    rooted.nodes.push_back(std::move(n));
    return static_cast<int>(rooted.nodes.size()) - 1;
  };
  // With leaf-path distances 0, 2 and 7 from a, half is 3.5: u is at 2, v at 7, and the branch of
  // 5 is cut into 1.5 towards u and 3.5 towards v.
  const double toU = half - dist[static_cast<std::size_t>(u)];
  // One support value, two halves: it goes to u when u is an inner node and otherwise to v, so the
  // drawing shows it once.
  const bool labelU = tree.nodes[static_cast<std::size_t>(u)].leaf < 0;
  const int nu = copy(copy, u, v, toU, labelU ? support : -1);
  const int nv = copy(copy, v, u, length - toU, labelU ? -1 : support);
  TreeNode root;
  root.children = {nu, nv};
  rooted.nodes.push_back(root);
  rooted.root = static_cast<int>(rooted.nodes.size()) - 1;
  return rooted;
}

namespace {

// A name is written bare only when it holds printable ASCII characters that
// Newick does not reserve; anything else, also every non-ASCII character
// (readers split names at Unicode blanks such as U+00A0), is quoted.
std::string NewickName(const std::string& name) {
  bool plain = !name.empty();
  for (char c : name) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative and miss the
    // upper bound.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '(' || c == ')' || c == '[' || c == ']' || c == '\'' || c == ':' || c == ';' || c == ',' ||
        c == '\t' || c == '_' || u < 0x20 || u >= 0x7f)
      plain = false;
  }
  if (plain) return name;
  std::string quoted = "'";
  for (char c : name) {
    // Newick escapes an apostrophe inside quotes by doubling it: a'b becomes 'a''b'.
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

// Appends the subtree in order: children in parentheses, then the support label, then the length,
// so recursion alone gives the nesting.
void Write(const Tree& tree, int id, const std::vector<std::string>& names, std::string& out) {
  const TreeNode& n = tree.nodes[static_cast<std::size_t>(id)];
  if (n.leaf >= 0) {
    out += NewickName(names[static_cast<std::size_t>(n.leaf)]);
  } else {
    out += '(';
    for (std::size_t k = 0; k < n.children.size(); ++k) {
      if (k > 0) out += ',';
      Write(tree, n.children[k], names, out);
    }
    out += ')';
    if (n.support >= 0) out += std::to_string(n.support);
  }
  // The root has no branch above it. Consensus trees carry NaN lengths, so their nodes end without
  // a colon part.
  if (id != tree.root && !std::isnan(n.length)) {
    char buf[48];
    std::snprintf(buf, sizeof buf, ":%.6f", n.length);
    out += buf;
  }
}

}  // namespace

std::string ToNewick(const Tree& tree, const std::vector<std::string>& names) {
  std::string out;
  if (tree.root >= 0) Write(tree, tree.root, names, out);
  out += ";\n";
  return out;
}

namespace {

// Rounds up to whole words: 64 leaves need one word, 65 need two.
std::size_t SplitWords(int n) { return static_cast<std::size_t>(n + 63) / 64; }

bool Has(const Split& s, int leaf) { return (s[static_cast<std::size_t>(leaf) / 64] >> (leaf % 64)) & 1u; }

int LeafCount(const Split& s) {
  int c = 0;
  for (std::uint64_t w : s) c += __builtin_popcountll(w);
  return c;
}

}  // namespace

// Collects the leaves below each node as a bit set, then brings each inner node's set to one
// standard form, so that the same branch gives the same key however the tree is rooted.
std::vector<Split> SplitsOf(const Tree& tree, int n, std::vector<int>* node) {
  std::vector<Split> out;
  if (node != nullptr) node->clear();
  const std::size_t words = SplitWords(n);
  // Children come before their parent in the node list: one pass upwards.
  std::vector<Split> below(tree.nodes.size(), Split(words, 0));
  for (std::size_t id = 0; id < tree.nodes.size(); ++id) {
    const TreeNode& t = tree.nodes[id];
    if (t.leaf >= 0) below[id][static_cast<std::size_t>(t.leaf) / 64] |= std::uint64_t{1} << (t.leaf % 64);
    for (int c : t.children)
      for (std::size_t w = 0; w < words; ++w) below[id][w] |= below[static_cast<std::size_t>(c)][w];
  }
  for (std::size_t id = 0; id < tree.nodes.size(); ++id) {
    if (tree.nodes[id].leaf >= 0 || static_cast<int>(id) == tree.root) continue;
    Split s = below[id];
    // A branch can be described by either side; flipping to the side without leaf 0 settles which.
    // With n = 5 the set {0, 1} becomes {2, 3, 4}.
    if (Has(s, 0)) {
      for (std::size_t w = 0; w < words; ++w) s[w] = ~s[w];
      // The flip also sets the unused bits above leaf n - 1, which would spoil the leaf count and
      // the comparison of keys. When n is a multiple of 64 the last word has no unused bits, and
      // this mask would wipe it.
      if (n % 64 != 0) s[words - 1] &= (std::uint64_t{1} << (n % 64)) - 1;
    }
    const int size = LeafCount(s);
    if (size < 2 || size > n - 2) continue;
    out.push_back(std::move(s));
    if (node != nullptr) node->push_back(static_cast<int>(id));
  }
  return out;
}

std::optional<Tree> SplitTally::TreeOf(const std::vector<double>& d, int n) {
  const std::size_t un = static_cast<std::size_t>(n);
  // Checks just the triangle that NeighbourJoining reads.
  for (std::size_t i = 0; i < un; ++i)
    for (std::size_t j = i + 1; j < un; ++j)
      if (!std::isfinite(d[i * un + j])) return std::nullopt;
  return NeighbourJoining(d, n);
}

bool SplitTally::AddMatrix(const std::vector<double>& d) {
  std::optional<Tree> tree = TreeOf(d, leaves_);
  if (tree) AddTree(*tree);
  return tree.has_value();
}

void SplitTally::AddTree(const Tree& tree) {
  // A new split starts from 0 in the map. Counting assumes that a tree gives each split once; a
  // root with two inner children would give the same split from both, so the trees must be
  // unrooted ones as NeighbourJoining builds them.
  for (Split& s : SplitsOf(tree, leaves_)) ++counts_[std::move(s)];
  ++trees_;
}

int SplitTally::Count(const Split& split) const {
  const auto it = counts_.find(split);
  return it == counts_.end() ? 0 : it->second;
}

int SplitTally::Percent(int count) const {
  // Rounds to nearest: 2 of 3 trees is 66.67 and gives 67. Without trees it gives -1, the value
  // for "no support".
  return trees_ > 0 ? static_cast<int>(std::floor(100.0 * count / trees_ + 0.5)) : -1;
}

// The node list runs parallel to the splits and tells where each percentage goes. Nodes whose
// split SplitsOf leaves out keep the support they had.
void SplitTally::Label(Tree& tree) const {
  if (trees_ == 0) return;
  std::vector<int> node;
  const std::vector<Split> splits = SplitsOf(tree, leaves_, &node);
  for (std::size_t k = 0; k < splits.size(); ++k)
    tree.nodes[static_cast<std::size_t>(node[k])].support = Percent(Count(splits[k]));
}

Tree SplitTally::Consensus() const {
  Tree tree;
  for (int i = 0; i < leaves_; ++i) {
    TreeNode leaf;
    leaf.leaf = i;
    leaf.length = std::nan("");
    tree.nodes.push_back(leaf);
  }
  // The majority splits, smaller groups first: each takes as its children
  // the outermost groups and leaves made so far that lie inside it.
  std::vector<std::pair<Split, int>> majority;
  // Strictly more than half: 2 of 4 trees is not enough, 3 of 4 is. Two such splits must occur
  // together in at least one tree, so their groups are nested or disjoint.
  for (const auto& [split, count] : counts_)
    if (2 * count > trees_) majority.emplace_back(split, count);
  // The stable sort keeps the map's order among groups of equal size, so the result does not vary.
  std::stable_sort(majority.begin(), majority.end(),
                   [](const auto& a, const auto& b) { return LeafCount(a.first) < LeafCount(b.first); });
  // top[k]: the outermost node that holds leaf k so far.
  std::vector<int> top(static_cast<std::size_t>(leaves_));
  for (int k = 0; k < leaves_; ++k) top[static_cast<std::size_t>(k)] = k;
  // Makes a new node over the outermost nodes of the chosen leaves, then points those leaves at
  // it. With five leaves and groups {3, 4} and {2, 3, 4}, node 5 gets 3 and 4, node 6 gets 2 and
  // 5, and the root, node 7, gets 0, 1 and 6.
  auto gather = [&](auto inside) {
    TreeNode group;
    group.length = std::nan("");
    for (int k = 0; k < leaves_; ++k) {
      if (!inside(k)) continue;
      const int t = top[static_cast<std::size_t>(k)];
      if (std::find(group.children.begin(), group.children.end(), t) == group.children.end())
        group.children.push_back(t);
    }
    const int id = static_cast<int>(tree.nodes.size());
    for (int k = 0; k < leaves_; ++k)
      if (inside(k)) top[static_cast<std::size_t>(k)] = id;
    tree.nodes.push_back(std::move(group));
  };
  for (const auto& [split, count] : majority) {
    // In C++17 a lambda cannot capture a structured binding by its name, hence the capture with an
    // initialiser.
    gather([&split = split](int k) { return Has(split, k); });
    tree.nodes.back().support = Percent(count);
  }
  gather([](int) { return true; });
  tree.root = static_cast<int>(tree.nodes.size()) - 1;
  return tree;
}

}  // namespace report
}  // namespace qvl
