/*
 * Plays one animation sequence at a time on a model, in a 3D view set inside the widget's
 * rectangle. The buttons move Index around a ring that includes -1, where no sequence plays, and
 * restart Time. Before each move BeginBlend notes where the old sequence stood, so the new one can
 * be blended in. DrawSelf advances the clock, sets up the device, and has Pose write the pose into
 * the model just before it is drawn.
 */
#include "USequenceViewer.h"

#include <algorithm>
#include <utility>

#include "D3DXMath.h"
#include "UAnimSequences.h"
#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGTimer.h"
#include "UGUtils.h"
#include "UGWidCheckBox.h"
#include "UGWidLabel.h"
#include "UGameContext.h"
#include "UGameData.h"

const TGWidgetClass TSequenceViewer::Class{"SequenceViewer", &CreateWidget<TSequenceViewer>};

namespace {

using namespace USequenceViewer;

// The view: the quibb seen from 100 units in front, a little above its
// middle, lit straight from the camera.
constexpr TGVector3 kCameraPos{-100, 0, 20};
constexpr float kFov = 25, kFarPlane = 500;
constexpr uint32_t kAmbient = 0xFF505050u;
constexpr TGVector3 kLightDirection{1, 0, 0};
constexpr TGVector3 kModelAngles{0, 90, 0};
constexpr float kModelScale = 0.1f;

TGameData& GameDataOf(TGAppData* AppData) {
  return UGameData::GameOf(AppData, "TSequenceViewer.Create");
}

IGXMLNodePtr SequencesOf(const TGameData& Game) {
  return Game.FGameConfig->GetCollection("AnimationSequences")->Item(0);
}

// The device state pushed for the view, popped however the view ends.
class TPushedState {
 public:
  explicit TPushedState(TGGraphicsDevice& Device) : FDevice(Device) { FDevice.PushState(); }
  ~TPushedState() { FDevice.PopState(); }
  // A copy would pop the same state a second time, so copying is ruled out.
  TPushedState(const TPushedState&) = delete;
  TPushedState& operator=(const TPushedState&) = delete;

 private:
  TGGraphicsDevice& FDevice;
};

}  // namespace

TSequenceViewer::TSequenceViewer(TGAppData* AppData)
    : TSequenceViewer(AppData, SequencesOf(GameDataOf(AppData)),
                      GameDataOf(AppData).GameContext().Sequences()) {}

// Only the address of the manager is kept, so it must outlive the viewer.
TSequenceViewer::TSequenceViewer(TGAppData* AppData, IGXMLNodePtr Sequences,
                                 const TAnimSequenceManager& SeqManager)
    : TGWidget(AppData),
      FSequences(std::move(Sequences)),
      FItems(FSequences->GetCollection("Sequence")),
      FSeqManager(&SeqManager) {}

void TSequenceViewer::Loaded() {
  TGWidget::Loaded();
  UGWidget::ChildAs<TGWidget>(*this, kNextButton, "TSequenceViewer.Loaded").OnClick = [this](TGWidget&) {
    NextSeq();
  };
  UGWidget::ChildAs<TGWidget>(*this, kPrevButton, "TSequenceViewer.Loaded").OnClick = [this](TGWidget&) {
    PrevSeq();
  };
  auto& lerp = UGWidget::ChildAs<TGWidCheckBox>(*this, kLerpBox, "TSequenceViewer.Loaded");
  // The box toggles before its click, so the handler reads the new state.
  lerp.OnClick = [this, &lerp](TGWidget&) { Lerp = lerp.Checked; };
  // The box and Lerp are set together, so they agree before the first click.
  lerp.Checked = true;
  Lerp = true;
  UpdateTitle();
}

int32_t TSequenceViewer::SequenceCount() const {
  return FItems->Count();
}

std::string TSequenceViewer::SequenceName(int32_t I) const {
  return FItems->Item(I)->GetString("Name");
}

void TSequenceViewer::UpdateTitle() {
  UGWidget::ChildAs<TGWidLabel>(*this, kTitle, "TSequenceViewer.UpdateTitle")
      .SetCaption(Index == -1 ? kDefaultTitle : SequenceName(Index));
}

// Must run before Index and Time change, since BlendFrom is the animation time of the outgoing
// sequence. With Lerp off or no sequence playing the blend time is 0 and the switch is immediate.
void TSequenceViewer::BeginBlend() {
  if (Lerp && Index >= 0) {
    BlendFrom = FSeqManager->GetAnimTime(SequenceName(Index), Time);
    BlendTime = kBlendTime;
  } else {
    BlendTime = 0;
  }
}

