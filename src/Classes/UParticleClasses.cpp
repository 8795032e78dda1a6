/*
 * Turns a particle's age into a draw record: texture rectangle, place, size, angle and colour.
 * InitParticleFrames first fills the shared ParticleFrames table, which SetFrame then reads on
 * every draw. Update only advances Age, so Position and Velocity keep their values from birth and
 * GetDrawRec computes the path afresh from them. Plain or Streak writes the rest of the record,
 * and derived kinds let their base fill it before changing single fields. Pulls are added as
 * factor times Age squared, so the real acceleration is twice the stored number. TParticleDesc
 * loads the curves that TDescriptedParticle samples.
 */
#include "UParticleClasses.h"

#include <cmath>

#include "UGResManager.h"
#include "UGSprite.h"

namespace UParticleClasses {

// The position in this list is the frame number, so entries may not be reordered or inserted
// without changing the kFrame constants. Bare numbers rely on it too: TBurnParticle treats 5 and
// up as smoke, and TElectroSpark draws a random number that rounds to 9..12, the four electro
// images.
const std::array<const char*, kFrameCount> kFrameSequences = {
    "effects/particles/flame0",       "effects/particles/flame1",     "effects/particles/flame2",
    "effects/particles/flame3",       "effects/particles/Fire2",      "effects/particles/Smoke1",
    "effects/particles/Smoke2",       "effects/particles/FX_Plux",    "effects/particles/spark",
    "effects/particles/electro1",     "effects/particles/electro2",   "effects/particles/electro3",
    "effects/particles/electro4",     "effects/particles/MagnetWave", "effects/particles/diam",
    "effects/particles/krug",         "effects/particles/star",       "effects/particles/star2",
    "effects/particles/CellCrashDust"};

// All zero until InitParticleFrames has run. ParticleFrame checks only the index, so an earlier
// draw raises nothing and gets an empty rectangle.
std::array<TParticleFrameRec, kFrameCount> ParticleFrames{};

// The rectangles are copied out, so this must run again if the images move to other pages. If
// GetSeq raises midway, the entries before that one are already replaced.
void InitParticleFrames(const TGResManager& Manager) {
  for (int32_t i = 0; i < kFrameCount; ++i)
    ParticleFrames[size_t(i)] = FrameRect(Manager.GetSeq(kFrameSequences[size_t(i)]).GetFrame(0));
}

TParticleFrameRec FrameRect(const TGSprite& Sprite) {
  const TGSpriteFragment f = Sprite.GetFragment(0);
  // The page's own size: a pool of other pages than 512 still maps right.
  const IGTexturePtr page = Sprite.Pack->GetPage(f.Page);
  // Converted to float so that the divisions below are not integer ones: a left edge of 128 on a
  // page 512 wide gives U0 = 0.25.
  const float w = float(page->Width()), h = float(page->Height());
  return {float(f.PageLeft) / w, float(f.PageTop) / h, float(f.PageRight) / w, float(f.PageBottom) / h};
}

namespace {

// Out of the way of the look-up, which every particle makes every frame.
[[noreturn]] void BadFrame(int32_t Frame) {
  UGUtils::RaiseError("UParticleClasses.ParticleFrame",
                      "frame " + UGUtils::IntToStr(Frame) + " is outside the particle images 0..18");
}

}  // namespace

// The result refers into ParticleFrames itself, so a later InitParticleFrames changes what a kept
// reference shows.
const TParticleFrameRec& ParticleFrame(int32_t Frame) {
  if (Frame < 0 || Frame >= kFrameCount) BadFrame(Frame);
  return ParticleFrames[size_t(Frame)];
}

}  // namespace UParticleClasses

namespace {

using UGUtils::AlphaColorF;
using UGUtils::MakeColorF;
using UGUtils::ModulateColor;
using UGUtils::Vec3AddScaled;

constexpr TGVector3 kUp{0, 0, 1};

// A billboard of no turn and no streak, the most common look.
void Plain(TParticleDrawRec& Rec, const TGVector3& Position, float HalfSize, uint32_t Color,
           float Angle = 0) {
  Rec.Position = Position;
  Rec.HalfSize = HalfSize;
  Rec.Angle = Angle;
  Rec.Color = Color;
  // Cleared along with Align, so a record last filled by Streak carries no old direction into a
  // billboard.
  Rec.Direction = {0, 0, 0};
  Rec.Align = paBillboard;
}

void Streak(TParticleDrawRec& Rec, const TGVector3& Position, float HalfSize, uint32_t Color,
            const TGVector3& Direction) {
  Rec.Position = Position;
  Rec.HalfSize = HalfSize;
  Rec.Angle = 0;
  Rec.Color = Color;
  Rec.Direction = Direction;
  Rec.Align = paStreak;
}

}  // namespace

