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

// A leaf has no children. An edge is stored with its lower node, so `length` is the distance to
// the parent and stays 0 where the text gives none, as at the root.
struct NewickNode {
  std::string name;
  double length = 0;
  std::vector<NewickNode> children;
};

// A recursive-descent parser for Newick text. All nested calls of Node advance the same `pos_`, so
// one reader serves for one Read.
class NewickReader {
 public:
  explicit NewickReader(std::string text) : s_(std::move(text)) {}
  NewickNode Read() {
    // Reading ends with the root node; a closing semicolon is left unread.
    NewickNode n = Node();
    return n;
  }

 private:
  void Blank() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Reads one subtree in the order Newick prescribes: children in parentheses, then the label,
  // then the length after a colon. Each part may be absent, and `pos_` ends just behind the
  // subtree.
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
        // A doubled quote stands for one quote inside the label, so it must be tested before the
        // single quote that ends it: 'it''s' reads as it's.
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
      // std::stod stops at the first character that is not part of the number, and `used` tells
      // how far it got, including blanks before the digits.
      n.length = std::stod(s_.substr(pos_), &used);
      pos_ += used;
    }
    return n;
  }
  std::string s_;
  std::size_t pos_ = 0;
};

// Adds the names of the leaves under `n`. Labels of inner nodes are ignored, and the set keeps the
// names sorted, which Collect relies on.
void Leaves(const NewickNode& n, std::set<std::string>& out) {
  if (n.children.empty()) out.insert(n.name);
  for (const NewickNode& c : n.children) Leaves(c, out);
}

// A split as the leaves on its side without the first of `all`, each
// followed by a comma.
std::string SideKey(const std::set<std::string>& below, const std::set<std::string>& all) {
  std::set<std::string> side = below;
  if (below.count(*all.begin())) {
    side.clear();
    std::set_difference(all.begin(), all.end(), below.begin(), below.end(), std::inserter(side, side.end()));
  }
  std::string key;
  for (const std::string& s : side) key += s + ",";
  return key;
}

void Collect(const NewickNode& n, const std::set<std::string>& all, Splits& splits, bool root) {
  if (!root) {
    std::set<std::string> below;
    Leaves(n, below);
    const std::string key = SideKey(below, all);
    splits[key] += n.length;  // the two edges at a two-child root form one split
  }
  for (const NewickNode& c : n.children) Collect(c, all, splits, false);
}

// The leaves are gathered first because Collect needs the full set to form the other side of a
// split. Trees that differ merely in root position or order of children give equal maps.
Splits SplitsOf(const std::string& newick) {
  const NewickNode root = NewickReader(newick).Read();
  std::set<std::string> all;
  Leaves(root, all);
  Splits splits;
  Collect(root, all, splits, true);
  return splits;
}

// Equal sizes, together with every key of `a` being found in `b`, mean that both trees have the
// same splits. The assertions leave this helper but not the calling test.
void ExpectSameTree(const Splits& a, const Splits& b, double tolerance, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (const auto& [key, length] : a) {
    const auto it = b.find(key);
    ASSERT_NE(it, b.end()) << what << ": split " << key << " missing";
    EXPECT_NEAR(length, it->second, tolerance) << what << ": split " << key;
  }
}

// Names run from T001; the zero padding keeps text order equal to number order up to T999, and
// four characters fit a PHYLIP label.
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
  // An empty or unreadable first line source yields n = 0 and no values.
  if (!std::getline(in, line)) return {};
  n = std::stoi(line);
  std::vector<double> values;
  for (int r = 0; r < n && std::getline(in, line); ++r) {
    // The label is cut off by width, not at a blank, because it may contain blanks itself. Values
    // are appended row by row, so the caller has to check that n * n of them arrived.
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
  // The full symmetric matrix, row by row, n * n values with zeros on the diagonal.
  std::vector<double> d;
};

class AdditiveTree : public ::testing::TestWithParam<AdditiveCase> {};