void TSequenceViewer::NextSeq() {
  BeginBlend();
  // With three sequences Index goes -1, 0, 1, 2 and back to -1.
  if (++Index >= SequenceCount()) Index = -1;
  UpdateTitle();
  Time = 0;
}

void TSequenceViewer::PrevSeq() {
  BeginBlend();
  // Stepping back from -1 lands on the last sequence; with an empty list that is -1 again, so
  // Index stays valid.
  if (--Index < -1) Index = SequenceCount() - 1;
  UpdateTitle();
  Time = 0;
}

void TSequenceViewer::Step(double Dt) {
  Time = float(Time + Dt);
  // The floor of 0 ends the blend and keeps the weight in Pose from passing 1.
  BlendTime = std::max(0.0f, float(BlendTime - Dt));
}

void TSequenceViewer::Pose(TGModel& Model) const {
  TGXFrame& root = Model.RootFrame();
  TGMesh& flag = Model.SafeGetMesh(kFlagMesh);
  TGMesh& shield = Model.SafeGetMesh(kShieldMesh);
  // The model comes from the resources and keeps its last pose, so each draw starts from reset
  // transforms. Without a sequence this is the whole pose, with flag and shield both shown.
  root.ResetTransforms();
  if (Model.AnimationSetCount() == 0 || Index == -1) {
    flag.Visible = shield.Visible = true;
    return;
  }
  const std::string name = SequenceName(Index);
  const float t = FSeqManager->GetAnimTime(name, Time);
  TGAnimationSet& set = Model.GetAnimationSet(0);
  // The weight of the new sequence grows from 0 to 1 as BlendTime runs out: with half of
  // kBlendTime left it is 0.5. BlendFrom stands still meanwhile, while t moves on.
  if (BlendTime > 0)
    set.BlendTimes(BlendFrom, t, 1 - BlendTime / kBlendTime);
  else
    set.SetTime(t);
  // The turn is multiplied in after the animation has set the frame, and the reset above keeps it
  // from adding up from draw to draw. A model without this frame is left as it is.
  if (TGXFrame* mouth = root.FindFrame(kMouthFrame))
    mouth->Transform =
        d3dx::MatrixMultiply(mouth->Transform, d3dx::MatrixRotationAxis({0, 1, 0}, kMouthTurn));
  flag.Visible = FSeqManager->CheckFlag(name, kDrawFlag);
  shield.Visible = FSeqManager->CheckFlag(name, kDrawShield);
}

void TSequenceViewer::DrawSelf() {
  TGWidget::DrawSelf();
  // The clock moves here, once per draw, by the interface timer's step.
  Step(AppData->InterfaceTimer->Delta);
  TGGraphicsDevice& device = *AppData->Device;
  // The widget's own place, not added to its parents': the viewer lies on
  // the game screen, which covers the whole screen from its corner.
  const double x0 = X, y0 = Y, x1 = X + Width(), y1 = Y + Height();
  // The background is drawn before the push, while the device is still in the state used for the
  // interface.
  device.DrawRect({float(x0), float(y0)}, {float(x1), float(y1)}, kBackColor, bmNone);

  // The changes to the state below last until this object goes out of scope, also when loading or
  // posing the model throws.
  TPushedState pushed(device);
  TGDeviceStateRec& s = device.State;
  s.CameraPos = kCameraPos;
  s.CameraAngles = {0, 0, 0};
  s.Fov = kFov;
  s.Is3D = true;
  s.FarPlane = kFarPlane;
  // The viewport is in device pixels, the widget in screen units.
  const double k = device.ViewportScale;
  // Each edge is scaled and rounded by itself, not the size: at a scale of 1.28 a widget from 10
  // to 110 covers pixels 13 to 141. Neighbouring rectangles that share an edge thus still meet.
  s.Viewport = UGUtils::MakeRect(int32_t(UGUtils::Round(x0 * k)), int32_t(UGUtils::Round(y0 * k)),
                                 int32_t(UGUtils::Round(x1 * k)), int32_t(UGUtils::Round(y1 * k)));
  s.ZEnable = s.ZWrite = true;
  s.MinZ = 0;
  s.MaxZ = 1;
  s.Lighting = true;
  s.Ambient = kAmbient;
  TGLightRec& light = s.Lights[0];
  light.Enabled = true;
  light.LightType = 3;
  light.Color = 0xFFFFFFFFu;
  light.Direction = kLightDirection;
  // Only the view's own rectangle: the match behind keeps its depth.
  device.ClearDepth(1, 0);

  // The model is posed and drawn in one go, so nothing can change its shared frames in between.
  TGModel& model = AppData->Resources->GetModel(kModel);
  Pose(model);
  model.Draw({0, 0, 0}, kModelAngles, kModelScale);
}
