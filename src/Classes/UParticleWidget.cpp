/*
 * Particle widgets that launch fireworks, dialog sparkles and menu trails into one TParticleSystem
 * per widget. An effect looks up its descriptors with GetDescriptor, draws random values into a
 * TSparkleRec, and MakeParticle turns that into a particle handed over through AddParticle.
 * Particles keep raw pointers into the widget's Descriptors, which therefore has to outlive them.
 * Each frame Update emits what is due and steps the system by FrameTime, and DrawSelf draws it.
 * The game widget emits on dialogs and a firework countdown, the menu widget at a steady rate.
 */
#include "UParticleWidget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "UGAppData.h"
#include "UGameData.h"
#include "UUtils.h"

using UGUtils::RandomRange;

const TGWidgetClass TWidParticles::Class{"Particles", &CreateWidget<TWidParticles>};
const TGWidgetClass TGameWidParticles::Class{"GameParticles", &CreateWidget<TGameWidParticles>};
const TGWidgetClass TMenuWidParticles::Class{"MenuParticles", &CreateWidget<TMenuWidParticles>};

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The images of the atlas the widgets draw: "star" and "star2".
constexpr int32_t kFrameStar = 16, kFrameStar2 = 17;

// A random direction of the screen plane.
TGVector3 Direction(float Speed) {
  // The vector's length is exactly Speed; only the heading is random.
  const float a = RandomRange(0, 2 * kPi);
  return {std::cos(a) * Speed, std::sin(a) * Speed, 0};
}

// One particle of the table's columns; the rest as every widget particle
// has it (z 0.5, no vertical speed).
struct TSparkleRec {
  // Filled by position in the calls below, so the order of the fields matters: swapping two
  // neighbouring floats still compiles and quietly changes the look.
  const TParticleDesc* Desc;
  float Life;
  TGVector2 Position;
  TGVector3 Velocity;
  float AngularSpeed;
  float Angle0;
  TGVector2 Acceleration;
  float SizeScale;
  float AlphaScale;
  int32_t Frame;
};

std::unique_ptr<TDescriptedParticle> MakeParticle(const TSparkleRec& R) {
  auto p = std::make_unique<TDescriptedParticle>(R.Desc);
  p->Life = R.Life;
  p->Position = {R.Position.X, R.Position.Y, 0.5f};
  p->Velocity = R.Velocity;
  p->AngularSpeed = R.AngularSpeed;
  p->Angle0 = R.Angle0;
  p->Acceleration = {R.Acceleration.X, R.Acceleration.Y, 0};
  p->SizeScale = R.SizeScale;
  p->AlphaScale = R.AlphaScale;
  p->Frame = R.Frame;
  return p;
}

// The pulls and the speed of the orange burst of a firework: the free one
// about the screen's centre falls harder than those of the series.
struct TFireworkLook {
  // The pulls become Y accelerations, with positive Y pointing down the screen. They count times
  // Age squared, so an orange particle with a pull of 200 has dropped 200 units at the end of its
  // one second, while a pull of 0 leaves a sparkle flying straight.
  float OrangeSpeedMax;
  float OrangePull, BlowPull, SparklePull;
};
constexpr TFireworkLook kCentreFirework{500, 200, 100, 50};
constexpr TFireworkLook kSeriesFirework{400, 20, 20, 0};

}  // namespace

// ------------------------------------------------------------ TWidParticles

TWidParticles::TWidParticles(TGAppData* AppData) : TGWidget(AppData) {
  ZV_ASSERT(AppData);
  System = std::make_unique<TParticleSystem>(*AppData, UParticleWidget::kCapacity, "Particles", psPoolPage,
                                             bmIntense);
  // Without a game DescriptorSource stays empty: the widget can still be built, but the first
  // GetDescriptor call raises.
  if (const TGameData* game = UGameData::FindGame(AppData)) DescriptorSource = game->FGameConfig;
}

TWidParticles::~TWidParticles() {
  // The particles point at the descriptors: they go first.
  System.reset();
  Descriptors.clear();
}

// Emission, the firework countdown and particle motion all take their step from here, so they stay
// on one clock.
float TWidParticles::FrameTime() const {
  return float(AppData->InterfaceTimer->Delta);
}

void TWidParticles::Update(int32_t Counter, const TGInputState& Input) {
  TGWidget::Update(Counter, Input);
  System->Update(FrameTime());
}

void TWidParticles::DrawSelf() {
  TGWidget::DrawSelf();
  System->Draw({0, 0, 0}, {90, -90, 0});
}

// Each name is parsed once and kept until the widget is destroyed. The map owns the descriptor
// through a pointer, so the address handed to particles holds as more names are added. If creation
// raises, nothing is stored and the next call tries again.
const TParticleDesc* TWidParticles::GetDescriptor(const std::string& Name) {
  auto it = Descriptors.find(Name);
  if (it == Descriptors.end()) it = Descriptors.emplace(Name, CreateParticleDesc(Name)).first;
  return it->second.get();
}

