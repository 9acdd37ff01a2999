// Neighbour-joining trees: exact recovery of additive trees, and the same
// topology and branch lengths as PHYLIP neighbor on the matrices of the
// bundled data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "report/nj.h"
#include "reportrun.h"
#include "testsupport.h"

namespace {

using qvl::report::NeighbourJoining;
using qvl::report::ToNewick;

// Edges of an unrooted tree: the leaf set on the side without the smallest
// name, joined by ",", mapped to the branch length.
using Splits = std::map<std::string, double>;

struct NewickNode {
  std::string name;
  double length = 0;
  std::vector<NewickNode> children;
};

class NewickReader {
 public:
  explicit NewickReader(std::string text) : s_(std::move(text)) {}
  NewickNode Read() {
    NewickNode n = Node();
    return n;
  }

 private:
  void Blank() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  NewickNode Node() {
    NewickNode n;
    Blank();
    if (pos_ < s_.size() && s_[pos_] == '(') {
      ++pos_;
      for (;;) {
        n.children.push_back(Node());
        Blank();
        if (pos_ < s_.size() && s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < s_.size() && s_[pos_] == ')') ++pos_;
        break;
      }
    }
    Blank();
    if (pos_ < s_.size() && s_[pos_] == '\'') {
      ++pos_;
      while (pos_ < s_.size()) {
        if (s_[pos_] == '\'' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
          n.name += '\'';
          pos_ += 2;
        } else if (s_[pos_] == '\'') {
          ++pos_;
          break;
        } else {
          n.name += s_[pos_++];
        }
      }
    } else {
      while (pos_ < s_.size() && std::string(":,();").find(s_[pos_]) == std::string::npos) n.name += s_[pos_++];
      while (!n.name.empty() && std::isspace(static_cast<unsigned char>(n.name.back()))) n.name.pop_back();
    }
    Blank();
    if (pos_ < s_.size() && s_[pos_] == ':') {
      ++pos_;
      std::size_t used = 0;
      n.length = std::stod(s_.substr(pos_), &used);
      pos_ += used;
    }
    return n;
  }
  std::string s_;
  std::size_t pos_ = 0;
};

void Leaves(const NewickNode& n, std::set<std::string>& out) {
  if (n.children.empty()) out.insert(n.name);
  for (const NewickNode& c : n.children) Leaves(c, out);
}

void Collect(const NewickNode& n, const std::set<std::string>& all, Splits& splits, bool root) {
  if (!root) {
    std::set<std::string> below;
    Leaves(n, below);
    std::set<std::string> side = below;
    if (below.count(*all.begin())) {
      side.clear();
      std::set_difference(all.begin(), all.end(), below.begin(), below.end(), std::inserter(side, side.end()));
    }
    std::string key;
    for (const std::string& s : side) key += s + ",";
    splits[key] += n.length;  // the two edges at a two-child root form one split
  }
  for (const NewickNode& c : n.children) Collect(c, all, splits, false);
}

Splits SplitsOf(const std::string& newick) {
  const NewickNode root = NewickReader(newick).Read();
  std::set<std::string> all;
  Leaves(root, all);
  Splits splits;
  Collect(root, all, splits, true);
  return splits;
}

void ExpectSameTree(const Splits& a, const Splits& b, double tolerance, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (const auto& [key, length] : a) {
    const auto it = b.find(key);
    ASSERT_NE(it, b.end()) << what << ": split " << key << " missing";
    EXPECT_NEAR(length, it->second, tolerance) << what << ": split " << key;
  }
}

std::vector<std::string> Names(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "T%03d", i + 1);
    names.push_back(buf);
  }
  return names;
}

// The matrix of a PHYLIP-layout file (count line, 10-character labels).
std::vector<double> ReadSquare(const std::string& path, int& n) {
  std::istringstream in(qvltest::ReadFile(path));
  std::string line;
  n = 0;
  if (!std::getline(in, line)) return {};
  n = std::stoi(line);
  std::vector<double> values;
  for (int r = 0; r < n && std::getline(in, line); ++r) {
    std::istringstream cells(line.substr(10));
    double v = 0;
    while (cells >> v) values.push_back(v);
  }
  return values;
}

struct AdditiveCase {
  const char* name;
  const char* newick;  // the true tree
  int n;
  std::vector<double> d;
};

class AdditiveTree : public ::testing::TestWithParam<AdditiveCase> {};

// On a matrix of path lengths of a tree, neighbour joining returns that tree.
TEST_P(AdditiveTree, IsRecoveredExactly) {
  const AdditiveCase& c = GetParam();
  const qvl::report::Tree tree = NeighbourJoining(c.d, c.n);
  ExpectSameTree(SplitsOf(c.newick), SplitsOf(ToNewick(tree, Names(c.n))), 1e-12, c.name);
}