// ------------------------------------------------------------ life time

bool TBaseLifeTimeParticle::Update(float Dt) {
  // Age is tested after the step and equality still counts as alive, so a particle can be drawn at
  // RelAge 1 but not beyond it. With Life left at 0, the first step of positive length ends it.
  Age += Dt;
  return Age <= Life;
}

float TBaseLifeTimeParticle::Tent() const {
  // Climbs in a straight line to 2 at half life and back: a relative age of 0.1 gives 0.4, 0.25
  // gives 1 and 0.5 gives 2. Callers that want a lower peak scale it, as TMagnetWaveParticle does
  // with 0.15, for a top of 0.3.
  return (0.5f - std::fabs(RelAge() - 0.5f)) * 4;
}

void TBaseLifeTimeParticle::SetFrame(TParticleDrawRec& Rec, int32_t Frame) {
  const TParticleFrameRec& f = UParticleClasses::ParticleFrame(Frame);
  Rec.U0 = f.U0;
  Rec.V0 = f.V0;
  Rec.U1 = f.U1;
  Rec.V1 = f.V1;
}

// ------------------------------------------------------------ fire and smoke

TBurnParticle::TBurnParticle(const TGVector3& APosition, int32_t AFrame, float AScale)
    : TBurnParticle(TParticleKind::ptBurn, APosition, AFrame, AScale) {}

// Lets a derived kind pass its own tag while sharing the half-second life set here.
TBurnParticle::TBurnParticle(TParticleKind Kind, const TGVector3& APosition, int32_t AFrame, float AScale)
    : TBaseLifeTimeParticle(Kind), Frame(AFrame), Position(APosition), Scale(AScale) {
  Life = 0.5f;
}

// Over the half second the puff climbs 10 units and its half size grows from 5 to 15 times Scale.
// Scale also enters the alpha squared, so small puffs are fainter: at Scale 0.5 the alpha starts
// at 0.5 instead of 2.
void TBurnParticle::SmokeRec(TParticleDrawRec& Rec) const {
  const float t = 1 - RelAge();
  SetFrame(Rec, Frame);
  Plain(Rec, Vec3AddScaled(Position, kUp, Age * 20), (Age * 20 + 5) * Scale,
        AlphaColorF(2 * t * Scale * Scale));
}

void TBurnParticle::GetDrawRec(TParticleDrawRec& Rec) {
  if (Frame >= UParticleClasses::kFrameFirstSmoke) return SmokeRec(Rec);
  const float t = 1 - RelAge();
  SetFrame(Rec, Frame);
  // Green falls from 0.8 to 0 while red stays full, which shifts yellow to red. The alpha factor 3
  // * t stays at 1 or more for the first two thirds of the life, so the fade belongs to the last
  // third.
  Plain(Rec, Vec3AddScaled(Position, kUp, Age * 10), (Age * 20 + 5) * Scale,
        MakeColorF(1, 0.8f * t, 0, 3 * t));
}

TSmokeParticle::TSmokeParticle(const TGVector3& APosition, int32_t AFrame, float AScale)
    : TBurnParticle(TParticleKind::ptSmoke, APosition, AFrame, AScale),
      Angle(UGUtils::RandomRange(0, 6.2831855f)) {}

void TSmokeParticle::GetDrawRec(TParticleDrawRec& Rec) {
  // Calls SmokeRec directly rather than the base GetDrawRec, so a flame image also gets the smoke
  // look. The angle must follow, because Plain has just set it to 0.
  SmokeRec(Rec);
  Rec.Angle = Angle;
}

// ------------------------------------------------------------ plux

void TPluxParticle::GetDrawRec(TParticleDrawRec& Rec) {
  const float r = RelAge();
  const TGVector3 p = Vec3AddScaled(Vec3AddScaled(Position, Velocity, Age), kUp, -20 * Age * Age);
  // Rises over the first 30 % of the life and falls over the remaining 70 %. Relative ages of 0.15
  // and 0.65 both give 0.5, hence an alpha of 0.1; the peak is 0.2.
  const float fade = r < 0.3f ? r / 0.3f : 1 - (r - 0.3f) / 0.7f;
  SetFrame(Rec, UParticleClasses::kFramePlux);
  Plain(Rec, p, r * 20 + 10, AlphaColorF(0.2f * fade), Angle0 + AngularSpeed * Age);
}

