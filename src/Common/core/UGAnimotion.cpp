/*
 * Runs sprite channels along timelines of segments. Update walks a channel's segments in list
 * order, and each one writes the values for a moment into the channel's shared State; Draw later
 * reads that State, combines it with the parents' and hands one quad to the sprite. Adding a
 * segment replays the existing ones on a saved copy of the State, so the new one starts from where
 * the timeline ends. For that reason a segment's length and values have to be set before the next
 * segment is added. Import follows the same order when it builds channels from configuration
 * nodes.
 */
#include "UGAnimotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "UGBaseAppData.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTimer.h"

namespace {

// Times closer than this count as one: it merges curve keys, treats a segment as having no length
// and ignores tiny gaps in AlignEnds.
constexpr double kTimeEps = 1e-5;

// Round(X) clamped into [Lo, Hi]; NaN gives Lo.
int32_t RoundClamped(double X, int32_t Lo, int32_t Hi) {
  // Written as a negation so that NaN, which fails every comparison, ends here and never reaches
  // the integer conversion.
  if (!(X >= Lo)) return Lo;
  if (X > Hi) return Hi;
  return int32_t(UGUtils::Round(X));
}

// The channels of Self's parent chain, the outermost ancestor last; a chain
// of more than 32 channels (a cycle is one) raises.
int32_t CollectChain(IGChannel& Self, std::array<IGChannelPtr, UGAnimotion::kChannelCount>& Chain,
                     IGChannel*& First) {
  // Self travels as a plain pointer and Chain[0] stays empty; ancestors fill the slots from 1 up.
  // The shared pointers in Chain keep them alive while the caller works through them.
  First = &Self;
  int32_t n = 1;
  for (IGChannelPtr p = Self.GetParent(); p; p = p->GetParent()) {
    // Self counts too, so 31 ancestors are accepted and one more raises.
    if (n == UGAnimotion::kChannelCount)
      UGUtils::RaiseError("TGChannel.Draw", "Parent chain longer than 32 channels");
    Chain[size_t(n++)] = p;
  }
  return n;
}

void CheckChannelId(int32_t Id, const char* What) {
  if (Id < 0 || Id >= UGAnimotion::kChannelCount)
    UGUtils::RaiseError("TGAnimotion.Channel",
                        std::string(What) + " " + UGUtils::IntToStr(Id) + " is outside 0..31");
}

}  // namespace

// ------------------------------------------------------------------ curves

void TGCurve::SetKey(double T, double V) {
  for (TGCurveKey& k : Keys)
    if (std::fabs(k.T - T) <= kTimeEps) {
      k.V = V;
      return;
    }
  // Inserting in front of the first later key keeps the list sorted, which GetP needs to find its
  // interval and to divide by a positive width.
  const auto at = std::find_if(Keys.begin(), Keys.end(), [T](const TGCurveKey& k) { return k.T >= T; });
  Keys.insert(at, {T, V});
}

// Finds the interval that holds T, takes the keys on both sides of it as neighbours p0 and p3, and
// blends the four values with a cubic that passes through p1 and p2.
double TGCatmullRom::GetP(double T) const {
  const size_t n = Keys.size();
  if (n < 2) UGUtils::RaiseError("TGCatmullRom.GetP", "");
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!(Keys[i].T <= T && T < Keys[i + 1].T)) continue;
    const double p1 = Keys[i].V, p2 = Keys[i + 1].V;
    double p0, p3;
    if (Closed) {
      // In a closed curve the first and last keys are the same point, so the neighbour across the
      // seam is the second key from the other end.
      p0 = i == 0 ? Keys[n - 2].V : Keys[i - 1].V;
      p3 = i == n - 2 ? Keys[1].V : Keys[i + 2].V;
    } else {
      p0 = i == 0 ? p1 : Keys[i - 1].V;
      p3 = i == n - 2 ? p2 : Keys[i + 2].V;
    }
    const double s = (T - Keys[i].T) / (Keys[i + 1].T - Keys[i].T);
    // An open curve with the two keys 0 and 10 gives 5 at s = 0.5 but about 2.03 at s = 0.25: the
    // repeated end points make it ease in and out instead of running straight.
    return 0.5 * (2 * p1 + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s * s +
                  (3 * p1 - p0 - 3 * p2 + p3) * s * s * s);
  }
  // Reached only when no interval holds T, which includes T exactly at the last key.
  return T > Keys[0].T ? Keys[n - 1].V : Keys[0].V;
}

