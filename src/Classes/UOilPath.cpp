/*
 * Lays a textured ribbon along a series of points, fading in over its first 10 units and out over
 * its last 10. AddPoint works out cross pairs of vertices and WritePairs puts them into one vertex
 * buffer shared by all strips. The first Committed pairs of the open strip are final; the pairs
 * after them are a provisional tail that the next point overwrites. Draw then renders the strips
 * from their saved ranges.
 */
#include "UOilPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGameData.h"

using UGUtils::RaiseError;

namespace {

constexpr float kHalfWidth = 3;
constexpr float kFade = 10;
constexpr float kVPerUnit = 0.03f;
constexpr float kPi = std::numbers::pi_v<float>;
const std::string kBurnTile = "textures/burn_tile";

float Angle(const TGVector2& A, const TGVector2& B) {
  return std::atan2(B.Y - A.Y, B.X - A.X);
}
TGVector2 Lerp(const TGVector2& A, const TGVector2& B, float F) {
  return {A.X + F * (B.X - A.X), A.Y + F * (B.Y - A.Y)};
}
TGVector2 Along(const TGVector2& A, float Angle, float Dist) {
  return {A.X + Dist * std::cos(Angle), A.Y + Dist * std::sin(Angle)};
}
// An angle difference brought into (-pi, pi].
float Wrap(float D) {
  while (D > kPi) D -= 2 * kPi;
  while (D <= -kPi) D += 2 * kPi;
  return D;
}
// An alpha of 0.2 becomes 51 in the top byte; the colour stays white.
uint32_t AlphaColor(float A) {
  const int64_t a = std::clamp<int64_t>(UGUtils::Round(A * 255.0), 0, 255);
  return (static_cast<uint32_t>(a) << 24) | 0x00FFFFFFu;
}

}  // namespace

namespace UOilPath {

// The burn texture runs through frames 1 to 8 in 0.8 s: at 0.72 s, 7.2 rounds to 7 and gives frame
// 8, and at 0.8 s it is back at 1.
std::string StripSequenceName(const std::string& TextureName, float Time) {
  if (TextureName != kBurnTile) return TextureName;
  // In single precision, as the match's clock runs: 0.05 s is frame 0.5,
  // which rounds to even.
  const float frames = Time * 10.0f;
  return TextureName + UGUtils::TwoDigits(static_cast<int32_t>(1 + UGUtils::Round(frames) % 8));
}

}  // namespace UOilPath

TOilPath::TOilPath(TGameData& GameData) : TOilPath(*GameData.Device, GameData.Resources.get()) {}

TOilPath::TOilPath(TGGraphicsDevice& Device, const TGAbstractResManager* Resources)
    : FDevice(Device), FResources(Resources) {
  FVertexBuffer = FDevice.CreateVertexBuffer(UOilPath::kVertexFormat, UOilPath::kVertexCount,
                                             static_cast<int32_t>(sizeof(TOilVertex)));
}

// The buffer's contents may stay, because with no strips left the next one starts at vertex 0 and
// writes over them.
void TOilPath::Clear() {
  FStrips.clear();
  FRestart = true;
  FStripOpen = false;
  FStopped = false;
}

// Locks only the part after the committed pairs. With 2 committed and 3 new pairs, writing starts
// 4 vertices into the strip, which then has 10 vertices and 8 triangles.
void TOilPath::LockBuffer(int32_t Pairs) {
  if (FWrite) RaiseError("TOilPath.LockBuffer", "already locked");
  TSavedStrip& strip = FStrips.back();
  const int64_t start = int64_t(strip.Start) + 2 * int64_t(Committed);
  if (int64_t(strip.Start) + 2 * (int64_t(Committed) + Pairs) > UOilPath::kVertexCount)
    RaiseError("TOilPath.LockBuffer", "buffer limit exceeded");
  FWrite = static_cast<TOilVertex*>(FVertexBuffer->Lock(2 * Pairs, true, static_cast<int32_t>(start)));
  ZV_ASSERT(FWrite != nullptr);
  strip.TriCount = static_cast<uint32_t>(2 * (int64_t(Committed) + Pairs) - 2);
}

