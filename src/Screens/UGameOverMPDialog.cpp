/*
 * Shows the result of a match between two players. SetScores only stores the numbers, so it has to
 * run before DialogShow, which finds the level list, fills the widgets through UpdateView and
 * rewinds the effects and the clock. From then on DrawScores runs after each drawing of the
 * dialog: it advances the clock, reveals the winner effect and draws the four score texts on top.
 */
#include "UGameOverMPDialog.h"

#include "D3DXMath.h"
#include "TextCodec.h"
#include "UGFont.h"
#include "UGWidAnimotion.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGameData.h"
#include "UTrophyThumbDraw.h"

const TGWidgetClass TGameOverMPDialog::Class{"GameOverMPDialog", &CreateWidget<TGameOverMPDialog>};

namespace {
constexpr const char* kWhere = "TGameOverMPDialog";

// The Cyrillic pieces are turned into code page 1251 once, at start-up, because they are joined to
// player names, which are 1251 text too.
const std::string kVsComputer = textcodec::Utf8ToCp1251("Vs Комп    ");
const std::string kMultiplayer = "Multiplayer";
const std::string kWinnerSuffix = textcodec::Utf8ToCp1251(" крут!");
const std::string kDraw = "Draw!";
const std::string kPoints = textcodec::Utf8ToCp1251(" очк");
const std::string kStrikes = textcodec::Utf8ToCp1251(" страйк ");

void SetWorld(TGAppData& App, const TGMatrix& M) {
  ZV_ASSERT_D3D(App.Device->D3DDevice->SetTransform(rdev::TransformKind::World, M));
}
}  // namespace

TGameData& TGameOverMPDialog::Game() const {
  return UGameData::GameOf(AppData, kWhere);
}

void TGameOverMPDialog::Loaded() {
  TModalDialog::Loaded();
  OnAfterDraw = [this](TGWidget& Sender) { DrawScores(Sender); };
  auto& loop = UGWidget::ChildAs<TGWidAnimotion>(*this, UGameOverMPDialog::kWinLoop, kWhere);
  // The world matrix is device state that later drawing would inherit, so OnDraw sets the identity
  // again under the same condition. FirstWins also holds for equal scores, but DrawScores does not
  // reveal the loop then.
  loop.OnBeforeDraw = [this](TGWidget&) {
    if (FirstWins()) SetWorld(*AppData, d3dx::MatrixTranslation(UGameOverMPDialog::kFirstPlayerShift, 0, 0));
  };
  loop.OnDraw = [this](TGWidget&) {
    if (FirstWins()) SetWorld(*AppData, d3dx::MatrixIdentity());
  };
}

void TGameOverMPDialog::DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TModalDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
  const IGXMLCollectionPtr levels = Game().FGameConfig->GetCollection("Levels");
  Levels = levels->Count() > 0 ? levels->Item(0) : nullptr;
  // The order of the tests matters: Levels is null when the configuration has no such element, and
  // only a real node can be asked for its children. UpdateView relies on both having passed.
  if (!Levels || Levels->GetCollection("Level")->Count() == 0)
    UGUtils::RaiseError("TGameOverMPDialog.DialogShow", "no scenes");
  UpdateView();
  auto& loop = UGWidget::ChildAs<TGWidAnimotion>(*this, UGameOverMPDialog::kWinLoop, kWhere);
  // The loop waits hidden at its first frame until DrawScores has counted past one second.
  // Clearing Time below makes a dialog that is shown again wait anew.
  loop.SetVisible(false);
  loop.Animotion->SetTime(0);
  UGWidget::ChildAs<TGWidAnimotion>(*this, UGameOverMPDialog::kWin2, kWhere).Animotion->SetTime(0);
  Time = 0;
}

void TGameOverMPDialog::SetScores(int32_t AScore1, int32_t AScore2, int32_t AStrikes1, int32_t AStrikes2) {
  Score1 = AScore1;
  Score2 = AScore2;
  Strikes1 = AStrikes1;
  Strikes2 = AStrikes2;
}

void TGameOverMPDialog::DoOk() {
  Ok();
  // Leaving the level comes last, and nothing of the dialog is used after it.
  Game().SetLevel(-1);
}

