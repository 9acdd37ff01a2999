// Neighbour-joining trees (Saitou and Nei 1987) of a square distance
// matrix, as the classic implementation builds them: at every step the pair
// with the smallest (n - 2) d(i,j) - r(i) - r(j) is joined (the first such
// pair in row order), the new node takes the place of the lower index, and
// the last three nodes meet at an unrooted trifurcation. Branch lengths may
// come out negative; they are kept as computed.
#pragma once

#include <string>
#include <vector>

namespace qvl {
namespace report {

struct TreeNode {
  int leaf = -1;              // index of the sample, or -1 for an inner node
  double length = 0.0;        // length of the branch to the parent
  std::vector<int> children;  // node indices
};

struct Tree {
  std::vector<TreeNode> nodes;  // the root (the trifurcation) is the last node
  int root = -1;
};

// The tree of the n x n matrix `d` (row-major; only the upper triangle is
// read). Undefined entries must have been replaced before. n >= 1.
Tree NeighbourJoining(const std::vector<double>& d, int n);

// Newick text of the tree with the given leaf names, ending in ";".
// Names with characters that Newick reserves are single-quoted.
std::string ToNewick(const Tree& tree, const std::vector<std::string>& names);

}  // namespace report
}  // namespace qvl
