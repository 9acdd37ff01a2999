#include "report/nj.h"

#include <cstdio>

namespace qvl {
namespace report {

Tree NeighbourJoining(const std::vector<double>& d, int n) {
  Tree tree;
  if (n < 1) return tree;
  const std::size_t un = static_cast<std::size_t>(n);
  std::vector<double> dist(un * un, 0.0);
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
  std::vector<bool> active(un, true);
  for (int i = 0; i < n; ++i) {
    TreeNode leaf;
    leaf.leaf = i;
    tree.nodes.push_back(leaf);
    node[static_cast<std::size_t>(i)] = i;
  }
  std::vector<double> r(un, 0.0);
  for (int remaining = n; remaining > 3; --remaining) {
    for (int i = 0; i < n; ++i) {
      if (!active[static_cast<std::size_t>(i)]) continue;
      double sum = 0.0;
      for (int j = 0; j < n; ++j)
        if (active[static_cast<std::size_t>(j)] && j != i) sum += D(i, j);
      r[static_cast<std::size_t>(i)] = sum;
    }
    int bi = -1, bj = -1;
    double best = 0.0;
    for (int i = 0; i < n; ++i) {
      if (!active[static_cast<std::size_t>(i)]) continue;
      for (int j = i + 1; j < n; ++j) {
        if (!active[static_cast<std::size_t>(j)]) continue;
        const double q = (remaining - 2) * D(i, j) - r[static_cast<std::size_t>(i)] - r[static_cast<std::size_t>(j)];
        if (bi < 0 || q < best) {
          best = q;
          bi = i;
          bj = j;
        }
      }
    }
    const double dij = D(bi, bj);
    const double li =
        0.5 * dij + (r[static_cast<std::size_t>(bi)] - r[static_cast<std::size_t>(bj)]) / (2.0 * (remaining - 2));
    const double lj = dij - li;
    TreeNode joined;
    joined.children = {node[static_cast<std::size_t>(bi)], node[static_cast<std::size_t>(bj)]};
    tree.nodes[static_cast<std::size_t>(node[static_cast<std::size_t>(bi)])].length = li;
    tree.nodes[static_cast<std::size_t>(node[static_cast<std::size_t>(bj)])].length = lj;
    tree.nodes.push_back(joined);
    for (int k = 0; k < n; ++k) {
      if (!active[static_cast<std::size_t>(k)] || k == bi || k == bj) continue;
      const double v = 0.5 * (D(bi, k) + D(bj, k) - dij);
      D(bi, k) = v;
      D(k, bi) = v;
    }
    node[static_cast<std::size_t>(bi)] = static_cast<int>(tree.nodes.size()) - 1;
    active[static_cast<std::size_t>(bj)] = false;
  }
  std::vector<int> last;
  for (int i = 0; i < n; ++i)
    if (active[static_cast<std::size_t>(i)]) last.push_back(i);
  TreeNode root;
  if (last.size() == 3) {
    const int a = last[0], b = last[1], c = last[2];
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
    root.children.push_back(node[static_cast<std::size_t>(last[0])]);
  }
  tree.nodes.push_back(root);
  tree.root = static_cast<int>(tree.nodes.size()) - 1;
  return tree;
}

namespace {

// A name is written bare only when it holds printable ASCII characters that
// Newick does not reserve; anything else, also every non-ASCII character
// (readers split names at Unicode blanks such as U+00A0), is quoted.
std::string NewickName(const std::string& name) {
  bool plain = !name.empty();
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '(' || c == ')' || c == '[' || c == ']' || c == '\'' || c == ':' || c == ';' || c == ',' ||
        c == '\t' || c == '_' || u < 0x20 || u >= 0x7f)
      plain = false;
  }
  if (plain) return name;
  std::string quoted = "'";
  for (char c : name) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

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
  }
  if (id != tree.root) {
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

}  // namespace report
}  // namespace qvl
