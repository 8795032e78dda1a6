/*
 * Draws widgets and screens while they fly in or out, fade, are revealed through a mask or follow
 * an animotion. Each effect draws its target from its own Draw and advances its time by the
 * interface timer in the same call, so an effect that is not drawn stands still. Flying and path
 * effects write the widget's X and Y as they go. Device state and global switches changed for a
 * drawing are put back by scope guards. Path effects are created from layout XML through a hook
 * that has to be installed first.
 */
#include "UEffects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "UGFont.h"
#include "UGSprite.h"
#include "UGWidAnimotion.h"
#include "UGameData.h"
#include "UUtils.h"

namespace {

const TGTimer& InterfaceTimer(const TGAppData& AppData) {
  return *AppData.InterfaceTimer;
}

// The screen's size in screen units.
TGVector2 ScreenSize(const TGGraphicsDevice& Device) {
  return {float(Device.Width / Device.ViewportScale), float(Device.Height / Device.ViewportScale)};
}

// The world transform lives on the device outside the state record, as the
// models set it; whoever changes it puts identity back.
void SetWorld(TGGraphicsDevice& Device, const TGMatrix& M) {
  ZV_ASSERT_D3D(Device.D3DDevice->SetTransform(rdev::TransformKind::World, M));
}

// Ends at identity, not at the transform found on entry, so guards must not be nested: the inner
// one would leave the rest of the outer scope without its matrix.
class TWorldGuard {
 public:
  TWorldGuard(TGGraphicsDevice& Device, const TGMatrix& M) : FDevice(Device) { SetWorld(Device, M); }
  ~TWorldGuard() { SetWorld(FDevice, d3dx::MatrixIdentity()); }
  TWorldGuard(const TWorldGuard&) = delete;
  TWorldGuard& operator=(const TWorldGuard&) = delete;

 private:
  TGGraphicsDevice& FDevice;
};

// The two process-wide drawing switches, set for one drawing and back at
// rest afterwards, also when the drawing raises: left set, they would tint
// and smooth everything the game draws after.
class TDrawSwitchesGuard {
 public:
  explicit TDrawSwitchesGuard(uint32_t SpriteColor) {
    UGSprite::GlobalSpriteColor = SpriteColor;
    UGFont::ImageFontFiltering = true;
  }
  ~TDrawSwitchesGuard() {
    UGSprite::GlobalSpriteColor = UGSprite::kNoSpriteColor;
    UGFont::ImageFontFiltering = false;
  }
  TDrawSwitchesGuard(const TDrawSwitchesGuard&) = delete;
  TDrawSwitchesGuard& operator=(const TDrawSwitchesGuard&) = delete;
};

// A pushed device state, popped on the way out.
class TStateGuard {
 public:
  // Create it before the first change to Device.State that is to be undone.
  explicit TStateGuard(TGGraphicsDevice& Device) : FDevice(Device) { FDevice.PushState(); }
  ~TStateGuard() { FDevice.PopState(); }
  TStateGuard(const TStateGuard&) = delete;
  TStateGuard& operator=(const TStateGuard&) = delete;

 private:
  TGGraphicsDevice& FDevice;
};

}  // namespace

// ------------------------------------------------------------ fly

TFlyEffect::TFlyEffect(TGAppData& AppData, TGWidget& Widget, bool AShowing, const TGVector2& Offset,
                       double ADuration, double ADelay)
    : Delay(ADelay),
      Showing(AShowing),
      Time(-ADelay),
      Duration(ADuration),
      FAppData(&AppData),
      FWidget(&Widget) {
  // The widget's present place is the resting end of the flight. With X 20 and an offset of 100,
  // showing flies from 120 to 20 and hiding from 20 to 120.
  const TGVector2 p{float(Widget.X), float(Widget.Y)};
  const TGVector2 moved{p.X + Offset.X, p.Y + Offset.Y};
  From = Showing ? moved : p;
  To = Showing ? p : moved;
}

// Not a plain query: once the time is up it also sets the widget exactly on To, since the last
// Draw may have stopped short of it.
bool TFlyEffect::IsFinished() {
  if (Time < Duration) return false;
  FWidget->X = To.X;
  FWidget->Y = To.Y;
  return true;
}

