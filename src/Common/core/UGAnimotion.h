// Animotions, the game's 2D sprite animation, and the curves they move along.
//
// An animotion has up to 32 channels, each drawing one frame of a named
// sequence with a 2D transform relative to an optional parent channel, and
// each driven by a timeline of segments: a clip plays a frame range of a
// sequence, a motion moves the channel along Catmull-Rom curves of X, Y,
// scale, angle and alpha. Animotions come from "Channel" elements of the
// configuration or are built in code.
//
// The curves (TGCurve, TGCatmullRom) need nothing else of the engine: the
// game world's particles, paths and camera use them on their own.
//
// Ownership: the animotion owns its channels, a channel owns its segments.
// A segment's link back to its channel and every parent link are
// non-owning, so a parent cycle cannot keep channels alive. A channel id or
// parent id outside 0..31 and a parent chain longer than 32 channels (a
// cycle is one) raise TMyException.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UGUtils.h"
#include "UGXML.h"

class TGBaseAppData;
class TGResManager;
class TGSequence;
class TGSprite;
class TGTimer;

// ------------------------------------------------------------------ curves

struct TGCurveKey {
  double T, V;
};

// Keys (T, V) sorted by T, and the value between them.
class TGCurve {
 public:
  virtual ~TGCurve() = default;
  // The value at T.
  virtual double GetP(double T) const = 0;

  // A key within 1e-5 of T takes the new value; otherwise a key is inserted
  // before the first key whose T is not smaller, so equal times never
  // coexist.
  void SetKey(double T, double V);
  void Clear() { Keys.clear(); }

  bool Closed = false;  // the first and the last key are one point
  std::vector<TGCurveKey> Keys;
};

// A new empty curve of one class (motions make all six of theirs from one).
using TGCurveClass = std::unique_ptr<TGCurve> (*)();

// The uniform Catmull-Rom spline through the keys, one piece per interval
// whatever the spacing. Open curves repeat their end points, closed ones
// wrap round. Before the first key the first value, after the last key the
// last value. Fewer than two keys raise.
class TGCatmullRom : public TGCurve {
 public:
  static std::unique_ptr<TGCurve> Create() { return std::make_unique<TGCatmullRom>(); }
  double GetP(double T) const override;
};

// --------------------------------------------------------------- animotions

// Blending codes, handed unchanged to the sprite drawing.
enum : uint8_t { abNone = 0, abDefault = 1, abAdd = 2, abMul = 3, abIntense = 4 };
// Pivot codes; apCustom is set only through CustomPivot.
enum : uint8_t {
  apLeftMiddle = 0,
  apLeftTop = 1,
  apCenter = 2,
  apLeftBottom = 3,
  apCenterTop = 4,
  apBottomMiddle = 5,
  apCustom = 6
};

class IGChannel;
class IGActiveChannel;
class IGSegment;
class IGClipSeg;
class IGMotionSeg;
class IGAnimotion;
using IGChannelPtr = std::shared_ptr<IGChannel>;
using IGActiveChannelPtr = std::shared_ptr<IGActiveChannel>;
using IGSegmentPtr = std::shared_ptr<IGSegment>;
using IGClipSegPtr = std::shared_ptr<IGClipSeg>;
using IGMotionSegPtr = std::shared_ptr<IGMotionSeg>;
using IGAnimotionPtr = std::shared_ptr<IGAnimotion>;
using TGSegmentEvent = std::function<void(const IGSegmentPtr& Segment)>;

namespace UGAnimotion {
constexpr int32_t kChannelCount = 32;
// The exact names of the configuration; any other raises at "StrToPivot"
// or "StrToBlending".
uint8_t StrToPivot(const std::string& S);
uint8_t StrToBlending(const std::string& S);
// Where in a W x H sprite the point of the pivot lies, from its top-left corner.
TGVector2 PivotOffset(uint8_t Pivot, const TGPoint& CustomPivot, double W, double H);
}  // namespace UGAnimotion

// The state of one channel.
struct TGChannelStateRec {
  uint8_t Blending = abDefault;
  double Angle = 0;  // degrees
  uint32_t Color = 0xFFFFFFFFu;
  int32_t Frame = 0;
  uint8_t Pivot = apLeftMiddle;
  TGPoint CustomPivot{0, 0};
  double ScaleX = 1, ScaleY = 1;
  std::string SeqId;
  double X = 0, Y = 0;
  std::weak_ptr<IGChannel> Parent;  // not owned
  bool Visible = true;
  std::string Tag;
};