// On a matrix of path lengths of a tree, neighbour joining returns that tree.
TEST_P(AdditiveTree, IsRecoveredExactly) {
  const AdditiveCase& c = GetParam();
  const qvl::report::Tree tree = NeighbourJoining(c.d, c.n);
  // So tight a tolerance works although ToNewick writes six decimals, because the branch lengths
  // of these cases have at most two.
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

// With two samples there is a single edge, and its length is split evenly: 0.4 becomes 0.2 on each
// side.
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

// The parameter holds a matrix file and a tree file separated by "|". PHYLIP's tree from the
// matrix is the reference for two comparisons: the tree computed here from the same matrix, and
// the tree file that the run wrote.
TEST_P(AgainstPhylip, SameTopologyAndBranchLengths) {
  const std::string neighbor = "/usr/lib/phylip/bin/neighbor";
  if (!qvltest::FileExists(neighbor)) GTEST_SKIP() << "PHYLIP neighbor is not installed (Debian package phylip)";
  const std::string& result = reporttest::NancycatsResult();
  ASSERT_FALSE(result.empty());
  const std::string matrixFile = std::string(GetParam()).substr(0, std::string(GetParam()).find('|'));
  const std::string treeFile = std::string(GetParam()).substr(std::string(GetParam()).find('|') + 1);
  int n = 0;
  const std::vector<double> d = ReadSquare(result + "/" + matrixFile, n);
  // Catches short or ragged rows before the matrix is indexed as n by n.
  ASSERT_EQ(d.size(), static_cast<std::size_t>(n) * n);
  const std::vector<std::string> names = Names(n);

  qvltest::TempDir dir;
  std::string infile = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    char label[16];
    // PHYLIP takes the first ten characters of a row as the label, so the name is padded to that
    // width.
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
  // neighbor reads "infile" and writes "outtree" in its working directory, hence the cd into a
  // fresh one. The piped Y accepts its settings menu.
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
    // Row i of the matrix names the population that PHYLIP knew under names[i]. The search
    // includes the colon that follows a leaf label, while the replacement covers the label alone
    // and leaves the length untouched.
    std::string label = line.substr(0, 10);
    label.erase(0, label.find_first_not_of(' '));
    const std::string from = label + ":";
    const std::size_t at = written.find(from);
    ASSERT_NE(at, std::string::npos) << label;
    written.replace(at, label.size(), names[static_cast<std::size_t>(i)]);
  }
  // The tolerance is wider than above because the matrix given to PHYLIP was rounded as well as
  // the printed lengths.
  ExpectSameTree(expected, SplitsOf(written), 2e-5, treeFile);
}

INSTANTIATE_TEST_SUITE_P(BundledData, AgainstPhylip,
                         ::testing::Values("Distance_data/POSA_Pop.txt|tree_dist_POSA.nwk",
                                           "Distance_data/DSG_Pop.txt|tree_dist_DSG.nwk",
                                           "F-Statistic/FST_WC84.txt|tree_fst.nwk"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Skips the six characters of "|tree_" and stops before ".nwk", so the
                           // first parameter gives the test name dist_POSA. GoogleTest does not
                           // accept the slashes and dots of the full parameter.
                           const std::string p(info.param);
                           return p.substr(p.find('|') + 6, p.find(".nwk") - p.find('|') - 6);
                         });

}  // namespace

namespace {

// Every matrix block of a PHYLIP-layout file, with the labels of the first.
std::vector<std::vector<double>> ReadBlocks(const std::string& path, int& n, std::vector<std::string>& labels) {
  std::istringstream in(qvltest::ReadFile(path));
  std::vector<std::vector<double>> blocks;
  std::string line;
  n = 0;
  labels.clear();
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    n = std::stoi(line);
    std::vector<double> values;
    for (int r = 0; r < n && std::getline(in, line); ++r) {
      if (blocks.empty()) {
        std::string label = line.substr(0, 10);
        labels.push_back(label.substr(label.find_first_not_of(' ')));
      }
      std::istringstream cells(line.substr(10));
      double v = 0;
      while (cells >> v) values.push_back(v);
    }
    blocks.push_back(std::move(values));
  }
  return blocks;
}

// A split as SplitsOf keys it: the names on the side without the first.
std::string KeyOf(const qvl::report::Split& s, const std::vector<std::string>& names) {
  std::set<std::string> side;
  for (std::size_t k = 0; k < names.size(); ++k)
    if ((s[k / 64] >> (k % 64)) & 1u) side.insert(names[k]);
  std::string key;
  for (const std::string& name : side) key += name + ",";
  return key;
}

