// Sprites and sequences on the recording back end: fragments over pages,
// the quads each drawing operation sends (clipping, rotation, scale, the
// viewport scale), the global sprite colour, pixels written into pages, and
// the stream forms with crafted bad streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DeviceRigs.h"
#include "RenderDeviceRecording.h"
#include "TestSupport.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"
#include "ValueStream.h"

namespace {

// Quads() copies recorded vertex bytes straight into this struct, so field order and sizes must
// match what a sprite draw sends: 24 bytes, with the colour between position and texture
// coordinates.
struct Vertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

// A device on the recording back end with a frame already begun, so a test can draw at once.
// Sprites hold on to the device's packs, so declare the rig before them and it is destroyed last.
struct Rig : testsupport::RecordingRig {
  explicit Rig(double viewportScale = 1.0) {
    TGDeviceParamsRec p;
    p.ViewportScale = viewportScale;
    Dev->Initialize(p);
    Dev->BeginFrame();
    // Has to be set before the first draw, because Quads() reads its corners from the vertex bytes
    // kept with each recorded draw.
    Rec().KeepVertices = true;
  }
  // The global sprite colour outlives the rig. Without this reset, a test that sets it and stops
  // early would tint the sprites of the tests after it.
  ~Rig() { UGSprite::GlobalSpriteColor = UGSprite::kNoSpriteColor; }
  // The four vertices of each quad drawn so far.
  std::vector<std::vector<Vertex>> Quads() {
    std::vector<std::vector<Vertex>> out;
    for (const auto& d : Rec().Drawn) {
      EXPECT_EQ(d.Type, rdev::Primitive::TriangleStrip);
      // The element count comes from the byte count: 96 recorded bytes give four vertices of 24.
      std::vector<Vertex> v(d.Vertices.size() / sizeof(Vertex));
      std::memcpy(v.data(), d.Vertices.data(), v.size() * sizeof(Vertex));
      out.push_back(v);
    }
    // Emptying the list makes each call return just the quads drawn since the previous call, which
    // lets one test check several draws in turn.
    Rec().Drawn.clear();
    return out;
  }
};

using testsupport::AnyErrorOf;

// Compares one corner in screen units and texture coordinates; t is the V coordinate. The texture
// tolerance is far below one texel of a 256 page (about 0.0039), so a corner off by a single texel
// fails. Z must be exactly zero.
void ExpectCorner(const Vertex& v, float x, float y, float u, float t, const char* what) {
  EXPECT_NEAR(v.X, x, 1e-4) << what;
  EXPECT_NEAR(v.Y, y, 1e-4) << what;
  EXPECT_NEAR(v.U, u, 1e-6) << what;
  EXPECT_NEAR(v.V, t, 1e-6) << what;
  EXPECT_EQ(v.Z, 0.0f) << what;
}

}  // namespace