class IGChannel {
 public:
  virtual ~IGChannel() = default;
  virtual uint8_t GetBlending() const = 0;
  virtual bool GetVisible() const = 0;
  virtual double GetAngle() const = 0;
  virtual uint32_t GetColor() const = 0;
  virtual int32_t GetFrame() const = 0;
  virtual uint8_t GetPivot() const = 0;
  virtual double GetScaleX() const = 0;
  virtual double GetScaleY() const = 0;
  virtual const std::string& GetSeqId() const = 0;
  virtual double GetX() const = 0;
  virtual double GetY() const = 0;
  virtual IGChannelPtr GetParent() const = 0;
  virtual const std::string& GetTag() const = 0;
  virtual TGPoint GetCustomPivot() const = 0;
  virtual void SetCustomPivot(const TGPoint& P) = 0;
  virtual void SetBlending(uint8_t B) = 0;
  virtual void SetVisible(bool V) = 0;
  virtual void SetParent(const IGChannelPtr& P) = 0;
  virtual void SetAngle(double A) = 0;
  virtual void SetColor(uint32_t C) = 0;
  virtual void SetFrame(int32_t F) = 0;
  virtual void SetPivot(uint8_t P) = 0;
  virtual void SetScaleX(double S) = 0;
  virtual void SetScaleY(double S) = 0;
  virtual void SetSeqId(const std::string& S) = 0;
  virtual void SetX(double X) = 0;
  virtual void SetY(double Y) = 0;
  virtual void SetTag(const std::string& T) = 0;
  // Frame Frame of the sequence SeqId; an unknown name raises the resource
  // manager's "not found" error, a bad frame std::out_of_range.
  virtual TGSprite& GetSprite() = 0;
  virtual void PushState() = 0;
  virtual void PopState() = 0;
  // For the next drawing only: alpha Round(A * 255) clamped to 0..255, and
  // the three colour bytes of C.
  virtual void SetAlphaOverride(double A) = 0;
  virtual void SetRGBOverride(uint32_t C) = 0;
  virtual void Draw() = 0;
};

class IGActiveChannel : public virtual IGChannel {
 public:
  virtual IGSegmentPtr GetLoopStart() const = 0;
  virtual IGSegmentPtr GetLoopEnd() const = 0;
  virtual int32_t SegmentCount() const = 0;
  // I must be a valid index (else std::out_of_range).
  virtual IGSegmentPtr Segment(int32_t I) const = 0;
  virtual double GetTime() const = 0;
  // Time := min(T, EndTime).
  virtual void SetTime(double T) = 0;
  virtual void SetLoopStart(const IGSegmentPtr& S) = 0;
  virtual void SetLoopEnd(const IGSegmentPtr& S) = 0;
  virtual IGClipSegPtr AddClip() = 0;
  virtual IGMotionSegPtr AddMotion() = 0;
  // Appends S after the end of the last segment, with the defaults it
  // captures from the state at that end.
  virtual void AddSegment(const IGSegmentPtr& S) = 0;
  // The end of the last segment added (not the latest end), or Time.
  virtual double EndTime() const = 0;
  virtual void Update(double Dt) = 0;
  // Empties the segment list; Time and the loop marks stay.
  virtual void Clear() = 0;
  virtual bool IsFinished() const = 0;
};

class IGSegment {
 public:
  virtual ~IGSegment() = default;
  virtual const TGSegmentEvent& GetOnStart() const = 0;
  virtual IGChannelPtr GetParent() const = 0;
  virtual double GetLength() const = 0;
  virtual double GetStartTime() const = 0;
  virtual const std::string& GetTag() const = 0;
  virtual void SetOnStart(TGSegmentEvent E) = 0;
  virtual void SetLength(double L) = 0;
  // Makes this segment the channel's LoopStart (B) or clears the mark.
  virtual void SetLoopStart(bool B) = 0;
  virtual void SetLoopEnd(bool B) = 0;
  virtual void SetParent(const IGChannelPtr& P) = 0;
  virtual void SetStartTime(double T) = 0;
  virtual void SetTag(const std::string& T) = 0;
  virtual void Capture() = 0;
  virtual void Apply(double T) = 0;
  virtual void Start() = 0;
  virtual void Finish() = 0;
  virtual void Import(const IGXMLNode& Node) = 0;
};

