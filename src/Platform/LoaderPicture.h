// The picture of the loading window, composed on the CPU (the window is up
// before the graphics device exists): the background, the empty progress bar
// at its place, the full bar over it cut to the progress, and the current
// step's text centred below the bar in a system font. Pictures with alpha
// are blended over what lies beneath; the result is opaque.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "ImageFile.h"
#include "SystemFont.h"

namespace platform {

// Opaque 0xFFRRGGBB pixels, rows top down.
struct ArgbImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;

  uint32_t At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

// Where the parts go and how the text looks.
struct LoaderLayout {
  int32_t BarLeft = 0, BarTop = 0;  // the bars' top-left corner
  int32_t TextTop = 0;              // the text's first line, centred across the picture
  uint32_t TextColour = 0xFFFFFF;   // 0xRRGGBB
};

class LoaderPicture {
 public:
  // The picture takes the background's size; the two bars share a place.
  LoaderPicture(imagefile::PngImage Background, imagefile::PngImage EmptyBar, imagefile::PngImage FullBar,
                const LoaderLayout& Layout, sysfont::SystemFont Font);

  // Draws everything again: the full bar's first FullWidth columns (clipped
  // to the bar) and Text (Windows-1251).
  void Compose(int32_t FullWidth, std::string_view Text);
  const ArgbImage& Picture() const { return FPicture; }
  int32_t FullBarWidth() const { return FFullBar.Colour.Width; }

 private:
  void Put(const imagefile::PngImage& Image, int32_t Left, int32_t Top, int32_t Columns);

  imagefile::PngImage FBackground, FEmptyBar, FFullBar;
  LoaderLayout FLayout;
  sysfont::SystemFont FFont;
  ArgbImage FPicture;
};

}  // namespace platform
