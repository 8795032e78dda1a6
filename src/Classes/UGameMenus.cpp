/*
 * Three of these four widgets are animated, and for them DrawSelf is also the step that moves time
 * on: it takes the Delta of a timer, advances the widget's own progress and then draws. They
 * therefore move only in frames in which they are drawn, and a second draw in one frame would
 * advance them twice. The other methods just set a target or a starting point for DrawSelf to work
 * from. The fourth, the gauge, keeps no time and draws whatever value was last set.
 */
#include "UGameMenus.h"

#include "UGAppData.h"
#include "UGResManager.h"
#include "UGSprite.h"

// ------------------------------------------------------------ VertBar

const TGWidgetClass VertBar::Class{"VerticalBar", &CreateWidget<VertBar>};

void VertBar::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Empty = n->GetString("Empty");
  Full = n->GetString("Full");
  SetValue(n->GetFloatDef("Value", 0));
}

void VertBar::SetValue(double V) {
  if (!(V >= 0))
    Value = 0;
  else
    Value = V > 1 ? 1 : V;
}

void VertBar::DrawSelf() {
  TGWidget::DrawSelf();
  const TGVector2 p = GetAbsolutePos();
  TGSprite& empty = AppData->Resources->GetSeq(Empty).GetFrame(0);
  empty.DrawClipped({0, 0, float(empty.GetWidth()), float(empty.GetHeight())}, p.X, p.Y, 0xFFFFFFFFu, 1);
  TGSprite& full = AppData->Resources->GetSeq(Full).GetFrame(0);
  const double h = full.GetHeight();
  // The filled height is rounded to a whole number, and the same offset cuts the source and shifts
  // the target, so the two pictures stay aligned. With a height of 200 and Value 0.25, top is 150
  // and only the lowest 50 rows are drawn.
  const float top = float(h - double(UGUtils::Round(h * Value)));
  full.DrawClipped({0, top, float(full.GetWidth()), float(h)}, p.X, p.Y + top, 0xFFFFFFFFu, 1);
}

// ------------------------------------------------------------ TRollOutPanel

const TGWidgetClass TRollOutPanel::Class{"RollOut", &CreateWidget<TRollOutPanel>};

void TRollOutPanel::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  Rolling = false;
  RollingIn = false;
  Progress = 0;
  const IGXMLNodePtr n = Params.GetNode();
  BaseX = float(n->GetFloat("BaseX"));
  RollAmount = float(n->GetFloat("RollAmount"));
  FTimeToRoll = float(n->GetFloat("TimeToRoll"));
  // DrawSelf divides by this time; the negated test also stops NaN.
  if (!(FTimeToRoll > 0)) UGUtils::RaiseError("TRollOutPanel.ApplyXMLParams", "FTimeToRoll <= 0");
  // Visible() is meaningful here only because the base parameters were applied first.
  if (!Visible()) {
    Progress = 1;
    X += RollAmount;
  }
}

bool TRollOutPanel::IsShown() const {
  // A panel rolling out counts as not shown although it is still visible, which lets
  // SetShown(true) get past its early return and reverse the roll.
  return Visible() && (!Rolling || RollingIn);
}

void TRollOutPanel::SetShown(bool Show) {
  if (Show == IsShown()) return;
  if (Show) {
    RollingIn = true;
    Rolling = true;
    if (!Visible()) {
      Progress = 1;
      SetVisible(true);
    }
  } else {
    RollingIn = false;
    // This must be tested before Rolling is set: a panel at rest starts from 0, while one caught
    // rolling in keeps its Progress.
    if (!Rolling) Progress = 0;
    Rolling = true;
  }
}

