// Places rectangles on one texture page: the page is a grid whose column and
// row boundaries are made on demand, one occupancy byte per cell, filled
// first-fit from the top row and, within a row, from the left. Sizes are
// padded by a border and rounded up to a granularity. Rectangles are never
// freed.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "UGUtils.h"

namespace valuestream {
class ValueReader;
class ValueWriter;
}  // namespace valuestream

class TGRectAllocator {
 public:
  TGRectAllocator(int32_t Width, int32_t Height, int32_t Granularity, int32_t Border);
  // Reads the state WriteToStream wrote; a stream that does not hold a sound
  // grid raises TMyException (a short or mistagged one the stream's error).
  static std::unique_ptr<TGRectAllocator> CreateFromStream(valuestream::ValueReader& Reader);
  void WriteToStream(valuestream::ValueWriter& Writer) const;

  // True with Rect set (one pixel inside its cell) when W x H was placed.
  bool Allocate(int32_t W, int32_t H, TGRect& Rect);

  int32_t Border;
  int32_t Width, Height;
  int32_t LastRow = 0;  // row of the last placement, kept for the stream only
  int32_t Granularity;
  // Cells[r][c]: 0 free, 1 used; one row per row boundary, one byte per
  // column boundary (the last row and column lie beyond the area).
  std::vector<std::vector<uint8_t>> Cells;
  std::vector<int32_t> ColSplits;
  std::vector<int32_t> RowSplits;
  double UsedArea = 0;  // sum of the placed areas, kept for the stream only

 private:
  TGRectAllocator() = default;
  int32_t RoundUp(int32_t V) const;
  int32_t SplitCol(int32_t P);
  int32_t SplitRow(int32_t P);
  int32_t BlockingColumn(size_t R, size_t C, int32_t Right, int32_t Bottom) const;
  // The smallest sizes refused so far (none dominating another); not stored.
  std::vector<std::pair<int32_t, int32_t>> FRefused;
};