std::unique_ptr<TParticleDesc> TWidParticles::CreateParticleDesc(const std::string& Name) const {
  if (DescriptorSource) {
    const IGXMLCollectionPtr all = DescriptorSource->GetCollection("ParticleDescriptor");
    for (int32_t i = 0; i < all->Count(); ++i) {
      const IGXMLNodePtr n = all->Item(i);
      // The first descriptor with the name wins; later duplicates are ignored.
      if (n->GetStringDef("Name", "") == Name) return std::make_unique<TParticleDesc>(n);
    }
  }
  UGUtils::RaiseError("TWidParticles.CreateParticleDesc", Name + " not found");
}

namespace {

void Burst(TWidParticles& W, const TGVector2& At, const TFireworkLook& Look) {
  // All three are fetched before the loop, so a missing descriptor raises before any particle of
  // the burst is added.
  const TParticleDesc* orange = W.GetDescriptor("Orange");
  const TParticleDesc* blow = W.GetDescriptor("Blow");
  const TParticleDesc* sparkle = W.GetDescriptor("Sparkle");
  constexpr float up = kPi / 2;
  for (int32_t i = 0; i < UParticleWidget::kFireworkBursts; ++i) {
    {
      // The random draws come in a fixed order: life where it varies, speed, heading, then spin
      // inside the braces, which evaluate left to right. Moving one changes what a seeded run
      // shows.
      const float life = 1;
      const TGVector3 v = Direction(RandomRange(300, Look.OrangeSpeedMax));
      W.AddParticle(MakeParticle(
          {orange, life, At, v, RandomRange(-5, 5), up, {0, Look.OrangePull}, 10, 1, kFrameStar}));
    }
    {
      const float life = RandomRange(1, 1.5f);
      const TGVector3 v = Direction(RandomRange(180, 220));
      W.AddParticle(
          MakeParticle({blow, life, At, v, RandomRange(-5, 5), up, {0, Look.BlowPull}, 30, 1, kFrameStar2}));
    }
    {
      const float life = RandomRange(2, 3);
      const TGVector3 v = Direction(RandomRange(100, 200));
      W.AddParticle(MakeParticle(
          {sparkle, life, At, v, RandomRange(-5, 5), up, {0, Look.SparklePull}, 5, 1, kFrameStar}));
    }
  }
}

}  // namespace

void TWidParticles::Firework() {
  Burst(*this, {400, 300}, kCentreFirework);
}

void TWidParticles::FireworkAt(const TGVector2& Point) {
  Burst(*this, Point, kSeriesFirework);
}

// ------------------------------------------------------------ TGameWidParticles

TGameWidParticles::TGameWidParticles(TGAppData* AppData) : TWidParticles(AppData) {
  // Borrowed from the game. With no game it is left unset, and Update then skips the dialog
  // sparkles.
  if (TGameData* game = UGameData::FindGame(AppData)) Intervals = &game->IntervalTimers();
}

void TGameWidParticles::StartFireworks() {
  // Counts down in Update, where the three shots fire once more than 0.3, 0.8 and 1.2 seconds have
  // passed. A call during a running series starts it over with all three shots armed.
  FireworksTimer = 2.0f;
  Firework1 = Firework2 = Firework3 = true;
}

bool TGameWidParticles::DialogOpen(const std::string& Name) const {
  const TGWidget& d = GetSibling(Name);
  // A dialog that still has a CurrentEffect does not count as open, so sparkles wait until it is
  // gone.
  return d.Visible() && !d.CurrentEffect;
}

void TGameWidParticles::DialogSparkle() {
  const float life = RandomRange(1, 2);
  // Start points fill a band 320 wide and 37 high. The drift is at most 5 each way, so the pull of
  // 30 dominates: after 2 seconds it has moved a sparkle 120 units down.
  const TGVector2 at{RandomRange(236, 556), RandomRange(152, 189)};
  const float vx = RandomRange(-5, 5);
  const TGVector3 v{vx, RandomRange(-5, 5), 0};
  AddParticle(MakeParticle(
      {GetDescriptor("Sparkle"), life, at, v, RandomRange(-5, 5), 0, {0, 30}, 5, 1, kFrameStar}));
}