// ------------------------------------------------------------ names

namespace UGAnimotion {

namespace {
// The position in this table is the code StrToPivot returns, so the order must match the ap
// constants. The custom pivot has no name here and cannot be chosen by one.
const char* const kPivotNames[] = {"LeftMiddle", "LeftTop",   "Center",
                                   "LeftBottom", "CenterTop", "BottomMiddle"};
// Ordered like the ab constants, for the same reason.
const char* const kBlendingNames[] = {"None", "Default", "Add", "Mul", "Intense"};
}  // namespace

// For a 64 x 32 sprite the centre gives (32, 16) and the bottom middle (32, 32). Unknown codes
// fall back to the top-left corner.
TGVector2 PivotOffset(uint8_t Pivot, const TGPoint& CustomPivot, double W, double H) {
  switch (Pivot) {
    case apLeftMiddle:
      return {0, float(H / 2)};
    case apCenter:
      return {float(W / 2), float(H / 2)};
    case apLeftBottom:
      return {0, float(H)};
    case apCenterTop:
      return {float(W / 2), 0};
    case apBottomMiddle:
      return {float(W / 2), float(H)};
    case apCustom:
      return {float(CustomPivot.X), float(CustomPivot.Y)};
    default:  // apLeftTop
      return {0, 0};
  }
}

uint8_t StrToPivot(const std::string& S) {
  for (uint8_t i = 0; i < std::size(kPivotNames); ++i)
    if (S == kPivotNames[i]) return i;
  UGUtils::RaiseError("StrToPivot", "");
}

uint8_t StrToBlending(const std::string& S) {
  for (uint8_t i = 0; i < std::size(kBlendingNames); ++i)
    if (S == kBlendingNames[i]) return i;
  UGUtils::RaiseError("StrToBlending", "");
}

}  // namespace UGAnimotion

// ------------------------------------------------------------------ channel

TGSprite& TGChannel::GetSprite() {
  // Read before the lookup: should the generation change during it, the stored number is already
  // out of date and the next call looks the sprite up again.
  const uint32_t generation = FResManager->Generation();
  if (FSprite && FSpriteGeneration == generation && FSpriteFrame == State.Frame &&
      FSpriteSeqId == State.SeqId)
    return *FSprite;
  // Cleared first, because the lookup can raise and must not leave the former sprite cached.
  FSprite = nullptr;
  TGSprite& sprite = FResManager->GetSeq(State.SeqId).GetFrame(State.Frame);
  FSprite = &sprite;
  FSpriteSeqId = State.SeqId;
  FSpriteFrame = State.Frame;
  FSpriteGeneration = generation;
  return sprite;
}

void TGChannel::PopState() {
  if (FStack.empty()) UGUtils::RaiseError("TGChannel.PopState", "No saved state");
  // The whole State comes back, tag and parent included. The two colour overrides are not part of
  // it and stay as they are.
  State = std::move(FStack.back());
  FStack.pop_back();
}

void TGChannel::SetAlphaOverride(double A) {
  // For example 0.2 becomes 51. Since the result is never negative, -1 can stand for no override.
  FAlphaOverride = RoundClamped(A * 255, 0, 255);
}

