/*
 * Encodes pixel and palette data held in memory into PNG, GIF and JPEG byte vectors, and writes
 * such bytes to disk. Each encoder is a free function that keeps its library state local, so calls
 * share nothing and can come in any order. Colours arrive packed in 32-bit values and are split
 * into bytes by shifts, red first. Failures reported by libpng, giflib or the file stream become
 * std::runtime_error.
 */
#include "ImageFixtures.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>

#include <fstream>
#include <map>
#include <stdexcept>

namespace testsupport {

std::vector<uint8_t> WritePngFixture(int32_t W, int32_t H, const std::vector<uint32_t>& Argb, bool WithAlpha,
                                     bool Palette) {
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = uint32_t(W);
  Image.height = uint32_t(H);
  std::vector<uint8_t> Buffer;
  std::vector<uint8_t> ColorMap;
  int32_t Stride = 0;
  if (Palette) {
    std::map<uint32_t, uint8_t> Index;
    for (uint32_t C : Argb) {
      // Indices follow first appearance: colours A, B, A give a two-entry map and the pixels 0, 1,
      // 0. Colours differing only in alpha get separate entries.
      if (!Index.count(C)) {
        const uint8_t N = uint8_t(Index.size());
        Index[C] = N;
        ColorMap.insert(ColorMap.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C), uint8_t(C >> 24)});
      }
    }
    for (uint32_t C : Argb) Buffer.push_back(Index[C]);
    Image.format = PNG_FORMAT_RGBA_COLORMAP;
    Image.colormap_entries = uint32_t(Index.size());
    Stride = W;
  } else {
    Image.format = WithAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    for (uint32_t C : Argb) {
      Buffer.insert(Buffer.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)});
      if (WithAlpha) Buffer.push_back(uint8_t(C >> 24));
    }
    // The stride counts components, not pixels: a row 10 wide is 40 with alpha and 30 without.
    Stride = W * (WithAlpha ? 4 : 3);
  }
  png_alloc_size_t Size = 0;
  const void* Map = ColorMap.empty() ? nullptr : ColorMap.data();
  // With no output memory, this call only computes the encoded size, which the second call needs
  // as its buffer capacity.
  if (!png_image_write_to_memory(&Image, nullptr, &Size, 0, Buffer.data(), Stride, Map))
    throw std::runtime_error(Image.message);
  std::vector<uint8_t> Out(Size);
  if (!png_image_write_to_memory(&Image, Out.data(), &Size, 0, Buffer.data(), Stride, Map))
    throw std::runtime_error(Image.message);
  Out.resize(Size);
  return Out;
}

namespace {
// giflib's output callback: appends to the vector passed to EGifOpen as user data. Returning the
// full count reports success.
int GifWrite(GifFileType* Gif, const GifByteType* Data, int Count) {
  auto* Out = static_cast<std::vector<uint8_t>*>(Gif->UserData);
  Out->insert(Out->end(), Data, Data + Count);
  return Count;
}
}  // namespace

std::vector<uint8_t> WriteGifFixture(int32_t ScreenW, int32_t ScreenH, const std::vector<uint32_t>& Palette,
                                     const std::vector<GifFixtureImage>& Images) {
  std::vector<uint8_t> Out;
  int Err = 0;
  GifFileType* Gif = EGifOpen(&Out, GifWrite, &Err);
  if (!Gif) throw std::runtime_error("EGifOpen");
  // A GIF colour table holds a power of two entries, at least 2: five colours give 8, the last
  // three black.
  int Count = 2;
  while (Count < int(Palette.size())) Count *= 2;
  std::vector<GifColorType> Colors(size_t(Count), GifColorType{0, 0, 0});
  for (size_t I = 0; I < Palette.size(); ++I)
    Colors[I] = GifColorType{uint8_t(Palette[I] >> 16), uint8_t(Palette[I] >> 8), uint8_t(Palette[I])};
  ColorMapObject* Map = GifMakeMapObject(Count, Colors.data());
  // Must precede the screen descriptor, since the file header goes out with it.
  EGifSetGifVersion(Gif, true);
  // Once Ok turns false later writes are skipped, yet control still reaches the calls that free
  // the map and close the file before the throw.
  bool Ok = EGifPutScreenDesc(Gif, ScreenW, ScreenH, 8, 0, Map) == GIF_OK;
  for (const GifFixtureImage& Im : Images) {
    if (Im.Transparent >= 0) {
      GraphicsControlBlock Gcb{};
      Gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
      Gcb.TransparentColor = Im.Transparent;
      GifByteType Ext[4];
      EGifGCBToExtension(&Gcb, Ext);
      Ok = Ok && EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Ext) == GIF_OK;
    }
    Ok = Ok && EGifPutImageDesc(Gif, Im.Left, Im.Top, Im.Width, Im.Height, false, nullptr) == GIF_OK;
    for (int32_t Y = 0; Ok && Y < Im.Height; ++Y)
      Ok = EGifPutLine(Gif, const_cast<GifPixelType*>(Im.Indices.data() + Y * Im.Width), Im.Width) == GIF_OK;
  }
  GifFreeMapObject(Map);
  // Closing writes the GIF trailer into Out, so it has to happen before Out is returned.
  if (EGifCloseFile(Gif, &Err) != GIF_OK) Ok = false;
  if (!Ok) throw std::runtime_error("GIF fixture");
  return Out;
}

std::vector<uint8_t> WriteJpegFixture(int32_t W, int32_t H, const std::vector<uint32_t>& Rgb,
                                      int32_t Quality) {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Err{};
  Info.err = jpeg_std_error(&Err);
  jpeg_create_compress(&Info);
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&Info, &Buffer, &Size);
  Info.image_width = JDIMENSION(W);
  Info.image_height = JDIMENSION(H);
  Info.input_components = 3;
  Info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; quality then adjusts the
  // tables they install.
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, Quality, TRUE);
  jpeg_start_compress(&Info, TRUE);
  std::vector<uint8_t> Row(size_t(W) * 3);
  for (int32_t Y = 0; Y < H; ++Y) {
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t C = Rgb[size_t(Y * W + X)];
      Row[size_t(X) * 3] = uint8_t(C >> 16);
      Row[size_t(X) * 3 + 1] = uint8_t(C >> 8);
      Row[size_t(X) * 3 + 2] = uint8_t(C);
    }
    JSAMPROW P = Row.data();
    jpeg_write_scanlines(&Info, &P, 1);
  }
  // Flushes the last data and sets the final Buffer and Size, which are read only afterwards.
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  std::vector<uint8_t> Out(Buffer, Buffer + Size);
  // jpeg_mem_dest allocated this with malloc because Buffer began null; destroying the compressor
  // leaves it to the caller.
  free(Buffer);
  return Out;
}

void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream F(Path, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  // A failed open also leaves the stream in a failed state, so this check covers both the open and
  // the write.
  if (!F) throw std::runtime_error("cannot write " + Path);
}

}  // namespace testsupport