void TGameWidParticles::Update(int32_t Counter, const TGInputState& Input) {
  // One loop serves both dialogs, so having both open does not double the rate. It repeats while
  // Tick reports a period due, which lets one frame emit several sparkles.
  if (Intervals && (DialogOpen("TrophyDialog") || DialogOpen("NewBallDialog")))
    while (Intervals->Tick(UParticleWidget::kEmitPeriod)) DialogSparkle();
  if (FireworksTimer > 0) {
    // Held at 0 so the block stops running; by then all thresholds are passed and no shot is left
    // over. A one-second frame right after the start takes the timer from 2 to 1 and fires the
    // first two shots together.
    FireworksTimer = std::max(0.0f, FireworksTimer - FrameTime());
    // In the order they fire, so one long frame sets them off in turn.
    if (FireworksTimer < 1.7f && Firework1) {
      Firework1 = false;
      FireworkAt({250, 250});
    }
    if (FireworksTimer < 1.2f && Firework2) {
      Firework2 = false;
      FireworkAt({580, 200});
    }
    if (FireworksTimer < 0.8f && Firework3) {
      Firework3 = false;
      FireworkAt({400, 300});
    }
  }
  // Runs after the emission, so the system is stepped with this frame's new particles already
  // added. TMenuWidParticles does it the other way round.
  TWidParticles::Update(Counter, Input);
}

// ------------------------------------------------------------ TMenuWidParticles

TMenuWidParticles::TMenuWidParticles(TGAppData* AppData) : TWidParticles(AppData) {}

void TMenuWidParticles::ApplyXMLParams(const IGWidgetParams& Params) {
  TWidParticles::ApplyXMLParams(Params);
  const IGXMLCollectionPtr ranges = Params.GetNode()->GetCollection("TrailRange");
  // Two entries are the least that can span a band; the first and last set its ends.
  ZV_ASSERT(ranges->Count() >= 2);
  Col0 = float(ranges->Item(0)->GetFloat("Col"));
  // May be negative when the columns run right to left; the key times still go from 0 to 1.
  // Columns 100, 300 and 500 give a range of 400 and keys at 0, 0.5 and 1. The test below is
  // phrased so that a NaN range raises too.
  ColRange = float(ranges->Item(ranges->Count() - 1)->GetFloat("Col")) - Col0;
  // A band of no width would put every key at 0 / 0 and the curves at NaN.
  if (!(std::abs(ColRange) > 0))
    UGUtils::RaiseError("TMenuWidParticles.ApplyXMLParams",
                        "MenuParticles \"" + Name +
                            "\": the first and the last TrailRange have the same Col " +
                            UGUtils::FloatToText(Col0));
  // Emptied first so that applying parameters again replaces the old band instead of mixing keys
  // with it.
  MinCurve.Clear();
  RangeCurve.Clear();
  for (int32_t i = 0; i < ranges->Count(); ++i) {
    const IGXMLNodePtr r = ranges->Item(i);
    const double t = (float(r->GetFloat("Col")) - Col0) / ColRange;
    const double lo = r->GetFloat("Min");
    MinCurve.SetKey(t, lo);
    // Stores the height above Min rather than Max itself, so TrailSparkle can scale it by a random
    // share.
    RangeCurve.SetKey(t, r->GetFloat("Max") - lo);
  }
}

void TMenuWidParticles::FountainSparkle() {
  const float life = RandomRange(2, 4);
  const float beta = RandomRange(-kPi / 3, kPi / 3), speed = RandomRange(50, 70);
  // Beta is measured from straight up, up to 60 degrees either side, hence the negative cosine.
  // Going straight up at 60 against a pull of 10, a sparkle peaks after 3 seconds, 90 units
  // higher, and then falls if its life lasts.
  const TGVector3 v{std::sin(beta) * speed, -std::cos(beta) * speed, 0};
  AddParticle(MakeParticle({GetDescriptor("DelaySparkle"),
                            life,
                            {599, 248},
                            v,
                            RandomRange(-5, 5),
                            0,
                            {0, 10},
                            5,
                            1,
                            kFrameStar}));
}

void TMenuWidParticles::TrailSparkle() {
  const float life = RandomRange(0.7f, 1.3f);
  const float r = RandomRange(0, 1);
  // The same r picks the column and samples both curves, which keeps the point inside the band at
  // that place. With a minimum of 200, a height of 40 and a random share of 0.5, y is 220.
  const float y = float(MinCurve.GetP(r) + RandomRange(0, 1) * RangeCurve.GetP(r));
  const TGVector2 at{Col0 + r * ColRange, y};
  const float a = RandomRange(0, 2 * kPi), speed = RandomRange(5, 10);
  const TGVector3 v{std::sin(a) * speed, std::cos(a) * speed, 0};
  AddParticle(MakeParticle(
      {GetDescriptor("TrailSparkle"), life, at, v, RandomRange(-8, 8), 0, {0, 1}, 5, 0.8f, kFrameStar}));
}

void TMenuWidParticles::Update(int32_t Counter, const TGInputState& Input) {
  TWidParticles::Update(Counter, Input);
  EmitAcc += FrameTime();
  // The remainder stays in EmitAcc, so the rate does not depend on the frame rate: a frame of 2.5
  // periods emits two pairs and carries half a period over. The loop ends only because kEmitPeriod
  // is above 0.
  while (EmitAcc >= UParticleWidget::kEmitPeriod) {
    FountainSparkle();
    TrailSparkle();
    EmitAcc -= UParticleWidget::kEmitPeriod;
  }
}