// Builds the quad from the outermost ancestor inwards: an origin and two axis vectors start as the
// screen's own, and each channel moves, scales and turns them in that order. A return before the
// overrides are used leaves them waiting for a later call that does draw.
void TGChannel::Draw() {
  if (State.SeqId.empty() || !State.Visible) return;
  std::array<IGChannelPtr, UGAnimotion::kChannelCount> chain;
  IGChannel* self = nullptr;
  const int32_t n = CollectChain(*this, chain, self);

  double ox = 0, oy = 0, ax[2] = {1, 0}, ay[2] = {0, 1};
  uint32_t color = 0xFFFFFFFFu;
  for (int32_t i = n - 1; i >= 0; --i) {
    const IGChannel& c = i == 0 ? *self : *chain[size_t(i)];
    if (!c.GetVisible()) return;
    const double x = c.GetX(), y = c.GetY();
    // The offset is measured along the axes left by the ancestors; the channel's own scale and
    // angle come after it and do not affect it.
    ox += x * ax[0] + y * ay[0];
    oy += x * ax[1] + y * ay[1];
    // Scale acts along the screen axes, after the rotations above it.
    const double sx = c.GetScaleX(), sy = c.GetScaleY();
    // Under a parent turned by 90 degrees ax is (0, 1) and ay is (-1, 0), so a child ScaleX of 2
    // stretches ay to (-2, 0): the sprite's height, which lies along the screen's X there.
    ax[0] *= sx;
    ay[0] *= sx;
    ax[1] *= sy;
    ay[1] *= sy;
    const double angle = c.GetAngle();
    if (std::fabs(angle) > 1e-4) {
      const double r = angle * std::numbers::pi / 180, cs = std::cos(r), sn = std::sin(r);
      const double ax0 = ax[0] * cs - ax[1] * sn, ax1 = ax[0] * sn + ax[1] * cs;
      const double ay0 = ay[0] * cs - ay[1] * sn, ay1 = ay[0] * sn + ay[1] * cs;
      ax[0] = ax0, ax[1] = ax1, ay[0] = ay0, ay[1] = ay1;
    }
    color = UGUtils::ModulateColor(color, c.GetColor());
  }

  TGSprite& sprite = GetSprite();
  const double w = sprite.GetWidth(), h = sprite.GetHeight();
  const TGVector2 pivot = UGAnimotion::PivotOffset(State.Pivot, State.CustomPivot, w, h);
  const double px = pivot.X, py = pivot.Y;
  // Moves the origin from the pivot to the sprite's top-left corner, in final axes. A pivot of
  // (32, 16) at scale 2 without rotation shifts it by (-64, -32).
  ox -= px * ax[0] + py * ay[0];
  oy -= px * ax[1] + py * ay[1];

  // Overrides come after the chain's colours are combined, so they replace the result, ancestors'
  // share included, and are then used up.
  if (FRGBOverride >= 0) {
    color = (color & 0xFF000000u) | uint32_t(FRGBOverride);
    FRGBOverride = -1;
  }
  if (FAlphaOverride >= 0) {
    color = (color & 0x00FFFFFFu) | (uint32_t(FAlphaOverride) << 24);
    FAlphaOverride = -1;
  }
  sprite.DrawQuad({float(ox), float(oy)}, {float(ax[0]), float(ax[1])}, {float(ay[0]), float(ay[1])}, color,
                  State.Blending);
}

// ----------------------------------------------------------- active channel

TGActiveChannel::~TGActiveChannel() {
  // Callers may hold segments longer than the channel lives; cutting the back link turns their
  // later calls on it into no-ops.
  for (const IGSegmentPtr& s : FSegments)
    if (auto* seg = dynamic_cast<TGSegment*>(s.get())) seg->Detach();
  // The loop marks can name segments that are no longer in the list, as after Clear.
  for (const IGSegmentPtr* s : {&FLoopStart, &FLoopEnd})
    if (auto* seg = dynamic_cast<TGSegment*>(s->get())) seg->Detach();
}

IGSegmentPtr TGActiveChannel::Segment(int32_t I) const {
  if (I < 0 || I >= SegmentCount())
    throw std::out_of_range("List index out of bounds (" + UGUtils::IntToStr(I) + ")");
  return FSegments[size_t(I)];
}

void TGActiveChannel::SetTime(double T) {
  // Only the clock moves; State follows at the next Update. Without segments EndTime is the
  // current time, so the clock can then go back but not forward.
  FTime = std::min(T, EndTime());
}

IGClipSegPtr TGActiveChannel::AddClip() {
  auto s = std::make_shared<TGClipSeg>(this, ResManager());
  AddSegment(s);
  return s;
}

IGMotionSegPtr TGActiveChannel::AddMotion() {
  auto s = std::make_shared<TGMotionSeg>(this, &TGCatmullRom::Create);
  AddSegment(s);
  return s;
}

