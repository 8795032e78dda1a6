/*
 * Cuts an image into fragments that fit the pages of a texture pack, fills their texels and draws
 * them as textured quads. The factories set the size and the pack first, then CreateFragments
 * reserves the page rectangles, and LoadBitmaps copies pixels into them afterwards. The drawing
 * calls lead to DrawFragments, which clips each fragment and draws it through the shared device
 * state, restoring what it changed. The stream forms write and read the same fields in the same
 * order, and reading checks the rectangles before the sprite is handed out. A sequence is a named
 * list of such sprites.
 */
#include "UGSprite.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "UGGraphicsDevice.h"
#include "UGSoftwareSurface.h"
#include "ValueStream.h"

using UGUtils::IntToStr;
using UGUtils::RaiseError;

namespace UGSprite {
// Tint multiplied into the colour of drawn sprites; kNoSpriteColor switches the multiplication
// off.
uint32_t GlobalSpriteColor = kNoSpriteColor;
}  // namespace UGSprite

namespace {

constexpr uint32_t kFvfSprite = rdev::kFvfXyz | rdev::kFvfDiffuse | rdev::kFvfTex1;
// Three position floats, a four-byte colour and two texture coordinates: 12 + 4 + 8 bytes.
constexpr int32_t kSpriteStride = 24;
// Pixels of this RGB are skipped when LoadBitmaps fills a page.
constexpr uint32_t kMagentaKey = 0xFF00FF;
// Nine 32-bit integers per fragment, as WriteToStream packs them.
constexpr int32_t kFragmentBytes = 36;
// Far beyond any image the decoders accept; keeps the sums below in range.
constexpr int32_t kMaxStreamSpriteSide = 1 << 20;

struct TSpriteVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};
static_assert(sizeof(TSpriteVertex) == kSpriteStride);

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. Going
// through unsigned lets negative values pass unchanged.
void PutLE(uint8_t* Out, int32_t V) {
  const auto U = uint32_t(V);
  for (int i = 0; i < 4; ++i) Out[i] = uint8_t(U >> (8 * i));
}

int32_t GetLE(const uint8_t* In) {
  return int32_t(uint32_t(In[0]) | uint32_t(In[1]) << 8 | uint32_t(In[2]) << 16 | uint32_t(In[3]) << 24);
}

// Puts back, when it goes, the fields of the device state a fragment's draw
// writes. It stands for a push and pop of the whole state around the draw:
// the device applies the state only when drawing, so the device sees the
// same calls, and the state afterwards is the same, without copying the
// whole record (lights, stages) twice per quad.
class TSpriteStateGuard {
 public:
  explicit TSpriteStateGuard(TGDeviceStateRec& State)
      : FState(State),
        FVertexBuffer(State.VertexBuffer),
        FTexture(State.Stages[0].Texture),
        FBlendMode(State.BlendMode),
        FOp(State.Stages[0].Op) {}
  // Runs at the end of a fragment's pass and also when a call in it throws, so the caller's
  // buffer, texture, blend mode and stage operation come back either way.
  ~TSpriteStateGuard() {
    FState.VertexBuffer = std::move(FVertexBuffer);
    FState.Stages[0].Texture = std::move(FTexture);
    FState.BlendMode = FBlendMode;
    FState.Stages[0].Op = FOp;
  }
  TSpriteStateGuard(const TSpriteStateGuard&) = delete;
  TSpriteStateGuard& operator=(const TSpriteStateGuard&) = delete;

 private:
  TGDeviceStateRec& FState;
  IGVertexBufferPtr FVertexBuffer;
  IGTexturePtr FTexture;
  uint8_t FBlendMode, FOp;
};

[[noreturn]] void BadSprite(const std::string& What) {
  RaiseError("TGSprite.CreateFromStream", What);
}

}  // namespace

// ------------------------------------------------------------ construction

TGSprite::~TGSprite() = default;