void TOilPath::UnlockBuffer() {
  if (!FWrite) RaiseError("TOilPath.UnlockBuffer", "not locked");
  FVertexBuffer->Unlock();
  FWrite = nullptr;
}

void TOilPath::WritePoint(const TGVector2& Left, const TGVector2& Right, uint32_t Color, float V) {
  if (!FWrite) RaiseError("TOilPath.WritePoint", "buffer not locked");
  *FWrite++ = {Left.X, Left.Y, 0, Color, 1, V};
  *FWrite++ = {Right.X, Right.Y, 0, Color, 0, V};
}

bool TOilPath::WritePairs(std::initializer_list<TPair> Pairs) {
  const int32_t n = static_cast<int32_t>(Pairs.size());
  // A new strip begins right after the previous one, whose vertex count is TriCount + 2: 6
  // triangles from vertex 0 put the next start at 8.
  const uint32_t start = FStripOpen
                             ? FStrips.back().Start
                             : (FStrips.empty() ? 0 : FStrips.back().Start + FStrips.back().TriCount + 2);
  if (int64_t(start) + 2 * (int64_t(Committed) + n) > UOilPath::kVertexCount) {
    // Out of room: the strip keeps what it drew and the trail waits for Clear.
    UGUtils::Log("Oil trail buffer is full: the trail stops until the next rack");
    FStopped = true;
    FRestart = true;
    return false;
  }
  if (!FStripOpen) {
    FStrips.push_back({start, 0, TextureName});
    FStripOpen = true;
  }
  LockBuffer(n);
  for (const TPair& p : Pairs) {
    // The offset is perpendicular to the heading: at angle 0 it is (0, -3), so the ribbon is 6
    // wide.
    const TGVector2 s{kHalfWidth * std::sin(p.Angle), -kHalfWidth * std::cos(p.Angle)};
    WritePoint({p.C.X + s.X, p.C.Y + s.Y}, {p.C.X - s.X, p.C.Y - s.Y}, AlphaColor(p.Alpha),
               p.Dist * kVPerUnit);
  }
  UnlockBuffer();
  return true;
}