// The inner branches of a Newick tree with at least two leaves on each
// side: SplitsOf without the branches to leaves.
Splits InnerSplits(const std::string& newick) {
  const std::set<std::string> leaves = [&] {
    std::set<std::string> all;
    Leaves(NewickReader(newick).Read(), all);
    return all;
  }();
  Splits inner;
  for (const auto& [key, length] : SplitsOf(newick)) {
    const std::size_t size = static_cast<std::size_t>(std::count(key.begin(), key.end(), ','));
    if (size >= 2 && size + 2 <= leaves.size()) inner[key] = length;
  }
  return inner;
}

// The inner nodes' labels of a Newick tree, by the split of each.
void InnerLabels(const NewickNode& n, const std::set<std::string>& all, std::map<std::string, std::string>& out) {
  for (const NewickNode& c : n.children) {
    if (c.children.empty()) continue;
    std::set<std::string> below;
    Leaves(c, below);
    const std::string key = SideKey(below, all);
    out[key] = c.name;
    InnerLabels(c, all, out);
  }
}

// PHYLIP neighbor (multiple data sets) and consense on the bootstrap
// replicates that the run wrote: every split's count over the replicate
// trees, and the majority-rule consensus, are those of the split tally.
class SupportAgainstConsense : public ::testing::TestWithParam<const char*> {};

