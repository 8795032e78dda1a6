/*
 * Puts the button's effects, one at a time, into the widget's CurrentEffect slot and recognises
 * its own by comparing pointers, so leaving or clicking never drops an effect started elsewhere.
 * Entering respects an effect already running, while the hold effect replaces whatever is in the
 * slot.
 */
#include "UEffectButton.h"

#include "UGAppData.h"
#include "UGTimer.h"

const TGWidgetClass TEffectButton::Class{"EffectButton", &CreateWidget<TEffectButton>};

namespace {

void Run(TGWidget& W, const IGEffectPtr& E) {
  W.CurrentEffect = E;
  E->Start();
}

}  // namespace

void TEffectButton::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidButton::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  const auto first = [&](const char* Element) -> IGEffectPtr {
    const IGXMLCollectionPtr c = n->GetCollection(Element);
    return c->Count() > 0 ? UGEffect::CreateEffectFromXML(*this, AppData, c->Item(0)) : nullptr;
  };
  MouseOverEffect = first("MouseOverEffect");
  MouseHoldEffect = first("MouseHoldEffect");
  HomeX = X;
  HomeY = Y;
}

void TEffectButton::MouseEnter() {
  TGWidButton::MouseEnter();
  if (!CurrentEffect && MouseOverEffect) Run(*this, MouseOverEffect);
}

void TEffectButton::Update(int32_t Counter, const TGInputState& Input) {
  TGWidButton::Update(Counter, Input);
  if (!MouseOver) {
    HoverTime = 0;
    return;
  }
  if (AppData && AppData->InterfaceTimer) AppData->InterfaceTimer->IncByDelta(HoverTime);
  // HoverTime is not reset when the effect starts, so once the slot no longer holds it the next
  // update starts it again without a new wait.
  if (HoverTime > kHoldTime && MouseHoldEffect && CurrentEffect != MouseHoldEffect)
    Run(*this, MouseHoldEffect);
}

void TEffectButton::MouseLeave() {
  TGWidButton::MouseLeave();
  if (CurrentEffect && (CurrentEffect == MouseOverEffect || CurrentEffect == MouseHoldEffect))
    CurrentEffect.reset();
  // An effect may have been dropped halfway through moving the button.
  X = HomeX;
  Y = HomeY;
}

void TEffectButton::Click(const TGInputState& Input) {
  TGWidButton::Click(Input);
  if (CurrentEffect && CurrentEffect == MouseOverEffect) CurrentEffect.reset();
}