// ------------------------------------------------------------ sparks

TSpark::TSpark(const TGVector3& APosition, const TGVector3& AVelocity, float ALife, float AGravity)
    : TSpark(TParticleKind::ptSpark, APosition, AVelocity, ALife, AGravity) {}

TSpark::TSpark(TParticleKind Kind, const TGVector3& APosition, const TGVector3& AVelocity, float ALife,
               float AGravity)
    : TBaseLifeTimeParticle(Kind), Position(APosition), Velocity(AVelocity), Gravity(AGravity) {
  Life = ALife;
}

void TSpark::GetDrawRec(TParticleDrawRec& Rec) {
  const TGVector3 p = Vec3AddScaled(Vec3AddScaled(Position, Velocity, Age), kUp, Gravity * Age * Age);
  // The derivative of the position above, so the streak follows the curved path instead of the
  // launch direction. A speed of 100 gives a direction vector 2 long. Gravity acts along +Z, so a
  // falling spark needs a negative value.
  const TGVector3 d = UGUtils::Vec3Scale(Vec3AddScaled(Velocity, kUp, 2 * Gravity * Age), 0.02f);
  SetFrame(Rec, UParticleClasses::kFrameSpark);
  Streak(Rec, p, 1.0f, AlphaColorF(1), d);
}

TTinySpark::TTinySpark(const TGVector3& APosition, const TGVector3& AVelocity, float ALife, float AGravity)
    : TSpark(TParticleKind::ptTinySpark, APosition, AVelocity, ALife, AGravity) {}

void TTinySpark::GetDrawRec(TParticleDrawRec& Rec) {
  // The base writes its own half size of 1, so the thinner one has to be set after this call.
  TSpark::GetDrawRec(Rec);
  Rec.HalfSize = 0.3f;
}

// ------------------------------------------------------------ electric arcs

TElectroSpark::TElectroSpark(const TGVector3& From, const TGVector3& To, bool AReverse)
    : TBaseLifeTimeParticle(TParticleKind::ptElectroSpark), Start(From), Target(To), Reverse(AReverse) {
  // The draws in this order, so a seeded run repeats.
  Frame = int32_t(UGUtils::Round(UGUtils::RandomRange(8.6f, 12.4f)));
  // Points closer than 40 swap the range's ends; the offset still lies between them.
  Offset = UGUtils::RandomRange(20, UGUtils::Vec3Length(UGUtils::Vec3Sub(From, To)) - 20);
  // With at most 0.2 seconds at a speed of at most 40, an arc moves no more than 8 units from
  // Offset.
  Life = UGUtils::RandomRange(0.1f, 0.2f);
  Jitter.X = UGUtils::RandomRange(-5, 5);
  Jitter.Y = UGUtils::RandomRange(-5, 5);
  Jitter.Z = UGUtils::RandomRange(-5, 5);
  Speed = UGUtils::RandomRange(20, 40);
}

void TElectroSpark::GetDrawRec(TParticleDrawRec& Rec) {
  // The aim is rebuilt on every draw, so SetTarget bends a living arc at once, while Jitter keeps
  // the same miss throughout its life.
  TGVector3 d = UGUtils::Vec3Sub(UGUtils::Vec3Add(Target, Jitter), Start);
  // Made unit length so that Offset and Age * Speed count as distances from Start, and the streak
  // vector below is 20 long whatever the gap.
  UGUtils::Vec3Normalize(d);
  const float x = Reverse ? Offset - Age * Speed : Offset + Age * Speed;
  SetFrame(Rec, Frame);
  Streak(Rec, Vec3AddScaled(Start, d, x), 3.0f, AlphaColorF(1 - RelAge()), UGUtils::Vec3Scale(d, 20));
}

// ------------------------------------------------------------ custom kinds

void TCustomSpark::GetDrawRec(TParticleDrawRec& Rec) {
  SetFrame(Rec, Frame);
  // SpeedScale governs the travel and StreakScale the drawn length, both from the same Velocity.
  // Either left at its default of 0 gives a spark that stands still or has no length.
  Streak(Rec, Vec3AddScaled(Position, Velocity, SpeedScale * Age), HalfSize,
         ModulateColor(Color, AlphaColorF(Tent())), UGUtils::Vec3Scale(Velocity, StreakScale));
}

void TCustomParticle::GetDrawRec(TParticleDrawRec& Rec) {
  SetFrame(Rec, Frame);
  Plain(Rec, Vec3AddScaled(Position, Velocity, Age), HalfSize, ModulateColor(Color, AlphaColorF(Tent())),
        AngularSpeed * Age);
}