// The rest of the class works through the plain pointer Pack, while FOwnPack keeps the object
// alive. OwnsPack makes WriteToStream store the pack along with the sprite.
void TGSprite::AdoptPack(std::unique_ptr<TGTexturePack> Own) {
  FOwnPack = std::move(Own);
  Pack = FOwnPack.get();
  OwnsPack = true;
}

std::unique_ptr<TGSprite> TGSprite::Create(TGGraphicsDevice& Device, int32_t Width, int32_t Height,
                                           TGPixelFormat Format, bool OneMap, bool RenderTarget, bool Mips) {
  std::unique_ptr<TGSprite> S(new TGSprite());
  S->Width = Width;
  S->Height = Height;
  // The pack has to be in place before CreateFragments, which asks it for the usable page size.
  S->AdoptPack(std::make_unique<TGTexturePack>(Device, RenderTarget, Format, Width, Height, true, Mips));
  S->CreateFragments(OneMap);
  return S;
}

std::unique_ptr<TGSprite> TGSprite::CreateInPack(TGTexturePack& Pack, int32_t Width, int32_t Height,
                                                 bool OneMap) {
  std::unique_ptr<TGSprite> S(new TGSprite());
  S->Width = Width;
  S->Height = Height;
  // The pack is only pointed to, so it must outlive the sprite.
  S->Pack = &Pack;
  S->CreateFragments(OneMap);
  return S;
}

std::unique_ptr<TGSprite> TGSprite::CreateRenderTarget(TGGraphicsDevice& Device, int32_t Width,
                                                       int32_t Height, int32_t TextureWidth,
                                                       int32_t TextureHeight, TGPixelFormat Format) {
  std::unique_ptr<TGSprite> S(new TGSprite());
  S->Width = Width;
  S->Height = Height;
  S->AdoptPack(
      std::make_unique<TGTexturePack>(Device, true, Format, TextureWidth, TextureHeight, false, false));
  // Without OneMap, an image larger than a page is spread over several fragments.
  S->CreateFragments(false);
  return S;
}

void TGSprite::CreateFragments(bool OneMap) {
  if (Width < 0 || Height < 0) RaiseError("TGSprite.CreateFragments", "negative size");
  // An empty image has nothing to place or draw.
  if (Width == 0 || Height == 0) return;
  const TGPoint Usable = Pack->UsableSize();
  int32_t FW = Usable.X, FH = Usable.Y;
  // OneMap demands a single fragment, so an image that does not fit one page is an error instead
  // of being split.
  if (OneMap) {
    if (Width > Usable.X || Height > Usable.Y) RaiseError("TGSprite.CreateFragments", "Sprite too large");
    FW = Width;
    FH = Height;
  }
  // Division rounded up. With 254 usable texels a width of 600 gives 599 / 254 + 1 = 3 columns, of
  // 254, 254 and 92 pixels; a width of exactly 254 gives one.
  const int32_t Columns = (Width - 1) / FW + 1, Rows = (Height - 1) / FH + 1;
  Fragments.reserve(size_t(Columns) * size_t(Rows));
  for (int32_t r = 0; r < Rows; ++r)
    for (int32_t c = 0; c < Columns; ++c) {
      TGSpriteFragment F{};
      F.Left = c * FW;
      F.Top = r * FH;
      // The last column and row are cut at the image's edge.
      F.Right = std::min(F.Left + FW, Width);
      F.Bottom = std::min(F.Top + FH, Height);
      TGRect PageRect;
      Pack->NewRect(F.Right - F.Left, F.Bottom - F.Top, OneMap, PageRect, F.Page);
      F.PageLeft = PageRect.Left;
      F.PageTop = PageRect.Top;
      F.PageRight = PageRect.Right;
      F.PageBottom = PageRect.Bottom;
      Fragments.push_back(F);
    }
}

