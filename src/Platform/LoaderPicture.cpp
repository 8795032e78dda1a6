/*
 * Keeps one opaque picture in memory and repaints it whole at each Compose, layer over layer, so
 * the order of the calls decides what covers what. Put clips and draws the images, the text is
 * drawn by Compose itself, and both blend through Mix. The size is fixed by the background at
 * construction.
 */
#include "LoaderPicture.h"

#include <algorithm>

namespace platform {

namespace {

// Alpha runs from 0 (Under stays) to 255 (Over replaces it), and the 127 rounds to the nearest
// value. Over 200 on Under 100 at Alpha 128 gives (25600 + 12700 + 127) / 255 = 150. The top bytes
// of both inputs are ignored.
uint32_t Mix(uint32_t Under, uint32_t Over, uint32_t Alpha) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t u = (Under >> shift) & 0xFF, o = (Over >> shift) & 0xFF;
    out |= ((o * Alpha + u * (255 - Alpha) + 127) / 255) << shift;
  }
  return out;
}

}  // namespace

LoaderPicture::LoaderPicture(imagefile::PngImage Background, imagefile::PngImage EmptyBar,
                             imagefile::PngImage FullBar, const LoaderLayout& Layout,
                             sysfont::SystemFont Font)
    : FBackground(std::move(Background)),
      FEmptyBar(std::move(EmptyBar)),
      FFullBar(std::move(FullBar)),
      FLayout(Layout),
      FFont(std::move(Font)) {
  FPicture.Width = FBackground.Colour.Width;
  FPicture.Height = FBackground.Colour.Height;
  FPicture.Pixels.assign(size_t(FPicture.Width) * size_t(FPicture.Height), 0xFF000000u);
}

void LoaderPicture::Put(const imagefile::PngImage& Image, int32_t Left, int32_t Top, int32_t Columns) {
  const imagefile::Bitmap& c = Image.Colour;
  // An alpha plane that does not hold one entry per three-byte pixel is ignored and the image
  // drawn opaque, so the index below stays inside the plane.
  const bool alpha = Image.HasAlpha && Image.Alpha.size() == c.Pixels.size() / 3;
  // Clipped to the image and the picture: Left -5 starts at picture column 0 with image column 5.
  // An image wholly outside leaves an empty range.
  const int32_t x0 = std::max(Left, 0), x1 = std::min(Left + std::min(Columns, c.Width), FPicture.Width);
  const int32_t y0 = std::max(Top, 0), y1 = std::min(Top + c.Height, FPicture.Height);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t over = 0xFF000000u | c.Get(x - Left, y - Top);
      uint32_t& dst = FPicture.Pixels[size_t(y) * size_t(FPicture.Width) + size_t(x)];
      dst = alpha ? Mix(dst, over, Image.Alpha[size_t(y - Top) * size_t(c.Width) + size_t(x - Left)]) : over;
    }
}

void LoaderPicture::Compose(int32_t FullWidth, std::string_view Text) {
  // Without this, translucent parts would be blended again over the previous result.
  std::fill(FPicture.Pixels.begin(), FPicture.Pixels.end(), 0xFF000000u);
  Put(FBackground, 0, 0, FBackground.Colour.Width);
  Put(FEmptyBar, FLayout.BarLeft, FLayout.BarTop, FEmptyBar.Colour.Width);
  Put(FFullBar, FLayout.BarLeft, FLayout.BarTop, std::max(FullWidth, 0));

  const sysfont::TextSize size = FFont.TextExtent(Text);
  if (size.width <= 0) return;
  sysfont::CoverageImage ink(size.width, size.height);
  FFont.Render(Text, 0, 0, ink);
  // Text wider than the picture gets a negative left (300 in 200 starts at -50), and the test
  // below cuts both ends.
  const int32_t left = (FPicture.Width - size.width) / 2, top = FLayout.TextTop;
  const uint32_t colour = 0xFF000000u | FLayout.TextColour;
  for (int32_t y = 0; y < ink.height; ++y)
    for (int32_t x = 0; x < ink.width; ++x) {
      const int32_t px = left + x, py = top + y;
      if (px < 0 || py < 0 || px >= FPicture.Width || py >= FPicture.Height || ink.At(x, y) == 0) continue;
      uint32_t& dst = FPicture.Pixels[size_t(py) * size_t(FPicture.Width) + size_t(px)];
      dst = Mix(dst, colour, ink.At(x, y));
    }
}

}  // namespace platform
