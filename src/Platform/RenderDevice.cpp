/*
 * Handles pixels, vertex layouts, default states and surface geometry on the CPU. The pixel code
 * meets in 32-bit ARGB: DecodePixel widens a colour format to it, EncodePixel narrows it again,
 * and FilterTextureBox runs both to build each mip level from the one before. CopyPieces only
 * works out and checks the rectangles of a surface copy, through LockRectFits, and leaves the
 * copying to its caller. Calls that return a d3dres code give nonzero on failure, which is why
 * results are tested as plain integers.
 */
#include "RenderDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace rdev {

// 0 means there is no known size, and CopyPieces and FilterTextureBox refuse such a format on that
// value.
int32_t BytesPerPixel(Format f) {
  switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::D32:
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4:
      return 4;
    case Format::R8G8B8:
      return 3;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::D16:
    case Format::D15S1:
      return 2;
    case Format::Unknown:
      break;
  }
  return 0;
}

const char* FormatName(Format f) {
  switch (f) {
    case Format::R8G8B8:
      return "R8G8B8";
    case Format::A8R8G8B8:
      return "A8R8G8B8";
    case Format::X8R8G8B8:
      return "X8R8G8B8";
    case Format::R5G6B5:
      return "R5G6B5";
    case Format::X1R5G5B5:
      return "X1R5G5B5";
    case Format::A1R5G5B5:
      return "A1R5G5B5";
    case Format::A4R4G4B4:
      return "A4R4G4B4";
    case Format::D32:
      return "D32";
    case Format::D15S1:
      return "D15S1";
    case Format::D24S8:
      return "D24S8";
    case Format::D16:
      return "D16";
    case Format::D24X8:
      return "D24X8";
    case Format::D24X4S4:
      return "D24X4S4";
    case Format::Unknown:
      break;
  }
  return "UNKNOWN";
}

bool IsDepthFormat(Format f) {
  switch (f) {
    case Format::D32:
    case Format::D15S1:
    case Format::D24S8:
    case Format::D16:
    case Format::D24X8:
    case Format::D24X4S4:
      return true;
    default:
      return false;
  }
}

// A vertex without a position has no stride here and gives 0. Otherwise the position takes 12
// bytes and each texture coordinate set counts as 8: position, normal, diffuse and two sets make
// 12 + 12 + 4 + 16 = 44.
int32_t FvfStride(uint32_t fvf) {
  if ((fvf & kFvfXyz) == 0) return 0;
  int32_t s = 12;
  if (fvf & kFvfNormal) s += 12;
  if (fvf & kFvfDiffuse) s += 4;
  if (fvf & kFvfSpecular) s += 4;
  s += 8 * static_cast<int32_t>((fvf & kFvfTexCountMask) >> kFvfTexCountShift);
  return s;
}

namespace {

// Repeats the high bits in the low ones, so that 0 stays 0 and the largest value becomes exactly
// 255. A plain shift would turn a 5-bit 31 into 248; here it is 248 | 7 = 255, and 16 becomes 128
// | 4 = 132.
uint32_t Expand(uint32_t v, int bits) {
  switch (bits) {
    case 4:
      return v * 17;
    case 5:
      return (v << 3) | (v >> 2);
    case 6:
      return (v << 2) | (v >> 4);
    default:
      return v;
  }
}

// Scales to the nearest step, which undoes Expand for 4, 5 and 6 bits: 132 at 5 bits gives (132 *
// 31 + 127) / 255 = 16 again.
uint32_t Shrink(uint32_t c, int bits) {
  const uint32_t max = (1u << bits) - 1;
  return (c * max + 127) / 255;
}

}  // namespace