void TGSprite::LoadBitmaps(const TGBitmap& Colour, const TGBitmap* Alpha, bool Unbordered) {
  TGSoftwareSurface Source = TGSoftwareSurface::CreateFromBitmap(Colour, false);
  if (Alpha) {
    TGSoftwareSurface AlphaSurface = TGSoftwareSurface::CreateFromBitmap(*Alpha, true);
    // Mode 12 writes the colour but keeps the alpha already in the destination: 0xFF102030 over
    // 0x80000000 gives 0x80102030.
    TGSoftwareSurface::Blit(Source, AlphaSurface, AlphaSurface.Bounds(), 0, false, 255, 12, Source.Bounds());
    Source = std::move(AlphaSurface);
  }
  for (TGSpriteFragment& F : Fragments) {
    // Locks the page for this pass of the loop only, so that the next fragment, which may lie on
    // the same page, can lock it again.
    TGTextureMapSurface Page(*Pack, F.Page);
    const TGRect From = UGUtils::MakeRect(F.Left, F.Top, F.Right, F.Bottom);
    if (Unbordered) {
      // Moves the fragment itself, not a copy, so drawing and saving use the shifted rectangle. A
      // second unbordered load would shift it once more.
      --F.PageLeft;
      --F.PageTop;
      --F.PageRight;
      --F.PageBottom;
      TGSoftwareSurface::Blit(Source, Page, From, kMagentaKey, true, 255, 1,
                              UGUtils::MakeRect(F.PageLeft, F.PageTop, F.PageRight, F.PageBottom));
    } else {
      // Stretched by two texels first, so that the border ring takes the
      // edge colours and filtering never reaches a neighbour's texels.
      TGSoftwareSurface::Blit(
          Source, Page, From, kMagentaKey, true, 255, 1,
          UGUtils::MakeRect(F.PageLeft - 1, F.PageTop - 1, F.PageRight + 1, F.PageBottom + 1));
      // The exact copy then replaces the inside, leaving only the ring from the stretched one. A
      // 10 by 10 fragment at 1..11 is first drawn over 0..12, then over 1..11.
      TGSoftwareSurface::Blit(Source, Page, From, kMagentaKey, true, 255, 1,
                              UGUtils::MakeRect(F.PageLeft, F.PageTop, F.PageRight, F.PageBottom));
    }
  }
  // Runs after the loop, when the pages are unlocked and their top level is complete.
  if (Unbordered) Pack->GenerateAllMips();
}

// ------------------------------------------------------------ queries

double TGSprite::GetWidth() const {
  // Width is in pixels and the result in view units: 200 pixels at a scale of 2 are 100 units
  // wide.
  return Width / Pack->Device().ViewportScale;
}
double TGSprite::GetHeight() const {
  return Height / Pack->Device().ViewportScale;
}

TGFloatRect TGSprite::GetRect() const {
  return {0, 0, float(GetWidth()), float(GetHeight())};
}

TGSpriteFragment TGSprite::GetFragment(int32_t Index) const {
  if (Index < 0 || Index >= FragmentCount())
    throw std::out_of_range("TGSprite.GetFragment: no fragment " + IntToStr(Index));
  return Fragments[size_t(Index)];
}

// ------------------------------------------------------------ drawing

void TGSprite::Draw(const TGVector2& Pivot, const TGVector2& Scale, float X, float Y, float Angle,
                    const TGFloatRect& Clip, uint32_t Color, uint8_t Blend) {
  // A colour with zero alpha draws nothing at all.
  if ((Color >> 24) == 0) return;
  TGVector2 P{X, Y}, U{1, 0}, V{0, 1};
  // Turns the position around Pivot, with Angle in radians. For pivot (10, 10), position (20, 10)
  // and a quarter turn, the position becomes (10, 20), U (0, 1) and V (-1, 0). Tiny angles keep
  // the exact unrotated axes.
  if (std::fabs(Angle) > 0.0001f) {
    const float C = std::cos(Angle), S = std::sin(Angle);
    const float DX = P.X - Pivot.X, DY = P.Y - Pivot.Y;
    P = {Pivot.X + DX * C - DY * S, Pivot.Y + DX * S + DY * C};
    U = {C, S};
    V = {-U.Y, U.X};
  }
  // The scale is applied after the rotation, by X and Y component, not along the sprite's own
  // sides. After a quarter turn, Scale (2, 1) gives AxisX (0, 1) and AxisY (-2, 0). The position
  // is not scaled.
  const TGVector2 AxisX{U.X * Scale.X, U.Y * Scale.Y}, AxisY{V.X * Scale.X, V.Y * Scale.Y};
  const double VS = Pack->Device().ViewportScale;
  // Clip arrives in view units, but fragments are measured in pixels. Rounding brings the
  // rectangle from GetRect back to the whole pixel size.
  const TGRect ClipPixels =
      UGUtils::MakeRect(int32_t(UGUtils::Round(Clip.Left * VS)), int32_t(UGUtils::Round(Clip.Top * VS)),
                        int32_t(UGUtils::Round(Clip.Right * VS)), int32_t(UGUtils::Round(Clip.Bottom * VS)));
  DrawFragments(P, AxisX, AxisY, ClipPixels, Color, Blend);
}