// Each fragment keeps a one-texel border on every side, so a 256 page takes at most 254 sprite
// pixels per direction. A 300 wide sprite therefore splits into 254 + 46.
TEST(SpriteTest, FragmentsCoverTheSpriteRowByRow) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
  auto wide = TGSprite::CreateInPack(pack, 300, 100, false);
  ASSERT_EQ(wide->FragmentCount(), 2);
  EXPECT_EQ(wide->GetFragment(0), (TGSpriteFragment{0, 0, 254, 100, 1, 1, 255, 101, 0}));
  // The initialiser order is Top, Left, Right, Bottom, then PageTop, PageLeft, PageRight,
  // PageBottom and Page. Here columns 254 to 299 lie at page x 1 to 46, below the first fragment
  // on the same page.
  EXPECT_EQ(wide->GetFragment(1), (TGSpriteFragment{0, 254, 300, 100, 105, 1, 47, 205, 0}));
  EXPECT_THROW(wide->GetFragment(2), std::out_of_range);
  EXPECT_FALSE(wide->OwnsPack);

  auto big = TGSprite::CreateInPack(pack, 600, 300, false);
  ASSERT_EQ(big->FragmentCount(), 6);  // three columns, two rows
  // 600 splits into 254 + 254 + 92 and 300 into 254 + 46. Columns advance before rows, so fragment
  // 3 starts the second row.
  const int32_t lefts[] = {0, 254, 508, 0, 254, 508}, tops[] = {0, 0, 0, 254, 254, 254};
  const int32_t rights[] = {254, 508, 600, 254, 508, 600}, bottoms[] = {254, 254, 254, 300, 300, 300};
  for (int32_t i = 0; i < 6; ++i) {
    const TGSpriteFragment f = big->GetFragment(i);
    EXPECT_EQ(f.Left, lefts[i]) << i;
    EXPECT_EQ(f.Top, tops[i]) << i;
    EXPECT_EQ(f.Right, rights[i]) << i;
    EXPECT_EQ(f.Bottom, bottoms[i]) << i;
    // Drawing maps sprite pixels to texels one to one, so both rectangles of a fragment must have
    // the same size.
    EXPECT_EQ(f.PageRight - f.PageLeft, f.Right - f.Left) << i;
    EXPECT_EQ(f.PageBottom - f.PageTop, f.Bottom - f.Top) << i;
  }

  // One map: in one piece on a page of its own, or refused.
  const int32_t pagesBefore = pack.PageCount();
  auto one = TGSprite::CreateInPack(pack, 20, 20, true);
  EXPECT_EQ(one->FragmentCount(), 1);
  // Pages count from zero, so the old page count is the index of the page this sprite opens.
  EXPECT_EQ(one->GetFragment(0).Page, pagesBefore);
  // 255 is one more than the 254 pixels that fit between the borders, the smallest width that must
  // be refused.
  EXPECT_EQ(AnyErrorOf([&] { TGSprite::CreateInPack(pack, 255, 20, true); }),
            "TGSprite.CreateFragments: Sprite too large");

  // An own pack without border: one page of the next powers of two.
  auto own = TGSprite::Create(*rig.Dev, 300, 100, TGPixelFormat::pfA8R8G8B8, true, false, false);
  EXPECT_TRUE(own->OwnsPack);
  EXPECT_EQ(own->Pack->TextureWidth, 512);
  EXPECT_EQ(own->Pack->TextureHeight, 128);
  // The fragment starts at texel (1, 1) even without a border; LoadBitmaps moves it to (0, 0) when
  // it writes the pixels.
  EXPECT_EQ(own->GetFragment(0), (TGSpriteFragment{0, 0, 300, 100, 1, 1, 301, 101, 0}));
  // An empty sprite is allowed: it gets no fragments and raises no error.
  EXPECT_EQ(TGSprite::CreateInPack(pack, 0, 10, false)->FragmentCount(), 0);
}

TEST(SpriteTest, DrawAtSendsOneQuadPerFragment) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
  auto s = TGSprite::CreateInPack(pack, 300, 100, false);
  // Drops the calls made while setting up, so that the DrawPrimitive count below covers this one
  // draw.
  rig.Rec().ClearLog();
  const int32_t depth = rig.Dev->StackDepth();
  s->DrawAt(10, 20, 0xFFFFFFFF, bmDefault);
  EXPECT_EQ(rig.Dev->StackDepth(), depth);
  const auto q = rig.Quads();
  ASSERT_EQ(q.size(), 2u);
  // Strip order: bottom left, bottom right, top left, top right.
  ExpectCorner(q[0][0], 9.5f, 119.5f, 1 / 256.f, 101 / 256.f, "0 bl");
  // Right edge: 10 + 254 - 0.5 = 263.5. The half pixel puts texel centres on pixel centres under
  // Direct3D 9 rules; without it, linear filtering would blur the sprite.
  ExpectCorner(q[0][1], 263.5f, 119.5f, 255 / 256.f, 101 / 256.f, "0 br");
  ExpectCorner(q[0][2], 9.5f, 19.5f, 1 / 256.f, 1 / 256.f, "0 tl");
  ExpectCorner(q[0][3], 263.5f, 19.5f, 255 / 256.f, 1 / 256.f, "0 tr");
  // Starts at 263.5, exactly where the first quad ends, so no gap or overlap shows at the seam. V
  // runs from 105 to 205 because this fragment sits lower on the page.
  ExpectCorner(q[1][0], 263.5f, 119.5f, 1 / 256.f, 205 / 256.f, "1 bl");
  ExpectCorner(q[1][3], 309.5f, 19.5f, 47 / 256.f, 105 / 256.f, "1 tr");
  for (const auto& quad : q)
    for (const Vertex& v : quad) EXPECT_EQ(v.Color, 0xFFFFFFFFu);
  EXPECT_EQ(rig.Rec().Count(rdev::Call::DrawPrimitive), 2u);
  // Opaque white changes nothing, so the texture colour is taken as it is instead of being
  // multiplied.
  EXPECT_EQ(rig.Rec().GetTextureStageState(0, rdev::TSS::ColorOp), rdev::kTopSelectArg1);
  EXPECT_EQ(rig.Dev->State.Stages[0].Texture, nullptr);  // popped
}