void TOilPath::AddPoint(const TGVector2& P) {
  if (FStopped) return;
  // The first point only marks where a strip will begin; nothing is written until a second one
  // arrives.
  if (FRestart) {
    Last = P;
    FRestart = false;
    FStripOpen = false;
    Committed = 0;
    BaseDist = 0;
    return;
  }
  const float L = std::hypot(P.X - Last.X, P.Y - Last.Y);
  const float A = Angle(Last, P);
  const float d = Wrap(A - LastAngle);
  // Spreads a bend over both stretches by distance: with LastLen 10, L 30 and a turn of 40
  // degrees, the pair at the corner is turned by 10.
  auto turn = [&](float F) { return LastAngle + F * d; };

  if (Committed == 0) {
    if (L >= 2 * kFade) {
      const TGVector2 q1 = Along(Last, A, kFade), q2 = Along(P, A, -kFade);
      if (!WritePairs({{Last, A, 0, 0}, {q1, A, 1, kFade}, {q2, A, 1, L - kFade}, {P, A, 0, L}})) return;
      Prev = q1;
      Last = P;
      BaseDist = kFade;
      LastLen = kFade;  // the stretch q1 -> P counts as 10 for the next bend
      LastAngle = A;
      Committed = 2;
    } else {
      // Too short for both fades, so the middle peaks lower: L = 12 gives alpha 0.6. Below 10
      // nothing is committed and Last stays, so the next point is measured from the same start and
      // replaces this piece.
      if (!WritePairs({{Last, A, 0, 0}, {Lerp(Last, P, 0.5f), A, L / (2 * kFade), L / 2}, {P, A, 0, L}}))
        return;
      if (L >= kFade) {
        Prev = Last;
        Last = P;
        BaseDist = 0;
        LastLen = L;
        LastAngle = A;
        Committed = 1;
      }
    }
    return;
  }
  // A bend above 45 degrees ends the strip with the tail it last wrote. The nested call just
  // records P as the new start, so it goes no deeper.
  if (std::fabs(d) > kPi / 4) {
    FRestart = true;
    AddPoint(P);
    return;
  }
  // LastLen is at least 10 once a pair is committed, so the divisions below cannot meet zero.
  const float sum = LastLen + L;
  if (Committed == 1) {
    if (L < kFade) {
      // For LastLen 15 and L 8 the pairs lie at 10, 13, 15 and 23 with alphas 1, 1, 0.8 and 0.
      if (sum >= 2 * kFade) {
        const float w = kFade / sum;
        WritePairs({{Lerp(Prev, Last, kFade / LastLen), turn(w), 1, kFade},
                    {Lerp(Prev, Last, 1 - (kFade - L) / LastLen), turn(1 - w), 1, sum - kFade},
                    {Last, turn(LastLen / sum), L / kFade, LastLen},
                    {P, A, 0, sum}});
      } else {
        // The fades meet halfway: LastLen 11 and L 5 peak at 8 with alpha 0.8, then pass the
        // corner at 0.5.
        const float h = sum / 2;
        WritePairs({{Lerp(Prev, Last, h / LastLen), turn(0.5f), h / kFade, h},
                    {Last, turn(LastLen / sum), L / kFade, LastLen},
                    {P, A, 0, sum}});
      }
      return;
    }
    const float w = kFade / sum;
    if (!WritePairs({{Lerp(Prev, Last, kFade / LastLen), turn(w), 1, kFade},
                     {Last, turn(LastLen / sum), 1, LastLen},
                     {Lerp(Last, P, 1 - kFade / L), turn(1 - w), 1, sum - kFade},
                     {P, A, 0, sum}}))
      return;
    // BaseDist is the distance from the strip's start to Prev, which becomes the corner below. The
    // start, the end of the fade-in and the corner are now final.
    BaseDist = LastLen;
    Committed = 3;
  } else {
    // A short step writes a tail but leaves Last and Committed alone, so the next point is again
    // measured from the same corner.
    if (L < kFade) {
      WritePairs({{Lerp(Prev, Last, 1 - (kFade - L) / LastLen), turn(1 - kFade / sum), 1,
                   BaseDist + LastLen - (kFade - L)},
                  {Last, turn(LastLen / sum), L / kFade, BaseDist + LastLen},
                  {P, A, 0, BaseDist + sum}});
      return;
    }
    if (!WritePairs({{Last, turn(LastLen / sum), 1, BaseDist + LastLen},
                     {Lerp(Last, P, 1 - kFade / L), turn(1 - kFade / sum), 1, BaseDist + sum - kFade},
                     {P, A, 0, BaseDist + sum}}))
      return;
    BaseDist += LastLen;
    Committed += 1;
  }
  LastLen = L;
  LastAngle = A;
  Prev = Last;
  Last = P;
}

void TOilPath::Draw() {
  if (FStrips.empty()) return;
  FDevice.PushState();
  TGDeviceStateRec& s = FDevice.State;
  s.VertexBuffer = FVertexBuffer;
  s.Lighting = false;
  s.BlendMode = bmDefault;
  s.ZEnable = false;
  s.ZWrite = false;
  for (const TSavedStrip& strip : FStrips) {
    const std::string name = UOilPath::StripSequenceName(strip.TextureName, Time);
    IGTexturePtr tex;
    // An empty name draws the strip without a texture, while a name that finds none raises.
    if (!name.empty()) {
      tex = UGModel::FindSeqTexture(FResources, name);
      if (!tex) RaiseError("TOilPath.Draw", "sequence " + name + " not found");
    }
    s.Stages[0].Texture = tex;
    FDevice.DrawTriangleStrip(static_cast<int32_t>(strip.TriCount), static_cast<int32_t>(strip.Start));
  }
  FDevice.PopState();
}