// Returns 0xAARRGGBB, with alpha 255 for formats that store none. The pixel is read by memcpy
// because p need not be aligned. Any format other than the three handled first reads two bytes,
// even one that then yields 0.
uint32_t DecodePixel(Format f, const uint8_t* p) {
  uint32_t v = 0;
  switch (f) {
    case Format::A8R8G8B8:
      std::memcpy(&v, p, 4);
      return v;
    case Format::X8R8G8B8:
      std::memcpy(&v, p, 4);
      return v | 0xFF000000u;
    case Format::R8G8B8:
      // The three bytes lie in memory as blue, green, red.
      return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    default:
      break;
  }
  uint16_t w;
  std::memcpy(&w, p, 2);
  uint32_t a = 255, r = 0, g = 0, b = 0;
  switch (f) {
    case Format::A4R4G4B4:
      a = Expand(w >> 12, 4), r = Expand((w >> 8) & 15, 4), g = Expand((w >> 4) & 15, 4),
      b = Expand(w & 15, 4);
      break;
    case Format::A1R5G5B5:
      // The single alpha bit means fully clear or fully opaque; the colour bits are then unpacked
      // as for X1R5G5B5.
      a = (w & 0x8000) ? 255 : 0;
      [[fallthrough]];
    case Format::X1R5G5B5:
      r = Expand((w >> 10) & 31, 5), g = Expand((w >> 5) & 31, 5), b = Expand(w & 31, 5);
      break;
    case Format::R5G6B5:
      r = Expand(w >> 11, 5), g = Expand((w >> 5) & 63, 6), b = Expand(w & 31, 5);
      break;
    default:
      return 0;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Writes exactly the format's bytes at p, and nothing for a format it does not handle. X8R8G8B8
// keeps the given alpha byte in its unused bits, which DecodePixel overrides with 255.
void EncodePixel(Format f, uint32_t argb, uint8_t* p) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  uint16_t w = 0;
  switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
      std::memcpy(p, &argb, 4);
      return;
    case Format::R8G8B8:
      p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
      return;
    case Format::A4R4G4B4:
      w = uint16_t((Shrink(a, 4) << 12) | (Shrink(r, 4) << 8) | (Shrink(g, 4) << 4) | Shrink(b, 4));
      break;
    case Format::A1R5G5B5:
    case Format::X1R5G5B5:
      // Alpha is cut at the middle: 128 is stored as opaque, 127 as clear. X1R5G5B5 has its spare
      // bit set whatever the alpha.
      w = uint16_t(((a >= 128) ? 0x8000 : 0) | (Shrink(r, 5) << 10) | (Shrink(g, 5) << 5) | Shrink(b, 5));
      if (f == Format::X1R5G5B5) w |= 0x8000;
      break;
    case Format::R5G6B5:
      w = uint16_t((Shrink(r, 5) << 11) | (Shrink(g, 6) << 5) | Shrink(b, 5));
      break;
    default:
      return;
  }
  std::memcpy(p, &w, 2);
}

// The array must hold kRenderStateCount entries. It is zeroed first, so a state not listed below
// starts at 0. Only the depth test depends on hasDepth; depth writing is on either way.
void DefaultRenderStates(uint32_t* s, bool hasDepth) {
  for (uint32_t i = 0; i < kRenderStateCount; ++i) s[i] = 0;
  auto set = [s](RS r, uint32_t v) { s[static_cast<uint32_t>(r)] = v; };
  set(RS::ZEnable, hasDepth ? 1 : 0);
  set(RS::FillMode, kFillSolid);
  set(RS::ShadeMode, kShadeGouraud);
  set(RS::ZWriteEnable, 1);
  set(RS::SrcBlend, kBlendOne);
  set(RS::DestBlend, kBlendZero);
  set(RS::CullMode, kCullCCW);
  set(RS::ZFunc, kCmpLessEqual);
  set(RS::AlphaFunc, kCmpAlways);
  set(RS::StencilFail, kStencilKeep);
  set(RS::StencilZFail, kStencilKeep);
  set(RS::StencilPass, kStencilKeep);
  set(RS::StencilFunc, kCmpAlways);
  set(RS::StencilMask, 0xFFFFFFFFu);
  set(RS::StencilWriteMask, 0xFFFFFFFFu);
  set(RS::TextureFactor, 0xFFFFFFFFu);
  set(RS::Lighting, 1);
  set(RS::ColorVertex, 1);
  set(RS::LocalViewer, 1);
  set(RS::DiffuseMaterialSource, kMcsColor1);
  set(RS::SpecularMaterialSource, kMcsColor2);
  set(RS::AmbientMaterialSource, kMcsMaterial);
  set(RS::EmissiveMaterialSource, kMcsMaterial);
}