TEST(SpriteTest, DrawingLeavesTheCallersStateAsItWas) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
  auto s = TGSprite::CreateInPack(pack, 300, 100, false);
  auto other = rig.Dev->CreateTexture(16, 16, TGPixelFormat::pfA8R8G8B8, false);
  TGDeviceStateRec& st = rig.Dev->State;
  // The values set here are ones the sprite draw has to replace or could disturb, so a setting
  // that is not restored shows up in the checks below.
  st.BlendMode = bmAdd;
  st.Stages[0].Texture = other;
  st.Stages[0].Op = soModulate;
  st.Stages[0].Filter = sfPoint;
  st.VertexBuffer = nullptr;
  const int32_t depth = rig.Dev->StackDepth();
  s->DrawRotated({5, 5}, {2, 1}, 10, 20, 0.5f, 0xFFFFFFFF, bmDefault);
  ASSERT_EQ(rig.Quads().size(), 2u);
  EXPECT_EQ(rig.Dev->StackDepth(), depth);
  EXPECT_EQ(st.BlendMode, bmAdd);
  EXPECT_EQ(st.Stages[0].Texture, other);
  EXPECT_EQ(st.Stages[0].Op, soModulate);
  EXPECT_EQ(st.Stages[0].Filter, sfPoint);
  EXPECT_EQ(st.VertexBuffer, nullptr);
  // The next draw of the caller's own state sends that state again.
  rig.Rec().ClearLog();
  // Restoring the fields of State is not enough: the device must also notice that they differ from
  // what the sprite last sent. Otherwise the next draw would run with the sprite's colour
  // operation.
  rig.Dev->ApplyState(false);
  EXPECT_EQ(rig.Rec().GetTextureStageState(0, rdev::TSS::ColorOp), rdev::kTopModulate);
}

TEST(SpriteTest, ClippingActsAsASourceRectangle) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
  auto s = TGSprite::CreateInPack(pack, 300, 100, false);
  // Columns 10 to 19 at X, Y.
  s->DrawClipped({10, 0, 20, 100}, 50, 60, 0xFFFFFFFF, bmDefault);
  auto q = rig.Quads();
  ASSERT_EQ(q.size(), 1u);
  // The clip's left column moves the texture start, not the position: U is (1 + 10) / 256 while
  // the quad still begins at X - 0.5.
  ExpectCorner(q[0][2], 49.5f, 59.5f, 11 / 256.f, 1 / 256.f, "tl");
  ExpectCorner(q[0][1], 59.5f, 159.5f, 21 / 256.f, 101 / 256.f, "br");
  // A clip across the fragment seam gives a part of each; one inside the
  // second fragment only gives one quad, starting at the drawing position.
  s->DrawClipped({250, 10, 260, 20}, 0, 0, 0xFFFFFFFF, bmDefault);
  q = rig.Quads();
  ASSERT_EQ(q.size(), 2u);
  // Columns 250 to 253 come from the first fragment, so U is 1 + 250 = 251 and V is 1 + 10 = 11.
  ExpectCorner(q[0][2], -0.5f, -0.5f, 251 / 256.f, 11 / 256.f, "seam 0 tl");
  // Four columns were drawn before the seam, so this part starts at 4 - 0.5 = 3.5. Its V is
  // PageTop 105 plus the clipped 10 rows, 115.
  ExpectCorner(q[1][2], 3.5f, -0.5f, 1 / 256.f, 115 / 256.f, "seam 1 tl");
  // The remaining six columns end at U 1 + 6 = 7 and at x 10 - 0.5; the clip's right and bottom
  // edges are exclusive.
  ExpectCorner(q[1][1], 9.5f, 9.5f, 7 / 256.f, 125 / 256.f, "seam 1 br");
  s->DrawClipped({280, 0, 290, 5}, 0, 0, 0xFFFFFFFF, bmDefault);
  EXPECT_EQ(rig.Quads().size(), 1u);
  s->DrawClipped({400, 0, 500, 5}, 0, 0, 0xFFFFFFFF, bmDefault);  // outside: nothing
  EXPECT_TRUE(rig.Quads().empty());
}

