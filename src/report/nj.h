// Neighbour-joining trees (Saitou and Nei 1987) of a square distance
// matrix, as the classic implementation builds them: at every step the pair
// with the smallest (n - 2) d(i,j) - r(i) - r(j) is joined (the first such
// pair in row order), the new node takes the place of the lower index, and
// the last three nodes meet at an unrooted trifurcation. Branch lengths may
// come out negative; they are kept as computed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvl {
namespace report {

struct TreeNode {
  int leaf = -1;              // index of the sample, or -1 for an inner node
  double length = 0.0;        // length of the branch to the parent (NaN: none written)
  int support = -1;           // percentage of bootstrap trees with this node's split, or -1
  std::vector<int> children;  // node indices
};

struct Tree {
  std::vector<TreeNode> nodes;  // the root (the trifurcation) is the last node
  int root = -1;
};

// The tree of the n x n matrix `d` (row-major; only the upper triangle is
// read). Undefined entries must have been replaced before. n >= 1.
Tree NeighbourJoining(const std::vector<double>& d, int n);

// The tree rooted at the midpoint of its longest path between two leaves
// (branch lengths below 0 taken as 0), for drawing: the root has two
// children, the branch it divides goes in two parts. Each other branch
// keeps its length and support; the support of the divided branch goes to
// one of its parts (an inner node). Children come before their parents.
Tree MidpointRooted(const Tree& tree);

// Newick text of the tree with the given leaf names, ending in ";".
// Names with characters that Newick reserves are single-quoted. An inner
// node with a support of 0 or more has it as its label after ")"; a NaN
// length is left out.
std::string ToNewick(const Tree& tree, const std::vector<std::string>& names);

// A split of the leaves 0 ... n - 1 by one inner branch of an unrooted
// tree: a bit set (leaf k is bit k % 64 of word k / 64) of the side without
// leaf 0.
using Split = std::vector<std::uint64_t>;

// The splits of the inner branches of a tree of n leaves (splits of one
// leaf or of all but one are left out), one per inner node other than the
// root, in node order; `node[k]` is the node of split k when given.
std::vector<Split> SplitsOf(const Tree& tree, int n, std::vector<int>* node = nullptr);

// Bootstrap support: tallies the splits of the neighbour-joining trees of
// bootstrap replicates, one tree at a time, so that no replicate matrix is
// kept. Use:
//   SplitTally tally(n);
//   for each replicate:  tally.AddMatrix(d);   // n x n, as NeighbourJoining takes it
//   tally.Label(tree);   // the estimate's tree: each inner node's support in %
//   Tree consensus = tally.Consensus();        // majority-rule consensus, labelled
// A replicate whose matrix has an undefined (non-finite) entry above the
// diagonal gives no tree: it is not counted (Trees() says how many were).
// The counts do not depend on the order in which the trees come. To build
// the trees of several replicates on threads, call TreeOf there (it reads
// nothing of the tally) and AddTree for each one at a time.
class SplitTally {
 public:
  explicit SplitTally(int leaves) : leaves_(leaves) {}

  // The neighbour-joining tree of an n x n matrix, or none when an entry
  // above the diagonal is undefined.
  static std::optional<Tree> TreeOf(const std::vector<double>& d, int n);

  // The neighbour-joining tree of one replicate matrix; false when it has
  // an undefined entry and was not counted.
  bool AddMatrix(const std::vector<double>& d);
  // One tree of `Leaves()` leaves.
  void AddTree(const Tree& tree);

  int Leaves() const { return leaves_; }
  int Trees() const { return trees_; }
  // Number of tallied trees that hold the split.
  int Count(const Split& split) const;
  // Every split seen with its count.
  const std::map<Split, int>& Counts() const { return counts_; }
  // Whole percentage (0 ... 100, rounded to nearest) of the tallied trees
  // that hold `count`'s split.
  int Percent(int count) const;

  // Sets the support of every inner node of `tree` (a tree of the same
  // leaves) except the root; without tallied trees it is left as it is.
  void Label(Tree& tree) const;

  // The majority-rule consensus: the splits held by more than half of the
  // tallied trees (they are compatible). Leaves are nodes 0 ... n - 1, the
  // root (leaf 0 and the outermost groups) is the last node; inner nodes
  // carry their support, branch lengths are NaN (none). Children are in
  // order of their smallest leaf.
  Tree Consensus() const;

 private:
  int leaves_;
  int trees_ = 0;
  std::map<Split, int> counts_;
};

}  // namespace report
}  // namespace qvl