void TCustomGravityParticle::GetDrawRec(TParticleDrawRec& Rec) {
  TCustomParticle::GetDrawRec(Rec);
  // Added to the position the base has just computed. A Gravity of {0, 0, -10} lowers the particle
  // by 40 after 2 seconds.
  Rec.Position = Vec3AddScaled(Rec.Position, Gravity, Age * Age);
}

void TSandPuffParticle::GetDrawRec(TParticleDrawRec& Rec) {
  TCustomGravityParticle::GetDrawRec(Rec);
  // Starts from the field, not from Rec.HalfSize, and adds 10 units over the life whatever the
  // starting size.
  Rec.HalfSize = HalfSize + RelAge() * 10;
}

void TMagnetWaveParticle::GetDrawRec(TParticleDrawRec& Rec) {
  const float r = RelAge();
  SetFrame(Rec, UParticleClasses::kFrameMagnetWave);
  // Moves evenly from From to To by the share of life gone, while the half size runs from 20 to 10
  // when Inward and from 10 to 20 otherwise.
  Plain(Rec, Vec3AddScaled(From, UGUtils::Vec3Sub(To, From), r), Inward ? 20 - 10 * r : 10 + 10 * r,
        AlphaColorF(Tent() * 0.15f), Angle);
}

// ------------------------------------------------------------ descriptors

namespace {

// The keys of the first child Element of Node into the curves: Attrs[k] of
// each "Key" goes into Curves[k] at its "T"; Bytes: values above 1 are byte
// values.
void ReadCurves(const IGXMLNode& Node, const char* Element, std::initializer_list<const char*> Attrs,
                std::initializer_list<TGCatmullRom*> Curves, bool Bytes) {
  // Used only to make error texts point at the right descriptor; a node without a name still
  // loads.
  const std::string name = Node.GetStringDef("Name", "");
  const std::string what = name.empty() ? std::string() : "ParticleDescriptor \"" + name + "\": ";
  const IGXMLCollectionPtr found = Node.GetCollection(Element);
  // Must come before Item(0) below, which needs at least one element.
  if (found->Count() == 0)
    UGUtils::RaiseError("TParticleDesc.Create", what + "element \"" + Element + "\" is missing");
  const IGXMLCollectionPtr keys = found->Item(0)->GetCollection("Key");
  for (int32_t i = 0; i < keys->Count(); ++i) {
    const IGXMLNodePtr key = keys->Item(i);
    const double t = key->GetFloat("T");
    // Attrs and Curves are walked in step, so both lists need the same length and order.
    auto curve = Curves.begin();
    for (const char* attr : Attrs) {
      double v = key->GetFloat(attr);
      // Decided for each value on its own: 255 becomes 1 and 51 becomes 0.2, but 1 stays full
      // strength rather than 1/255.
      if (Bytes && v > 1) v /= 255;
      (*curve++)->SetKey(t, v);
    }
  }
  for (TGCatmullRom* c : Curves)
    if (c->Keys.size() < 2)
      UGUtils::RaiseError("TParticleDesc.Create",
                          what + "element \"" + Element + "\" needs keys at two times at least");
}

}  // namespace

// Only the sizes are read without the byte rule, so a Scale value of 20 stays 20.
TParticleDesc::TParticleDesc(const IGXMLNodePtr& Node) {
  ReadCurves(*Node, "Color", {"R", "G", "B"}, {&Red, &Green, &Blue}, true);
  ReadCurves(*Node, "Alpha", {"A"}, {&Alpha}, true);
  ReadCurves(*Node, "Scale", {"V"}, {&Size}, false);
}

void TDescriptedParticle::GetDrawRec(TParticleDrawRec& Rec) {
  // Curves are sampled by relative age but motion uses Age in seconds, so a longer life stretches
  // the colours and lets the particle travel further.
  const double r = RelAge();
  const TGVector3 p = Vec3AddScaled(Vec3AddScaled(Position, Velocity, Age), Acceleration, Age * Age);
  SetFrame(Rec, Frame);
  Plain(Rec, p, float(Desc->Size.GetP(r)) * SizeScale,
        MakeColorF(float(Desc->Red.GetP(r)), float(Desc->Green.GetP(r)), float(Desc->Blue.GetP(r)),
                   float(Desc->Alpha.GetP(r)) * AlphaScale),
        Angle0 + AngularSpeed * Age);
}
