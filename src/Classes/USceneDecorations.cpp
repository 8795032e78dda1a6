/*
 * Moves and draws the snow, the sea and the animals around the lane. The snow effect feeds flakes
 * into a particle system, and each flake reports through its Update whether it lives on. The sea
 * takes two passes: RenderTexture blends four drifting copies of a tile into a texture, and Draw
 * spreads that texture over a plane, so RenderTexture has to run first for Draw to show the
 * current drift. An animal poses its model from its own clock just before drawing it.
 */
#include "USceneDecorations.h"

#include <cmath>

#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGameData.h"

using UGUtils::RandomRange;
namespace sd = USceneDecorations;

namespace {
constexpr float kFloorZ = 150, kTopZ = 500;
constexpr char kSnowSequence[] = "textures/snow";
constexpr char kSeaTile[] = "models/scene_ice/LVLIceSeaTileDiff";

struct TWaterVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};
// The buffer is filled and stepped through at this size, so the struct may hold no padding: 12
// bytes of position, 4 of colour, 8 of texture coordinates.
static_assert(sizeof(TWaterVertex) == 24);
constexpr uint32_t kWaterFvf = 0x142;

// Leaves the buffer bound in Device.State, so callers push the state first. Each quad is drawn
// before the next is written at the same place.
void WriteQuad(TGGraphicsDevice& Device, const TWaterVertex (&Quad)[4]) {
  Device.State.VertexBuffer = Device.CommonVertexBuffer(kWaterFvf, 4, int32_t(sizeof(TWaterVertex)));
  auto* v = static_cast<TWaterVertex*>(Device.State.VertexBuffer->Lock(4, true, 0));
  for (int i = 0; i < 4; ++i) v[i] = Quad[i];
  Device.State.VertexBuffer->Unlock();
}
}  // namespace

// ------------------------------------------------------------ snow

float sd::FlakeFade(float Z) {
  // Z 160 gives 0.5 and Z 490 gives 0.5 too. Nothing clamps the result: below 150 it turns
  // negative, which is where TSnowflake::Update reports the flake dead.
  if (Z < 170) return (Z - kFloorZ) / 20;
  if (Z > 480) return 1 - (Z - 480) / 20;
  return 1;
}

bool TSnowflake::Update(float Dt) {
  Position.X += Velocity.X * Dt;
  Position.Y += Velocity.Y * Dt;
  Position.Z += Velocity.Z * Dt;
  return Position.Z >= kFloorZ;
}

void TSnowflake::GetDrawRec(TParticleDrawRec& Rec) {
  Rec.U0 = 0;
  Rec.V0 = 0;
  Rec.U1 = 1;
  Rec.V1 = 1;
  Rec.Position = Position;
  Rec.HalfSize = 3;
  Rec.Angle = 0;
  // A flake of Alpha 0.8 at height 160 gets 255 x 0.8 x 0.5 = 102.
  Rec.Color = UGUtils::AlphaColor(int32_t(std::lround(255 * Alpha * sd::FlakeFade(Position.Z))));
  Rec.Direction = {0, 0, 0};
  Rec.Align = paBillboard;
}

TSnowEffect::TSnowEffect(TGameData& GameData) : TSnowEffect(*GameData.Device, *GameData.Resources) {}

TSnowEffect::TSnowEffect(TGGraphicsDevice& Device, const TGResManager& Resources)
    : FSystem(std::make_unique<TParticleSystem>(Device, Resources, sd::kSnowCapacity, kSnowSequence,
                                                psSequenceFrame, bmIntense)) {
  // Starts near the steady state: falling 350 units at 20 to 25 a second takes 14 to 17.5 s, so 50
  // new flakes a second keep 700 to 875 in the air, below kSnowCapacity. Check that sum again when
  // changing speeds, heights or the spawn rate.
  for (int32_t i = 0; i < sd::kInitialFlakes; ++i) AddFlake(-1);
}

TSnowEffect::~TSnowEffect() = default;

// Z < 0: anywhere in the falling band; else at that height. The random draws
// keep this order so a seeded run lays the same snow.
void TSnowEffect::AddFlake(float Z) {
  TGVector3 p;
  p.X = RandomRange(-400, 400);
  p.Y = RandomRange(500, 1100);
  p.Z = Z < 0 ? RandomRange(160, 500) : Z;
  TGVector3 v;
  v.X = RandomRange(-10, 10);
  v.Y = RandomRange(-10, 10);
  v.Z = RandomRange(-25, -20);
  const float alpha = RandomRange(0.5f, 1);
  FSystem->AddParticle(std::make_unique<TSnowflake>(p, v, alpha));
}

void TSnowEffect::Update(float Dt) {
  if (!(Dt > 0)) return;  // also drops a NaN step
  // After a long frame the snow falls behind instead of jumping, and one call spawns three flakes
  // at most.
  if (Dt > sd::kMaxSnowStep) Dt = sd::kMaxSnowStep;
  FSystem->Update(Dt);
  FTime += Dt;
  // Counting down keeps the spawn exact however long the game runs.
  FNextSpawn -= Dt;
  // With 0.005 s left, a step of 0.05 gives -0.045: three flakes, then 0.015 s to wait. They enter
  // at height 500, where the fade is 0, so none pops into view.
  while (FNextSpawn < 0) {
    AddFlake(kTopZ);
    FNextSpawn += FSpawnInterval;
  }
}