TEST_P(SupportAgainstConsense, SameSplitCounts) {
  const std::string bin = "/usr/lib/phylip/bin/";
  if (!qvltest::FileExists(bin + "neighbor") || !qvltest::FileExists(bin + "consense"))
    GTEST_SKIP() << "PHYLIP neighbor or consense is not installed (Debian package phylip)";
  const std::string& result = reporttest::BootstrapResult();
  ASSERT_FALSE(result.empty());
  const std::string measure = GetParam();
  int n = 0;
  std::vector<std::string> labels;
  const std::vector<std::vector<double>> blocks =
      ReadBlocks(result + "/Distance_data/" + measure + "_Pop.txt", n, labels);
  ASSERT_EQ(blocks.size(), 100u);
  const std::vector<std::string> names = Names(n);
  qvl::report::SplitTally tally(n);
  std::string infile;
  for (const std::vector<double>& d : blocks) {
    ASSERT_EQ(d.size(), static_cast<std::size_t>(n) * n);
    ASSERT_TRUE(tally.AddMatrix(d));
    infile += std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
      infile += names[static_cast<std::size_t>(i)] + "      ";
      for (int j = 0; j < n; ++j) {
        char cell[32];
        std::snprintf(cell, sizeof cell, " %.5f", d[static_cast<std::size_t>(i) * n + j]);
        infile += cell;
      }
      infile += "\n";
    }
  }
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("infile"), infile);
  int status = 0;
  // M 100: one tree per data set; the seed 5 and J restore the input order.
  reporttest::Shell("cd '" + dir.path() + "' && printf 'M\\n100\\n5\\nJ\\nY\\n' | " + bin +
                        "neighbor >/dev/null 2>&1 && mv outtree intree && rm outfile",
                    &status);
  ASSERT_EQ(status, 0);
  // Extended majority rule (the default) lists every set with its count.
  reporttest::Shell("cd '" + dir.path() + "' && printf 'Y\\n' | " + bin + "consense >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0);
  std::istringstream out(qvltest::ReadFile(dir.file("outfile")));
  std::vector<std::string> order;
  std::map<std::string, int> listed;
  std::string line;
  while (std::getline(out, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (!first.empty() && first.back() == '.' && second.size() == 4 && second[0] == 'T') order.push_back(second);
    if (line.empty() || (line[0] != '.' && line[0] != '*')) continue;
    std::set<std::string> members;
    std::size_t k = 0, at = 0;
    for (; at < line.size() && (line[at] == '.' || line[at] == '*' || line[at] == ' '); ++at)
      if (line[at] != ' ') {
        if (line[at] == '*') members.insert(order.at(k));
        ++k;
      }
    ASSERT_EQ(k, static_cast<std::size_t>(n)) << line;
    if (members.count(names[0])) {
      std::set<std::string> other;
      for (const std::string& s : names)
        if (!members.count(s)) other.insert(s);
      members = other;
    }
    std::string key;
    for (const std::string& s : members) key += s + ",";
    listed[key] = static_cast<int>(std::lround(std::stod(line.substr(at))));
  }
  ASSERT_EQ(order.size(), static_cast<std::size_t>(n));
  ASSERT_GE(listed.size(), static_cast<std::size_t>(n - 3));  // at least the sets of one tree
  std::map<std::string, int> ours;
  for (const auto& [split, count] : tally.Counts()) ours[KeyOf(split, names)] = count;
  EXPECT_EQ(ours, listed);

  // The majority rule (MR) tree: its branch lengths are the counts.
  reporttest::Shell(
      "cd '" + dir.path() + "' && rm outfile outtree && printf 'C\\nC\\nY\\n' | " + bin + "consense >/dev/null 2>&1",
      &status);
  ASSERT_EQ(status, 0);
  const Splits majority = InnerSplits(qvltest::ReadFile(dir.file("outtree")));
  Splits consensus;
  for (const qvl::report::Split& s : qvl::report::SplitsOf(tally.Consensus(), n))
    consensus[KeyOf(s, names)] = tally.Count(s);
  EXPECT_EQ(consensus, majority);
  const std::string consensusFile = qvltest::ReadFile(result + "/tree_dist_" + measure + "_consensus.nwk");
  ASSERT_FALSE(consensusFile.empty());
  std::map<std::string, std::string> fileLabels, expected;
  {
    const NewickNode root = NewickReader(consensusFile).Read();
    std::set<std::string> all;
    Leaves(root, all);
    InnerLabels(root, all, fileLabels);
  }
  for (const qvl::report::Split& s : qvl::report::SplitsOf(tally.Consensus(), n))
    expected[KeyOf(s, labels)] = std::to_string(tally.Count(s));
  EXPECT_EQ(fileLabels, expected);

  // The run's tree of the estimate: each inner node labelled with the share
  // of replicate trees that hold its split.
  const std::string tree = qvltest::ReadFile(result + "/tree_dist_" + measure + ".nwk");
  const NewickNode root = NewickReader(tree).Read();
  std::set<std::string> all;
  Leaves(root, all);
  std::map<std::string, std::string> treeLabels;
  InnerLabels(root, all, treeLabels);
  ASSERT_EQ(treeLabels.size(), static_cast<std::size_t>(n - 3));
  std::map<std::string, std::string> byTally;
  for (const auto& [split, count] : tally.Counts()) byTally[KeyOf(split, labels)] = std::to_string(count);
  for (const auto& [key, label] : treeLabels) {
    const auto it = byTally.find(key);
    EXPECT_EQ(label, it == byTally.end() ? "0" : it->second) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(BundledData, SupportAgainstConsense, ::testing::Values("POSA", "DSG"));

// With bootstrap replicates the report, the trees and results.tsv hold the
// estimate from all loci: the values of the run without replicates.
TEST(BootstrapEstimate, IsTheMatrixOfTheRunWithoutReplicates) {
  const reporttest::Tidy boot = reporttest::ReadTidy(reporttest::BootstrapResult() + "/results.tsv");
  const reporttest::Tidy plain = reporttest::ReadTidy(reporttest::NancycatsResult() + "/results.tsv");
  const reporttest::Tidy individual = reporttest::ReadTidy(reporttest::IndividualResult() + "/results.tsv");
  std::size_t compared = 0;
  for (const std::vector<std::string>& row : boot.rows) {
    const reporttest::Tidy& from = row[0] == "population distance" ? plain : individual;
    if (row[0] != "population distance" && row[0] != "individual distance") continue;
    const std::vector<std::string>* other =
        from.Find(row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3] + "|" + row[4]);
    ASSERT_NE(other, nullptr) << row[0] << " " << row[1];
    EXPECT_EQ(row, *other);
    ++compared;
  }
  EXPECT_EQ(compared, 2u * (17 * 16 / 2) + 2u * 3);  // two measures: every pair; minimum, mean, maximum
  for (const char* measure : {"POSA", "DSG"}) {
    std::string labelled = qvltest::ReadFile(reporttest::BootstrapResult() + "/tree_dist_" + measure + ".nwk");
    // Without the support labels (digits after ")") the tree is the run's without replicates.
    std::string bare;
    for (std::size_t k = 0; k < labelled.size(); ++k) {
      bare += labelled[k];
      if (labelled[k] == ')')
        while (k + 1 < labelled.size() && std::isdigit(static_cast<unsigned char>(labelled[k + 1]))) ++k;
    }
    EXPECT_EQ(bare, qvltest::ReadFile(reporttest::NancycatsResult() + "/tree_dist_" + measure + ".nwk")) << measure;
  }
}

}  // namespace
