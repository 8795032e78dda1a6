/*
 * Checks an allocator that packs rectangles into a page: where it places them, how its split grid
 * looks afterwards, and how it is saved to and restored from a value stream. A request is padded
 * by the border and rounded up to the granularity; that cell takes the space, while the returned
 * rectangle keeps the requested size and starts one texel inside the cell. Earlier requests decide
 * where later ones land, so call order is part of every expectation. The stream tests pin the
 * exact bytes, compare a restored allocator with the saved one, and check which exception type
 * damaged data raises.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UGRectAllocator.h"
#include "ValueStream.h"

namespace {

// One Allocate call with its expected outcome. Left and Top are read only when Placed is true, so
// refused rows just carry zeros.
struct Request {
  int32_t W, H;
  bool Placed;
  int32_t Left, Top;  // where it lands (Right and Bottom follow from W and H)
};

struct PlacementCase {
  const char* Name;
  int32_t Width, Height, Granularity, Border;
  std::vector<Request> Requests;
};

}  // namespace

TEST(TGRectAllocator, PlacementTable) {
  // With granularity 4 and border 2, a width of 100 becomes 102 and rounds up to 104, so the
  // neighbour's cell starts at 104 and its Left is 105. The page boundary is rounded too: 10
  // becomes 12, which is why a 10x10 request fits there, while width 1000 with border 1 needs 1010
  // and exceeds a boundary of 1000.
  const PlacementCase Cases[] = {
      {"padded cell wider than the page",
       1000,
       1000,
       10,
       1,
       {{1000, 10, false, 0, 0}, {990, 990, true, 1, 1}}},
      {"second rectangle beside the first",
       256,
       256,
       4,
       2,
       {{100, 100, true, 1, 1}, {100, 100, true, 105, 1}}},
      {"first band where it fits, left to right",
       256,
       256,
       4,
       2,
       {{100, 100, true, 1, 1}, {100, 40, true, 105, 1}, {100, 100, true, 105, 45}, {40, 40, true, 209, 1}}},
      {"only below the earlier ones", 256, 256, 4, 2, {{200, 50, true, 1, 1}, {100, 100, true, 1, 53}}},
      {"larger than the area",
       64,
       64,
       1,
       0,
       {{65, 1, false, 0, 0}, {1, 65, false, 0, 0}, {64, 64, true, 1, 1}}},
      {"full page refuses", 64, 64, 1, 0, {{64, 64, true, 1, 1}, {1, 1, false, 0, 0}}},
      {"rounded boundary beyond the area", 10, 10, 4, 0, {{10, 10, true, 1, 1}, {1, 1, false, 0, 0}}},
      {"granularity rounds the cell", 64, 64, 8, 0, {{5, 5, true, 1, 1}, {5, 5, true, 9, 1}}},
      {"negative size refuses", 64, 64, 4, 2, {{-4, 4, false, 0, 0}, {4, 4, true, 1, 1}}},
  };
  for (const PlacementCase& C : Cases) {
    TGRectAllocator A(C.Width, C.Height, C.Granularity, C.Border);
    for (size_t I = 0; I < C.Requests.size(); ++I) {
      const Request& Q = C.Requests[I];
      TGRect R{};
      // A wrong outcome ends the test at once, because the remaining requests would then run
      // against a different occupancy.
      ASSERT_EQ(A.Allocate(Q.W, Q.H, R), Q.Placed) << C.Name << ", request " << I;
      if (Q.Placed) {
        EXPECT_EQ(R, UGUtils::MakeRect(Q.Left, Q.Top, Q.Left + Q.W, Q.Top + Q.H)) << C.Name << ", " << I;
      }
    }
  }
}

TEST(TGRectAllocator, GridKeepsOccupancyWhenSplitting) {
  TGRectAllocator A(256, 256, 4, 2);
  TGRect R{};
  ASSERT_TRUE(A.Allocate(100, 100, R));
  EXPECT_EQ(A.ColSplits, (std::vector<int32_t>{0, 104, 256}));
  EXPECT_EQ(A.RowSplits, (std::vector<int32_t>{0, 104, 256}));
  // The cell is 24x204 (22 and 202 rounded up), so it also cuts the column band that starts at 104
  // at 128.
  ASSERT_TRUE(A.Allocate(20, 200, R));  // splits the first row band at 204
  EXPECT_EQ(A.RowSplits, (std::vector<int32_t>{0, 104, 204, 256}));
  // Indexed by row, then column, with one entry per split, so the last row and column belong to
  // the closing boundary at 256 and stay 0. Column 1 is used in rows 0 and 1 because the second
  // rectangle spans both bands.
  EXPECT_EQ(A.Cells,
            (std::vector<std::vector<uint8_t>>{{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
  EXPECT_EQ(A.ColSplits, (std::vector<int32_t>{0, 104, 128, 256}));
  EXPECT_EQ(A.LastRow, 0);
  // The area counts requested sizes, not padded cells: 10000 + 4000.
  EXPECT_DOUBLE_EQ(A.UsedArea, 100.0 * 100 + 20 * 200);
}

// Random sizes on a page: placed rectangles never overlap (with their
// border), stay inside the page, and a refusal means no position is free.
TEST(TGRectAllocator, RandomPlacementsProperty) {
  const int32_t Size = 256, Gran = 4, Border = 2;
  UGUtils::RandSeed(20240611);
  // The allocator gets 254, not 256, so that a rectangle starting at texel 1 still ends before the
  // last texel of the page.
  TGRectAllocator A(Size - Border, Size - Border, Gran, Border);
  // The used area of the page, one flag per texel, with its prefix sums.
  std::vector<uint8_t> Used(size_t(Size * Size), 0);
  const auto RoundUp = [&](int32_t V) { return (V + Gran - 1) / Gran * Gran; };
  int32_t Placed = 0, Refused = 0;
  for (int32_t I = 0; I < 400; ++I) {
    const int32_t W = 1 + UGUtils::RandomInt(48), H = 1 + UGUtils::RandomInt(48);
    const int32_t CW = RoundUp(W + Border), CH = RoundUp(H + Border);
    TGRect R{};
    if (A.Allocate(W, H, R)) {
      ++Placed;
      ASSERT_GE(R.Left, 1);
      ASSERT_GE(R.Top, 1);
      ASSERT_LE(R.Right + 1, Size) << "a free texel stays right of the rectangle";
      ASSERT_LE(R.Bottom + 1, Size);
      ASSERT_EQ(R.Right - R.Left, W);
      ASSERT_EQ(R.Bottom - R.Top, H);
      for (int32_t Y = R.Top - 1; Y < R.Top - 1 + CH && Y < Size; ++Y)
        for (int32_t X = R.Left - 1; X < R.Left - 1 + CW && X < Size; ++X) {
          // Marks the whole padded cell, from one texel before the rectangle, so a later placement
          // that touches only the border of an earlier one fails as well.
          ASSERT_EQ(Used[size_t(Y * Size + X)], 0) << "overlap at " << X << "," << Y;
          Used[size_t(Y * Size + X)] = 1;
        }
      continue;
    }
    ++Refused;
    // No free spot anywhere: test every position with a summed-area table.
    std::vector<int32_t> Sum(size_t((Size + 1) * (Size + 1)), 0);
    // Sum has an extra zero row and column: entry (Y, X) counts the used texels above Y and left
    // of X, so no edge needs special handling.
    for (int32_t Y = 0; Y < Size; ++Y)
      for (int32_t X = 0; X < Size; ++X)
        Sum[size_t((Y + 1) * (Size + 1) + X + 1)] =
            Used[size_t(Y * Size + X)] + Sum[size_t(Y * (Size + 1) + X + 1)] +
            Sum[size_t((Y + 1) * (Size + 1) + X)] - Sum[size_t(Y * (Size + 1) + X)];
    // The boundary rounds up to 256. A width of 48 needs a cell of 52, so the last X tried is 204.
    const int32_t Limit = RoundUp(Size - Border);
    for (int32_t Y = 0; Y + CH <= Limit && Y + H <= Size - Border; ++Y)
      for (int32_t X = 0; X + CW <= Limit && X + W <= Size - Border; ++X) {
        const int32_t X1 = std::min(X + CW, Size), Y1 = std::min(Y + CH, Size);
        // Used texels inside the cell, from its four corners. Every texel position is tried, not
        // just multiples of the granularity, so a refusal must hold for the whole page.
        const int32_t N = Sum[size_t(Y1 * (Size + 1) + X1)] - Sum[size_t(Y * (Size + 1) + X1)] -
                          Sum[size_t(Y1 * (Size + 1) + X)] + Sum[size_t(Y * (Size + 1) + X)];
        ASSERT_NE(N, 0) << "refused " << W << "x" << H << " though " << X << "," << Y << " is free";
      }
  }
  // Both outcomes must occur often enough, or one branch of the loop would go nearly untested.
  EXPECT_GT(Placed, 30);
  EXPECT_GT(Refused, 30);
}

TEST(TGRectAllocator, StreamGoldenBytes) {
  TGRectAllocator A(8, 8, 4, 0);
  TGRect R{};
  ASSERT_TRUE(A.Allocate(3, 3, R));
  valuestream::ValueWriter W;
  A.WriteToStream(W);
  // Built from C strings, so Cell0 stops at its zero byte and holds two characters. Taking three
  // from data() below adds the terminator, which serves as the cell's zero value.
  const std::string Cell0 = "\x06\x01\x00", Cell1 = "\x06\x01\x01";
  const std::string FreeRow = std::string("\x02\x03", 2) + std::string(Cell0.data(), 3) +
                              std::string(Cell0.data(), 3) + std::string(Cell0.data(), 3);
  const std::string UsedRow = std::string("\x02\x03", 2) + std::string(Cell1.data(), 3) +
                              std::string(Cell0.data(), 3) + std::string(Cell0.data(), 3);
  const std::string Splits("\x02\x03\x02\x00\x02\x04\x02\x08", 8);
  // The explicit lengths keep the embedded zero bytes. The 3x3 request takes a 4x4 cell, so only
  // the first cell of the first row is used and both axes split at 0, 4 and 8.
  const std::string Want = std::string("\x02\x00\x02\x08\x02\x08\x02\x00\x02\x04\x02\x03", 12) + UsedRow +
                           FreeRow + FreeRow + Splits + Splits +
                           std::string("\x05\x00\x00\x00\x00\x00\x00\x00\x90\x02\x40", 11);
  EXPECT_EQ(W.Data(), Want);

  valuestream::ValueReader Rd(W.Data());
  const auto B = TGRectAllocator::CreateFromStream(Rd);
  EXPECT_TRUE(Rd.AtEnd());
  EXPECT_EQ(B->Cells, A.Cells);
  EXPECT_DOUBLE_EQ(B->UsedArea, 9.0);
}

TEST(TGRectAllocator, StreamRoundTripPlacesLaterRequestsAlike) {
  UGUtils::RandSeed(7);
  TGRectAllocator A(254, 254, 4, 2);
  TGRect R{};
  for (int32_t I = 0; I < 20; ++I) A.Allocate(1 + UGUtils::RandomInt(60), 1 + UGUtils::RandomInt(60), R);
  valuestream::ValueWriter W;
  A.WriteToStream(W);
  valuestream::ValueReader Rd(W.Data());
  const auto B = TGRectAllocator::CreateFromStream(Rd);
  // Both allocators get the same requests, so any state lost in the stream shows up as a different
  // placement or, at the end, as different bytes.
  for (int32_t I = 0; I < 40; ++I) {
    const int32_t Wd = 1 + UGUtils::RandomInt(60), H = 1 + UGUtils::RandomInt(60);
    TGRect Ra{}, Rb{};
    const bool Pa = A.Allocate(Wd, H, Ra), Pb = B->Allocate(Wd, H, Rb);
    ASSERT_EQ(Pa, Pb) << I;
    if (Pa) {
      EXPECT_EQ(Ra, Rb) << I;
    }
  }
  valuestream::ValueWriter W2;
  B->WriteToStream(W2);
  valuestream::ValueWriter W3;
  A.WriteToStream(W3);
  EXPECT_EQ(W2.Data(), W3.Data());
}

TEST(TGRectAllocator, CorruptStreamsRaise) {
  TGRectAllocator A(8, 8, 4, 0);
  TGRect R{};
  A.Allocate(3, 3, R);
  valuestream::ValueWriter W;
  A.WriteToStream(W);
  const std::string Good = W.Data();
  struct Case {
    const char* Name;
    size_t Offset;
    std::string Bytes;  // replaces the bytes at Offset
    bool Grid;          // refused by the grid checks, else by the stream reader
  };
  // Offsets follow the golden layout: 12 header bytes, three rows of 11, then the column and row
  // splits from 45 on. Offset 50 thus holds the middle split 4, and offset 52 the closing 8.
  const Case Cases[] = {
      {"granularity 0", 9, std::string("\x00", 1), true},
      {"negative width", 3, "\xF8", true},
      {"huge row count", 10, std::string("\x04\xFF\xFF\xFF\x7F", 5), false},
      {"negative row length", 13, "\xFF", false},
      {"cell value 2", 16, "\x02", true},
      {"cell longer than a byte", 15, "\x02", false},
      {"unsorted splits", 50, std::string("\x00", 1), true},
      {"split beyond the page", 52, "\x09", true},
  };
  for (const Case& C : Cases) {
    std::string Bad = Good;
    // Overwrites as many bytes as it inserts, so the length stays the same; the five-byte row
    // count also covers the start of the first row.
    Bad.replace(C.Offset, C.Bytes.size(), C.Bytes);
    valuestream::ValueReader Rd(Bad);
    if (C.Grid)
      EXPECT_THROW(TGRectAllocator::CreateFromStream(Rd), TMyException) << C.Name;
    else
      EXPECT_THROW(TGRectAllocator::CreateFromStream(Rd), valuestream::StreamReadError) << C.Name;
  }
  // Cuts the stream at every third length, from empty upwards but never at full length, so each
  // read must run out of data.
  for (size_t Len = 0; Len < Good.size(); Len += 3) {
    valuestream::ValueReader Rd(std::string_view(Good).substr(0, Len));
    EXPECT_THROW(TGRectAllocator::CreateFromStream(Rd), valuestream::StreamReadError) << Len;
  }
  // A grid whose rows disagree with the splits is refused as such.
  TGRectAllocator Wide(8, 8, 4, 0);
  // The extra row leaves the stream well formed, so only the comparison with the splits can reject
  // it.
  Wide.Cells.push_back(Wide.Cells.back());
  valuestream::ValueWriter W2;
  Wide.WriteToStream(W2);
  valuestream::ValueReader Rd(W2.Data());
  try {
    TGRectAllocator::CreateFromStream(Rd);
    FAIL();
  } catch (const TMyException& E) {
    EXPECT_STREQ(E.what(), "TGRectAllocator.CreateFromStream: bad cell grid");
  }
}