void TGSprite::DrawAt(float X, float Y, uint32_t Color, uint8_t Blend) {
  Draw(UGUtils::Vec2Zero(), UGUtils::Vec2One(), X, Y, 0, GetRect(), Color, Blend);
}

// The clip's top left corner, not the image's, lands on X, Y, because DrawFragments measures from
// the clip.
void TGSprite::DrawClipped(const TGFloatRect& Clip, float X, float Y, uint32_t Color, uint8_t Blend) {
  Draw(UGUtils::Vec2Zero(), UGUtils::Vec2One(), X, Y, 0, Clip, Color, Blend);
}

void TGSprite::DrawRotated(const TGVector2& Pivot, const TGVector2& Scale, float X, float Y, float Angle,
                           uint32_t Color, uint8_t Blend) {
  Draw(Pivot, Scale, X, Y, Angle, GetRect(), Color, Blend);
}

void TGSprite::DrawQuad(const TGVector2& Origin, const TGVector2& AxisX, const TGVector2& AxisY,
                        uint32_t Color, uint8_t Blend) {
  if ((Color >> 24) == 0) return;
  // The clip is given in pixels here, so the whole image is drawn without a round trip through the
  // viewport scale.
  DrawFragments(Origin, AxisX, AxisY, UGUtils::MakeRect(0, 0, Width, Height), Color, Blend);
}

