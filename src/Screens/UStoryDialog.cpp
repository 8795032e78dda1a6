/*
 * Shows the state of a story match between two players: the location, the opponent, the story text
 * and the cups each side has won. UpdateView fills the view on every opening and leaves the cup
 * animation hidden, rewound and paused over the cup just won. When the show effect ends,
 * EffectFinished reveals the animation and lets it run. CupX and CupY link the two stages, as the
 * draw hooks set in Loaded read them on each draw.
 */
#include "UStoryDialog.h"

#include "D3DXMath.h"
#include "UGWidAnimotion.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGameData.h"
#include "UTrophyThumbDraw.h"

const TGWidgetClass TStoryDialog::Class{"StoryDialog", &CreateWidget<TStoryDialog>};

namespace {
constexpr const char* kWhere = "TStoryDialog";

// Changes the device's own world transform, which stays in force for later drawing until it is set
// again. Each use before a draw therefore needs a matching reset after it.
void SetWorld(TGAppData& App, const TGMatrix& M) {
  ZV_ASSERT_D3D(App.Device->D3DDevice->SetTransform(rdev::TransformKind::World, M));
}
}  // namespace

TGameData& TStoryDialog::Game() const {
  return UGameData::GameOf(AppData, kWhere);
}

void TStoryDialog::Loaded() {
  TModalDialog::Loaded();
  OnEffectFinished = [this](TGWidget& Sender) { EffectFinished(Sender); };
  TGWidget& cup = UGWidget::ChildAs<TGWidAnimotion>(*this, UStoryDialog::kCupAni, kWhere);
  // The animotion is laid out at the origin; the world transform carries it
  // onto the cup and is back to identity before anything else draws.
  cup.OnBeforeDraw = [this](TGWidget&) { SetWorld(*AppData, d3dx::MatrixTranslation(CupX, CupY, 0)); };
  cup.OnAfterDraw = [this](TGWidget&) { SetWorld(*AppData, d3dx::MatrixIdentity()); };
}

void TStoryDialog::DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TModalDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
  const IGXMLCollectionPtr levels = Game().FGameConfig->GetCollection("Levels");
  // Read anew on each opening, and checked for a first level before UpdateView, which uses Levels
  // without a null test.
  Levels = levels->Count() > 0 ? levels->Item(0) : nullptr;
  if (!Levels || Levels->GetCollection("Level")->Count() == 0)
    UGUtils::RaiseError("TStoryDialog.DialogShow", "no scenes");
  UpdateView();
}

void TStoryDialog::DoCancel() {
  Cancel();
  // Level -1 leads back to the menu, as in the cancel of the single-player continue dialog.
  Game().SetLevel(-1);
}

void TStoryDialog::EffectFinished(TGWidget&) {
  // Called while the finished effect is still the running one.
  if (!CurrentEffect || CurrentEffect != ShowEffect) return;
  const TPlayer* profile = Game().FPlayer1;
  if (!profile || profile->LastStoryResult <= 0) return;
  auto& cup = UGWidget::ChildAs<TGWidAnimotion>(*this, UStoryDialog::kCupAni, kWhere);
  cup.SetVisible(true);
  cup.Animotion->SetPaused(false);
}

void TStoryDialog::UpdateView() {
  TGameData& game = Game();
  const IGXMLNodePtr level = Levels->GetCollection("Level")->Item(game.SceneIdForCurLevel());
  // Both players must be set before the dialog opens, since they are dereferenced just below.
  ZV_ASSERT(game.FPlayer1 && game.FPlayer2);
  const TPlayer& p = *game.FPlayer1;
  const TPlayer& o = *game.FPlayer2;
  UGWidget::ChildAs<TGWidImage>(*this, "LocationImg", kWhere).SetSeqId(level->GetString("Thumb"));
  UGWidget::ChildAs<TGWidLabel>(*this, "LocationName", kWhere).SetCaption(level->GetString("Name"));
  UGWidget::ChildAs<TGWidImage>(*this, "Avatar2", kWhere).SetSeqId(o.GetAvatarSeqId());
  UGWidget::ChildAs<TGWidLabel>(*this, "Player2Label", kWhere).SetCaption(o.Name);
  UGWidget::ChildAs<TTrophyThumbDraw>(*this, "Player1Trophy", kWhere).TrophyBits = p.Trophies;
  const IGXMLNodePtr stage =
      game.FGameConfig->GetCollection("Story")->Item(0)->GetCollection("Stage")->Item(p.Stage);
  UGWidget::ChildAs<TGWidLabel>(*this, "StoryDesc", kWhere).SetCaption(stage->GetString("ShortStory"));

  // Each side has just two cup images. Both counts are kept in the first player's profile, the
  // opponent's as Cups2.
  ZV_ASSERT(p.Cups1 <= 2 && p.Cups2 <= 2);
  // The cup just won is shown empty first; the animation fills it.
  const int32_t c1 = p.Cups1 - (p.LastStoryResult == 1 ? 1 : 0);
  const int32_t c2 = p.Cups2 - (p.LastStoryResult == 2 ? 1 : 0);
  const auto alpha = [](bool Won) { return Won ? 1.0 : UStoryDialog::kFaintCup; };
  UGWidget::ChildAs<TGWidImage>(*this, "Pl1Cup1", kWhere).Alpha = alpha(c1 > 0);
  UGWidget::ChildAs<TGWidImage>(*this, "Pl1Cup2", kWhere).Alpha = alpha(c1 > 1);
  UGWidget::ChildAs<TGWidImage>(*this, "Pl2Cup1", kWhere).Alpha = alpha(c2 > 0);
  UGWidget::ChildAs<TGWidImage>(*this, "Pl2Cup2", kWhere).Alpha = alpha(c2 > 1);

  auto& cupAni = UGWidget::ChildAs<TGWidAnimotion>(*this, UStoryDialog::kCupAni, kWhere);
  // Reset before the early return below, so an animation left from an earlier showing is hidden
  // even when no cup was won this time.
  cupAni.SetVisible(false);
  cupAni.Animotion->SetTime(0);
  cupAni.Animotion->SetPaused(true);
  if (p.LastStoryResult <= 0) return;
  // The winner's count, with the new cup included, names the image to cover. It must be at least
  // 1, since the names start at "Cup1".
  const std::string cup =
      p.LastStoryResult == 1 ? "Pl1Cup" + UGUtils::IntToStr(p.Cups1) : "Pl2Cup" + UGUtils::IntToStr(p.Cups2);
  const TGVector2 at = GetChild(cup).GetAbsolutePos();
  CupX = float(at.X + UStoryDialog::kCupOffsetX);
  CupY = float(at.Y + UStoryDialog::kCupOffsetY);
}
