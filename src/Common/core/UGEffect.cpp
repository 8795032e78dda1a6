/*
 * Plays a widget's show and hide animations and builds them from layout XML. CreateEffectFromXML
 * picks the kind by its type name and turns to the process-wide hook for names it does not know.
 * The dissolve and strip effects draw a snapshot of the widget with a changing alpha, then advance
 * their own Time from the interface timer; IsFinished compares that Time with Duration.
 */
#include "UGEffect.h"

#include <algorithm>
#include <utility>

#include "UGAppData.h"
#include "UGSprite.h"
#include "UGUtils.h"
#include "UGWidget.h"

namespace {

// White with alpha Round(A * 255), clamped to a byte.
uint32_t WhiteWithAlpha(double A) {
  // Time can run past Duration, which takes A below 0 or above 1; without the clamp the alpha byte
  // would wrap. An A of 0.2 gives 51, so the colour is 0x33FFFFFF.
  const int64_t alpha = std::clamp<int64_t>(UGUtils::Round(A * 255), 0, 255);
  return uint32_t(alpha) << 24 | 0xFFFFFFu;
}

const TGTimer& InterfaceTimer(const TGAppData& AppData) {
  return *AppData.InterfaceTimer;
}

}  // namespace

// ------------------------------------------------------------ animotions

void TGAniEffect::Start() {
  for (const IGAnimotionPtr& a : Animotions) a->SetTime(0);
}

bool TGAniEffect::IsFinished() {
  return std::all_of(Animotions.begin(), Animotions.end(),
                     [](const IGAnimotionPtr& a) { return a->IsFinished(); });
}

void TGAniEffect::Draw(double X, double Y) {
  for (const IGAnimotionPtr& a : Animotions) {
    // Set before every draw, so the animotion follows a widget that moves meanwhile.
    const IGActiveChannelPtr& c = a->Channel(0);
    c->SetX(X);
    c->SetY(Y);
    a->Draw(true);
  }
}

// ------------------------------------------------------------ dissolve

TGDissolveEffect::TGDissolveEffect(TGAppData& AppData, TGWidget& Widget, double ADuration, bool AShowing)
    : Duration(ADuration),
      Showing(AShowing),
      FAppData(&AppData),
      FSnapshot(std::make_shared<TGWidgetSnapshot>(Widget)) {}

void TGDissolveEffect::Draw(double X, double Y) {
  // With a Duration of 0.1 and a Time of 0.02, k is 0.2: the alpha is 0.2 when showing and 0.8
  // when hiding.
  const double k = Time / Duration;
  FSnapshot->Render();
  FSnapshot->GetSprite().DrawAt(float(X), float(Y), WhiteWithAlpha(Showing ? k : 1 - k), abDefault);
  InterfaceTimer(*FAppData).IncByDelta(Time);
}

// ------------------------------------------------------------ strips

TGStripEffect::TGStripEffect(TGAppData& AppData, TGWidget& Widget, int32_t ACount, double ADuration)
    : Count(ACount),
      Duration(ADuration),
      FAppData(&AppData),
      FSnapshot(std::make_shared<TGWidgetSnapshot>(Widget)) {
  // The bands are cut from the snapshot's size, so this must come after FSnapshot is made.
  Start();
}

void TGStripEffect::Start() {
  Time = 0;
  const TGSprite& sprite = FSnapshot->GetSprite();
  const double W = sprite.GetWidth(), H = sprite.GetHeight(), h = H / Count;
  Strips.assign(size_t(std::max(Count, 0)), TStrip{});
  // For a height of 200 and 10 bands, h is 20: band 0 gets a speed of -500, band 5 stands still
  // and band 9 gets 400.
  for (int32_t i = 0; i < Count; ++i) {
    TStrip& s = Strips[size_t(i)];
    // Neighbouring bands round the same boundary, so the cuts leave no gap or overlap in the
    // picture.
    s.Rect = {0, float(UGUtils::Round(i * h)), float(W), float(UGUtils::Round((i + 1) * h))};
    s.Pos = i * h;
    // The bands part from the middle: the top one fastest upward, the bottom
    // one (starting a band lower) a little slower downward. An empty picture
    // has nothing to move.
    s.Speed = H > 0 ? (i * h - H / 2) / H * 1000 : 0;
  }
}

void TGStripEffect::Draw(double X, double Y) {
  const TGTimer& timer = InterfaceTimer(*FAppData);
  const uint32_t color = WhiteWithAlpha(1 - Time / Duration);
  FSnapshot->Render();
  TGSprite& sprite = FSnapshot->GetSprite();
  for (TStrip& s : Strips) {
    sprite.DrawClipped(s.Rect, float(X), float(Y + s.Pos), color, abDefault);
    // Moved after drawing, so the first frame after Start shows the bands joined as the whole
    // picture.
    timer.IncByRate(s.Pos, s.Speed);
  }
  timer.IncByDelta(Time);
}

// ------------------------------------------------------------ the factory

namespace UGEffect {

namespace {
// A local static is built on first use, so a hook can be installed even during static
// initialisation.
TGEffectHook& Hook() {
  static TGEffectHook hook;
  return hook;
}

TGAppData& RequireAppData(TGAppData* AppData) {
  ZV_ASSERT(AppData);
  return *AppData;
}

IGEffectPtr CreateAniEffect(TGAppData& AppData, const IGXMLNode& Node) {
  std::vector<IGAnimotionPtr> animotions;
  const IGXMLCollectionPtr items = Node.GetCollection("Animotion");
  for (int32_t i = 0; i < items->Count(); ++i) {
    auto a = std::make_shared<TGInterfaceAnimotion>(AppData);
    a->Import(*items->Item(i));
    animotions.push_back(std::move(a));
  }
  return std::make_shared<TGAniEffect>(std::move(animotions));
}
}  // namespace

TGEffectHook SetEffectHook(TGEffectHook NewHook) {
  return std::exchange(Hook(), std::move(NewHook));
}

IGEffectPtr CreateEffectFromXML(TGWidget& Widget, TGAppData* AppData, const IGXMLNodePtr& Node) {
  const std::string type = Node->GetString("Type");
  if (type == "AniEffect") return CreateAniEffect(RequireAppData(AppData), *Node);
  if (type == "StripEffect") return std::make_shared<TGStripEffect>(RequireAppData(AppData), Widget, 10, 2.0);
  // Always fading in: the layouts give it only as a show effect.
  if (type == "DissolveEffect")
    return std::make_shared<TGDissolveEffect>(RequireAppData(AppData), Widget, 0.1, true);
  IGEffectPtr effect;
  // Asked last, so the hook cannot replace the engine's own kinds; it gets AppData unchecked,
  // possibly null.
  if (const TGEffectHook& hook = Hook(); hook) hook(Widget, AppData, Node, effect);
  if (!effect) UGUtils::RaiseError("CreateEffectFromXML", "Unknown effect type: " + type);
  return effect;
}

}  // namespace UGEffect
