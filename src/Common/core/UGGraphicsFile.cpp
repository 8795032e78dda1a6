/*
 * Turns PNG, JPEG and GIF pictures, read from a file or from the current position of a stream,
 * into a list of frames, and joins frames into one horizontal strip for saving. Each decoder gets
 * its bytes from FileBytes, decodes them, moves the stream on with Advance, and then usually cuts
 * the picture by the frame count in its name. The filters build new frames from an existing
 * source, dithered or turned into a mask. Magenta marks a transparent pixel: dithering leaves it
 * untouched and masking turns it black.
 */
#include "UGGraphicsFile.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "TextCodec.h"
#include "UGUtils.h"

namespace {

constexpr uint32_t kMagenta = imagefile::kMagenta;

// Takes the last three characters without looking for a dot; a shorter name is used whole.
std::string LowerTail(const std::string& Name) {
  std::string Tail = Name.size() >= 3 ? Name.substr(Name.size() - 3) : Name;
  for (char& C : Tail) C = char(std::tolower(static_cast<unsigned char>(C)));
  return Tail;
}

// A frame strip's alpha image: every channel holds the pixel's alpha.
TGBitmap GreyFromAlpha(const TGBitmap& Colour, const std::vector<uint8_t>& Alpha) {
  TGBitmap Grey(Colour.Width, Colour.Height);
  for (size_t I = 0; I < Alpha.size(); ++I)
    Grey.Pixels[I * 3] = Grey.Pixels[I * 3 + 1] = Grey.Pixels[I * 3 + 2] = Alpha[I];
  return Grey;
}

void SystemErrorBox(const std::string& Title, const std::string& Text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, textcodec::Cp1251ToUtf8(Title).c_str(),
                           textcodec::Cp1251ToUtf8(Text).c_str(), nullptr);
}

void ShowLoadFailure(const std::string& Name) {
  UGGraphicsFile::ErrorBox("Zorvex 7 error", "Failed to load " + Name);
}

}  // namespace

// Load failures are shown through this variable, so assigning another function replaces the SDL
// box.
UGGraphicsFile::TMessageBoxFunc UGGraphicsFile::ErrorBox = SystemErrorBox;

// The name is checked outside the try block, so an unsupported extension raises its error without
// a message box. A failure while reading, decoding or splitting shows the box and then passes the
// same exception on.
std::shared_ptr<IGGraphicsFile> TGGraphicsFile::CreateByExtension(const std::string& Name, bool FromStream,
                                                                  imagefile::MemoryStream* Stream) {
  const std::string Ext = LowerTail(Name);
  if (!IsGraphicsFile(Name)) UGUtils::RaiseError("TGGraphicsFile.CreateByExtension", "");
  try {
    if (Ext == "png") return std::make_shared<TGFilePNG>(Name, Stream, FromStream);
    if (Ext == "jpg") return std::make_shared<TGFileJPG>(Name, Stream, FromStream);
    return std::make_shared<TGFileGIF>(Name, Stream, FromStream);
  } catch (...) {
    ShowLoadFailure(Name);
    throw;
  }
}

TGGraphicsFile::TGGraphicsFile(const TGBitmap& Bitmap, int32_t FrameCount) {
  SplitBitmap(Bitmap, FrameCount);
}

// Cuts the picture into equal side-by-side frames; a count below 1 means one frame. Columns left
// over by the division are dropped: 100 pixels in 3 frames give 33 each, and the last column is
// lost.
void TGGraphicsFile::SplitBitmap(const TGBitmap& Bitmap, int32_t FrameCount) {
  Frames.clear();
  const int32_t Count = std::max(FrameCount, 1);
  const int32_t W = Bitmap.Width / Count;
  if (W < 1) UGUtils::RaiseError("TGGraphicsFile.SplitBitmap", "more frames than pixels");
  for (int32_t F = 0; F < Count; ++F) {
    TGBitmap Part(W, Bitmap.Height);
    for (int32_t Y = 0; Y < Bitmap.Height; ++Y)
      std::copy_n(Bitmap.Row(Y) + size_t(F) * size_t(W) * 3, size_t(W) * 3, Part.Row(Y));
    Frames.push_back(std::move(Part));
  }
}

TGBitmap& TGGraphicsFile::Frame(int32_t Index) {
  if (Index < 0 || Index >= int32_t(Frames.size()))
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return Frames[size_t(Index)];
}

// All copies are made before Frames is replaced, so Source may be this very object. Only the
// frames are taken over, not the alpha.
void TGGraphicsFile::Assign(IGGraphicsFile& Source) {
  std::vector<TGBitmap> Copies;
  for (int32_t I = 0; I < Source.FrameCount(); ++I) Copies.push_back(Source.Frame(I));
  Frames = std::move(Copies);
}

void TGGraphicsFile::SaveToFile(const std::string& Path) {
  std::vector<const TGBitmap*> List;
  for (const TGBitmap& F : Frames) List.push_back(&F);
  TGBitmap Strip;
  UGGraphicsFile::GlueBitmaps(List, Strip);
  imagefile::WriteFileBytes(Path, imagefile::EncodeJpeg(Strip, 90));
}