void TRollOutPanel::DrawSelf() {
  if (Rolling) {
    const float step = float(AppData->GameTimer->Delta / FTimeToRoll);
    if (RollingIn) {
      Progress -= step;
      if (!(Progress > 0)) {
        Progress = 0;
        Rolling = false;
      }
    } else {
      Progress += step;
      if (Progress >= 1) {
        Progress = 1;
        Rolling = false;
        // The panel is hidden only once the roll out is complete; SetShown relies on this when it
        // takes an invisible panel to be at Progress 1.
        SetVisible(false);
      }
    }
  }
  // Squaring makes the panel slow down near BaseX and speed up on its way out. With RollAmount
  // 200, Progress 0.5 puts it 50 from BaseX, not 100.
  X = BaseX + RollAmount * Progress * Progress;
  TGWidget::DrawSelf();
}

// ------------------------------------------------------------ TFlyingBonusIcons

const TGWidgetClass TFlyingBonusIcons::Class{"FlyingBonusIcons", &CreateWidget<TFlyingBonusIcons>};

void TFlyingBonusIcons::Launch(int32_t Slot, const TGVector2& StartPoint, const TGVector2& EndPoint,
                               bool Clockwise, const std::string& SeqId) {
  if (Slot < 0 || Slot >= int32_t(Slots.size()))
    UGUtils::RaiseError("TFlyingBonusIcons.Launch", "Slot " + UGUtils::IntToStr(Slot) + " is not 0 or 1");
  // Advanced by hand with the game clock's step, so it has no timer.
  IGAnimotionPtr a = TGAnimotion::CreateTimed(*AppData->Resources, nullptr);
  const IGActiveChannelPtr& ch = a->Channel(0);
  ch->SetSeqId(SeqId);
  ch->SetScaleX(1);
  ch->SetScaleY(1);
  ch->SetPivot(apCenter);
  ch->SetBlending(abDefault);
  ch->SetColor(0xFFFFFFFFu);
  const IGMotionSegPtr m = a->AddMotion(0);
  m->SetLength(1.0);
  m->X().SetKey(0, StartPoint.X);
  m->X().SetKey(1, EndPoint.X);
  // The icon arcs 50 units above the straight line.
  m->Y().SetKey(0, StartPoint.Y);
  m->Y().SetKey(0.5, (StartPoint.Y + EndPoint.Y) / 2.0 - 50);
  m->Y().SetKey(1, EndPoint.Y);
  m->Angle().SetKey(0, 0);
  m->Angle().SetKey(1, Clockwise ? 360 : -360);
  // Stored last, so an exception while the flight is being built leaves the slot's previous one in
  // place.
  Slots[size_t(Slot)] = std::move(a);
}

void TFlyingBonusIcons::Clear() {
  for (IGAnimotionPtr& s : Slots) s.reset();
}

void TFlyingBonusIcons::DrawSelf() {
  TGWidget::DrawSelf();
  for (const IGAnimotionPtr& s : Slots)
    if (s) {
      s->Update(AppData->GameTimer->Delta);
      s->Draw(false);
    }
}

// ------------------------------------------------------------ TSoftTurningImage

const TGWidgetClass TSoftTurningImage::Class{"SoftTurningImage", &CreateWidget<TSoftTurningImage>};

void TSoftTurningImage::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidImage::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Speed = float(n->GetFloatDef("Speed", 0.5));
  SetStateNow(n->GetBoolDef("State", false));
}

void TSoftTurningImage::SetState(bool On) {
  State = On;
  // SetStateNow also clears SnapPending, so one SnapNext affects a single change and later ones
  // fade again.
  if (SnapPending) SetStateNow(On);
}

void TSoftTurningImage::SetStateNow(bool On) {
  State = On;
  Alpha = On ? 1 : 0;
  SnapPending = false;
}

void TSoftTurningImage::DrawSelf() {
  const double dt = AppData->InterfaceTimer->Delta;
  if (State) {
    // At the default Speed of 0.5 a full fade takes two seconds. Alpha is updated and clamped
    // before the base class draws.
    Alpha += dt * Speed;
    if (Alpha >= 1) Alpha = 1;
  } else {
    Alpha -= dt * Speed;
    if (!(Alpha > 0)) Alpha = 0;
  }
  TGWidImage::DrawSelf();
}