// Only stage 0 starts active: it multiplies the texture's colour by the current one and takes
// alpha from the texture alone. Later stages start disabled, yet each already points to the
// coordinate set of its own number.
void DefaultStageStates(uint32_t stage, uint32_t* s) {
  for (uint32_t i = 0; i < kStageStateCount; ++i) s[i] = 0;
  auto set = [s](TSS t, uint32_t v) { s[static_cast<uint32_t>(t)] = v; };
  set(TSS::ColorOp, stage == 0 ? kTopModulate : kTopDisable);
  set(TSS::ColorArg1, kTaTexture);
  set(TSS::ColorArg2, kTaCurrent);
  set(TSS::AlphaOp, stage == 0 ? kTopSelectArg1 : kTopDisable);
  set(TSS::AlphaArg1, kTaTexture);
  set(TSS::AlphaArg2, kTaCurrent);
  set(TSS::TexCoordIndex, stage);
  set(TSS::AddressU, kTaddressWrap);
  set(TSS::AddressV, kTaddressWrap);
  set(TSS::MagFilter, kTexfPoint);
  set(TSS::MinFilter, kTexfPoint);
  set(TSS::MipFilter, kTexfNone);
}

// Counts the levels down to 1 x 1, the first included. Sides halve rounding down and a side that
// reaches 1 waits for the other: 5 x 3, 2 x 1, 1 x 1 makes 3 levels.
uint32_t FullMipLevels(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while (w > 1 || h > 1) w = std::max(1u, w / 2), h = std::max(1u, h / 2), ++n;
  return n;
}

// A null rectangle stands for the whole surface and fits. Right and Bottom are exclusive, and
// empty or reversed rectangles are refused. The signed tests come first, so the casts to unsigned
// cannot turn a negative edge into a huge one.
bool LockRectFits(const Rect* r, uint32_t w, uint32_t h) {
  return !r || (r->Left >= 0 && r->Top >= 0 && r->Left < r->Right && r->Top < r->Bottom &&
                uint32_t(r->Right) <= w && uint32_t(r->Bottom) <= h);
}

// Gives all the pieces or none: one bad rectangle empties out. Formats must match, as nothing is
// converted, and sizes carry over unscaled: (10,10)-(30,20) sent to point (5,0) covers
// (5,0)-(25,10).
bool CopyPieces(const SurfaceDesc& src, const Rect* rects, uint32_t count, const SurfaceDesc& dst,
                const Point* points, std::vector<CopyPiece>& out) {
  out.clear();
  if (src.Fmt != dst.Fmt || IsDepthFormat(src.Fmt) || BytesPerPixel(src.Fmt) == 0 ||
      src.MultiSampleType > 0 || dst.MultiSampleType > 0)
    return false;
  const Rect whole{0, 0, int32_t(src.Width), int32_t(src.Height)};
  // Without rectangles the whole source is the one piece, whatever count says, and at most the
  // first point is read.
  if (!rects) count = 1;
  for (uint32_t i = 0; i < count; ++i) {
    const Rect& r = rects ? rects[i] : whole;
    // Without points each piece keeps its source position.
    const Point p = points ? points[i] : Point{r.Left, r.Top};
    const Rect to{p.X, p.Y, p.X + (r.Right - r.Left), p.Y + (r.Bottom - r.Top)};
    if (!LockRectFits(&r, src.Width, src.Height) || !LockRectFits(&to, dst.Width, dst.Height)) {
      out.clear();
      return false;
    }
    out.push_back({r, p});
  }
  return true;
}

