// The engine's 2D art files: PNG, JPEG and GIF images, each possibly a strip
// of animation frames side by side ("name.N.ext"), turned into a list of
// 24-bit bitmaps with an optional alpha image of the same shape; and the two
// filters that work on such lists before the frames go into texture pages
// (the ordered dither for 16-bit pages and the soft mask from the magenta
// key colour).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ImageFile.h"

// The 24-bit bitmap every frame is.
using TGBitmap = imagefile::Bitmap;

class IGGraphicsFile {
 public:
  virtual ~IGGraphicsFile() = default;
  // The alpha image (grey: every channel holds the alpha), or null.
  virtual std::shared_ptr<IGGraphicsFile> Alpha() = 0;
  virtual int32_t FrameCount() = 0;
  // Raises std::out_of_range for an index outside the frames.
  virtual TGBitmap& Frame(int32_t Index) = 0;
  // Replaces the frames by copies of Source's frames.
  virtual void Assign(IGGraphicsFile& Source) = 0;
  // The frames side by side, written as a JPEG file.
  virtual void SaveToFile(const std::string& Path) = 0;
};

class TGGraphicsFile : public IGGraphicsFile {
 public:
  // No frames (filled later with Assign).
  TGGraphicsFile() = default;
  // Bitmap cut into FrameCount frames left to right.
  TGGraphicsFile(const TGBitmap& Bitmap, int32_t FrameCount);

  // The file class for Name's extension ("png", "jpg", "gif" in any case):
  // decoded from Stream at its position when FromStream, else loaded from
  // the file Name, its encoded bytes appended to Stream when one is given.
  // A failing load shows the load-failure box and raises on.
  static std::shared_ptr<IGGraphicsFile> CreateByExtension(const std::string& Name, bool FromStream,
                                                           imagefile::MemoryStream* Stream);
  static bool IsGraphicsFile(const std::string& Name);
  // The number between the first and the second point of Name; 1 when there
  // is none.
  static int32_t FrameCountFromName(const std::string& Name);

  std::shared_ptr<IGGraphicsFile> Alpha() override { return nullptr; }
  int32_t FrameCount() override { return int32_t(Frames.size()); }
  TGBitmap& Frame(int32_t Index) override;
  void Assign(IGGraphicsFile& Source) override;
  void SaveToFile(const std::string& Path) override;

 protected:
  // Frames of width Bitmap.Width div FrameCount (a count below 1 counts as 1).
  void SplitBitmap(const TGBitmap& Bitmap, int32_t FrameCount);
  // The encoded file: from Stream at its position, or from disk (appended
  // to Stream when given). Sets Size to the bytes it holds.
  static const uint8_t* FileBytes(const std::string& Name, bool FromStream, imagefile::MemoryStream* Stream,
                                  std::vector<uint8_t>& Storage, size_t& Size);
  static void Advance(bool FromStream, imagefile::MemoryStream* Stream, size_t Consumed);

  std::vector<TGBitmap> Frames;
};

class TGFileJPG : public TGGraphicsFile {
 public:
  TGFileJPG(const std::string& Name, imagefile::MemoryStream* Stream, bool FromStream);
};

class TGFileGIF : public TGGraphicsFile {
 public:
  TGFileGIF(const std::string& Name, imagefile::MemoryStream* Stream, bool FromStream);
};

class TGFilePNG : public TGGraphicsFile {
 public:
  TGFilePNG(const std::string& Name, imagefile::MemoryStream* Stream, bool FromStream);
  std::shared_ptr<IGGraphicsFile> Alpha() override { return FAlpha; }

 private:
  std::shared_ptr<IGGraphicsFile> FAlpha;
};

// Copies of Source's frames, dithered for a 16-bit page when Dither is set;
// Source's alpha image is wrapped the same way.
class TGDitherFilter : public TGGraphicsFile {
 public:
  TGDitherFilter(IGGraphicsFile& Source, bool Dither);
  std::shared_ptr<IGGraphicsFile> Alpha() override { return FAlpha; }

 private:
  std::shared_ptr<IGGraphicsFile> FAlpha;
};

// One grey mask frame per Source frame, soft at the edges of the opaque
// (not magenta) area.
class TGMaskFilter : public TGGraphicsFile {
 public:
  explicit TGMaskFilter(IGGraphicsFile& Source);
};

namespace UGGraphicsFile {

// Shows a message box without owner (error icon); the one way this unit
// reports a failed load. Tests replace it. Title and Text are 1251 text.
using TMessageBoxFunc = void (*)(const std::string& Title, const std::string& Text);
extern TMessageBoxFunc ErrorBox;

// Target := the bitmaps side by side (all of the first one's size).
void GlueBitmaps(const std::vector<const TGBitmap*>& Bitmaps, TGBitmap& Target);
// The ordered dither of one frame, in place; magenta pixels stay.
void DitherBitmap(TGBitmap& Bitmap);
// The soft mask of one frame.
TGBitmap MaskBitmap(const TGBitmap& Bitmap);

}  // namespace UGGraphicsFile