TEST(SpriteTest, RotationScaleAndViewportScale) {
  {
    Rig rig;
    TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
    auto s = TGSprite::CreateInPack(pack, 20, 10, false);
    // A quarter turn about the pivot (100, 100) of a sprite drawn at (110, 100).
    s->DrawRotated({100, 100}, {1, 1}, 110, 100, float(d3dx::kPi / 2), 0xFFFFFFFF, bmDefault);
    auto q = rig.Quads();
    ASSERT_EQ(q.size(), 1u);
    // P = (100, 110); pixel x runs down the screen, pixel y to the left.
    ExpectCorner(q[0][2], 99.5f, 109.5f, 1 / 256.f, 1 / 256.f, "tl");   // pixel (0, 0)
    ExpectCorner(q[0][3], 99.5f, 129.5f, 21 / 256.f, 1 / 256.f, "tr");  // pixel (20, 0)
    ExpectCorner(q[0][0], 89.5f, 109.5f, 1 / 256.f, 11 / 256.f, "bl");  // pixel (0, 10)
    // Below the threshold the angle is ignored.
    s->DrawRotated({100, 100}, {1, 1}, 110, 100, 0.00005f, 0xFFFFFFFF, bmDefault);
    q = rig.Quads();
    // With the angle applied, this corner, 30 units from the pivot, would move down by about
    // 0.0015. That exceeds the 1e-4 tolerance, so the check does tell the two cases apart.
    ExpectCorner(q[0][3], 129.5f, 99.5f, 21 / 256.f, 1 / 256.f, "unrotated tr");
    // The scale stretches each screen axis.
    s->DrawRotated({0, 0}, {2, 3}, 10, 10, 0, 0xFFFFFFFF, bmDefault);
    q = rig.Quads();
    // 20 pixels times 2 and 10 pixels times 3 give 40 and 30; the half-pixel shift is not scaled.
    ExpectCorner(q[0][1], 10 + 40 - 0.5f, 10 + 30 - 0.5f, 21 / 256.f, 11 / 256.f, "scaled br");
    // DrawQuad takes the axes as they are.
    s->DrawQuad({5, 5}, {0, 1}, {-1, 0}, 0xFFFFFFFF, bmDefault);
    q = rig.Quads();
    // Pixel (20, 0) lands at (5, 5) + 20 * (0, 1) = (5, 25), less half a pixel.
    ExpectCorner(q[0][3], 4.5f, 24.5f, 21 / 256.f, 1 / 256.f, "quad tr");
  }
  // At viewport scale 2 a sprite pixel covers half a unit. Sizes halve, 41 pixels becoming 20.5
  // units, and the half-pixel shift becomes 0.25.
  Rig rig(2.0);
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
  auto s = TGSprite::CreateInPack(pack, 100, 41, false);
  EXPECT_DOUBLE_EQ(s->GetWidth(), 50);
  EXPECT_DOUBLE_EQ(s->GetHeight(), 20.5);
  s->DrawAt(10, 10, 0xFFFFFFFF, bmDefault);
  auto q = rig.Quads();
  ExpectCorner(q[0][2], 9.75f, 9.75f, 1 / 256.f, 1 / 256.f, "tl");
  // Right is 10 + 50 - 0.25 and bottom is 10 + 20.5 - 0.25. Texture coordinates stay in whole
  // texels: 1 + 41 = 42.
  ExpectCorner(q[0][1], 59.75f, 30.25f, 101 / 256.f, 42 / 256.f, "br");
  // Clip rectangles are given in viewport units, like positions, and are multiplied by the scale
  // to find the pixels.
  s->DrawClipped({5, 0, 10, 20.5f}, 0, 0, 0xFFFFFFFF, bmDefault);  // pixels 10 to 19
  q = rig.Quads();
  ExpectCorner(q[0][3], 4.75f, -0.25f, 21 / 256.f, 1 / 256.f, "clipped tr");
}