void TGActiveChannel::AddSegment(const IGSegmentPtr& S) {
  // Replaying overwrites the live State, so it is saved here and restored once the new segment has
  // captured its defaults. Apply is used rather than Finish or Start, so no OnStart handler runs.
  // After a motion that ends at X = 100, a new motion begins with X held at 100.
  PushState();
  // The state reached at the end of the timeline gives the new segment its
  // defaults.
  for (const IGSegmentPtr& s : FSegments) s->Apply(s->GetStartTime() + s->GetLength());
  // Must come before the push: EndTime reads the last segment in the list, which would otherwise
  // be S itself.
  S->SetStartTime(EndTime());
  FSegments.push_back(S);
  S->Capture();
  PopState();
}

double TGActiveChannel::EndTime() const {
  if (FSegments.empty()) return FTime;
  const IGSegment& last = *FSegments.back();
  return last.GetStartTime() + last.GetLength();
}

// Start, Apply and Finish are chosen by where a segment's bounds fall in the step from t to next.
// With a segment from 1 to 2, a step from 0.95 to 1.05 calls Start and then Apply(0.95), which the
// curves and clips hold at their first value. A segment that lies wholly inside one step gets both
// Start and Finish, so its end state is not lost.
void TGActiveChannel::Update(double Dt) {
  const double t = FTime, next = t + Dt;
  bool loop = false;
  // By index, holding each segment: an OnStart handler may change the list.
  for (size_t i = 0; i < FSegments.size(); ++i) {
    const IGSegmentPtr seg = FSegments[i];
    const double s = seg->GetStartTime(), e = s + seg->GetLength();
    if (t <= s && s < next) seg->Start();
    // The state shown in this frame is the one at the time before the step.
    if (s <= next && next < e) seg->Apply(t);
    // When a step lands exactly on e, neither this nor the Apply above runs; the next step, with t
    // equal to e, finishes the segment.
    if (t <= e && e < next) {
      seg->Finish();
      if (seg == FLoopEnd) loop = true;
    }
  }
  FTime = next;
  // The overshoot is dropped. The next step then begins at the loop start's own time, so that
  // segment's Start and handler run again on each pass.
  if (loop && FLoopStart) FTime = FLoopStart->GetStartTime();
}

void TGActiveChannel::Clear() {
  // Segments that carry a loop mark keep their link to the channel, since the marks outlive the
  // list.
  for (const IGSegmentPtr& s : FSegments)
    if (s != FLoopStart && s != FLoopEnd)
      if (auto* seg = dynamic_cast<TGSegment*>(s.get())) seg->Detach();
  FSegments.clear();
}

bool TGActiveChannel::IsFinished() const {
  // Comic pages loop their last picture and still count as done.
  if (FLoopStart && State.SeqId.size() > 14 && State.SeqId.starts_with("ui/comixscreens")) return true;
  // Strictly later than the end: at exactly EndTime the last segment has not had its Finish yet.
  return FSegments.empty() || (FTime > EndTime() && !FLoopStart);
}

// ------------------------------------------------------------------ segments

double TGSegment::LocalU(double T) const {
  // A start of 2 and a length of 4 give 0.25 at T = 3. The result is not clamped; a segment with
  // no length goes straight to its end state instead of dividing by zero.
  return FLength < kTimeEps ? 1.0 : (T - FStartTime) / FLength;
}

// False clears the channel's mark whichever segment holds it, so an explicit false on a later
// segment undoes an earlier true.
void TGSegment::SetLoopStart(bool B) {
  if (FChannel) FChannel->SetLoopStart(B ? IGSegmentPtr(shared_from_this()) : nullptr);
}

void TGSegment::SetLoopEnd(bool B) {
  if (FChannel) FChannel->SetLoopEnd(B ? IGSegmentPtr(shared_from_this()) : nullptr);
}

void TGSegment::Capture() {
  if (!FChannel) return;
  FParent = FChannel->State.Parent;
  FTag = FChannel->State.Tag;
}

void TGSegment::Start() {
  // State and tag are in place before the handler runs, so it sees the channel as the segment
  // begins. Apply leaves the tag alone; it changes only here.
  Apply(FStartTime);
  if (FChannel) FChannel->State.Tag = FTag;
  if (FOnStart) FOnStart(shared_from_this());
}

void TGSegment::Finish() {
  Apply(FStartTime + FLength);
}