class IGClipSeg : public virtual IGSegment {
 public:
  virtual uint8_t GetPivot() const = 0;
  virtual TGPoint GetCustomPivot() const = 0;
  virtual int32_t GetEndFrame() const = 0;
  virtual const std::string& GetSeqId() const = 0;
  virtual int32_t GetStartFrame() const = 0;
  virtual void SetPivot(uint8_t P) = 0;
  virtual void SetCustomPivot(const TGPoint& P) = 0;
  virtual void SetEndFrame(int32_t F) = 0;
  // The whole sequence at F frames a second (the sequence must be loaded).
  virtual void SetFPS(double F) = 0;
  virtual void SetSeqId(const std::string& S) = 0;
  virtual void SetStartFrame(int32_t F) = 0;
  // The clip's sequence; an empty SeqId raises at "TGClipSeg.Seq".
  virtual TGSequence& Seq() const = 0;
};

class IGMotionSeg : public virtual IGSegment {
 public:
  virtual TGCurve& X() = 0;
  virtual TGCurve& Y() = 0;
  virtual TGCurve& ScaleX() = 0;
  virtual TGCurve& ScaleY() = 0;
  virtual TGCurve& Angle() = 0;
  virtual TGCurve& Alpha() = 0;
  virtual bool GetAngleFollowByPath() const = 0;
  virtual void SetAngleFollowByPath(bool B) = 0;
};

class IGAnimotion {
 public:
  virtual ~IGAnimotion() = default;
  virtual bool GetPaused() const = 0;
  // Channel Id (0..31), made on first use.
  virtual const IGActiveChannelPtr& Channel(int32_t Id) = 0;
  virtual bool GetVisible() const = 0;
  virtual void SetPaused(bool P) = 0;
  virtual IGClipSegPtr AddClip(int32_t Id) = 0;
  virtual IGMotionSegPtr AddMotion(int32_t Id) = 0;
  // Drops every channel.
  virtual void Clear() = 0;
  // The "Channel" children of Node.
  virtual void Import(const IGXMLNode& Node) = 0;
  // With UpdateFirst and a timer, advances by the timer first (also while
  // invisible); then draws every channel in id order when visible.
  virtual void Draw(bool UpdateFirst) = 0;
  virtual void Update(double Dt) = 0;
  virtual void UpdateByTimer() = 0;
  virtual void SetTime(double T) = 0;
  virtual void SetVisible(bool V) = 0;
  // Pads the channels that do not loop with empty motions so that all of
  // them end together.
  virtual void AlignEnds() = 0;
  virtual bool IsFinished() const = 0;
};

// ------------------------------------------------------------ the classes

class TGChannel : public virtual IGChannel, public std::enable_shared_from_this<TGChannel> {
 public:
  explicit TGChannel(TGResManager& ResManager) : FResManager(&ResManager) {}

  uint8_t GetBlending() const override { return State.Blending; }
  bool GetVisible() const override { return State.Visible; }
  double GetAngle() const override { return State.Angle; }
  uint32_t GetColor() const override { return State.Color; }
  int32_t GetFrame() const override { return State.Frame; }
  uint8_t GetPivot() const override { return State.Pivot; }
  double GetScaleX() const override { return State.ScaleX; }
  double GetScaleY() const override { return State.ScaleY; }
  const std::string& GetSeqId() const override { return State.SeqId; }
  double GetX() const override { return State.X; }
  double GetY() const override { return State.Y; }
  IGChannelPtr GetParent() const override { return State.Parent.lock(); }
  const std::string& GetTag() const override { return State.Tag; }
  TGPoint GetCustomPivot() const override { return State.CustomPivot; }
  void SetCustomPivot(const TGPoint& P) override { State.CustomPivot = P; }
  void SetBlending(uint8_t B) override { State.Blending = B; }
  void SetVisible(bool V) override { State.Visible = V; }
  void SetParent(const IGChannelPtr& P) override { State.Parent = P; }
  void SetAngle(double A) override { State.Angle = A; }
  void SetColor(uint32_t C) override { State.Color = C; }
  void SetFrame(int32_t F) override { State.Frame = F; }
  void SetPivot(uint8_t P) override { State.Pivot = P; }
  void SetScaleX(double S) override { State.ScaleX = S; }
  void SetScaleY(double S) override { State.ScaleY = S; }
  void SetSeqId(const std::string& S) override { State.SeqId = S; }
  void SetX(double X) override { State.X = X; }
  void SetY(double Y) override { State.Y = Y; }
  void SetTag(const std::string& T) override { State.Tag = T; }
  TGSprite& GetSprite() override;
  void PushState() override { FStack.push_back(State); }
  void PopState() override;
  void SetAlphaOverride(double A) override;
  void SetRGBOverride(uint32_t C) override { FRGBOverride = int64_t(C & 0xFFFFFFu); }
  void Draw() override;

