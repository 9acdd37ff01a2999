// Bootstrap support of tree splits: the tally of replicate trees, the
// labels of the estimate's tree and the majority-rule consensus, on
// hand-worked trees.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "report/nj.h"

namespace {

using qvl::report::Split;
using qvl::report::SplitTally;
using qvl::report::Tree;

// The path-length matrix of a tree given as edges (child, parent, length)
// over nodes 0 ... nodes - 1, the first `leaves` of them the leaves.
std::vector<double> PathLengths(int leaves, int nodes, const std::vector<std::vector<double>>& edges) {
  const double kFar = 1e300;
  std::vector<double> d(static_cast<std::size_t>(nodes) * nodes, kFar);
  for (int i = 0; i < nodes; ++i) d[static_cast<std::size_t>(i) * nodes + i] = 0;
  for (const std::vector<double>& e : edges) {
    const int a = static_cast<int>(e[0]), b = static_cast<int>(e[1]);
    d[static_cast<std::size_t>(a) * nodes + b] = d[static_cast<std::size_t>(b) * nodes + a] = e[2];
  }
  for (int k = 0; k < nodes; ++k)
    for (int i = 0; i < nodes; ++i)
      for (int j = 0; j < nodes; ++j)
        d[static_cast<std::size_t>(i) * nodes + j] =
            std::min(d[static_cast<std::size_t>(i) * nodes + j],
                     d[static_cast<std::size_t>(i) * nodes + k] + d[static_cast<std::size_t>(k) * nodes + j]);
  std::vector<double> out(static_cast<std::size_t>(leaves) * leaves);
  for (int i = 0; i < leaves; ++i)
    for (int j = 0; j < leaves; ++j)
      out[static_cast<std::size_t>(i) * leaves + j] = d[static_cast<std::size_t>(i) * nodes + j];
  return out;
}

Split Of(int leaves, std::initializer_list<int> members) {
  Split s(static_cast<std::size_t>(leaves + 63) / 64, 0);
  for (int k : members) s[static_cast<std::size_t>(k) / 64] |= std::uint64_t{1} << (k % 64);
  return s;
}

// Each inner node's split mapped to its support label.
std::map<Split, int> Labels(const Tree& tree, int leaves) {
  std::vector<int> node;
  const std::vector<Split> splits = qvl::report::SplitsOf(tree, leaves, &node);
  std::map<Split, int> out;
  for (std::size_t k = 0; k < splits.size(); ++k)
    out[splits[k]] = tree.nodes[static_cast<std::size_t>(node[k])].support;
  return out;
}

// Tree A = ((0,1),(2,3),4) and B = ((0,1),(2,4),3) on five leaves, with
// uneven branch lengths (inner nodes 5 = (0,1), 6 = the other pair, 7 the centre).
const std::vector<double> kA =
    PathLengths(5, 8, {{0, 5, 1}, {1, 5, 2}, {2, 6, 1.5}, {3, 6, 0.5}, {5, 7, 1}, {6, 7, 2}, {4, 7, 3}});
const std::vector<double> kB =
    PathLengths(5, 8, {{0, 5, 1}, {1, 5, 2}, {2, 6, 1.5}, {4, 6, 0.5}, {5, 7, 1}, {6, 7, 2}, {3, 7, 3}});

TEST(SplitTally, CountsSplitsOfReplicateTreesAndLabelsTheEstimate) {
  SplitTally tally(5);
  for (const std::vector<double>* d : {&kA, &kA, &kB, &kA}) EXPECT_TRUE(tally.AddMatrix(*d));
  EXPECT_EQ(tally.Trees(), 4);
  // The splits are written as the side without leaf 0.
  EXPECT_EQ(tally.Count(Of(5, {2, 3, 4})), 4);
  EXPECT_EQ(tally.Count(Of(5, {2, 3})), 3);
  EXPECT_EQ(tally.Count(Of(5, {2, 4})), 1);
  EXPECT_EQ(tally.Count(Of(5, {3, 4})), 0);
  EXPECT_EQ(tally.Counts().size(), 3u);

  Tree estimate = qvl::report::NeighbourJoining(kA, 5);
  tally.Label(estimate);
  EXPECT_EQ(Labels(estimate, 5), (std::map<Split, int>{{Of(5, {2, 3, 4}), 100}, {Of(5, {2, 3}), 75}}));
  const std::string nwk = qvl::report::ToNewick(estimate, {"A", "B", "C", "D", "E"});
  EXPECT_NE(nwk.find(")75:"), std::string::npos) << nwk;
  EXPECT_NE(nwk.find(")100:"), std::string::npos) << nwk;

  // In more than half of the trees: {2,3,4} (4 of 4) and {2,3} (3 of 4).
  EXPECT_EQ(qvl::report::ToNewick(tally.Consensus(), {"A", "B", "C", "D", "E"}), "(A,B,((C,D)75,E)100);\n");
}

TEST(SplitTally, HalfOfTheTreesIsNoMajority) {
  SplitTally tally(5);
  for (const std::vector<double>* d : {&kA, &kB}) tally.AddMatrix(*d);
  EXPECT_EQ(qvl::report::ToNewick(tally.Consensus(), {"A", "B", "C", "D", "E"}), "(A,B,(C,D,E)100);\n");
  EXPECT_EQ(tally.Percent(1), 50);
}

TEST(SplitTally, UndefinedReplicateIsNotCounted) {
  SplitTally tally(5);
  std::vector<double> d = kA;
  d[1 * 5 + 3] = std::nan("");
  EXPECT_FALSE(tally.AddMatrix(d));
  EXPECT_EQ(tally.Trees(), 0);
  Tree estimate = qvl::report::NeighbourJoining(kA, 5);
  tally.Label(estimate);
  EXPECT_TRUE(qvl::report::ToNewick(estimate, {"A", "B", "C", "D", "E"}).find(")1") == std::string::npos);
}

// Drawn rooted at the midpoint of the longest leaf-to-leaf path: in tree A
// with the branch to leaf 4 shortened to 2.5 that path runs from leaf 1 to
// leaf 2 (6.5), so the root lies 0.25 from the centre on the branch to the
// pair (2, 3); each branch keeps its support.
TEST(MidpointRooted, HalvesTheLongestPathAndKeepsSupport) {
  const std::vector<double> d =
      PathLengths(5, 8, {{0, 5, 1}, {1, 5, 2}, {2, 6, 1.5}, {3, 6, 0.5}, {5, 7, 1}, {6, 7, 2}, {4, 7, 2.5}});
  SplitTally tally(5);
  for (const std::vector<double>* r : {&kA, &kA, &kB, &kA}) tally.AddMatrix(*r);
  Tree tree = qvl::report::NeighbourJoining(d, 5);
  tally.Label(tree);
  const Tree rooted = qvl::report::MidpointRooted(tree);
  const qvl::report::TreeNode& root = rooted.nodes[static_cast<std::size_t>(rooted.root)];
  ASSERT_EQ(root.children.size(), 2u);
  // Depth of each leaf below the root.
  std::vector<double> depth(rooted.nodes.size(), 0.0), leafDepth(5, -1.0);
  for (int id = rooted.root; id >= 0; --id)
    for (int c : rooted.nodes[static_cast<std::size_t>(id)].children)
      depth[static_cast<std::size_t>(c)] =
          depth[static_cast<std::size_t>(id)] + rooted.nodes[static_cast<std::size_t>(c)].length;
  for (std::size_t id = 0; id < rooted.nodes.size(); ++id)
    if (rooted.nodes[id].leaf >= 0) leafDepth[static_cast<std::size_t>(rooted.nodes[id].leaf)] = depth[id];
  EXPECT_NEAR(leafDepth[1], 3.25, 1e-12);
  EXPECT_NEAR(leafDepth[2], 3.25, 1e-12);
  EXPECT_NEAR(leafDepth[0], 2.25, 1e-12);
  EXPECT_NEAR(leafDepth[3], 2.25, 1e-12);
  EXPECT_NEAR(leafDepth[4], 2.75, 1e-12);
  // The two parts of the divided branch share a split: one carries the label.
  std::vector<int> node;
  const std::vector<Split> splits = qvl::report::SplitsOf(rooted, 5, &node);
  std::map<Split, int> labelled;
  for (std::size_t k = 0; k < splits.size(); ++k) {
    const int support = rooted.nodes[static_cast<std::size_t>(node[k])].support;
    if (support >= 0) {
      EXPECT_TRUE(labelled.emplace(splits[k], support).second);
    }
  }
  EXPECT_EQ(labelled, (std::map<Split, int>{{Of(5, {2, 3, 4}), 100}, {Of(5, {2, 3}), 75}}));
}

// A caterpillar of 70 leaves (splits over two words, leaf 69 in the second):
// one tree gives its 67 splits at 100 %, and its consensus is the same tree.
TEST(SplitTally, LargeTreeOverTwoWords) {
  const int n = 70;
  std::vector<std::vector<double>> edges;
  // Spine nodes n ... 2n - 3: leaf k hangs on spine node n + max(0, min(k - 1, n - 3)).
  for (int k = 0; k < n; ++k)
    edges.push_back({double(k), double(n + std::max(0, std::min(k - 1, n - 3))), 1.0 + k % 3});
  for (int s = n; s + 1 < 2 * n - 2; ++s) edges.push_back({double(s), double(s + 1), 0.5});
  const std::vector<double> d = PathLengths(n, 2 * n - 2, edges);
  SplitTally tally(n);
  tally.AddMatrix(d);
  EXPECT_EQ(tally.Counts().size(), static_cast<std::size_t>(n - 3));
  for (const auto& entry : tally.Counts()) EXPECT_EQ(entry.second, 1);
  const Tree consensus = tally.Consensus();
  EXPECT_EQ(qvl::report::SplitsOf(consensus, n).size(), static_cast<std::size_t>(n - 3));
  for (const Split& s : qvl::report::SplitsOf(consensus, n)) EXPECT_EQ(tally.Count(s), 1);
  EXPECT_EQ(tally.Count(Of(n, {68, 69})), 1);
}

}  // namespace