TEST(SpriteTest, ColourGlobalColourAndAlphaZero) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
  auto s = TGSprite::CreateInPack(pack, 300, 100, false);
  rig.Rec().ClearLog();
  // A colour with zero alpha ends the draw before any device state is touched, whatever its other
  // channels or the blend mode.
  s->DrawAt(0, 0, 0x00FFFFFF, bmDefault);
  s->DrawRotated({0, 0}, {1, 1}, 0, 0, 1, 0x00FFFFFF, bmAdd);
  s->DrawQuad({0, 0}, {1, 0}, {0, 1}, 0x00123456, bmAdd);
  EXPECT_TRUE(rig.Rec().Calls.empty());  // no state pushed, nothing sent
  EXPECT_TRUE(rig.Quads().empty());

  s->DrawAt(0, 0, 0x80FF8040, bmAdd);
  auto q = rig.Quads();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1][3].Color, 0x80FF8040u);
  // Any colour but opaque white has to be multiplied into the texture, so the colour operation
  // changes from SelectArg1.
  EXPECT_EQ(rig.Rec().GetTextureStageState(0, rdev::TSS::ColorOp), rdev::kTopModulate);

  UGSprite::GlobalSpriteColor = 0xFF808080u;
  s->DrawAt(0, 0, 0xFFFFFFFF, bmDefault);
  q = rig.Quads();
  EXPECT_EQ(q[0][0].Color, UGUtils::ModulateColor(0xFFFFFFFF, 0xFF808080u));
  // The product is divided by 256, not 255: 255 * 255 / 256 gives 0xFE and 255 * 128 / 256 gives
  // 0x7F. Modulating with white would therefore darken slightly.
  EXPECT_EQ(q[0][0].Color, 0xFE7F7F7Fu);
  EXPECT_EQ(rig.Rec().GetTextureStageState(0, rdev::TSS::ColorOp), rdev::kTopModulate);
  // Opaque white must count as no global colour. If it were modulated in, the vertex colour below
  // would come out as 0xFEFEFEFE.
  UGSprite::GlobalSpriteColor = 0xFFFFFFFFu;  // none again
  s->DrawAt(0, 0, 0xFFFFFFFF, bmDefault);
  EXPECT_EQ(rig.Quads()[0][0].Color, 0xFFFFFFFFu);
}

namespace {

// Reads one texel of a page. It works for 32-bit formats only, since it steps in four-byte units;
// the pitch is in bytes and may exceed the visible width, hence the division by 4. The value is
// copied out before the page is unlocked.
uint32_t Texel(TGTexturePack& pack, int32_t page, int32_t x, int32_t y) {
  TGLockedRect l;
  pack.LockPage(page, nullptr, false, l);
  const uint32_t v = static_cast<const uint32_t*>(l.Bits)[size_t(y) * size_t(l.Pitch / 4) + size_t(x)];
  pack.UnlockPage(page);
  return v;
}

}  // namespace