// Origin is where the clip's corner goes, and the axes are the steps for one image pixel, still to
// be divided by the viewport scale. Clip is in image pixels.
void TGSprite::DrawFragments(const TGVector2& Origin, const TGVector2& AxisX, const TGVector2& AxisY,
                             const TGRect& Clip, uint32_t Color, uint8_t Blend) {
  TGGraphicsDevice& Device = Pack->Device();
  const float VS = float(Device.ViewportScale);
  const float TW = float(Pack->TextureWidth), TH = float(Pack->TextureHeight);
  const uint32_t VertexColor = UGSprite::GlobalSpriteColor != UGSprite::kNoSpriteColor
                                   ? UGUtils::ModulateColor(Color, UGSprite::GlobalSpriteColor)
                                   : Color;
  // Half a pixel is taken off before the division: at a scale of 2 with Origin.X 10 and unrotated
  // unit axes, pixel 0 lands at 9.75.
  const auto Point = [&](int32_t PX, int32_t PY) {
    return TGVector2{Origin.X + (PX * AxisX.X + PY * AxisY.X - 0.5f) / VS,
                     Origin.Y + (PX * AxisX.Y + PY * AxisY.Y - 0.5f) / VS};
  };
  for (const TGSpriteFragment& F : Fragments) {
    const int32_t L = std::max(F.Left, Clip.Left), T = std::max(F.Top, Clip.Top);
    const int32_t R = std::min(F.Right, Clip.Right), B = std::min(F.Bottom, Clip.Bottom);
    // Fragments outside the clip, and empty ones, are skipped before the device state is touched.
    if (L >= R || T >= B) continue;
    const int32_t X0 = L - Clip.Left, Y0 = T - Clip.Top, X1 = R - Clip.Left, Y1 = B - Clip.Top;
    // What the clip cuts off the fragment is cut off its texels as well. A fragment with Left 254
    // and PageLeft 1, clipped to 300..400, starts at texel 1 + 46 = 47 and ends at 147, then
    // divided by the texture width.
    const float S0 = float(F.PageLeft + (L - F.Left)), T0 = float(F.PageTop + (T - F.Top));
    const float S1 = (S0 + float(R - L)) / TW, T1 = (T0 + float(B - T)) / TH;
    const float S0N = S0 / TW, T0N = T0 / TH;

    // Must come before the first write to the state below, since it saves the values it finds.
    TSpriteStateGuard Saved(Device.State);
    Device.State.VertexBuffer = Device.CommonVertexBuffer(kFvfSprite, 4, kSpriteStride);
    auto* Vx = static_cast<TSpriteVertex*>(Device.State.VertexBuffer->Lock(4, true, 0));
    const TGVector2 P00 = Point(X0, Y1), P10 = Point(X1, Y1), P01 = Point(X0, Y0), P11 = Point(X1, Y0);
    // Strip order: the Y1 edge first, then the Y0 edge, each from X0 to X1. The two triangles
    // share the diagonal between vertices 1 and 2.
    Vx[0] = {P00.X, P00.Y, 0, VertexColor, S0N, T1};
    Vx[1] = {P10.X, P10.Y, 0, VertexColor, S1, T1};
    Vx[2] = {P01.X, P01.Y, 0, VertexColor, S0N, T0N};
    Vx[3] = {P11.X, P11.Y, 0, VertexColor, S1, T0N};
    Device.State.VertexBuffer->Unlock();
    Device.State.BlendMode = Blend;
    Device.State.Stages[0].Texture = Pack->GetPage(F.Page);
    // Multiplying by opaque white would change nothing, so the texture is then used alone.
    Device.State.Stages[0].Op = VertexColor == 0xFFFFFFFFu ? soTexture : soModulate;
    Device.DrawTriangleStrip(2, 0);
  }
}

// ------------------------------------------------------------ stream forms

void TGSprite::WriteToStream(valuestream::ValueWriter& Writer) const {
  Writer.WriteBoolean(OwnsPack);
  // An owned pack goes ahead of the fragments because the reader checks them against its pages and
  // texture size.
  if (OwnsPack) Pack->WriteToStream(Writer);
  Writer.WriteInteger(FragmentCount());
  std::vector<uint8_t> Raw(Fragments.size() * kFragmentBytes);
  for (size_t i = 0; i < Fragments.size(); ++i) {
    const TGSpriteFragment& F = Fragments[i];
    const int32_t Values[9] = {F.Top,      F.Left,      F.Right,      F.Bottom, F.PageTop,
                               F.PageLeft, F.PageRight, F.PageBottom, F.Page};
    for (int k = 0; k < 9; ++k) PutLE(Raw.data() + i * kFragmentBytes + size_t(k) * 4, Values[k]);
  }
  Writer.WriteRaw(Raw.data(), Raw.size());
  Writer.WriteInteger(Width);
  Writer.WriteInteger(Height);
}