void TGameOverMPDialog::UpdateView() {
  TGameData& game = Game();
  // Both players are dereferenced from here on, so a match must have set them before the dialog
  // opens.
  ZV_ASSERT(game.FPlayer1 && game.FPlayer2);
  const TPlayer& p1 = *game.FPlayer1;
  const TPlayer& p2 = *game.FPlayer2;
  UGWidget::ChildAs<TGWidLabel>(*this, "Title", kWhere)
      .SetCaption(p2.IsComputer() ? kVsComputer : kMultiplayer);
  // The scene id is a position among the "Level" children, so their order in the configuration
  // matters.
  const IGXMLNodePtr level = Levels->GetCollection("Level")->Item(game.SceneIdForCurLevel());
  UGWidget::ChildAs<TGWidImage>(*this, "LocationImg", kWhere).SetSeqId(level->GetString("Thumb"));
  UGWidget::ChildAs<TGWidLabel>(*this, "LocationName", kWhere).SetCaption(level->GetString("Name"));
  UGWidget::ChildAs<TGWidImage>(*this, "Avatar1", kWhere).SetSeqId(p1.GetAvatarSeqId());
  UGWidget::ChildAs<TGWidImage>(*this, "Avatar2", kWhere).SetSeqId(p2.GetAvatarSeqId());
  UGWidget::ChildAs<TGWidLabel>(*this, "Player1Name", kWhere).SetCaption(p1.Name);
  UGWidget::ChildAs<TGWidLabel>(*this, "Player2Name", kWhere).SetCaption(p2.Name);
  UGWidget::ChildAs<TTrophyThumbDraw>(*this, "Player1Trophy", kWhere).TrophyBits = p1.Trophies;
  UGWidget::ChildAs<TTrophyThumbDraw>(*this, "Player2Trophy", kWhere).TrophyBits = p2.Trophies;
  UGWidget::ChildAs<TGWidLabel>(*this, "AISkill", kWhere).SetCaption(p2.GetSkillName());
  // Only the scores decide, not the strikes: 120 against 95 names the first player, 95 against 95
  // gives "Draw!".
  const std::string winner = Score1 > Score2   ? p1.Name + kWinnerSuffix
                             : Score2 > Score1 ? p2.Name + kWinnerSuffix
                                               : kDraw;
  UGWidget::ChildAs<TGWidLabel>(*this, "WinnerName", kWhere).SetCaption(winner);
}

void TGameOverMPDialog::DrawScores(TGWidget&) {
  Time += float(AppData->InterfaceTimer->Delta);
  if (Time > 1 && Score1 != Score2) GetChild(UGameOverMPDialog::kWinLoop).SetVisible(true);
  const TGVector2 at = GetAbsolutePos();
  using namespace UGameOverMPDialog;
  DrawScoreText(Score1, kPoints, at.X + kLeftX, at.Y + kScoreY);
  DrawScoreText(Strikes1, kStrikes, at.X + kLeftX, at.Y + kStrikesY);
  DrawScoreText(Score2, kPoints, at.X + kRightX, at.Y + kScoreY);
  DrawScoreText(Strikes2, kStrikes, at.X + kRightX, at.Y + kStrikesY);
}

void TGameOverMPDialog::DrawScoreText(int32_t Number, const std::string& Suffix, double X, double Y) {
  TGFont& big = AppData->GetFont(UGameOverMPDialog::kNumberFont);
  TGFont& small = AppData->GetFont(UGameOverMPDialog::kSuffixFont);
  const std::string number = UGUtils::IntToStr(Number);
  double w1, h1, w2, h2;
  big.TextExtent(number, w1, h1);
  small.TextExtent(Suffix, w2, h2);
  // Both parts stand on one bottom line, the suffix a unit higher.
  const double d1 = h2 > h1 ? h2 - h1 : 0;
  // At most one of d1 and d2 is above zero. Heights of 18 and 12 give d1 = 0 and d2 = 6, and the
  // suffix is drawn 5 below Y.
  const double d2 = h1 > h2 ? h1 - h2 : 0;
  // Number and suffix are centred as one block: widths of 30 and 20 around X = 129 put the number
  // at 104 and the suffix at 134.
  const double left = X - (w1 + w2) / 2;
  const uint32_t color = UGUtils::ModulateColor(UGameOverMPDialog::kScoreColor, 0xFFFFFFFFu);
  big.DrawText(number, color, left, Y + d1);
  small.DrawText(Suffix, color, left + w1, Y + d2 - 1);
}
