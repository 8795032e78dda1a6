#include "UGRectAllocator.h"

#include <algorithm>

#include "ValueStream.h"

namespace {

// The index of boundary P in Splits, inserting it when it is new; -1 when P
// lies outside the boundaries.
int32_t InsertSplit(std::vector<int32_t>& Splits, int32_t P) {
  const auto It = std::lower_bound(Splits.begin(), Splits.end(), P);
  if (It != Splits.end() && *It == P) return int32_t(It - Splits.begin());
  if (It == Splits.begin() || It == Splits.end()) return -1;
  const auto I = It - Splits.begin();
  Splits.insert(It, P);
  return int32_t(I);
}

}  // namespace

TGRectAllocator::TGRectAllocator(int32_t AWidth, int32_t AHeight, int32_t AGranularity, int32_t ABorder)
    : Border(ABorder), Width(AWidth), Height(AHeight), Granularity(AGranularity) {
  ZV_ASSERT(Granularity > 0);
  Cells.assign(2, std::vector<uint8_t>(2, 0));
  ColSplits = {0, RoundUp(Width)};
  RowSplits = {0, RoundUp(Height)};
}

int32_t TGRectAllocator::RoundUp(int32_t V) const {
  const int32_t Rest = V % Granularity;
  return Rest == 0 ? V : V - Rest + (V > 0 ? Granularity : 0);
}

// Both halves of a split cell keep its occupancy.
int32_t TGRectAllocator::SplitCol(int32_t P) {
  const size_t Before = ColSplits.size();
  const int32_t I = InsertSplit(ColSplits, P);
  if (I < 0) UGUtils::RaiseError("HSplit failed", "");
  if (ColSplits.size() != Before)
    for (auto& Row : Cells) Row.insert(Row.begin() + I, Row[size_t(I) - 1]);
  return I;
}

int32_t TGRectAllocator::SplitRow(int32_t P) {
  const size_t Before = RowSplits.size();
  const int32_t I = InsertSplit(RowSplits, P);
  if (I < 0) UGUtils::RaiseError("VSplit failed", "");
  if (RowSplits.size() != Before) {
    std::vector<uint8_t> Copy = Cells[size_t(I) - 1];
    Cells.insert(Cells.begin() + I, std::move(Copy));
  }
  return I;
}

// The column of a used cell among those from (R, C) on that start left of
// Right and above Bottom (the rightmost one of the first row holding any, so
// that the scan can jump far), or -1 when all of them are free.
int32_t TGRectAllocator::BlockingColumn(size_t R, size_t C, int32_t Right, int32_t Bottom) const {
  const size_t End = size_t(std::lower_bound(ColSplits.begin() + std::ptrdiff_t(C), ColSplits.end(), Right) -
                            ColSplits.begin());
  for (size_t Y = R; Y < RowSplits.size() && RowSplits[Y] < Bottom; ++Y) {
    const uint8_t* Row = Cells[Y].data();
    for (size_t X = End; X-- > C;)
      if (Row[X] != 0) return int32_t(X);
  }
  return -1;
}

bool TGRectAllocator::Allocate(int32_t W, int32_t H, TGRect& Rect) {
  if (W > Width || H > Height || W < 0 || H < 0) return false;
  // Cells are never freed, so a size once refused is refused for good, and
  // so is every size at least as wide and as high.
  for (const auto& [RW, RH] : FRefused)
    if (W >= RW && H >= RH) return false;
  const int32_t CellW = RoundUp(W + Border), CellH = RoundUp(H + Border);
  const int32_t LastX = ColSplits.back(), LastY = RowSplits.back();
  // Boundaries ascend, so once a candidate leaves the area every later one
  // in its row (or every later row) does too; and a used cell at column B
  // also blocks every candidate of the row up to B, so the scan jumps past it.
  for (size_t R = 0; R + 1 < RowSplits.size(); ++R) {
    const int32_t Y = RowSplits[R];
    if (Y + CellH > LastY || Y + H > Height) break;
    for (size_t C = 0; C + 1 < ColSplits.size(); ++C) {
      const int32_t X = ColSplits[C];
      if (X + CellW > LastX || X + W > Width) break;
      const int32_t Blocked = BlockingColumn(R, C, X + CellW, Y + CellH);
      if (Blocked >= 0) {
        C = size_t(Blocked);
        continue;
      }
      const int32_t RowEnd = SplitRow(Y + CellH);
      const int32_t ColEnd = SplitCol(X + CellW);
      for (int32_t Row = int32_t(R); Row < RowEnd; ++Row)
        std::fill(Cells[size_t(Row)].begin() + std::ptrdiff_t(C), Cells[size_t(Row)].begin() + ColEnd, 1);
      LastRow = int32_t(R);
      UsedArea += double(W) * double(H);
      Rect = UGUtils::MakeRect(X + 1, Y + 1, X + 1 + W, Y + 1 + H);
      return true;
    }
  }
  std::erase_if(FRefused,
                [&](const std::pair<int32_t, int32_t>& E) { return E.first >= W && E.second >= H; });
  FRefused.emplace_back(W, H);
  return false;
}

