/*
 * Checks CMatrix, a table of doubles that answers any index outside its shape with one spare cell
 * instead of failing. Create sets the shape, lastRow and lastCol hold the highest valid indices,
 * and Cell returns a reference, so stray writes land in the spare cell and can be read back from
 * there.
 */
#include <gtest/gtest.h>

#include <utility>

#include "model/cmatrix.h"

namespace {

TEST(CMatrix, EmptyMatrixAnswersSpare) {
  CMatrix m;
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.lastRow, -1);
  EXPECT_EQ(m.lastCol, -1);
  EXPECT_EQ(m.Cell(0, 0), 0.0);
  EXPECT_EQ(&m.Cell(0, 0), &m.spare);
  m.SetZero();  // nothing to do, must not fail
  for (int r : {0, -1}) {
    CMatrix n;
    // A row count of zero or less gives an empty matrix, whatever the column count.
    n.Create(r, 5);
    EXPECT_TRUE(n.empty());
    EXPECT_EQ(&n.Cell(0, 0), &n.spare);
  }
}

TEST(CMatrix, OutOfRangeIndicesShareTheSpareCell) {
  CMatrix m;
  m.Create(3, 4);
  EXPECT_EQ(m.lastRow, 2);
  EXPECT_EQ(m.lastCol, 3);
  m.SetZero();
  m.Cell(-1, 0) = 7.0;
  // Row and column are checked separately: (0, 4) must reach the spare cell and not run on into
  // row 1.
  EXPECT_EQ(m.Cell(3, 0), 7.0);
  EXPECT_EQ(m.Cell(0, 4), 7.0);
  EXPECT_EQ(m.Cell(0, -1), 7.0);
  EXPECT_EQ(m.Cell(2, 3), 0.0);
  m.Cell(2, 3) = 1.5;
  m.Cell(0, 0) = 2.5;
  EXPECT_EQ(m.Cell(2, 3), 1.5);
  EXPECT_EQ(m.Cell(0, 0), 2.5);
  EXPECT_EQ(m.spare, 7.0);
  m.SetZero();
  EXPECT_EQ(m.Cell(2, 3), 0.0);
  EXPECT_EQ(m.spare, 7.0);  // SetZero leaves the spare cell alone
}

TEST(CMatrix, CellsAreDistinct) {
  CMatrix m;
  m.Create(4, 3);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) m.Cell(i, j) = i * 10 + j;
  // Reading back in a second pass exposes overlapping cells, since a later write would have
  // replaced an earlier value.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.Cell(i, j), i * 10 + j);
}

TEST(CMatrix, CreateTwiceKeepsOnlyTheSecondShape) {
  CMatrix m;
  m.Create(5, 5);
  m.Create(2, 7);
  EXPECT_EQ(m.lastRow, 1);
  EXPECT_EQ(m.lastCol, 6);
  m.SetZero();
  m.Cell(1, 6) = 3.0;
  EXPECT_EQ(m.Cell(1, 6), 3.0);
  // (4, 4) was valid in the first shape, so this fails if old limits survive.
  EXPECT_EQ(&m.Cell(4, 4), &m.spare);
  m.Create(0, 0);
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(&m.Cell(0, 0), &m.spare);
}

TEST(CMatrix, ZeroColumnsGivesRowsWithoutCells) {
  CMatrix m;
  m.Create(3, 0);
  EXPECT_EQ(m.lastRow, 2);
  EXPECT_EQ(m.lastCol, -1);
  EXPECT_EQ(&m.Cell(0, 0), &m.spare);
  m.SetZero();
}

TEST(CMatrix, MovedMatrixKeepsCells) {
  CMatrix m;
  m.Create(2, 2);
  m.Cell(1, 1) = 4.0;
  CMatrix n(std::move(m));
  EXPECT_EQ(n.Cell(1, 1), 4.0);
  const CMatrix& c = n;
  EXPECT_EQ(c.Cell(1, 1), 4.0);
  EXPECT_EQ(c.Cell(9, 9), 0.0);
}

}  // namespace

TEST(CMatrixMove, MovedFromMatrixIsEmpty) {
  CMatrix a;
  a.Create(2, 3);
  a.Cell(1, 2) = 4.0;
  CMatrix b(std::move(a));
  EXPECT_EQ(b.Cell(1, 2), 4.0);
  // The limits must be reset along with the storage, or Cell would accept (1, 2) and index cells
  // that now belong to b.
  EXPECT_EQ(a.lastRow, -1);
  EXPECT_EQ(a.lastCol, -1);
  a.Cell(1, 2) = 9.0;  // lands in the spare cell of the empty matrix
  EXPECT_EQ(a.Cell(0, 0), 9.0);
  CMatrix c;
  c = std::move(b);
  EXPECT_EQ(c.Cell(1, 2), 4.0);
  EXPECT_TRUE(b.empty());
}