  TGResManager& ResManager() const { return *FResManager; }

  TGChannelStateRec State;

 private:
  TGResManager* FResManager;
  std::vector<TGChannelStateRec> FStack;
  int32_t FAlphaOverride = -1;
  int64_t FRGBOverride = -1;
  // The sprite last looked up, valid while SeqId, Frame and the resource
  // manager's generation are those it was found with.
  TGSprite* FSprite = nullptr;
  std::string FSpriteSeqId;
  int32_t FSpriteFrame = 0;
  uint32_t FSpriteGeneration = 0;
};

class TGSegment;

class TGActiveChannel : public TGChannel, public IGActiveChannel {
 public:
  explicit TGActiveChannel(TGResManager& ResManager) : TGChannel(ResManager) {}
  ~TGActiveChannel() override;

  IGSegmentPtr GetLoopStart() const override { return FLoopStart; }
  IGSegmentPtr GetLoopEnd() const override { return FLoopEnd; }
  int32_t SegmentCount() const override { return int32_t(FSegments.size()); }
  IGSegmentPtr Segment(int32_t I) const override;
  double GetTime() const override { return FTime; }
  void SetTime(double T) override;
  void SetLoopStart(const IGSegmentPtr& S) override { FLoopStart = S; }
  void SetLoopEnd(const IGSegmentPtr& S) override { FLoopEnd = S; }
  IGClipSegPtr AddClip() override;
  IGMotionSegPtr AddMotion() override;
  void AddSegment(const IGSegmentPtr& S) override;
  double EndTime() const override;
  void Update(double Dt) override;
  void Clear() override;
  bool IsFinished() const override;

 private:
  std::vector<IGSegmentPtr> FSegments;
  double FTime = 0;
  IGSegmentPtr FLoopStart, FLoopEnd;
};

class TGSegment : public virtual IGSegment, public std::enable_shared_from_this<TGSegment> {
 public:
  // Channel is the owner; the segment acts on it until the channel goes.
  explicit TGSegment(TGActiveChannel* Channel) : FChannel(Channel) {}

  const TGSegmentEvent& GetOnStart() const override { return FOnStart; }
  IGChannelPtr GetParent() const override { return FParent.lock(); }
  double GetLength() const override { return FLength; }
  double GetStartTime() const override { return FStartTime; }
  const std::string& GetTag() const override { return FTag; }
  void SetOnStart(TGSegmentEvent E) override { FOnStart = std::move(E); }
  void SetLength(double L) override { FLength = L; }
  void SetLoopStart(bool B) override;
  void SetLoopEnd(bool B) override;
  void SetParent(const IGChannelPtr& P) override { FParent = P; }
  void SetStartTime(double T) override { FStartTime = T; }
  void SetTag(const std::string& T) override { FTag = T; }
  void Capture() override;
  void Start() override;
  void Finish() override;
  void Import(const IGXMLNode& Node) override;

  // Called by the channel when it goes: the segment then acts on nothing.
  void Detach() { FChannel = nullptr; }

 protected:
  // The segment-local parameter at time T (1 for a segment shorter than
  // 1e-5 s).
  double LocalU(double T) const;

  std::string FTag;
  double FStartTime = 0, FLength = 0;
  std::weak_ptr<IGChannel> FParent;
  TGActiveChannel* FChannel;  // not owned
  TGSegmentEvent FOnStart;
};