void TFlyEffect::Draw(double, double) {
  // Eases out: fast at first, settling onto the end point.
  const double k = std::sin(UUtils::ClampF(0, 1, float(Time / Duration)) * std::numbers::pi / 2);
  // Halfway through, k is sin(45 degrees), about 0.71, so a flight from 120 to 20 is already near
  // 49. During the delay Time is negative, k is clamped to 0 and the widget waits at From.
  FWidget->X = From.X + (To.X - From.X) * k;
  FWidget->Y = From.Y + (To.Y - From.Y) * k;
  // Advanced after the position is set, so the first drawing without a delay shows the starting
  // point itself.
  InterfaceTimer(*FAppData).IncByDelta(Time);
  FWidget->Draw();
}

// ------------------------------------------------------------ fade

TFadeEffect::TFadeEffect(TGAppData& AppData, TGWidget& Screen, bool ABlocking, bool AToBlack, float ADuration)
    : Duration(ADuration), ToBlack(AToBlack), Blocking(ABlocking), FAppData(&AppData), FScreen(&Screen) {}

void TFadeEffect::Draw(double, double) {
  FScreen->Draw();
  InterfaceTimer(*FAppData).IncByDelta(Time);
  const double a = ToBlack ? Time / Duration : 1 - Time / Duration;
  // Time can run past Duration before the effect is removed, hence the clamp. At a quarter of the
  // duration alpha is 64 when fading to black and 191 when fading from it.
  const int64_t alpha = std::clamp<int64_t>(UGUtils::Round(a * 255), 0, 255);
  // Modulated byte by byte, so the veil is never quite opaque (254 at most).
  const uint32_t color = UGUtils::ModulateColor(0xFF000000u, uint32_t(alpha) << 24 | 0xFFFFFFu);
  TGGraphicsDevice& device = *FAppData->Device;
  device.DrawRect({-1, -1}, ScreenSize(device), color, bmDefault);
}

// ------------------------------------------------------------ menu reveal

TMainMenuShowEffect::TMainMenuShowEffect(TGAppData& AppData, TGWidget& MenuScreen, IGAnimotionPtr Animotion)
    : FAppData(&AppData),
      FMenu(&MenuScreen),
      FAnimotion(std::move(Animotion)),
      FMask(AppData.Device->CreateRenderTargetTexture(kMaskSize, kMaskSize, false, false)) {}

void TMainMenuShowEffect::Start() {
  FMaskDone = false;
  FAnimotion->SetTime(0);
}

void TMainMenuShowEffect::Draw(double, double) {
  TGGraphicsDevice& device = *FAppData->Device;
  const TGVector2 screen = ScreenSize(device);
  {
    // This scope must close before the menu is drawn, so that the menu goes to the previous render
    // target and not into the mask.
    TStateGuard state(device);
    device.State.RenderTarget = FMask;
    device.State.Viewport = UGUtils::MakeRect(0, 0, kMaskSize, kMaskSize);
    device.State.BlendMode = bmNone;
    // Under the multiplying blend below, black hides the menu; it shows where the animotion has
    // drawn something brighter.
    device.Clear(0xFF000000u, 1, 0);
    if (!FMaskDone) {
      // The animotion is laid out for the whole screen; the mask is smaller.
      TWorldGuard world(device,
                        d3dx::MatrixScaling(float(kMaskSize / screen.X), float(kMaskSize / screen.Y), 1));
      FAnimotion->Update(InterfaceTimer(*FAppData).Delta);
      FAnimotion->Draw(true);
    }
  }
  FMenu->Draw();
  TStateGuard state(device);
  device.State.CullMode = 0;
  device.State.Stages[0].Texture = FMask;
  // The texture coordinates stay a little inside the mask so its edge texels
  // do not bleed in at the screen's border.
  device.DrawTexturedRect({0, 0}, {screen.X + 0.5f, screen.Y + 0.5f}, {0.003f, 0.003f}, {0.997f, 0.997f},
                          0xFFFFFFFFu, bmMul);
}

// ------------------------------------------------------------ path

TAniPathEffect::TAniPathEffect(TGAppData& AppData, const IGXMLNode& GameConfig, const IGXMLNode& Node,
                               TGWidget& Widget)
    : Lock(Node.GetBoolDef("Lock", true)), FAppData(&AppData), FWidget(&Widget) {
  const std::string name = Node.GetString("Animotion");
  const IGXMLCollectionPtr widgets = GameConfig.GetCollection("Widget");
  for (int32_t i = 0; i < widgets->Count() && !FAnimotion; ++i) {
    const IGXMLNodePtr w = widgets->Item(i);
    if (w->GetString("Name") != name) continue;
    FAnimotion = std::make_shared<TGAnimotion>(*AppData.Resources, nullptr);
    FAnimotion->Import(*w);
  }
  // Raising here lets Draw use FAnimotion without a check.
  if (!FAnimotion) UGUtils::RaiseError("TAniPathEffect.Create", "Animotion " + name + " not found");
}

