/*
 * Turns PNG, JPEG and GIF bytes into RGB pixels, and RGB pixels into JPEG bytes. Each decoder
 * tests the signature, opens the library's reader over the caller's memory, passes the sizes it
 * finds to CheckedImageBytes and only then allocates pixels and reads rows. The read position left
 * at the end gives Consumed. PNG and JPEG error callbacks store a message in a struct owned by the
 * decoder, which Fail turns into an ImageError, while local guards free the library state. The
 * helpers at the end move whole byte vectors to and from disk.
 */
#include "ImageFile.h"

// clang-format off
#include <cstdio>   // before jpeglib.h, which needs FILE and size_t
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

// The C libraries report errors by jumping (libpng and libjpeg) to a
// setjmp point. Every such point lives in a small function below whose
// frame holds plain data only, and which returns false after a jump; the C++
// caller then raises. No jump ever crosses a frame with destructors.

namespace imagefile {

namespace {

[[noreturn]] void Fail(const std::string& What, const char* Detail) {
  throw ImageError(What + ": " + (Detail && *Detail ? Detail : "corrupt file"));
}

// ---------------------------------------------------------------- PNG

struct PngSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
  char Error[256];
};

void PngReadData(png_structp Png, png_bytep Out, size_t Count) {
  auto* Src = static_cast<PngSource*>(png_get_io_ptr(Png));
  // Pos never passes Size, so the subtraction cannot wrap, whereas Pos + Count could. png_error
  // does not return: it reaches PngOnError, which jumps out before the copy.
  if (Count > Src->Size - Src->Pos) png_error(Png, "unexpected end of file");
  std::memcpy(Out, Src->Data + Src->Pos, Count);
  Src->Pos += Count;
}

// libpng requires that an error handler does not return, hence the jump to the setjmp point armed
// last. The message is copied first, cut to 255 characters.
void PngOnError(png_structp Png, png_const_charp Message) {
  auto* Src = static_cast<PngSource*>(png_get_error_ptr(Png));
  std::snprintf(Src->Error, sizeof Src->Error, "%s", Message ? Message : "");
  png_longjmp(Png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

struct PngLayout {
  uint32_t Width;
  uint32_t Height;
  int32_t Channels;  // 3 or 4
  size_t RowBytes;
};

// Reads the header and queues the conversions that lead to 8-bit RGB or RGBA. A 16-bit grey image
// 100 pixels wide without transparency ends with Channels 3 and RowBytes 300.
bool PngReadLayout(png_structp Png, png_infop Info, PngLayout* Out) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_read_info(Png, Info);
  const int ColorType = png_get_color_type(Png, Info);
  const bool Transparent = (ColorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(Png, Info, PNG_INFO_tRNS);
  png_set_expand(Png);  // palette and low bit depths to 8 bits, tRNS to alpha
  png_set_strip_16(Png);
  png_set_gray_to_rgb(Png);
  if (!Transparent) png_set_strip_alpha(Png);
  png_set_interlace_handling(Png);
  // Applies the queued conversions to Info; the getters below would otherwise report the file's
  // own layout, and the buffers are sized from them.
  png_read_update_info(Png, Info);
  Out->Width = png_get_image_width(Png, Info);
  Out->Height = png_get_image_height(Png, Info);
  Out->Channels = png_get_channels(Png, Info);
  Out->RowBytes = png_get_rowbytes(Png, Info);
  return true;
}

// Arms its own jump point, because the one set in PngReadLayout died when that function returned.
// png_read_end goes on to the end chunk, so that Src.Pos stops just behind the file.
bool PngReadRows(png_structp Png, png_bytepp Rows) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_read_image(Png, Rows);
  png_read_end(Png, nullptr);
  return true;
}

class PngReadStruct {
 public:
  explicit PngReadStruct(PngSource* Src) {
    Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, Src, PngOnError, PngOnWarning);
    if (!Png) throw ImageError("PNG: out of memory");
    Info = png_create_info_struct(Png);
    if (!Info) {
      // The destructor does not run when a constructor throws, so the read struct is freed here.
      png_destroy_read_struct(&Png, nullptr, nullptr);
      throw ImageError("PNG: out of memory");
    }
    png_set_read_fn(Png, Src, PngReadData);
    // libpng itself refuses larger sides while reading the header, ahead of CheckedImageBytes. The
    // two limits below bound how many ancillary chunks are kept and how much memory one may take
    // (16u << 20 is 16 MiB).
    png_set_user_limits(Png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_cache_max(Png, 1000);
    png_set_chunk_malloc_max(Png, 16u << 20);
  }
  ~PngReadStruct() { png_destroy_read_struct(&Png, &Info, nullptr); }
  PngReadStruct(const PngReadStruct&) = delete;
  PngReadStruct& operator=(const PngReadStruct&) = delete;
  png_structp Png;
  png_infop Info;
};

// ---------------------------------------------------------------- JPEG

struct JpegErrors {
  // Has to stay the first member: libjpeg hands back a pointer to Mgr, and the callbacks cast it
  // to JpegErrors.
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JpegOnError(j_common_ptr Info) {
  auto* Err = reinterpret_cast<JpegErrors*>(Info->err);
  (*Info->err->format_message)(Info, Err->Message);
  std::longjmp(Err->Jump, 1);
}

// Warnings mean damaged data (premature end, garbage between markers):
// they fail the decode rather than giving a half-grey picture.
void JpegOnMessage(j_common_ptr Info, int Level) {
  if (Level < 0) JpegOnError(Info);
}

// Progressive files may carry any number of scans; a sane picture needs a
// few dozen at most, so a flood of them ends the decode instead of hanging.
constexpr int kMaxJpegScans = 256;

void JpegOnProgress(j_common_ptr Info) {
  auto* D = reinterpret_cast<j_decompress_ptr>(Info);
  if (D->input_scan_number > kMaxJpegScans) {
    auto* Err = reinterpret_cast<JpegErrors*>(Info->err);
    std::snprintf(Err->Message, sizeof Err->Message, "too many scans");
    std::longjmp(Err->Jump, 1);
  }
}

// Must run before the jpeg_create call, which can already report an error. The standard handlers
// are filled in first and two are replaced: the standard error_exit would end the process.
void JpegInstallErrors(JpegErrors* Err) {
  jpeg_std_error(&Err->Mgr);
  Err->Mgr.error_exit = JpegOnError;
  Err->Mgr.emit_message = JpegOnMessage;
  Err->Message[0] = 0;
}

bool JpegReadHeader(j_decompress_ptr Info, JpegErrors* Err, const uint8_t* Data, size_t Size) {
  if (setjmp(Err->Jump)) return false;
  jpeg_create_decompress(Info);
  Info->mem->max_memory_to_use = 1024L * 1024L * 1024L;
  jpeg_mem_src(Info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(Info, TRUE);
  Info->out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(Info);
  return true;
}

bool JpegReadRows(j_decompress_ptr Info, JpegErrors* Err, JSAMPARRAY Rows, JDIMENSION Height) {
  if (setjmp(Err->Jump)) return false;
  jpeg_start_decompress(Info);
  while (Info->output_scanline < Height)
    jpeg_read_scanlines(Info, Rows + Info->output_scanline, Height - Info->output_scanline);
  jpeg_finish_decompress(Info);
  return true;
}

struct JpegDest {
  unsigned char* Buffer;
  unsigned long Size;
};

// Encodes tightly packed RGB rows. With Buffer null and Size 0, as EncodeJpeg passes them,
// jpeg_mem_dest allocates the output with malloc and the caller has to free it.
bool JpegWrite(j_compress_ptr Info, JpegErrors* Err, JpegDest* Dest, const uint8_t* Pixels, int32_t Width,
               int32_t Height, int32_t Quality) {
  if (setjmp(Err->Jump)) return false;
  jpeg_create_compress(Info);
  jpeg_mem_dest(Info, &Dest->Buffer, &Dest->Size);
  Info->image_width = static_cast<JDIMENSION>(Width);
  Info->image_height = static_cast<JDIMENSION>(Height);
  Info->input_components = 3;
  Info->in_color_space = JCS_RGB;
  jpeg_set_defaults(Info);
  jpeg_set_quality(Info, Quality, TRUE);
  jpeg_start_compress(Info, TRUE);
  while (Info->next_scanline < Info->image_height) {
    JSAMPROW Row = const_cast<JSAMPROW>(Pixels + size_t(Info->next_scanline) * size_t(Width) * 3);
    jpeg_write_scanlines(Info, &Row, 1);
  }
  jpeg_finish_compress(Info);
  return true;
}

// ---------------------------------------------------------------- GIF

struct GifSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

int GifReadData(GifFileType* Gif, GifByteType* Out, int Count) {
  auto* Src = static_cast<GifSource*>(Gif->UserData);
  const size_t Left = Src->Size - Src->Pos;
  // A short count tells giflib that the data ended, so a truncated file becomes a giflib error
  // instead of a read past Data.
  const size_t N = Count < 0 ? 0 : std::min(Left, size_t(Count));
  std::memcpy(Out, Src->Data + Src->Pos, N);
  Src->Pos += N;
  return static_cast<int>(N);
}

class GifReader {
 public:
  explicit GifReader(GifSource* Src) {
    int Err = 0;
    Gif = DGifOpen(Src, GifReadData, &Err);
    if (!Gif) throw ImageError(std::string("GIF: ") + GifErrorString(Err));
  }
  ~GifReader() {
    int Err = 0;
    DGifCloseFile(Gif, &Err);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;
  [[noreturn]] void Raise() const {
    const char* Text = GifErrorString(Gif->Error);
    throw ImageError(std::string("GIF: ") + (Text ? Text : "corrupt file"));
  }
  GifFileType* Gif;
};

// Draws one decoded image (palette indices) onto the canvas.
void GifDraw(Bitmap& Canvas, const std::vector<uint8_t>& Indices, const GifImageDesc& Desc,
             const ColorMapObject* Map, int32_t TransparentIndex) {
  for (int32_t Y = 0; Y < Desc.Height; ++Y) {
    const int32_t CY = Desc.Top + Y;
    // An image may lie partly outside the screen, so rows and columns are clipped one by one; Src
    // still advances by the image's own width.
    if (CY < 0 || CY >= Canvas.Height) continue;
    const uint8_t* Src = Indices.data() + size_t(Y) * size_t(Desc.Width);
    uint8_t* Dst = Canvas.Row(CY);
    for (int32_t X = 0; X < Desc.Width; ++X) {
      const int32_t CX = Desc.Left + X;
      if (CX < 0 || CX >= Canvas.Width) continue;
      const int32_t Index = Src[X];
      // Leaving the pixel untouched lets the earlier images, or the magenta fill, show through.
      if (Index == TransparentIndex) continue;
      uint8_t* P = Dst + size_t(CX) * 3;
      if (Index < Map->ColorCount) {
        P[0] = Map->Colors[Index].Red;
        P[1] = Map->Colors[Index].Green;
        P[2] = Map->Colors[Index].Blue;
      } else {
        P[0] = P[1] = P[2] = 0;
      }
    }
  }
}

}  // namespace

// Sides are tested first, which keeps the 64-bit product small: the largest, 8192 x 8192 x 4 =
// 268435456, equals kMaxDecodedBytes and is still accepted. The parameters are 64-bit so that a
// library's unsigned size is not narrowed before the test.
size_t CheckedImageBytes(int64_t Width, int64_t Height, int32_t Channels) {
  if (Width < 1 || Height < 1 || Width > kMaxImageSide || Height > kMaxImageSide)
    throw ImageError("image size " + std::to_string(Width) + " x " + std::to_string(Height) +
                     " is not allowed");
  if (Channels < 1 || Channels > 4) throw ImageError("bad channel count");
  const uint64_t Bytes = uint64_t(Width) * uint64_t(Height) * uint64_t(Channels);
  if (Bytes > kMaxDecodedBytes || Bytes > std::numeric_limits<size_t>::max())
    throw ImageError("image too large");
  return static_cast<size_t>(Bytes);
}

Bitmap::Bitmap(int32_t W, int32_t H) {
  if (W == 0 && H == 0) return;
  Pixels.assign(CheckedImageBytes(W, H, 3), 0);
  Width = W;
  Height = H;
}

uint32_t Bitmap::Get(int32_t X, int32_t Y) const {
  const uint8_t* P = Row(Y) + size_t(X) * 3;
  return uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2];
}

void Bitmap::Set(int32_t X, int32_t Y, uint32_t Rgb) {
  uint8_t* P = Row(Y) + size_t(X) * 3;
  P[0] = uint8_t(Rgb >> 16);
  P[1] = uint8_t(Rgb >> 8);
  P[2] = uint8_t(Rgb);
}

void Bitmap::Fill(uint32_t Rgb) {
  // Written as I + 2 < size() because size() - 2 would wrap on an empty bitmap.
  for (size_t I = 0; I + 2 < Pixels.size(); I += 3) {
    Pixels[I] = uint8_t(Rgb >> 16);
    Pixels[I + 1] = uint8_t(Rgb >> 8);
    Pixels[I + 2] = uint8_t(Rgb);
  }
}

PngImage DecodePng(const uint8_t* Data, size_t Size, size_t* Consumed) {
  if (Size < 8 || png_sig_cmp(Data, 0, 8) != 0) throw ImageError("PNG: not a PNG file");
  // Declared before Reader, which holds its address for reading and for errors, so that Reader is
  // destroyed first.
  PngSource Src{Data, Size, 0, {}};
  PngReadStruct Reader(&Src);
  PngLayout Layout{};
  if (!PngReadLayout(Reader.Png, Reader.Info, &Layout)) Fail("PNG", Src.Error);
  const size_t Bytes = CheckedImageBytes(Layout.Width, Layout.Height, Layout.Channels);
  if (Layout.RowBytes != size_t(Layout.Width) * size_t(Layout.Channels))
    throw ImageError("PNG: unexpected row layout");

  PngImage Result;
  Result.Colour = Bitmap(int32_t(Layout.Width), int32_t(Layout.Height));
  std::vector<uint8_t> Rgba;
  uint8_t* Target = Result.Colour.Pixels.data();
  // Three-channel rows are decoded straight into Colour; four-channel rows need a side buffer,
  // because Bitmap has no place for alpha, and are split after reading.
  if (Layout.Channels == 4) {
    Rgba.resize(Bytes);
    Target = Rgba.data();
  } else if (Layout.Channels != 3) {
    throw ImageError("PNG: unexpected channel count");
  }
  std::vector<png_bytep> Rows(Layout.Height);
  for (uint32_t Y = 0; Y < Layout.Height; ++Y) Rows[Y] = Target + size_t(Y) * Layout.RowBytes;
  if (!PngReadRows(Reader.Png, Rows.data())) Fail("PNG", Src.Error);

  if (Layout.Channels == 4) {
    Result.HasAlpha = true;
    const size_t Count = size_t(Layout.Width) * Layout.Height;
    Result.Alpha.resize(Count);
    uint8_t* Rgb = Result.Colour.Pixels.data();
    for (size_t I = 0; I < Count; ++I) {
      Rgb[I * 3] = Rgba[I * 4];
      Rgb[I * 3 + 1] = Rgba[I * 4 + 1];
      Rgb[I * 3 + 2] = Rgba[I * 4 + 2];
      Result.Alpha[I] = Rgba[I * 4 + 3];
    }
  }
  if (Consumed) *Consumed = Src.Pos;
  return Result;
}

Bitmap DecodeJpeg(const uint8_t* Data, size_t Size, size_t* Consumed) {
  if (Size < 3 || Data[0] != 0xFF || Data[1] != 0xD8) throw ImageError("JPEG: not a JPEG file");
  // Zeroed so that Guard can destroy it even if creating the decompressor fails half way.
  jpeg_decompress_struct Info{};
  JpegErrors Err{};
  jpeg_progress_mgr Progress{};
  JpegInstallErrors(&Err);
  Info.err = &Err.Mgr;
  struct Destroy {
    jpeg_decompress_struct* I;
    ~Destroy() { jpeg_destroy_decompress(I); }
  } Guard{&Info};
  if (!JpegReadHeader(&Info, &Err, Data, Size)) Fail("JPEG", Err.Message);
  // Set only now: jpeg_create_decompress, called inside JpegReadHeader, clears Info apart from err
  // and client_data.
  Progress.progress_monitor = JpegOnProgress;
  Info.progress = &Progress;
  if (Info.output_components != 3) throw ImageError("JPEG: unsupported colour layout");
  CheckedImageBytes(Info.output_width, Info.output_height, 3);
  Bitmap Result(int32_t(Info.output_width), int32_t(Info.output_height));
  std::vector<JSAMPROW> Rows(size_t(Result.Height));
  for (int32_t Y = 0; Y < Result.Height; ++Y) Rows[size_t(Y)] = Result.Row(Y);
  if (!JpegReadRows(&Info, &Err, Rows.data(), JDIMENSION(Result.Height))) Fail("JPEG", Err.Message);
  // The memory source counts down what it has not used: Size 5000 with 1200 bytes left gives 3800.
  if (Consumed) *Consumed = Size - Info.src->bytes_in_buffer;
  return Result;
}

std::vector<Bitmap> DecodeGif(const uint8_t* Data, size_t Size, size_t* Consumed) {
  if (Size < 6 || std::memcmp(Data, "GIF", 3) != 0) throw ImageError("GIF: not a GIF file");
  GifSource Src{Data, Size, 0};
  GifReader Reader(&Src);
  GifFileType* Gif = Reader.Gif;
  const size_t CanvasBytes = CheckedImageBytes(Gif->SWidth, Gif->SHeight, 3);
  Bitmap Canvas(Gif->SWidth, Gif->SHeight);
  Canvas.Fill(kMagenta);
  std::vector<Bitmap> Frames;
  std::vector<uint8_t> Indices;
  // -1 equals no palette index, so nothing is skipped.
  int32_t TransparentIndex = -1;
  for (;;) {
    GifRecordType Type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(Gif, &Type) == GIF_ERROR) Reader.Raise();
    if (Type == TERMINATE_RECORD_TYPE) break;
    if (Type == EXTENSION_RECORD_TYPE) {
      int Code = 0;
      GifByteType* Ext = nullptr;
      if (DGifGetExtension(Gif, &Code, &Ext) == GIF_ERROR) Reader.Raise();
      // Ext[0] is the block's length and the payload starts at Ext[1]: bit 0 of the flags says
      // whether Ext[4] holds a transparent index.
      if (Code == GRAPHICS_EXT_FUNC_CODE && Ext && Ext[0] >= 4) TransparentIndex = (Ext[1] & 1) ? Ext[4] : -1;
      // The sub-blocks have to be read up to the null that ends them, or the next record would
      // start in the middle of the extension.
      while (Ext) {
        if (DGifGetExtensionNext(Gif, &Ext) == GIF_ERROR) Reader.Raise();
      }
      continue;
    }
    if (Type != IMAGE_DESC_RECORD_TYPE) throw ImageError("GIF: unexpected record");
    if (DGifGetImageDesc(Gif) == GIF_ERROR) Reader.Raise();
    const GifImageDesc& Desc = Gif->Image;
    const size_t ImageBytes = CheckedImageBytes(Desc.Width, Desc.Height, 1);
    // Counts the frame about to be added. A 640 x 480 screen takes 921600 bytes, so 291 frames fit
    // and the 292nd raises.
    if ((Frames.size() + 1) * CanvasBytes > kMaxDecodedBytes) throw ImageError("GIF: too many images");
    const ColorMapObject* Map = Desc.ColorMap ? Desc.ColorMap : Gif->SColorMap;
    if (!Map) throw ImageError("GIF: image without a colour table");
    Indices.assign(ImageBytes, 0);
    const auto ReadRow = [&](int32_t Y) {
      if (DGifGetLine(Gif, Indices.data() + size_t(Y) * size_t(Desc.Width), Desc.Width) == GIF_ERROR)
        Reader.Raise();
    };
    if (Desc.Interlace) {
      // Interlaced rows arrive in four passes; for Height 10 they are 0 8, then 4, then 2 6, then
      // 1 3 5 7 9. Indices ends up in top-to-bottom order, so GifDraw needs no special case.
      static constexpr int32_t kStart[4] = {0, 4, 2, 1};
      static constexpr int32_t kStep[4] = {8, 8, 4, 2};
      for (int32_t Pass = 0; Pass < 4; ++Pass)
        for (int32_t Y = kStart[Pass]; Y < Desc.Height; Y += kStep[Pass]) ReadRow(Y);
    } else {
      for (int32_t Y = 0; Y < Desc.Height; ++Y) ReadRow(Y);
    }
    GifDraw(Canvas, Indices, Desc, Map, TransparentIndex);
    // The frame is a copy, since the canvas goes on to take the next image on top.
    Frames.push_back(Canvas);
    // A graphics control block applies to the next image only.
    TransparentIndex = -1;
  }
  if (Frames.empty()) throw ImageError("GIF: no images");
  if (Consumed) *Consumed = Src.Pos;
  return Frames;
}

std::vector<uint8_t> EncodeJpeg(const Bitmap& Image, int32_t Quality) {
  CheckedImageBytes(Image.Width, Image.Height, 3);
  jpeg_compress_struct Info{};
  JpegErrors Err{};
  JpegInstallErrors(&Err);
  Info.err = &Err.Mgr;
  JpegDest Dest{nullptr, 0};
  struct Destroy {
    jpeg_compress_struct* I;
    JpegDest* D;
    ~Destroy() {
      jpeg_destroy_compress(I);
      std::free(D->Buffer);
    }
  } Guard{&Info, &Dest};
  if (!JpegWrite(&Info, &Err, &Dest, Image.Pixels.data(), Image.Width, Image.Height, Quality))
    Fail("JPEG", Err.Message);
  return std::vector<uint8_t>(Dest.Buffer, Dest.Buffer + Dest.Size);
}

std::vector<uint8_t> ReadFileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw ImageError("Cannot open file " + Path);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) throw ImageError("Cannot read file " + Path);
  return Bytes;
}

void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  if (!Out) throw ImageError("Cannot create file " + Path);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  // Closing flushes the buffer, so a failure that shows only then, such as a full disk, is caught
  // by the test below.
  Out.close();
  if (!Out) throw ImageError("Cannot write file " + Path);
}

}  // namespace imagefile