namespace {

constexpr const char* kReadWhere = "TGRectAllocator.CreateFromStream";
// Far above any texture page, low enough that no size sum overflows.
constexpr int32_t kMaxStreamSize = 1 << 24;

bool SoundSplits(const std::vector<int32_t>& Splits, int32_t Last) {
  if (Splits.size() < 2 || Splits.front() != 0 || Splits.back() != Last) return false;
  for (size_t I = 1; I < Splits.size(); ++I)
    if (Splits[I] <= Splits[I - 1]) return false;
  return true;
}

std::vector<int32_t> ReadSplits(valuestream::ValueReader& Reader) {
  std::vector<int32_t> Splits(size_t(Reader.ReadCount(2)));
  for (int32_t& S : Splits) S = Reader.ReadInteger();
  return Splits;
}

}  // namespace

std::unique_ptr<TGRectAllocator> TGRectAllocator::CreateFromStream(valuestream::ValueReader& Reader) {
  std::unique_ptr<TGRectAllocator> A(new TGRectAllocator());
  A->Border = Reader.ReadInteger();
  A->Width = Reader.ReadInteger();
  A->Height = Reader.ReadInteger();
  A->LastRow = Reader.ReadInteger();
  A->Granularity = Reader.ReadInteger();
  const auto InRange = [](int32_t V) { return V >= 0 && V <= kMaxStreamSize; };
  if (!InRange(A->Border) || !InRange(A->Width) || !InRange(A->Height) || A->Granularity < 1 ||
      A->Granularity > kMaxStreamSize)
    UGUtils::RaiseError(kReadWhere, "bad page size");
  // Every row takes at least its length, every cell three bytes.
  A->Cells.resize(size_t(Reader.ReadCount(2)));
  for (auto& Row : A->Cells) {
    Row.resize(size_t(Reader.ReadCount(3)));
    for (uint8_t& Cell : Row) {
      Cell = uint8_t(Reader.ReadChar());
      if (Cell > 1) UGUtils::RaiseError(kReadWhere, "bad cell");
    }
  }
  A->ColSplits = ReadSplits(Reader);
  A->RowSplits = ReadSplits(Reader);
  A->UsedArea = Reader.ReadFloat();
  if (!SoundSplits(A->ColSplits, A->RoundUp(A->Width)) || !SoundSplits(A->RowSplits, A->RoundUp(A->Height)))
    UGUtils::RaiseError(kReadWhere, "bad splits");
  if (A->Cells.size() != A->RowSplits.size()) UGUtils::RaiseError(kReadWhere, "bad cell grid");
  for (const auto& Row : A->Cells)
    if (Row.size() != A->ColSplits.size()) UGUtils::RaiseError(kReadWhere, "bad cell grid");
  return A;
}

void TGRectAllocator::WriteToStream(valuestream::ValueWriter& Writer) const {
  for (int32_t V : {Border, Width, Height, LastRow, Granularity}) Writer.WriteInteger(V);
  Writer.WriteInteger(int32_t(Cells.size()));
  for (const auto& Row : Cells) {
    Writer.WriteInteger(int32_t(Row.size()));
    for (uint8_t Cell : Row) Writer.WriteChar(char(Cell));
  }
  for (const auto* Splits : {&ColSplits, &RowSplits}) {
    Writer.WriteInteger(int32_t(Splits->size()));
    for (int32_t S : *Splits) Writer.WriteInteger(S);
  }
  Writer.WriteFloat(UsedArea);
}