bool TGGraphicsFile::IsGraphicsFile(const std::string& Name) {
  const std::string Ext = LowerTail(Name);
  return Ext == "png" || Ext == "jpg" || Ext == "gif";
}

// Reads the number between the first two dots of the whole name: "walk.8.png" gives 8, "walk.png"
// and "walk.b.png" give 1. Zero and negative numbers are returned as they are, and SplitBitmap
// treats them as 1.
int32_t TGGraphicsFile::FrameCountFromName(const std::string& Name) {
  const size_t First = Name.find('.');
  if (First == std::string::npos) return 1;
  const size_t Second = Name.find('.', First + 1);
  if (Second == std::string::npos) return 1;
  const std::string Text = Name.substr(First + 1, Second - First - 1);
  size_t I = (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) ? 1 : 0;
  // Nine digits at most keep Value within 32 bits.
  if (I == Text.size() || Text.size() - I > 9) return 1;
  int32_t Value = 0;
  for (; I < Text.size(); ++I) {
    if (Text[I] < '0' || Text[I] > '9') return 1;
    Value = Value * 10 + (Text[I] - '0');
  }
  return Text[0] == '-' ? -Value : Value;
}

// The result points into Stream or Storage, so both must stay alive and unchanged until decoding
// ends. From a stream, Size is everything that remains, as the picture's own length is known only
// after decoding. From a file, a given Stream also receives a copy of the bytes.
const uint8_t* TGGraphicsFile::FileBytes(const std::string& Name, bool FromStream,
                                         imagefile::MemoryStream* Stream, std::vector<uint8_t>& Storage,
                                         size_t& Size) {
  if (FromStream) {
    if (!Stream) UGUtils::RaiseError("TGGraphicsFile.CreateByExtension", "no stream");
    Size = Stream->Remaining();
    return Stream->Current();
  }
  Storage = imagefile::ReadFileBytes(Name);
  if (Stream) Stream->Append(Storage);
  Size = Storage.size();
  return Storage.data();
}

// Moves past only the bytes the decoder used, leaving the stream at whatever follows the picture.
// Callers decode first, so a decoder that throws leaves the position unchanged.
void TGGraphicsFile::Advance(bool FromStream, imagefile::MemoryStream* Stream, size_t Consumed) {
  if (FromStream) Stream->Position += Consumed;
}

TGFileJPG::TGFileJPG(const std::string& Name, imagefile::MemoryStream* Stream, bool FromStream) {
  std::vector<uint8_t> Storage;
  size_t Size = 0, Used = 0;
  const uint8_t* Data = FileBytes(Name, FromStream, Stream, Storage, Size);
  const TGBitmap Picture = imagefile::DecodeJpeg(Data, Size, &Used);
  Advance(FromStream, Stream, Used);
  SplitBitmap(Picture, FrameCountFromName(Name));
}

TGFileGIF::TGFileGIF(const std::string& Name, imagefile::MemoryStream* Stream, bool FromStream) {
  std::vector<uint8_t> Storage;
  size_t Size = 0, Used = 0;
  const uint8_t* Data = FileBytes(Name, FromStream, Stream, Storage, Size);
  std::vector<TGBitmap> Images = imagefile::DecodeGif(Data, Size, &Used);
  Advance(FromStream, Stream, Used);
  // A single image may be a strip, so the name decides its frames; otherwise the GIF's own images
  // are the frames and the number in the name is ignored.
  if (Images.size() == 1)
    SplitBitmap(Images[0], FrameCountFromName(Name));
  else
    Frames = std::move(Images);
}

TGFilePNG::TGFilePNG(const std::string& Name, imagefile::MemoryStream* Stream, bool FromStream) {
  std::vector<uint8_t> Storage;
  size_t Size = 0, Used = 0;
  const uint8_t* Data = FileBytes(Name, FromStream, Stream, Storage, Size);
  const imagefile::PngImage Picture = imagefile::DecodePng(Data, Size, &Used);
  Advance(FromStream, Stream, Used);
  const int32_t Count = FrameCountFromName(Name);
  SplitBitmap(Picture.Colour, Count);
  // The alpha strip is cut with the same Count, so its frames match the colour frames by index.
  if (Picture.HasAlpha)
    FAlpha = std::make_shared<TGGraphicsFile>(GreyFromAlpha(Picture.Colour, Picture.Alpha), Count);
}

TGDitherFilter::TGDitherFilter(IGGraphicsFile& Source, bool Dither) {
  Assign(Source);
  if (Dither)
    for (TGBitmap& F : Frames) UGGraphicsFile::DitherBitmap(F);
  if (const auto SourceAlpha = Source.Alpha())
    FAlpha = std::make_shared<TGDitherFilter>(*SourceAlpha, Dither);
}