TEST(SpriteTest, LoadBitmapsWritesPixelsBordersAndAlpha) {
  Rig rig;
  TGBitmap colour(3, 2), alpha(3, 2);
  colour.Set(0, 0, 0x102030);
  colour.Set(1, 0, 0xFF00FF);  // the key colour stays out of the page
  colour.Set(2, 0, 0x405060);
  colour.Set(0, 1, 0x708090);
  colour.Set(1, 1, 0xA0B0C0);
  colour.Set(2, 1, 0xD0E0F0);
  // Only the lowest byte is set, and 0x80 still arrives as the texel's alpha, so the mask is read
  // from the low channel.
  alpha.Fill(0x000080);
  alpha.Set(2, 1, 0xFFFFFF);

  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 16, 16, false, false);
  auto s = TGSprite::CreateInPack(pack, 3, 2, false);
  ASSERT_EQ(s->GetFragment(0).PageLeft, 1);
  s->LoadBitmaps(colour, &alpha, false);
  // The border shifts everything by one: picture pixel (x, y) lies at texel (x + 1, y + 1).
  EXPECT_EQ(Texel(pack, 0, 1, 1), 0x80102030u);
  // A key pixel becomes zero in all four channels, even though the mask gives it alpha 0x80.
  EXPECT_EQ(Texel(pack, 0, 2, 1), 0u);
  EXPECT_EQ(Texel(pack, 0, 3, 2), 0xFFD0E0F0u);
  // The border ring repeats the edge pixels.
  EXPECT_EQ(Texel(pack, 0, 0, 0), 0x80102030u);
  // Corner texels of the ring repeat the nearest corner pixel, here (2, 1), so filtering at the
  // edge does not pick up a neighbouring sprite.
  EXPECT_EQ(Texel(pack, 0, 4, 3), 0xFFD0E0F0u);
  EXPECT_EQ(Texel(pack, 0, 0, 2), 0x80708090u);

  // Own pack without border: written one texel up and left, the fragment
  // moved with it, mips made.
  auto own = TGSprite::Create(*rig.Dev, 3, 2, TGPixelFormat::pfA8R8G8B8, true, false, true);
  own->LoadBitmaps(colour, nullptr, true);
  EXPECT_EQ(own->GetFragment(0), (TGSpriteFragment{0, 0, 3, 2, 0, 0, 3, 2, 0}));
  // Without a mask every pixel but the key colour is opaque.
  EXPECT_EQ(Texel(*own->Pack, 0, 0, 0), 0xFF102030u);
  EXPECT_EQ(Texel(*own->Pack, 0, 2, 1), 0xFFD0E0F0u);
}

namespace {

std::string SpriteStream(const TGSprite& s) {
  valuestream::ValueWriter w;
  s.WriteToStream(w);
  return w.Take();
}

}  // namespace

// The three frames cover both stream forms: two sprites that rely on the shared pack, one of them
// with two fragments, and one that carries its own pack and pixels.
TEST(SpriteTest, StreamFormsRoundTrip) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
  TGSequence seq("menu/btn");
  seq.AddFrame(TGSprite::CreateInPack(pack, 300, 100, false));
  seq.AddFrame(TGSprite::CreateInPack(pack, 10, 20, false));
  auto own = TGSprite::Create(*rig.Dev, 30, 20, TGPixelFormat::pfA4R4G4B4, true, false, false);
  TGBitmap b(30, 20);
  b.Fill(0x336699);
  own->LoadBitmaps(b, nullptr, true);
  seq.AddFrame(std::move(own));

  valuestream::ValueWriter w;
  seq.WriteToStream(w);
  const std::string bytes = w.Take();
  // The fragment record is the raw 36-byte form.
  const std::string first = SpriteStream(seq.GetFrame(0));
  // One byte for the own-pack flag, two for the fragment count, two records of 36, then the width
  // and height. The integers vary in length: 300 takes three bytes and 100 takes two.
  ASSERT_EQ(first.size(), 1 + 2 + 72 + 3 + 2);
  int32_t raw[18];
  std::memcpy(raw, first.data() + 3, sizeof raw);
  // A record is nine integers in the struct's order, Top first, so Left is at index 1 and PageLeft
  // at index 5.
  EXPECT_EQ(raw[9 + 1], 254);  // second fragment's Left
  EXPECT_EQ(raw[9 + 5], 1);    // its PageLeft

  valuestream::ValueReader r(bytes);
  auto back = TGSequence::CreateFromStream(*rig.Dev, r, &pack);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(back->Name, "menu/btn");
  ASSERT_EQ(back->FrameCount(), 3);
  EXPECT_EQ(back->GetFrame(0).Fragments, seq.GetFrame(0).Fragments);
  // Frames without their own pack point to the pack passed in. The caller keeps ownership and must
  // keep it alive as long as the sequence.
  EXPECT_EQ(back->GetFrame(0).Pack, &pack);
  EXPECT_TRUE(back->GetFrame(2).OwnsPack);
  valuestream::ValueWriter again;
  back->WriteToStream(again);
  // Equal bytes on rewriting also cover what the checks above leave out, such as the pixels of the
  // frame with its own pack.
  EXPECT_EQ(again.Data(), bytes);
  EXPECT_DOUBLE_EQ(back->GetWidth(), 300);
  EXPECT_DOUBLE_EQ(back->GetHeight(), 100);
  EXPECT_THROW(back->GetFrame(3), std::out_of_range);

  // A page-sized sprite in a pack without border reaches one texel past the
  // page until its pixels are written; its stream still reads back.
  auto full = TGSprite::Create(*rig.Dev, 256, 256, TGPixelFormat::pfA8R8G8B8, true, false, false);
  EXPECT_EQ(full->GetFragment(0).PageRight, 257);
  const std::string fullBytes = SpriteStream(*full);
  valuestream::ValueReader fr(fullBytes);
  // No shared pack is needed here because the stream brings its own.
  EXPECT_EQ(TGSprite::CreateFromStream(*rig.Dev, fr, nullptr)->GetFragment(0), full->GetFragment(0));

  TGSequence empty("none");
  EXPECT_EQ(AnyErrorOf([&] { empty.GetWidth(); }), "TGSequence.GetWidth failed");
  EXPECT_EQ(AnyErrorOf([&] { empty.GetHeight(); }), "TGSequence.GetHeight failed");
}