MemoryVertexBuffer::MemoryVertexBuffer(uint32_t length, uint32_t fvf, Pool pool)
    : FBits(length), FFvf(fvf), FPool(pool) {}

int32_t MemoryVertexBuffer::Lock(uint32_t offset, uint32_t size, void*& out, uint32_t) {
  // Compares size with what remains after offset, since offset + size could wrap around in 32 bits
  // and pass. A second lock before Unlock is refused, and a refused call leaves out untouched.
  if (FLocked || offset > FBits.size() || size > FBits.size() - offset) return d3dres::kInvalidCall;
  out = FBits.data() + offset;
  FLocked = true;
  return d3dres::kOk;
}

int32_t MemoryVertexBuffer::Unlock() {
  if (!FLocked) return d3dres::kInvalidCall;
  FLocked = false;
  return d3dres::kOk;
}

int32_t FilterTextureBox(Texture& tex) {
  const uint32_t levels = tex.GetLevelCount();
  // Levels must be filled in rising order, because each reads the one just written. An error stops
  // the work and leaves the levels already done in place.
  for (uint32_t level = 1; level < levels; ++level) {
    SurfaceDesc sd, dd;
    if (int32_t hr = tex.GetLevelDesc(level - 1, sd)) return hr;
    if (int32_t hr = tex.GetLevelDesc(level, dd)) return hr;
    const int32_t bpp = BytesPerPixel(sd.Fmt);
    if (bpp == 0) return d3dres::kInvalidCall;
    // Read the source level into ARGB first: a texture locks one level at a time.
    std::vector<uint32_t> src(size_t(sd.Width) * sd.Height);
    LockedRect lr;
    if (int32_t hr = tex.LockRect(level - 1, lr, nullptr, kLockReadOnly)) return hr;
    for (uint32_t y = 0; y < sd.Height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch;
      for (uint32_t x = 0; x < sd.Width; ++x)
        src[size_t(y) * sd.Width + x] = DecodePixel(sd.Fmt, row + x * bpp);
    }
    tex.UnlockRect(level - 1);
    if (int32_t hr = tex.LockRect(level, lr, nullptr, 0)) return hr;
    for (uint32_t y = 0; y < dd.Height; ++y) {
      // The clamp serves sides already down to 1: from 8 x 1 to 4 x 1 both rows are row 0, counted
      // twice. With an odd side above 1 the last row or column is not read: a width of 5 gives 2
      // columns, made from 0 to 3.
      const uint32_t y0 = std::min(2 * y, sd.Height - 1), y1 = std::min(2 * y + 1, sd.Height - 1);
      uint8_t* row = static_cast<uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch;
      for (uint32_t x = 0; x < dd.Width; ++x) {
        const uint32_t x0 = std::min(2 * x, sd.Width - 1), x1 = std::min(2 * x + 1, sd.Width - 1);
        const uint32_t c[4] = {src[size_t(y0) * sd.Width + x0], src[size_t(y0) * sd.Width + x1],
                               src[size_t(y1) * sd.Width + x0], src[size_t(y1) * sd.Width + x1]};
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          // Starting at 2 rounds the mean of four: 10, 10, 11, 11 gives 44 / 4 = 11, where 42 / 4
          // would give 10. Alpha is averaged like the colours.
          uint32_t sum = 2;
          for (uint32_t v : c) sum += (v >> shift) & 255;
          out |= (sum / 4) << shift;
        }
        EncodePixel(dd.Fmt, out, row + x * bpp);
      }
    }
    tex.UnlockRect(level);
  }
  return d3dres::kOk;
}

}  // namespace rdev