TGMaskFilter::TGMaskFilter(IGGraphicsFile& Source) {
  for (int32_t I = 0; I < Source.FrameCount(); ++I)
    Frames.push_back(UGGraphicsFile::MaskBitmap(Source.Frame(I)));
}

namespace UGGraphicsFile {

// The strip is built apart and moved into Target last, so an error leaves Target as it was.
void GlueBitmaps(const std::vector<const TGBitmap*>& Bitmaps, TGBitmap& Target) {
  if (Bitmaps.empty()) UGUtils::RaiseError("GlueBitmaps", "");
  const int32_t W = Bitmaps[0]->Width, H = Bitmaps[0]->Height;
  for (const TGBitmap* B : Bitmaps)
    if (B->Width != W || B->Height != H) UGUtils::RaiseError("GlueBitmaps", "Bitmaps of different sizes");
  // A strip may be wider than any one image file (the frames of a long GIF),
  // up to what a JPEG file holds.
  const int64_t StripW = int64_t(W) * int64_t(Bitmaps.size());
  if (StripW > 65500 || uint64_t(StripW) * uint64_t(H) * 3 > imagefile::kMaxDecodedBytes)
    UGUtils::RaiseError("GlueBitmaps", "Strip too large");
  TGBitmap Strip;
  Strip.Width = int32_t(StripW);
  Strip.Height = H;
  Strip.Pixels.assign(size_t(StripW) * size_t(H) * 3, 0);
  for (size_t I = 0; I < Bitmaps.size(); ++I)
    for (int32_t Y = 0; Y < H; ++Y)
      std::copy_n(Bitmaps[I]->Row(Y), size_t(W) * 3, Strip.Row(Y) + I * size_t(W) * 3);
  Target = std::move(Strip);
}

namespace {

// Table[v][p]: v quantised to 8 steps, 8 added at the positions its bits 1
// and 2 select, unless that leaves the byte.
using DitherTable = std::array<std::array<uint8_t, 4>, 256>;

// Over the four positions the average stays close to v. For 13, Q is 8 and R is 2, so positions 1
// and 2 give 16, the others 8, averaging 12. From 248 up the result is always 248.
DitherTable MakeDitherTable() {
  DitherTable T{};
  for (int32_t V = 0; V < 256; ++V) {
    const int32_t Q = V & ~7;
    const int32_t R = (V >> 1) & 3;
    for (int32_t P = 0; P < 4; ++P) {
      const bool Add = (R == 1 && P == 2) || (R == 2 && (P == 1 || P == 2)) || (R == 3 && P >= 1);
      T[size_t(V)][size_t(P)] = uint8_t(Add && Q < 248 ? Q + 8 : Q);
    }
  }
  return T;
}

}  // namespace

void DitherBitmap(TGBitmap& Bitmap) {
  static const DitherTable Table = MakeDitherTable();
  int32_t Counter = 0;
  for (int32_t Y = 0; Y < Bitmap.Height; ++Y) {
    Counter ^= 2;
    uint8_t* P = Bitmap.Row(Y);
    for (int32_t X = 0; X < Bitmap.Width; ++X, P += 3) {
      // Bit 1 of Counter flips on each row and bit 0 on each pixel, so an even width repeats the
      // positions 3 2 over 1 0. The flip must come before the magenta test, or skipped pixels
      // would shift the pattern.
      Counter ^= 1;
      // Dithering would turn 255 into 248, and the pixel would no longer count as transparent.
      if (P[0] == 255 && P[1] == 0 && P[2] == 255) continue;
      for (int32_t C = 0; C < 3; ++C) P[C] = Table[P[C]][size_t(Counter)];
    }
  }
}

// An opaque pixel gets a fifth of full brightness for itself and a fifth for each opaque neighbour
// above, below, left and right, which softens the edges. A lone pixel gives 51, a fully surrounded
// one 255. Positions outside the picture count as transparent, so a corner of a fully opaque
// picture gives 153.
TGBitmap MaskBitmap(const TGBitmap& Bitmap) {
  TGBitmap Mask(Bitmap.Width, Bitmap.Height);
  const auto Opaque = [&](int32_t X, int32_t Y) {
    return X >= 0 && Y >= 0 && X < Bitmap.Width && Y < Bitmap.Height && Bitmap.Get(X, Y) != kMagenta;
  };
  for (int32_t Y = 0; Y < Bitmap.Height; ++Y)
    for (int32_t X = 0; X < Bitmap.Width; ++X) {
      double Sum = 0;
      if (Opaque(X, Y)) {
        Sum += 0.2;
        if (Opaque(X, Y - 1)) Sum += 0.2;
        if (Opaque(X, Y + 1)) Sum += 0.2;
        if (Opaque(X - 1, Y)) Sum += 0.2;
        if (Opaque(X + 1, Y)) Sum += 0.2;
      }
      const uint32_t V = uint32_t(std::clamp<int64_t>(UGUtils::Round(Sum * 255), 0, 255));
      Mask.Set(X, Y, V << 16 | V << 8 | V);
    }
  return Mask;
}

}  // namespace UGGraphicsFile
