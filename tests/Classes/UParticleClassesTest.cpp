// The particle kinds with a seeded generator: their looks at chosen ages,
// their lives, the descriptor's curves and faults, the arcs' images, the
// kind tags, and the atlas on the shipped particle pool.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "ShippedGameData.h"
#include "TestSupport.h"
#include "UGSeqPool.h"
#include "UGSprite.h"
#include "UGameData.h"
#include "UParticleClasses.h"

using testsupport::ErrorOf;

namespace {

// The atlas filled with entry i = (i, i + 0.5, i + 1, i + 1.5) / 32, so a
// record tells which image it uses.
struct MarkedAtlas {
  // Marks the global frame table from which the looks take their image. The destructor zeroes it
  // again, so the marks do not reach later tests.
  MarkedAtlas() {
    for (int32_t i = 0; i < UParticleClasses::kFrameCount; ++i)
      UParticleClasses::ParticleFrames[size_t(i)] = {i / 32.0f, (i + 0.5f) / 32, (i + 1) / 32.0f,
                                                     (i + 1.5f) / 32};
  }
  ~MarkedAtlas() { UParticleClasses::ParticleFrames = {}; }
};

// Undoes the marking: a U0 of 7 / 32 gives image 7. The result means something only while a
// MarkedAtlas is alive.
int32_t FrameOf(const TParticleDrawRec& R) {
  return int32_t(std::lround(R.U0 * 32));
}

// The record starts zeroed, so a field that GetDrawRec leaves alone reads as zero and not as stray
// memory.
TParticleDrawRec Look(TAbstractParticle& P) {
  TParticleDrawRec r{};
  P.GetDrawRec(r);
  return r;
}

void ExpectVec(const TGVector3& A, const TGVector3& B) {
  EXPECT_NEAR(A.X, B.X, 1e-4);
  EXPECT_NEAR(A.Y, B.Y, 1e-4);
  EXPECT_NEAR(A.Z, B.Z, 1e-4);
}

TEST(ParticleKinds, AFlameFadesFromYellowToRedAndGrows) {
  MarkedAtlas atlas;
  TBurnParticle flame({1, 2, 3}, 2, 2.0f);
  EXPECT_EQ(flame.Life, 0.5f);
  TParticleDrawRec r = Look(flame);
  EXPECT_EQ(r.Color, 0xFFFFCC00u);  // 3 t is clamped to 1
  EXPECT_EQ(r.HalfSize, 10.0f);     // 5 x Scale
  EXPECT_EQ(FrameOf(r), 2);
  EXPECT_EQ(r.Align, paBillboard);
  // Half of the life of 0.5 is now gone: green has dropped from 0xCC to 0x66, alpha is still full,
  // and the flame has risen at 10 a second, 3 + 2.5 = 5.5.
  ASSERT_TRUE(flame.Update(0.25f));
  r = Look(flame);
  EXPECT_EQ(r.Color, 0xFFFF6600u);
  EXPECT_EQ(r.HalfSize, 20.0f);  // 10 x Scale
  ExpectVec(r.Position, {1, 2, 5.5f});

  // Frames from 5 are smoke: faster up, white fading.
  TBurnParticle smoke({0, 0, 0}, 5, 0.7f);
  // Smoke rises at 20 a second. Both smoke alphas expected in this test fit 2 x share of life left
  // x Scale x Scale: 2 x 0.5 x 0.49 = 0.49 here, and 2 x 1 x 0.25 = 0.5 for the new particle
  // below.
  smoke.Update(0.25f);
  r = Look(smoke);
  ExpectVec(r.Position, {0, 0, 5});
  EXPECT_EQ(r.Color, UGUtils::AlphaColorF(2 * 0.5f * 0.7f * 0.7f));
  EXPECT_FLOAT_EQ(r.HalfSize, 7.0f);

  // A smoke particle is smoke whatever its frame, at its own random turn.
  UGUtils::RandSeed(5);
  TSmokeParticle trail({0, 0, 0}, 1, 0.5f);
  EXPECT_GE(trail.Angle, 0.0f);
  EXPECT_LT(trail.Angle, 6.2831855f);
  r = Look(trail);
  EXPECT_EQ(r.Angle, trail.Angle);
  EXPECT_EQ(r.Color, UGUtils::AlphaColorF(2 * 0.5f * 0.5f));
}

// The plux splash fades in over its first 30 % and out over the rest.
TEST(ParticleKinds, ThePluxFadesInThenOut) {
  MarkedAtlas atlas;
  TPluxParticle p;
  p.Life = 1;
  p.Position = {0, 0, 0};
  p.Velocity = {10, 0, 40};
  p.Angle0 = 1;
  p.AngularSpeed = 2;
  // With a Life of 1 the age is the share of life gone. 0.24 / 0.3 = 0.8 of the fade-in, and 0.2 x
  // 0.8 x 255 = 40.8 rounds to 41. The second update adds up to 0.51, where (1 - 0.51) / 0.7 = 0.7
  // of the fade-out is left.
  p.Update(0.24f);
  TParticleDrawRec r = Look(p);
  EXPECT_EQ(r.Color >> 24, 41u);  // 0.2 x 0.8
  EXPECT_EQ(FrameOf(r), 7);
  EXPECT_FLOAT_EQ(r.HalfSize, 0.24f * 20 + 10);
  EXPECT_FLOAT_EQ(r.Angle, 1 + 2 * 0.24f);
  ExpectVec(r.Position, {2.4f, 0, 40 * 0.24f - 20 * 0.24f * 0.24f});
  p.Update(0.27f);  // r = 0.51
  r = Look(p);
  EXPECT_EQ(r.Color >> 24, 36u);  // 0.2 x 0.7
}

TEST(ParticleKinds, SparksStreakAlongTheirBentPath) {
  MarkedAtlas atlas;
  TSpark s({1, 0, 0}, {100, 0, 0}, 1, -40);
  s.Update(0.5f);
  TParticleDrawRec r = Look(s);
  EXPECT_EQ(r.Align, paStreak);
  EXPECT_EQ(r.HalfSize, 1.0f);
  EXPECT_EQ(r.Color, 0xFFFFFFFFu);
  EXPECT_EQ(FrameOf(r), 8);
  // The fall is gravity x age squared with no half: -40 x 0.25 = -10. Its derivative brings the 2
  // into the direction, (100, 0, -40) x 0.02. The two formulas must change together, or the streak
  // no longer follows the path.
  ExpectVec(r.Position, {51, 0, -10});
  ExpectVec(r.Direction, {2, 0, -0.8f});  // (velocity + up x 2 gravity age) x 0.02

  TTinySpark t({0, 0, 0}, {0, 50, 0}, 0.2f, -40);
  r = Look(t);
  EXPECT_EQ(r.HalfSize, 0.3f);
  ExpectVec(r.Direction, {0, 1, 0});
}

// The custom kinds fade in and out over their life: nothing at birth and
// death, full from a quarter to three quarters.
TEST(ParticleKinds, CustomKindsFollowTheTent) {
  MarkedAtlas atlas;
  TCustomParticle c;
  c.Life = 1;
  c.Color = 0xFF808080u;
  c.HalfSize = 4;
  c.Frame = 15;
  c.Velocity = {0, 10, 0};
  c.AngularSpeed = 2;
  // These are steps, not ages: they add up to 0, 0.25, 0.5, 0.75 and 1.
  const float ages[] = {0, 0.25f, 0.25f, 0.25f, 0.25f};
  // Full alpha comes out as 0xFE and not 0xFF, which fits a product of two bytes divided by 256:
  // 255 x 255 / 256 = 254.
  const uint32_t alphas[] = {0, 0xFE, 0xFE, 0xFE, 0};
  for (int i = 0; i < 5; ++i) {
    c.Update(ages[i]);
    EXPECT_EQ(Look(c).Color >> 24, alphas[i]) << "age " << c.Age;
  }
  // Setting Age back is enough to get the earlier look, since it is worked out from the age and
  // not built up by Update.
  c.Age = 0.5f;
  TParticleDrawRec r = Look(c);
  EXPECT_EQ(FrameOf(r), 15);
  EXPECT_EQ(r.Angle, 1.0f);
  ExpectVec(r.Position, {0, 5, 0});

  // At half its life the puff is half as large again, 10 to 15. It falls by Gravity x age squared,
  // again with no half.
  TSandPuffParticle puff;
  puff.Life = 2;
  puff.Age = 1;
  puff.HalfSize = 10;
  puff.Frame = 18;
  puff.Velocity = {10, 0, 0};
  puff.Gravity = {0, 0, -10};
  r = Look(puff);
  EXPECT_EQ(r.HalfSize, 15.0f);
  ExpectVec(r.Position, {10, 0, -10});
  EXPECT_EQ(r.Color, 0xFEFEFEFEu);  // white modulated by full alpha

  TCustomSpark k;
  k.Life = 1;
  k.Age = 0.5f;
  k.Velocity = {0, 0, 10};
  // SpeedScale multiplies the way travelled, 10 x 0.5 x 2 = 10, but not the streak, which is
  // Velocity x StreakScale = 1.
  k.SpeedScale = 2;
  k.StreakScale = 0.1f;
  k.HalfSize = 2;
  k.Frame = 14;
  r = Look(k);
  EXPECT_EQ(r.Align, paStreak);
  ExpectVec(r.Position, {0, 0, 10});
  ExpectVec(r.Direction, {0, 0, 1});

  TMagnetWaveParticle w;
  w.Life = 1;
  w.Age = 0.5f;
  w.From = {0, 0, 0};
  w.To = {0, 100, 0};
  w.Inward = true;
  r = Look(w);
  EXPECT_EQ(FrameOf(r), 13);
  EXPECT_EQ(r.HalfSize, 15.0f);
  ExpectVec(r.Position, {0, 50, 0});
  EXPECT_EQ(r.Color >> 24, 77u);  // 0.3 at mid-life
}

TEST(ParticleKinds, ALifeOfOneLivesThroughExactlyOneSecond) {
  TSpark s({0, 0, 0}, {0, 0, 0}, 1, 0);
  // A particle dies when its age passes Life, not when it reaches it. A step of 1e-6 still counts
  // at 1, where neighbouring floats are about 1.2e-7 apart.
  EXPECT_TRUE(s.Update(1.0f));
  EXPECT_FALSE(s.Update(1e-6f));
}

TEST(ParticleKinds, ElectricArcsUseOnlyTheFourArcImages) {
  MarkedAtlas atlas;
  UGUtils::RandSeed(1234);
  std::set<int32_t> frames;
  // The sets must be equal, so the draws have to reach each of the four images as well as avoid
  // all others.
  for (int i = 0; i < 10000; ++i) frames.insert(TElectroSpark({0, 0, 0}, {0, 100, 0}, false).Frame);
  EXPECT_EQ(frames, (std::set<int32_t>{9, 10, 11, 12}));

  // Points closer than 40: the offset still lies between the swapped ends.
  for (int i = 0; i < 200; ++i) {
    // The bounds fit a range from 20 to length - 20, whose ends change places below a length of
    // 40: for 10 they are 20 and -10.
    TElectroSpark e({0, 0, 0}, {10, 0, 0}, false);
    EXPECT_GE(e.Offset, -10.0f);
    EXPECT_LE(e.Offset, 20.0f);
  }

  TElectroSpark e({0, 0, 0}, {0, 100, 0}, true);
  EXPECT_GE(e.Life, 0.1f);
  EXPECT_LE(e.Life, 0.2f);
  // These replace the values drawn at random, so that the position can be stated exactly. Life
  // stays random, hence the update by half of it and the use of e.Age below.
  e.Jitter = {0, 0, 0};
  e.Offset = 50;
  e.Speed = 30;
  e.SetTarget({0, 0, 100});
  e.Update(e.Life / 2);
  const TParticleDrawRec r = Look(e);
  EXPECT_EQ(r.Align, paStreak);
  EXPECT_EQ(r.HalfSize, 3.0f);
  EXPECT_EQ(FrameOf(r), e.Frame);
  ExpectVec(r.Position, {0, 0, 50 - e.Age * 30});  // towards the new target, backwards
  ExpectVec(r.Direction, {0, 0, 20});
  EXPECT_NEAR(double(r.Color >> 24), 127.5, 1);
}

TEST(ParticleKinds, EveryKindCarriesItsTag) {
  std::vector<std::pair<std::unique_ptr<TAbstractParticle>, TParticleKind>> all;
  all.emplace_back(std::make_unique<TBurnParticle>(TGVector3{}, 0, 1.0f), TParticleKind::ptBurn);
  all.emplace_back(std::make_unique<TSmokeParticle>(TGVector3{}, 0, 1.0f), TParticleKind::ptSmoke);
  all.emplace_back(std::make_unique<TPluxParticle>(), TParticleKind::ptPlux);
  all.emplace_back(std::make_unique<TSpark>(TGVector3{}, TGVector3{}, 1.0f, 0.0f), TParticleKind::ptSpark);
  all.emplace_back(std::make_unique<TTinySpark>(TGVector3{}, TGVector3{}, 1.0f, 0.0f),
                   TParticleKind::ptTinySpark);
  all.emplace_back(std::make_unique<TElectroSpark>(TGVector3{}, TGVector3{0, 50, 0}, false),
                   TParticleKind::ptElectroSpark);
  all.emplace_back(std::make_unique<TCustomSpark>(), TParticleKind::ptCustomSpark);
  all.emplace_back(std::make_unique<TCustomParticle>(), TParticleKind::ptCustomParticle);
  all.emplace_back(std::make_unique<TCustomGravityParticle>(), TParticleKind::ptCustomGravityParticle);
  all.emplace_back(std::make_unique<TSandPuffParticle>(), TParticleKind::ptSandPuff);
  all.emplace_back(std::make_unique<TMagnetWaveParticle>(), TParticleKind::ptMagnetWave);
  all.emplace_back(std::make_unique<TDescriptedParticle>(nullptr), TParticleKind::ptDescripted);
  for (const auto& [p, kind] : all) EXPECT_EQ(p->Kind(), kind);
}

// ------------------------------------------------------------ descriptors

IGXMLNodePtr Desc(const std::string& Body) {
  return UGXML::LoadXML("<ParticleDescriptor Name=\"Test\">" + Body + "</ParticleDescriptor>");
}

// The second Color is all black, so reading it by mistake would show as zeros. Byte values (128,
// 255) stand beside fractions (1 and 0,5), and the decimals are written with a comma.
const std::string kGoodBody =
    "<Color><Key T=\"0\" R=\"128\" G=\"1\" B=\"0,5\"/><Key T=\"1\" R=\"128\" G=\"1\" B=\"0,5\"/></Color>"
    "<Color><Key T=\"0\" R=\"0\" G=\"0\" B=\"0\"/><Key T=\"1\" R=\"0\" G=\"0\" B=\"0\"/></Color>"
    "<Alpha><Key T=\"0\" A=\"255\"/><Key T=\"1\" A=\"0\"/></Alpha>"
    "<Scale><Key T=\"0\" V=\"2\"/><Key T=\"0,5\" V=\"4\"/><Key T=\"1\" V=\"2\"/></Scale>";

TEST(ParticleDescriptors, ColoursAboveOneAreBytesAndOnlyTheFirstElementCounts) {
  const TParticleDesc d(Desc(kGoodBody));
  EXPECT_NEAR(d.Red.GetP(0.3), 0.502, 1e-3);  // 128 / 255
  EXPECT_EQ(d.Green.GetP(0.3), 1.0);          // 1 is a fraction, not 1 / 255
  EXPECT_EQ(d.Blue.GetP(0.3), 0.5);
  EXPECT_EQ(d.Alpha.GetP(0), 1.0);
  EXPECT_EQ(d.Size.GetP(0.5), 4.0);  // V unchanged

  MarkedAtlas atlas;
  TDescriptedParticle p(&d);
  p.Life = 2;
  p.Age = 1;
  p.SizeScale = 10;
  p.AlphaScale = 0.5f;
  p.Frame = 16;
  p.Position = {400, 300, 0.5f};
  p.Velocity = {10, 0, 0};
  p.Acceleration = {0, 20, 0};
  p.Angle0 = 1;
  p.AngularSpeed = 1;
  // The curves are read at the share of life gone, 1 / 2, while the motion uses the age itself:
  // size 4 x 10, angle 1 + 1, y = 300 + 20 x 1 squared. Red 0.502 and blue 0.5 both become 0x80.
  const TParticleDrawRec r = Look(p);
  EXPECT_EQ(FrameOf(r), 16);
  EXPECT_EQ(r.HalfSize, 40.0f);
  EXPECT_EQ(r.Angle, 2.0f);
  ExpectVec(r.Position, {410, 320, 0.5f});
  EXPECT_EQ(r.Color & 0xFFFFFF, 0x80FF80u);
  // Alpha is taken from the curve itself, so the check holds however the curve runs between its
  // keys.
  EXPECT_NEAR(double(r.Color >> 24), 255 * 0.5 * d.Alpha.GetP(0.5), 1);
}

TEST(ParticleDescriptors, AMissingElementOrAShortCurveIsAConfigurationError) {
  const std::string color =
      "<Color><Key T=\"0\" R=\"1\" G=\"1\" B=\"1\"/><Key T=\"1\" R=\"1\" G=\"1\" B=\"1\"/></Color>";
  const std::string alpha = "<Alpha><Key T=\"0\" A=\"1\"/><Key T=\"1\" A=\"1\"/></Alpha>";
  const std::string scale = "<Scale><Key T=\"0\" V=\"1\"/><Key T=\"1\" V=\"1\"/></Scale>";
  // Each body has a single fault, and the whole message is compared. A key with no T fails with a
  // message that, unlike the others, names neither the descriptor nor the element.
  const struct {
    std::string Body, Error;
  } cases[] = {
      {alpha + scale, "TParticleDesc.Create: ParticleDescriptor \"Test\": element \"Color\" is missing"},
      {color + scale, "TParticleDesc.Create: ParticleDescriptor \"Test\": element \"Alpha\" is missing"},
      {color + alpha, "TParticleDesc.Create: ParticleDescriptor \"Test\": element \"Scale\" is missing"},
      {color + alpha + "<Scale><Key T=\"0\" V=\"1\"/></Scale>",
       "TParticleDesc.Create: ParticleDescriptor \"Test\": element \"Scale\" needs keys at two times at "
       "least"},
      // Two keys at one time are one key.
      {color + "<Alpha><Key T=\"0,5\" A=\"1\"/><Key T=\"0,5\" A=\"0\"/></Alpha>" + scale,
       "TParticleDesc.Create: ParticleDescriptor \"Test\": element \"Alpha\" needs keys at two times at "
       "least"},
      {color + "<Alpha/>" + scale,
       "TParticleDesc.Create: ParticleDescriptor \"Test\": element \"Alpha\" needs keys at two times at "
       "least"},
      {"<Color><Key R=\"1\" G=\"1\" B=\"1\"/></Color>" + alpha + scale, "Attribute \"T\" not found failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { TParticleDesc d(Desc(c.Body)); }), c.Error) << c.Body;
}

// ------------------------------------------------------------ the atlas

TEST(ParticleAtlas, ARectangleIsDividedByItsOwnPageSize) {
  testsupport::RecordingRig rig;
  rig.Dev->Initialize(TGDeviceParamsRec{});
  // The page's width and height differ, so dividing by the wrong one would show.
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 128, false, false);
  // The second of two sprites, away from the page's corner.
  const auto a = TGSprite::CreateInPack(pack, 32, 16, false);
  // A sprite in the corner has left and top at 0, where every divisor gives the same result, so
  // the second sprite is the one measured.
  const auto b = TGSprite::CreateInPack(pack, 32, 16, false);
  ASSERT_NE(a->GetFragment(0), b->GetFragment(0));
  const TGSpriteFragment f = b->GetFragment(0);
  const TParticleFrameRec r = UParticleClasses::FrameRect(*b);
  EXPECT_EQ(r.U0, f.PageLeft / 256.0f);
  EXPECT_EQ(r.V0, f.PageTop / 128.0f);
  EXPECT_EQ(r.U1, f.PageRight / 256.0f);
  EXPECT_EQ(r.V1, f.PageBottom / 128.0f);
  EXPECT_GT(r.U0 + r.V0, 0.0f);
}

TEST(ParticleAtlas, TheShippedPoolHoldsEveryImageOnItsFirstPage) {
  testsupport::ShippedGameData shipped("shippedparticles");
  auto& gd = shipped.Game;
  TGSeqPool& pool = gd->Resources->GetSeqPool("Particles");
  ASSERT_GE(pool.Pack->PageCount(), 1);
  EXPECT_EQ(pool.Pack->GetPage(0)->Width(), 512);
  EXPECT_EQ(pool.Pack->GetPage(0)->Height(), 512);
  // Fills the same global table that MarkedAtlas marks, this time from the shipped images, which
  // is why it is cleared at the end.
  UParticleClasses::InitParticleFrames(*gd->Resources);
  std::set<std::tuple<float, float>> corners;
  for (int32_t i = 0; i < UParticleClasses::kFrameCount; ++i) {
    SCOPED_TRACE(UParticleClasses::kFrameSequences[size_t(i)]);
    const TGSequence& seq = gd->GetSequence(UParticleClasses::kFrameSequences[size_t(i)]);
    const TGSprite& sprite = seq.GetFrame(0);
    EXPECT_EQ(sprite.Pack, pool.Pack.get());
    // The sizes below are divided by 512, the side of page 0, and so hold only for images on that
    // page: 64 pixels span 0.125.
    EXPECT_EQ(sprite.GetFragment(0).Page, 0);
    EXPECT_LE(sprite.Width, 64);
    EXPECT_LE(sprite.Height, 64);
    const TParticleFrameRec& r = UParticleClasses::ParticleFrames[size_t(i)];
    EXPECT_NEAR(r.U1 - r.U0, sprite.Width / 512.0f, 1e-6);
    EXPECT_NEAR(r.V1 - r.V0, sprite.Height / 512.0f, 1e-6);
    EXPECT_GE(r.U0, 0.0f);
    EXPECT_LE(r.U1, 1.0f);
    EXPECT_LE(r.V1, 1.0f);
    // Equal corners fall together in the set, so its size reaches kFrameCount only if no two
    // images share a place.
    corners.insert({r.U0, r.V0});
  }
  EXPECT_EQ(corners.size(), size_t(UParticleClasses::kFrameCount));  // nineteen different images
  UParticleClasses::ParticleFrames = {};
}

}  // namespace