void TGSegment::Import(const IGXMLNode& Node) {
  FLength = Node.GetFloatDef("Length", 0);
  if (Node.HasAttribute("LoopStart")) SetLoopStart(Node.GetBool("LoopStart"));
  if (Node.HasAttribute("LoopEnd")) SetLoopEnd(Node.GetBool("LoopEnd"));
  // Replaces the time AddSegment chose, which allows overlaps and gaps; the next segment is placed
  // after this one's new end.
  if (Node.HasAttribute("StartTime")) FStartTime = Node.GetFloat("StartTime");
}

// Replaces the frame range and the length together: 30 frames at 15 a second become frames 0 to 29
// over 2 seconds.
void TGClipSeg::SetFPS(double F) {
  const int32_t count = Seq().FrameCount();
  FStartFrame = 0;
  FEndFrame = count - 1;
  FLength = count / F;
}

TGSequence& TGClipSeg::Seq() const {
  if (FSeqId.empty()) UGUtils::RaiseError("TGClipSeg.Seq", "");
  return FResManager->GetSeq(FSeqId);
}

void TGClipSeg::Capture() {
  TGSegment::Capture();
  if (!FChannel) return;
  // Frame numbers are not captured; a new clip shows frame 0 until its range is set.
  FSeqId = FChannel->State.SeqId;
  FPivot = FChannel->State.Pivot;
  FCustomPivot = FChannel->State.CustomPivot;
}

void TGClipSeg::Apply(double T) {
  if (FSeqId.empty() || !FChannel) return;
  const double u = LocalU(T);
  TGChannelStateRec& st = FChannel->State;
  // The range may run backwards: from 10 to 0, u = 0.3 gives frame 7. Clamping to the ordered pair
  // holds the end frames when u leaves 0..1.
  st.Frame = RoundClamped(FStartFrame + (FEndFrame - FStartFrame) * u, std::min(FStartFrame, FEndFrame),
                          std::max(FStartFrame, FEndFrame));
  st.SeqId = FSeqId;
  st.Pivot = FPivot;
  st.CustomPivot = FCustomPivot;
  st.Parent = FParent;
}

void TGClipSeg::Import(const IGXMLNode& Node) {
  TGSegment::Import(Node);
  // Must precede the FPS attribute, because SetFPS asks this sequence for its frame count.
  FSeqId = Node.GetString("SeqId");
  if (Node.HasAttribute("StartFrame")) FStartFrame = Node.GetInt("StartFrame");
  if (Node.HasAttribute("EndFrame")) FEndFrame = Node.GetInt("EndFrame");
  // Read after the frame range and Length, so an FPS attribute overrides all three.
  if (Node.HasAttribute("FPS")) SetFPS(Node.GetFloat("FPS"));
  if (Node.HasAttribute("Pivot")) FPivot = UGAnimotion::StrToPivot(Node.GetString("Pivot"));
}

TGMotionSeg::TGMotionSeg(TGActiveChannel* Channel, TGCurveClass CurveClass)
    : TGSegment(Channel),
      FX(CurveClass()),
      FY(CurveClass()),
      FAngle(CurveClass()),
      FAlpha(CurveClass()),
      FScaleX(CurveClass()),
      FScaleY(CurveClass()) {}

void TGMotionSeg::Capture() {
  TGSegment::Capture();
  if (!FChannel) return;
  const TGChannelStateRec& st = FChannel->State;
  const std::pair<TGCurve*, double> keys[] = {
      {FX.get(), st.X},           {FY.get(), st.Y},           {FAngle.get(), st.Angle},
      {FScaleX.get(), st.ScaleX}, {FScaleY.get(), st.ScaleY}, {FAlpha.get(), (st.Color >> 24) / 255.0}};
  for (const auto& [curve, v] : keys) {
    // Equal keys at 0 and 1 hold the captured value and give GetP the two keys it requires.
    // Setting a new value at 1 is then enough to move from the captured state to it.
    curve->SetKey(0, v);
    curve->SetKey(1, v);
  }
}