IGEffectPtr TAniPathEffect::Create(TGAppData* AppData, const IGXMLNode& Node, TGWidget& Widget) {
  TGameData& game = UGameData::GameOf(AppData, "TAniPathEffect.Create");
  ZV_ASSERT(game.FGameConfig);
  return std::make_shared<TAniPathEffect>(game, *game.FGameConfig, Node, Widget);
}

void TAniPathEffect::MoveReels(double X, double Y) {
  for (const char* name : {"Ani1", "Ani2"}) {
    // The cast is made on a pointer, so a child of another class gives null and the named error
    // below instead of a bad_cast.
    auto* reel = dynamic_cast<TGWidAnimotion*>(&FWidget->GetChild(name));
    if (!reel || !reel->Animotion)
      UGUtils::RaiseError("TAniPathEffect.Draw", std::string(name) + " is not an animotion widget");
    const IGActiveChannelPtr& c = reel->Animotion->Channel(0);
    c->SetX(X);
    c->SetY(Y);
  }
}

void TAniPathEffect::Draw(double, double) {
  FAnimotion->Update(InterfaceTimer(*FAppData).Delta);
  const IGActiveChannelPtr& c = FAnimotion->Channel(0);
  // A path without a picture of its own turns the widget about its corner.
  double w = 0, h = 0;
  if (!c->GetSeqId().empty()) {
    const TGSprite& sprite = c->GetSprite();
    w = sprite.GetWidth();
    h = sprite.GetHeight();
  }
  const TGVector2 q = UGAnimotion::PivotOffset(c->GetPivot(), c->GetCustomPivot(), w, h);
  // The pivot is laid on the origin because the matrix below scales and turns about the origin;
  // its translation then carries the pivot to the channel's position.
  FWidget->X = -q.X;
  FWidget->Y = -q.Y;
  const bool reels = FWidget->Name == "Megatron";
  // The reels are moved through their own channels for this one drawing and set to zero after it,
  // not to any earlier position.
  if (reels) MoveReels(FWidget->X - 188, FWidget->Y - 148);

  const double angle = c->GetAngle() * std::numbers::pi / 180;
  const double sx = c->GetScaleX(), sy = c->GetScaleY();
  // Row vectors: scaling comes first, then the turn, then the translation in row 3. At 90 degrees
  // with scales of 2 and 1, the point (1, 0) goes to (0, 2) before the translation.
  TGMatrix m = d3dx::MatrixIdentity();
  m.m[0][0] = float(sx * std::cos(angle));
  m.m[0][1] = float(sx * std::sin(angle));
  m.m[1][0] = float(-sy * std::sin(angle));
  m.m[1][1] = float(sy * std::cos(angle));
  m.m[3][0] = float(c->GetX());
  m.m[3][1] = float(c->GetY());
  {
    TWorldGuard world(*FAppData->Device, m);
    // The channel's colour reaches the widget's sprites through the global switch, so it must be
    // set around this drawing only.
    TDrawSwitchesGuard switches(c->GetColor());
    FWidget->Draw();
  }
  // Leaves the corner where it would be without turn or scale: a pivot offset of (50, 20) and a
  // channel at (300, 200) give (250, 180). The next Draw starts afresh from the channel, so
  // nothing accumulates.
  FWidget->X = c->GetX() - q.X;
  FWidget->Y = c->GetY() - q.Y;
  if (reels) MoveReels(0, 0);
}

// ------------------------------------------------------------ the hook

namespace UEffects {

// Effect is left untouched for other types.
void EffectHook(TGWidget& Widget, TGAppData* AppData, const IGXMLNodePtr& Node, IGEffectPtr& Effect) {
  if (Node->GetString("Type") == "AniPath") Effect = TAniPathEffect::Create(AppData, *Node, Widget);
}

// Call this before loading layouts that contain AniPath effects, since EffectHook is reached only
// once it is registered.
void InstallEffectHook() {
  UGEffect::SetEffectHook(&EffectHook);
}

}  // namespace UEffects
