// A rectangular table of doubles addressed by row and column, with a spare
// cell that stands in for every index outside the table. Used for the
// F-statistics matrices, per-locus columns, p-values and replica tables.
#pragma once

#include <utility>
#include <vector>

class CMatrix {
 public:
  CMatrix() = default;
  CMatrix(const CMatrix&) = delete;
  CMatrix& operator=(const CMatrix&) = delete;
  // A moved-from matrix is empty, so every later Cell() yields the spare cell.
  CMatrix(CMatrix&& other) noexcept { *this = std::move(other); }
  CMatrix& operator=(CMatrix&& other) noexcept {
    if (this != &other) {
      cells_ = std::move(other.cells_);
      lastRow = other.lastRow;
      lastCol = other.lastCol;
      spare = other.spare;
      other.cells_.clear();
      other.lastRow = -1;
      other.lastCol = -1;
    }
    return *this;
  }

  // Drops the old cells; with r > 0 makes r rows of c cells (content
  // unspecified: callers SetZero or write every cell they read).
  void Create(int r, int c) {
    cells_.clear();
    lastRow = -1;
    lastCol = -1;
    if (r <= 0) return;
    int cols = c > 0 ? c : 0;
    cells_.assign(static_cast<std::size_t>(r) * static_cast<std::size_t>(cols), 0.0);
    lastRow = r - 1;
    lastCol = c - 1;
  }
  // The cell (i, j), or the spare cell for an index outside the table.
  double& Cell(int i, int j) {
    if (i < 0 || j < 0 || i > lastRow || j > lastCol) return spare;
    return cells_[static_cast<std::size_t>(i) * static_cast<std::size_t>(lastCol + 1) + static_cast<std::size_t>(j)];
  }
  double Cell(int i, int j) const { return const_cast<CMatrix*>(this)->Cell(i, j); }
  // Sets every cell of the table to 0 (the spare cell is kept).
  void SetZero() {
    for (double& v : cells_) v = 0.0;
  }
  bool empty() const { return lastRow < 0; }

  int lastRow = -1;  // index of the last row; -1 when empty
  int lastCol = -1;  // index of the last column; -1 when empty
  double spare = 0.0;

 private:
  std::vector<double> cells_;  // one contiguous block, row-major
};