std::unique_ptr<TGSprite> TGSprite::CreateFromStream(TGGraphicsDevice& Device,
                                                     valuestream::ValueReader& Reader, TGTexturePack* Pack) {
  std::unique_ptr<TGSprite> S(new TGSprite());
  // Mirrors WriteToStream: a true flag is followed by the sprite's own pack, and the Pack argument
  // is then ignored. Otherwise the caller's pack is used and must outlive the sprite.
  if (Reader.ReadBoolean())
    S->AdoptPack(TGTexturePack::CreateFromStream(Device, Reader));
  else if (Pack)
    S->Pack = Pack;
  else
    BadSprite("no pack for a sprite without its own");

  const int32_t Count = Reader.ReadCount(kFragmentBytes);
  const std::string Raw = Reader.ReadRaw(size_t(Count) * kFragmentBytes);
  S->Fragments.resize(size_t(Count));
  for (int32_t i = 0; i < Count; ++i) {
    const auto* In = reinterpret_cast<const uint8_t*>(Raw.data()) + size_t(i) * kFragmentBytes;
    int32_t V[9];
    for (int k = 0; k < 9; ++k) V[k] = GetLE(In + k * 4);
    // The values fill the fields in declaration order, so TGSpriteFragment has to declare them in
    // the order in which WriteToStream stores them, Top before Left.
    S->Fragments[size_t(i)] = {V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7], V[8]};
  }
  S->Width = Reader.ReadInteger();
  S->Height = Reader.ReadInteger();
  if (S->Width < 0 || S->Height < 0 || S->Width > kMaxStreamSpriteSide || S->Height > kMaxStreamSpriteSide)
    BadSprite("bad size " + IntToStr(S->Width) + "x" + IntToStr(S->Height));

  const TGTexturePack& P = *S->Pack;
  // Before its pixels are written, a fragment of a pack without border may
  // reach one texel past the page (see TGTexturePack.NewRect).
  const int32_t Slack = P.Border == 0 ? 1 : 0;
  for (int32_t i = 0; i < Count; ++i) {
    const TGSpriteFragment& F = S->Fragments[size_t(i)];
    const std::string Which = "fragment " + IntToStr(i);
    // A shared pack must already hold its pages at this point, or its fragments are refused.
    if (F.Page < 0 || F.Page >= P.PageCount())
      BadSprite(Which + " on page " + IntToStr(F.Page) + " of " + IntToStr(P.PageCount()));
    // Empty rectangles pass; DrawFragments skips them.
    if (F.Left < 0 || F.Top < 0 || F.Left > F.Right || F.Top > F.Bottom || F.Right > S->Width ||
        F.Bottom > S->Height)
      BadSprite(Which + " outside the sprite");
    // Both rectangles must have the same size, because drawing maps image pixels to texels one to
    // one. With a texture 256 wide, PageRight may be 256 with a border and 257 without.
    if (F.PageLeft < 0 || F.PageTop < 0 || F.PageLeft > F.PageRight || F.PageTop > F.PageBottom ||
        F.PageRight > P.TextureWidth + Slack || F.PageBottom > P.TextureHeight + Slack ||
        F.PageRight - F.PageLeft != F.Right - F.Left || F.PageBottom - F.PageTop != F.Bottom - F.Top)
      BadSprite(Which + " outside its page");
  }
  return S;
}

// ------------------------------------------------------------ TGSequence

TGSprite& TGSequence::GetFrame(int32_t Index) const {
  if (Index < 0 || Index >= FrameCount())
    throw std::out_of_range("TGSequence.GetFrame: no frame " + IntToStr(Index) + " in " + Name);
  return *Frames[size_t(Index)];
}

double TGSequence::GetWidth() const {
  // The first frame stands for the whole sequence, so an empty one has no size and raises.
  if (Frames.empty()) RaiseError("TGSequence.GetWidth", "");
  return Frames.front()->GetWidth();
}

double TGSequence::GetHeight() const {
  if (Frames.empty()) RaiseError("TGSequence.GetHeight", "");
  return Frames.front()->GetHeight();
}

void TGSequence::WriteToStream(valuestream::ValueWriter& Writer) const {
  Writer.WriteString(Name);
  Writer.WriteInteger(FrameCount());
  for (const auto& Frame : Frames) Frame->WriteToStream(Writer);
}

std::unique_ptr<TGSequence> TGSequence::CreateFromStream(TGGraphicsDevice& Device,
                                                         valuestream::ValueReader& Reader,
                                                         TGTexturePack* Pack) {
  auto Seq = std::make_unique<TGSequence>(Reader.ReadString());
  // A sprite takes at least a Boolean and three integers.
  const int32_t Count = Reader.ReadCount(7);
  Seq->Frames.reserve(size_t(Count));
  // Pack serves the frames stored without their own. If one frame raises, those already read are
  // freed with Seq.
  for (int32_t i = 0; i < Count; ++i) Seq->AddFrame(TGSprite::CreateFromStream(Device, Reader, Pack));
  return Seq;
}