void TGMotionSeg::Apply(double T) {
  if (!FChannel) return;
  const double u = LocalU(T);
  TGChannelStateRec& st = FChannel->State;
  // Taken before the curves overwrite them: following the path needs the direction from the last
  // applied position to the new one.
  const double oldX = st.X, oldY = st.Y;
  st.X = FX->GetP(u);
  st.Y = FY->GetP(u);
  if (FAngleFollowByPath) {
    const double dx = st.X - oldX, dy = st.Y - oldY;
    // Without noticeable movement there is no direction, so the former angle stays. A move of (1,
    // 1) gives 45 degrees.
    if (std::max(std::fabs(dx), std::fabs(dy)) > 0.001) {
      if (std::fabs(dx) < 1e-5)
        st.Angle = dy > 0 ? 90 : -90;
      else
        st.Angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
    }
  } else {
    st.Angle = FAngle->GetP(u);
  }
  // A curve may overshoot between its keys; the alpha stays a byte.
  st.Color = 0x00FFFFFFu | (uint32_t(RoundClamped(FAlpha->GetP(u) * 255, 0, 255)) << 24);
  st.ScaleX = FScaleX->GetP(u);
  st.ScaleY = FScaleY->GetP(u);
  st.Parent = FParent;
}

void TGMotionSeg::Import(const IGXMLNode& Node) {
  TGSegment::Import(Node);
  FX->Closed = Node.GetBoolDef("ClosedX", false);
  FY->Closed = Node.GetBoolDef("ClosedY", false);
  FScaleX->Closed = Node.GetBoolDef("ClosedScaleX", false);
  FScaleY->Closed = Node.GetBoolDef("ClosedScaleY", false);
  FAngle->Closed = Node.GetBoolDef("ClosedAngle", false);
  const std::pair<const char*, TGCurve*> curves[] = {{"X", FX.get()},           {"Y", FY.get()},
                                                     {"ScaleX", FScaleX.get()}, {"ScaleY", FScaleY.get()},
                                                     {"Angle", FAngle.get()},   {"Alpha", FAlpha.get()}};
  for (const auto& [name, curve] : curves) {
    const IGXMLCollectionPtr keys = Node.GetCollection(name);
    for (int32_t i = 0; i < keys->Count(); ++i) {
      const IGXMLNodePtr key = keys->Item(i);
      // T is the fraction of the segment's length, not seconds. Keys at 0 or 1 replace the
      // captured ones and others are added between, so a lone X key of 200 at 1 moves from the
      // captured X to 200.
      curve->SetKey(key->GetFloat("T"), UGUtils::TextToFloat(key->GetText()));
    }
  }
  FAngleFollowByPath = Node.GetBoolDef("AngleFollowByPath", false);
}

// ------------------------------------------------------------------ animotion

TGAnimotion::TGAnimotion(TGBaseAppData& AppData) : TGAnimotion(*AppData.Resources, nullptr) {}

TGInterfaceAnimotion::TGInterfaceAnimotion(TGBaseAppData& AppData)
    : TGAnimotion(*AppData.Resources, AppData.InterfaceTimer.get()) {}

const IGActiveChannelPtr& TGAnimotion::Channel(int32_t Id) {
  CheckChannelId(Id, "Channel id");
  IGActiveChannelPtr& c = FChannels[size_t(Id)];
  // Callers get a reference to the slot itself, which Clear empties; copy the pointer to keep the
  // channel.
  if (!c) c = std::make_shared<TGActiveChannel>(*FResManager);
  return c;
}

void TGAnimotion::Clear() {
  for (IGActiveChannelPtr& c : FChannels) c.reset();
}

void TGAnimotion::Import(const IGXMLNode& Node) {
  const IGXMLCollectionPtr channels = Node.GetCollection("Channel");
  // Nothing is cleared first: a channel that already exists keeps its segments and gets the new
  // ones appended.
  for (int32_t i = 0; i < channels->Count(); ++i) ImportChannel(*channels->Item(i));
}