class TGClipSeg : public TGSegment, public IGClipSeg {
 public:
  TGClipSeg(TGActiveChannel* Channel, TGResManager& ResManager)
      : TGSegment(Channel), FResManager(&ResManager) {}

  uint8_t GetPivot() const override { return FPivot; }
  TGPoint GetCustomPivot() const override { return FCustomPivot; }
  int32_t GetEndFrame() const override { return FEndFrame; }
  const std::string& GetSeqId() const override { return FSeqId; }
  int32_t GetStartFrame() const override { return FStartFrame; }
  void SetPivot(uint8_t P) override { FPivot = P; }
  void SetCustomPivot(const TGPoint& P) override { FCustomPivot = P; }
  void SetEndFrame(int32_t F) override { FEndFrame = F; }
  void SetFPS(double F) override;
  void SetSeqId(const std::string& S) override { FSeqId = S; }
  void SetStartFrame(int32_t F) override { FStartFrame = F; }
  TGSequence& Seq() const override;

  void Capture() override;
  void Apply(double T) override;
  void Import(const IGXMLNode& Node) override;

 private:
  std::string FSeqId;
  int32_t FStartFrame = 0, FEndFrame = 0;
  uint8_t FPivot = apLeftMiddle;
  TGPoint FCustomPivot{0, 0};
  TGResManager* FResManager;
};

class TGMotionSeg : public TGSegment, public IGMotionSeg {
 public:
  TGMotionSeg(TGActiveChannel* Channel, TGCurveClass CurveClass);

  TGCurve& X() override { return *FX; }
  TGCurve& Y() override { return *FY; }
  TGCurve& ScaleX() override { return *FScaleX; }
  TGCurve& ScaleY() override { return *FScaleY; }
  TGCurve& Angle() override { return *FAngle; }
  TGCurve& Alpha() override { return *FAlpha; }
  bool GetAngleFollowByPath() const override { return FAngleFollowByPath; }
  void SetAngleFollowByPath(bool B) override { FAngleFollowByPath = B; }

  void Capture() override;
  // Colour becomes white with the alpha curve's value (clamped to a byte).
  void Apply(double T) override;
  void Import(const IGXMLNode& Node) override;

 private:
  std::unique_ptr<TGCurve> FX, FY, FAngle, FAlpha, FScaleX, FScaleY;
  bool FAngleFollowByPath = false;
};

class TGAnimotion : public IGAnimotion {
 public:
  // On the application root's resource manager, without a timer.
  explicit TGAnimotion(TGBaseAppData& AppData);
  // On ResManager, advanced by Timer (may be null: no timer).
  TGAnimotion(TGResManager& ResManager, TGTimer* Timer) : FResManager(&ResManager), FTimer(Timer) {}
  static IGAnimotionPtr CreateTimed(TGResManager& ResManager, TGTimer* Timer) {
    return std::make_shared<TGAnimotion>(ResManager, Timer);
  }

  bool GetPaused() const override { return FPaused; }
  const IGActiveChannelPtr& Channel(int32_t Id) override;
  bool GetVisible() const override { return FVisible; }
  void SetPaused(bool P) override { FPaused = P; }
  IGClipSegPtr AddClip(int32_t Id) override { return Channel(Id)->AddClip(); }
  IGMotionSegPtr AddMotion(int32_t Id) override { return Channel(Id)->AddMotion(); }
  void Clear() override;
  void Import(const IGXMLNode& Node) override;
  void Draw(bool UpdateFirst) override;
  void Update(double Dt) override;
  void UpdateByTimer() override;
  void SetTime(double T) override;
  void SetVisible(bool V) override { FVisible = V; }
  void AlignEnds() override;
  bool IsFinished() const override;

 private:
  void ImportChannel(const IGXMLNode& Node);

  std::array<IGActiveChannelPtr, UGAnimotion::kChannelCount> FChannels;
  TGResManager* FResManager;
  TGTimer* FTimer = nullptr;
  bool FPaused = false;
  bool FVisible = true;
};

// An animotion on the application root's interface timer.
class TGInterfaceAnimotion : public TGAnimotion {
 public:
  explicit TGInterfaceAnimotion(TGBaseAppData& AppData);
};