void TSnowEffect::Draw(const TGVector3& CameraPos, const TGVector3& CameraAngles) {
  FSystem->Draw(CameraPos, CameraAngles);
}

// ------------------------------------------------------------ water

TGWaterEffect::TGWaterEffect(TGameData& GameData)
    : TGWaterEffect(*GameData.Device, GameData.Resources.get()) {}

TGWaterEffect::TGWaterEffect(TGGraphicsDevice& Device, const TGAbstractResManager* Resources)
    : FDevice(Device),
      FResources(Resources),
      // 32 bits where the mode allows: four blended layers in 16 bits band.
      FTexture(Device.CreateRenderTargetTexture(sd::kWaterSize, sd::kWaterSize, false, true)) {}

void TGWaterEffect::Update(float Dt) {
  // A drift of one whole tile every 20 s looks the same, so the clock wraps
  // there and never loses precision.
  Time = UGUtils::FloatMod(Time + Dt, sd::kWaterPeriod);
}

void TGWaterEffect::RenderTexture() {
  IGTexturePtr tile = UGModel::FindSeqTexture(FResources, kSeaTile);
  // Checked before PushState, so a failure leaves no state pushed.
  if (!tile)
    UGUtils::RaiseError("TGWaterEffect.RenderTexture", std::string("sequence ") + kSeaTile + " not found");
  FDevice.PushState();
  TGDeviceStateRec& st = FDevice.State;
  st.Is3D = false;
  st.Zoom2D = 0;
  st.Offset2D = {0, 0};
  st.RenderTarget = FTexture;
  st.Viewport = UGUtils::MakeRect(0, 0, sd::kWaterSize, sd::kWaterSize);
  // Each layer below sets its own blend.
  UGDeviceState::SetUnlitBlended(st, bmNone);
  st.ZEnable = false;
  st.Stages[0].Texture = tile;
  st.Stages[0].Op = soModulate;
  // Runs from 0 to 1 over the period. The layers use it only times 1 or -1, so each has moved a
  // whole tile when the clock wraps; a fractional factor would make the sea jump there.
  const float s = Time / sd::kWaterPeriod;
  struct TLayer {
    uint8_t Blend;
    uint8_t Alpha;
    float U0, V0;
  };
  // The first layer overwrites the target, so no clear is needed. With ordinary alpha blending the
  // weights of about 1/2, 1/3 and 1/4 then leave each layer a quarter of the result, which holds
  // only in this order.
  const TLayer layers[4] = {
      {bmNone, 255, s, 0}, {bmDefault, 128, -s, 0.25f}, {bmDefault, 85, 0.5f, -s}, {bmDefault, 64, 0.75f, s}};
  // The half-texel shift lines texel centres up with pixel centres.
  const float lo = -0.5f, hi = float(sd::kWaterSize) - 0.5f;
  for (const TLayer& l : layers) {
    const uint32_t c = UGUtils::AlphaColor(l.Alpha);
    const TWaterVertex quad[4] = {{lo, lo, 0, c, l.U0, l.V0},
                                  {hi, lo, 0, c, l.U0 + 1, l.V0},
                                  {lo, hi, 0, c, l.U0, l.V0 + 1},
                                  {hi, hi, 0, c, l.U0 + 1, l.V0 + 1}};
    WriteQuad(FDevice, quad);
    st.BlendMode = l.Blend;
    FDevice.DrawTriangleStrip(2, 0);
  }
  FDevice.PopState();
}

void TGWaterEffect::Draw() {
  FDevice.PushState();
  TGDeviceStateRec& st = FDevice.State;
  UGDeviceState::SetUnlitBlended(st, bmNone);
  st.Stages[0].Texture = FTexture;
  constexpr float z = -249;
  const uint32_t white = 0xFFFFFFFFu;
  const TWaterVertex quad[4] = {{-4500, 5000, z, white, 0, 0},
                                {4500, 5000, z, white, 10, 0},
                                {-4500, -4000, z, white, 0, 10},
                                {4500, -4000, z, white, 10, 10}};
  WriteQuad(FDevice, quad);
  FDevice.DrawTriangleStrip(2, 0);
  FDevice.PopState();
}

// ------------------------------------------------------------ animals

TPenguin::TPenguin(TGameData& GameData, bool Bear)
    : Time(RandomRange(0, 20)), FGameData(GameData), FModelName(Bear ? "bear" : "penguin") {}

// The pose is set on every draw, so it does not depend on how the model was last posed: Time 7 in
// a loop of length 3 shows 1.
void TPenguin::Draw() {
  TGModel& model = FGameData.Resources->GetModel(FModelName);
  if (model.AnimationSetCount() > 0) {
    TGAnimationSet& set = model.GetAnimationSet(0);
    // A loop of no length holds its first pose.
    set.SetTime(set.Length > 0 ? UGUtils::FloatMod(Time, set.Length) : 0);
  }
  TGGraphicsDevice& device = *FGameData.Device;
  device.State.CullMode = 0;
  model.Draw(Position, Angles, Scale);
  device.State.CullMode = 2;
}