// Sets the channel's own attributes before adding segments, because each segment captures its
// defaults from that state.
void TGAnimotion::ImportChannel(const IGXMLNode& Node) {
  const int32_t id = Node.GetIntDef("Id", 0);
  const IGActiveChannelPtr c = Channel(id);
  if (Node.HasAttribute("X")) c->SetX(Node.GetFloat("X"));
  if (Node.HasAttribute("Y")) c->SetY(Node.GetFloat("Y"));
  if (Node.HasAttribute("Angle")) c->SetAngle(Node.GetFloat("Angle"));
  if (Node.HasAttribute("ScaleX")) c->SetScaleX(Node.GetFloat("ScaleX"));
  if (Node.HasAttribute("ScaleY")) c->SetScaleY(Node.GetFloat("ScaleY"));
  if (Node.HasAttribute("Visible")) c->SetVisible(Node.GetBool("Visible"));
  if (Node.HasAttribute("Pivot")) c->SetPivot(UGAnimotion::StrToPivot(Node.GetString("Pivot")));
  if (Node.HasAttribute("SeqId")) c->SetSeqId(Node.GetString("SeqId"));
  if (Node.HasAttribute("Frame")) c->SetFrame(Node.GetInt("Frame"));
  if (Node.HasAttribute("Blending")) c->SetBlending(UGAnimotion::StrToBlending(Node.GetString("Blending")));
  if (Node.HasAttribute("Parent")) {
    const int32_t parent = Node.GetInt("Parent");
    CheckChannelId(parent, "Parent id");
    // Channel creates the parent when needed, so a child may be listed before its parent.
    c->SetParent(Channel(parent));
    // A cycle in the configuration shows here, not at the first drawing.
    std::array<IGChannelPtr, UGAnimotion::kChannelCount> chain;
    IGChannel* self = nullptr;
    CollectChain(*c, chain, self);
  }
  if (Node.HasAttribute("Color")) c->SetColor(Node.GetUInt("Color"));
  // Handled after Pivot, so a custom point wins when both are given.
  if (Node.HasAttribute("CustomPivot")) {
    const TGVector2 p = Node.GetPoint("CustomPivot");
    c->SetCustomPivot({int32_t(UGUtils::Round(p.X)), int32_t(UGUtils::Round(p.Y))});
    c->SetPivot(apCustom);
  }
  const IGXMLCollectionPtr segments = Node.GetCollection("Segment");
  for (int32_t i = 0; i < segments->Count(); ++i) {
    const IGXMLNodePtr s = segments->Item(i);
    const std::string type = s->GetString("Type");
    IGSegmentPtr seg;
    if (type == "Motion")
      seg = c->AddMotion();
    else if (type == "Clip")
      seg = c->AddClip();
    else
      UGUtils::RaiseError("TGAnimotion.Import", "");
    // Imported after it was added, so attributes override the captured defaults, and before the
    // next one is added, which starts at this one's end.
    seg->Import(*s);
  }
}

void TGAnimotion::Draw(bool UpdateFirst) {
  if (UpdateFirst && FTimer) UpdateByTimer();
  if (!FVisible) return;
  // Each channel works out its own parent chain, so a parent may have a higher id than its child;
  // ids decide only the drawing order.
  for (const IGActiveChannelPtr& c : FChannels)
    if (c) c->Draw();
}

void TGAnimotion::Update(double Dt) {
  if (FPaused) return;
  for (const IGActiveChannelPtr& c : FChannels)
    if (c) c->Update(Dt);
}

void TGAnimotion::UpdateByTimer() {
  // Draw tests for a timer first, so only a direct call raises here.
  if (!FTimer) UGUtils::RaiseError("TGAnimotion.UpdateByTimer", "");
  Update(FTimer->Delta);
}

void TGAnimotion::SetTime(double T) {
  for (const IGActiveChannelPtr& c : FChannels)
    if (c) c->SetTime(T);
}

void TGAnimotion::AlignEnds() {
  double longest = 0;
  // Compares the time left, not the end times, because each channel has its own clock.
  for (const IGActiveChannelPtr& c : FChannels)
    if (c && !c->GetLoopStart()) longest = std::max(longest, c->EndTime() - c->GetTime());
  for (const IGActiveChannelPtr& c : FChannels) {
    if (!c || c->GetLoopStart()) continue;
    // With 3 seconds left on the longest channel, one with 1 second left gets a 2-second motion. A
    // channel at time 5 whose end was 4 has -1 left and gets 4 seconds, ending at 8, again 3 from
    // now.
    const double shortfall = longest - (c->EndTime() - c->GetTime());
    if (shortfall > kTimeEps) c->AddMotion()->SetLength(shortfall);
  }
}

bool TGAnimotion::IsFinished() const {
  // Slots never used count as finished, so an animotion without channels is finished at once.
  return std::all_of(FChannels.begin(), FChannels.end(),
                     [](const IGActiveChannelPtr& c) { return !c || c->IsFinished(); });
}