// ((T001:1,T002:2):3,T003:4,T004:5) and a five-taxon tree with a negative-free
// but uneven shape; the matrices are the sums of the branch lengths on the paths.
INSTANTIATE_TEST_SUITE_P(
    Trees, AdditiveTree,
    ::testing::Values(AdditiveCase{"three", "(T001:1,T002:2,T003:3);", 3, {0, 3, 4, 3, 0, 5, 4, 5, 0}},
                      AdditiveCase{"four",
                                   "((T001:1,T002:2):3,T003:4,T004:5);",
                                   4,
                                   {0, 3, 8, 9, 3, 0, 9, 10, 8, 9, 0, 9, 9, 10, 9, 0}},
                      AdditiveCase{"five",
                                   "((T001:1,T002:2):0.5,(T003:3,T004:0.25):2,T005:1.5);",
                                   5,
                                   {0,    3,   6.5,  3.75, 3,    3, 0,    7.5, 4.75, 4,   6.5,  7.5, 0,
                                    3.25, 6.5, 3.75, 4.75, 3.25, 0, 3.75, 3,   4,    6.5, 3.75, 0}}),
    [](const ::testing::TestParamInfo<AdditiveCase>& info) { return std::string(info.param.name); });

TEST(NeighbourJoining, TwoSamplesShareTheirDistance) {
  const qvl::report::Tree tree = NeighbourJoining({0, 0.4, 0.4, 0}, 2);
  EXPECT_EQ(ToNewick(tree, {"A", "B"}), "(A:0.200000,B:0.200000);\n");
}

TEST(NeighbourJoining, NamesThatNewickReservesAreQuoted) {
  const qvl::report::Tree tree = NeighbourJoining({0, 1, 1, 0}, 2);
  EXPECT_EQ(ToNewick(tree, {"it's (A)", "B_1"}), "('it''s (A)':0.500000,'B_1':0.500000);\n");
  // Unicode blanks (no-break space, ideographic space) and other non-ASCII
  // text, and control characters.
  EXPECT_EQ(ToNewick(tree, {"A\xC2\xA0"
                            "B",
                            "C\xE3\x80\x80"
                            "D"}),
            "('A\xC2\xA0"
            "B':0.500000,'C\xE3\x80\x80"
            "D':0.500000);\n");
  EXPECT_EQ(ToNewick(tree, {"Z\xC3\xBCrich", "x\x01y"}), "('Z\xC3\xBCrich':0.500000,'x\x01y':0.500000);\n");
}

// PHYLIP neighbor on the matrices that the run wrote, names mapped to T001...
class AgainstPhylip : public ::testing::TestWithParam<const char*> {};

TEST_P(AgainstPhylip, SameTopologyAndBranchLengths) {
  const std::string neighbor = "/usr/lib/phylip/bin/neighbor";
  if (!qvltest::FileExists(neighbor)) GTEST_SKIP() << "PHYLIP neighbor is not installed (Debian package phylip)";
  const std::string& result = reporttest::NancycatsResult();
  ASSERT_FALSE(result.empty());
  const std::string matrixFile = std::string(GetParam()).substr(0, std::string(GetParam()).find('|'));
  const std::string treeFile = std::string(GetParam()).substr(std::string(GetParam()).find('|') + 1);
  int n = 0;
  const std::vector<double> d = ReadSquare(result + "/" + matrixFile, n);
  ASSERT_EQ(d.size(), static_cast<std::size_t>(n) * n);
  const std::vector<std::string> names = Names(n);

  qvltest::TempDir dir;
  std::string infile = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%-10s", names[static_cast<std::size_t>(i)].c_str());
    infile += label;
    for (int j = 0; j < n; ++j) {
      char cell[32];
      std::snprintf(cell, sizeof cell, " %.5f", d[static_cast<std::size_t>(i) * n + j]);
      infile += cell;
    }
    infile += "\n";
  }
  qvltest::WriteFile(dir.file("infile"), infile);
  int status = 0;
  reporttest::Shell("cd '" + dir.path() + "' && printf 'Y\\n' | " + neighbor + " >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0);
  const std::string phylip = qvltest::ReadFile(dir.file("outtree"));
  ASSERT_FALSE(phylip.empty());
  const Splits expected = SplitsOf(phylip);
  ExpectSameTree(expected, SplitsOf(ToNewick(NeighbourJoining(d, n), names)), 1e-5, matrixFile);

  // The tree file of the run: the same tree from the unrounded matrix, with
  // the population names (in file order) in place of T001...
  std::string written = qvltest::ReadFile(result + "/" + treeFile);
  ASSERT_FALSE(written.empty()) << treeFile;
  std::istringstream rows(qvltest::ReadFile(result + "/" + matrixFile));
  std::string line;
  std::getline(rows, line);
  for (int i = 0; i < n && std::getline(rows, line); ++i) {
    std::string label = line.substr(0, 10);
    label.erase(0, label.find_first_not_of(' '));
    const std::string from = label + ":";
    const std::size_t at = written.find(from);
    ASSERT_NE(at, std::string::npos) << label;
    written.replace(at, label.size(), names[static_cast<std::size_t>(i)]);
  }
  ExpectSameTree(expected, SplitsOf(written), 2e-5, treeFile);
}

INSTANTIATE_TEST_SUITE_P(BundledData, AgainstPhylip,
                         ::testing::Values("Distance_data/POSA_Pop.txt|tree_dist_POSA.nwk",
                                           "Distance_data/DSG_Pop.txt|tree_dist_DSG.nwk",
                                           "F-Statistic/FST_WC84.txt|tree_fst.nwk"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string p(info.param);
                           return p.substr(p.find('|') + 6, p.find(".nwk") - p.find('|') - 6);
                         });

}  // namespace