TEST(SpriteTest, CraftedSpriteStreamsGiveTheirErrors) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 64, 64, false, false);
  auto s = TGSprite::CreateInPack(pack, 100, 30, false);  // two fragments on page 0
  ASSERT_EQ(s->FragmentCount(), 2);
  // Gives the error text of reading the bytes, or an empty string when the sprite reads back
  // without one.
  auto read = [&](const std::string& bytes, TGTexturePack* p) {
    return AnyErrorOf([&] {
      valuestream::ValueReader r(bytes);
      TGSprite::CreateFromStream(*rig.Dev, r, p);
    });
  };
  EXPECT_EQ(read(SpriteStream(*s), &pack), "");
  EXPECT_EQ(read(SpriteStream(*s), nullptr),
            "TGSprite.CreateFromStream: no pack for a sprite without its own");

  struct Case {
    int32_t Field;  // index of the integer changed in fragment 1
    int32_t Value;
    std::string Error;
  };
  // Right 101 passes the sprite's width of 100, and PageRight 70 passes the 64 page. PageTop 2
  // still lies on the page, but the page rectangle no longer has the fragment's height of 30,
  // which is refused with the same message.
  const Case cases[] = {
      {8, 1, "TGSprite.CreateFromStream: fragment 1 on page 1 of 1"},
      {8, -1, "TGSprite.CreateFromStream: fragment 1 on page -1 of 1"},
      {2, 101, "TGSprite.CreateFromStream: fragment 1 outside the sprite"},
      {1, -5, "TGSprite.CreateFromStream: fragment 1 outside the sprite"},
      {6, 70, "TGSprite.CreateFromStream: fragment 1 outside its page"},
      {4, 2, "TGSprite.CreateFromStream: fragment 1 outside its page"},
  };
  for (const Case& c : cases) {
    std::string bytes = SpriteStream(*s);
    const int32_t v = c.Value;
    // Skips the flag and count (3 bytes) and fragment 0 (36 bytes). Field 8, for instance, is at
    // byte 3 + 36 + 32 = 71.
    std::memcpy(&bytes[3 + 36 + size_t(c.Field) * 4], &v, 4);
    EXPECT_EQ(read(bytes, &pack), c.Error) << c.Field;
  }
  // A fragment count beyond the bytes left, a negative size, any cut.
  valuestream::ValueWriter w;
  w.WriteBoolean(false);
  // The 80 bytes that follow hold only two whole records, so the count has to be rejected against
  // the bytes left.
  w.WriteInteger(1000000);
  w.WriteRaw(std::string(80, '\0'));
  EXPECT_NE(read(w.Take(), &pack).find("Invalid count"), std::string::npos);
  valuestream::ValueWriter n;
  n.WriteBoolean(false);
  // With no fragments, the next two integers are the width and height, so the size check is
  // reached directly.
  n.WriteInteger(0);
  n.WriteInteger(-1);
  n.WriteInteger(5);
  EXPECT_EQ(read(n.Take(), &pack), "TGSprite.CreateFromStream: bad size -1x5");
  const std::string good = SpriteStream(*s);
  // Tries each proper prefix, including the empty one. The full length is left out because the
  // uncut stream reads without error.
  for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_NE(read(good.substr(0, cut), &pack), "") << cut;
}
