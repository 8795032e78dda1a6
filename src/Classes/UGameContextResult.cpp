// The end of a match and the trophies: the result booked into the profiles
// (scores, the single player's challenge, the story's cups), the trophy a
// throw has just earned and its dialog, the result dialog of the match's
// kind and the celebration over the lane.
#include <algorithm>

#include "GameOverScores.h"
#include "TextCodec.h"
#include "UGBassEngine.h"
#include "UGWidAnimotion.h"
#include "UGWidButton.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UModalDialog.h"
#include "UParticleWidget.h"

namespace {

using UGUtils::IntToStr;

constexpr uint8_t kStoryMode = 3;
// Highest challenge index, so a profile's Challenge runs from 0 to 9; it is clamped to that range
// before it picks an entry of the goals table.
constexpr int32_t kLastChallenge = 9;
// Stages run from 0 to 3. Finishing stage 3 for the first time is what brings the Dust trophy.
constexpr int32_t kLastStage = 3;
// A stage is decided after two wins or two losses.
constexpr int32_t kCupsToDecide = 2;
constexpr int32_t kLastFrame = 9;
constexpr int32_t kFullRack = 10;
// The overlay animotions of the result, by their place in the overlay.
constexpr int32_t kYouLose = 9, kYouWin = 10, kLevelComplete = 11, kLevelFailed = 12, kDraw = 13;
// The medal shows faintly until the dialog has arrived; its glow sits
// this far from the medal's corner.
constexpr double kMedalFaint = 0.2;
constexpr double kGlowOffsetX = 180, kGlowOffsetY = 121;

// Changes only the letters A to Z, whatever the locale; digits and other bytes stay, so "3Strikes"
// becomes "3strikes" in the medal's image path.
std::string LowerAscii(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return S;
}

// Every trophy whose earning is a plain count or a feat of one throw, in the
// order they are looked at; Agility, Fair and Kicker follow them.
enum class TTrophyCheck : uint8_t {
  ThreeStrikes,
  King,
  Rookie,
  TenStrikes,
  Experienced,
  StrikeMaster,
  Box,
  Jaws,
  Sneaky,
  Mighty,
  Morale,
  Agility,
  Fair,
  Kicker
};
// Pairs the trophy's name in the config, from which its id is looked up, with the test that
// decides whether it is earned.
struct TTrophyRule {
  const char* Name;
  TTrophyCheck Check;
};
// The order is part of the rules. FindNewTrophy returns the first match and leaves its loop at
// Fair while the match is still running, so a row placed after Fair can only be won once the match
// is over.
constexpr TTrophyRule kTrophyRules[] = {
    {"3Strikes", TTrophyCheck::ThreeStrikes},
    {"King", TTrophyCheck::King},
    {"Rookie", TTrophyCheck::Rookie},
    {"10Strikes", TTrophyCheck::TenStrikes},
    {"Experienced", TTrophyCheck::Experienced},
    {"StrikeMaster", TTrophyCheck::StrikeMaster},
    {"Box", TTrophyCheck::Box},
    {"Jaws", TTrophyCheck::Jaws},
    {"Sneaky", TTrophyCheck::Sneaky},
    {"Mighty", TTrophyCheck::Mighty},
    {"Morale", TTrophyCheck::Morale},
    {"Agility", TTrophyCheck::Agility},
    {"Fair", TTrophyCheck::Fair},
    {"Kicker", TTrophyCheck::Kicker},
};

}  // namespace

// ------------------------------------------------------------ the result

int32_t TGameContext::MatchResult() {
  // Books the finished match and returns 1 for a win of the first player, 2 for a loss, 0 for a
  // draw against the computer and -1 when two people played. Call it once per match: each call
  // adds the totals, and in story mode the cups, again.
  const std::array<TPlayer*, 2> profiles = {FGameData->FPlayer1, FGameData->FPlayer2};
  for (int32_t i = 0; i < FTurns.PlayerCount(); ++i) {
    TPlayer* profile = profiles[size_t(i)];
    if (!profile) continue;
    const int32_t s = GetPlayerTotal(i);
    profile->Best = std::max(profile->Best, s);
    profile->Total += s;
  }

  int32_t result = -1;
  // Alone, the player plays against the goal of the current challenge, and reaching it exactly is
  // a win. The unlocked ball is cleared first, so a lost match leaves no ball from an earlier one
  // to be shown.
  if (FTurns.PlayerCount() == 1) {
    FTurns.NoteUnlockedBall({});
    TPlayer& p = *profiles[0];
    const int32_t c = std::clamp(p.Challenge, 0, kLastChallenge);
    if (GetPlayerTotal(0) < UScoring::kChallengeGoals[size_t(c)]) {
      result = 2;
    } else {
      // The ball belongs to the challenge just won, so it is looked up with c before the index
      // moves on. AllChallenges is tested before it is set below: the first win of challenge 9
      // still unlocks its ball, later wins unlock none.
      if (!p.AllChallenges) FTurns.NoteUnlockedBall(BallThumbForStage(c));
      // Winning challenge 4 leads to 5. Winning 9 gives 10, which is past the end, so the index
      // goes back to 9 and AllChallenges records that all are done; the player then keeps playing
      // challenge 9.
      p.Challenge = c + 1;
      if (p.Challenge > kLastChallenge) {
        p.Challenge = kLastChallenge;
        p.AllChallenges = true;
      }
      result = 1;
    }
  } else if (FTurns.Record(1).IsComputer) {
    // Against the computer the winner also becomes the shown player; a draw leaves the shown
    // player as it was.
    const int32_t t1 = GetPlayerTotal(0), t2 = GetPlayerTotal(1);
    if (t1 > t2) {
      result = 1;
      FTurns.SetShownPlayer(0);
    } else if (t2 > t1) {
      result = 2;
      FTurns.SetShownPlayer(1);
    } else {
      result = 0;
    }
  }

  if (FGameData->FGameMode == kStoryMode && profiles[0]) {
    TPlayer& p = *profiles[0];
    FTurns.NoteDustTrophy(false);
    p.SavedMatch.clear();
    // A draw gives neither side a cup. The cups stay at two once the stage is decided, since the
    // result dialog and the animotions read them afterwards; they must be lowered before another
    // match is booked, or a third cup would break the asserts below.
    if (result == 1) ++p.Cups1;
    if (result == 2) ++p.Cups2;
    p.LastStoryResult = result;
    ZV_ASSERT(p.Cups1 <= kCupsToDecide);
    ZV_ASSERT(p.Cups2 <= kCupsToDecide);
    const int32_t stage = std::clamp(p.Stage, 0, kLastStage);
    if (p.Cups1 == kCupsToDecide) {
      p.ShowIntro = true;
      p.StageDone = true;
      // This has to look at StageCompleted before the flag is set below, otherwise the first
      // completion of the last stage could not be told from a repeated one.
      if (stage == kLastStage && !p.StageCompleted[size_t(kLastStage)]) {
        FTurns.NoteDustTrophy(true);
        p.SetTrophy("Dust", true);
      }
      p.StageCompleted[size_t(stage)] = true;
    } else if (p.Cups2 == kCupsToDecide) {
      p.StageGames = 0;
      p.ShowIntro = true;
      p.StageDone = false;
    } else {
      // The stage is still undecided, at 1:0, 0:1, 1:1 or after draws. Only after its first game
      // is the intro asked for, and only if the config gives this stage a non-empty "Middle".
      ++p.StageGames;
      if (p.StageGames == 1) {
        const IGXMLNodePtr node = FGameData->FGameConfig->GetCollection("Story")->Item(0);
        const IGXMLCollectionPtr stages = node->GetCollection("Stage");
        if (stage < stages->Count() && !stages->Item(stage)->GetStringDef("Middle", "").empty())
          p.ShowIntro = true;
      }
    }
  }
  // Saved last, so that the scores, the challenge and the story's progress of this match go in
  // together.
  UGameContext::SaveSettingsOrLog(*FGameData, "MatchResult");
  return result;
}

// Returns the thumb of the first ball whose OnStage equals Stage. Balls without OnStage count as
// -1 and so match no challenge. An empty result means no ball, and ShowGameOverDialog then skips
// the new ball dialog.
std::string TGameContext::BallThumbForStage(int32_t Stage) const {
  const IGXMLNodePtr list = FGameData->FGameConfig->GetCollection("BallTextures")->Item(0);
  const IGXMLCollectionPtr balls = list->GetCollection("BallTexture");
  for (int32_t i = 0; i < balls->Count(); ++i) {
    const IGXMLNodePtr b = balls->Item(i);
    if (b->GetIntDef("OnStage", -1) == Stage) return b->GetString("Thumb");
  }
  return {};
}

// ------------------------------------------------------------ trophies

int32_t TGameContext::FindNewTrophy(int32_t Player) const {
  // Finds one trophy the player has earned but does not hold yet, or -1. It changes nothing
  // itself; CheckNewTrophy marks the trophy as held. Computer players, guests and players without
  // a profile earn none.
  if (Player < 0 || Player >= FTurns.PlayerCount()) return -1;
  const TPlayerRec& rec = FTurns.Record(Player);
  TPlayer* profile = Player == 0 ? FGameData->FPlayer1 : FGameData->FPlayer2;
  if (rec.IsComputer || !profile || profile->IsComputer() || profile->Name == UGameData::kGuestName)
    return -1;

  // Feats of a throw count only for the player on turn, because CheckNewTrophy asks for the
  // opponent as well.
  const bool current = Player == FTurns.Player();
  // Exactly ten quibbs must be there and all ten down; a rack of any other size does not count.
  const bool fullRack = QuibbCount() == kFullRack && FallenCount() == kFullRack;
  const bool rackFeat = fullRack && FTurns.IsFirstThrowOfFrame() && current && !IsBonusActive(TBonus::Rocket);
  // In a match of two, lastFrameOver already holds when the first thrower ends the last frame,
  // while matchOver waits for the last thrower.
  const bool lastFrameOver = FTurns.Frame() == kLastFrame && FTurns.IsFrameOver();
  const bool matchOver =
      lastFrameOver && (FTurns.PlayerCount() == 1 || FTurns.Player() == FTurns.LastThrower());
  const int32_t total = GetPlayerTotal(Player);

  for (const TTrophyRule& rule : kTrophyRules) {
    // Before the match is over only the trophies up to Agility can be won.
    if (rule.Check == TTrophyCheck::Fair && !matchOver) break;
    // Trophies already held are passed over, so several earned at once come out one per call. With
    // 30 strikes in the profile and no other trophy due, Rookie comes first, then Experienced,
    // then StrikeMaster.
    const int32_t id = FGameData->TrophyId(rule.Name);
    if (profile->HasTrophyId(id)) continue;
    bool earned = false;
    switch (rule.Check) {
      case TTrophyCheck::ThreeStrikes:
        earned = rec.StrikesThisGame > 2;
        break;
      case TTrophyCheck::King:
        earned = profile->Strikes >= 100;
        break;
      case TTrophyCheck::Rookie:
        earned = profile->Strikes >= 5;
        break;
      case TTrophyCheck::TenStrikes:
        earned = rec.StrikesThisGame > 11;
        break;
      case TTrophyCheck::Experienced:
        earned = profile->Strikes >= 15;
        break;
      case TTrophyCheck::StrikeMaster:
        earned = profile->Strikes >= 30;
        break;
      case TTrophyCheck::Box:
        earned = profile->BoxCount >= 30;
        break;
      case TTrophyCheck::Jaws:
        earned = profile->JawsCount >= 15;
        break;
      case TTrophyCheck::Sneaky:
        earned = rackFeat && IsBonusActive(TBonus::SmallBall) && !IsBonusActive(TBonus::LargeBall);
        break;
      case TTrophyCheck::Mighty:
        earned = rackFeat && IsBonusActive(TBonus::Shields);
        break;
      case TTrophyCheck::Morale:
        earned = rackFeat && IsBonusActive(TBonus::Flags);
        break;
      case TTrophyCheck::Agility:
        // Uses lastFrameOver instead of matchOver, so the first thrower can win it at the end of
        // their own last frame, before the opponent has finished.
        earned = lastFrameOver && current && rec.Agility;
        break;
      case TTrophyCheck::Fair: {
        // Against an opponent the lead must be real, a draw is not enough; alone, reaching the
        // challenge's goal is enough, as in MatchResult. MatchResult moves Challenge on after a
        // win, so this check has to come before it.
        const bool ahead =
            FTurns.PlayerCount() > 1
                ? total > GetPlayerTotal(1 - Player)
                : total >=
                      UScoring::kChallengeGoals[size_t(std::clamp(profile->Challenge, 0, kLastChallenge))];
        earned = ahead && rec.Fair;
        break;
      }
      case TTrophyCheck::Kicker:
        // This match's total is added to the saved sum, so 850 saved and 150 now make 1000 and
        // earn it. Once MatchResult has added the total to the profile, the match would count
        // twice here.
        earned = total + profile->Total > 999;
        break;
    }
    if (earned) return id;
  }
  return -1;
}

int32_t TGameContext::CheckNewTrophy() {
  const IGXMLNodePtr list = FGameData->FGameConfig->GetCollection("Trophies")->Item(0);
  // Marks the trophy as held at once, so that the next call can find another, and makes its winner
  // the shown player. The trophy's id is also its place in the config's list.
  const auto award = [&](int32_t Player, const char* Text) {
    const int32_t t = FindNewTrophy(Player);
    if (t < 0) return t;
    TPlayer* profile = Player == 0 ? FGameData->FPlayer1 : FGameData->FPlayer2;
    profile->SetTrophyId(t, true);
    UGUtils::Log("player " + IntToStr(Player) + Text + IntToStr(t) +
                 ", Name = " + list->GetCollection("Trophy")->Item(t)->GetString("Name"));
    FTurns.SetShownPlayer(Player);
    return t;
  };
  int32_t t = award(FTurns.Player(), " got trophy: id = ");
  // The opponent is asked only when the player on turn got nothing, so a call awards one trophy at
  // most. This is how the first thrower can get Fair when the last thrower's throw ends the match.
  if (t < 0 && FTurns.PlayerCount() == 2) t = award(1 - FTurns.Player(), "* got trophy: id = ");
  return t;
}

void TGameContext::ShowTrophyDialog(int32_t Trophy, const TGNotifyEvent& OnDone, TGWidget* Sender) {
  (void)Sender;
  const IGXMLNodePtr trophy =
      FGameData->FGameConfig->GetCollection("Trophies")->Item(0)->GetCollection("Trophy")->Item(Trophy);
  TModalDialog& dialog = *Widgets().TrophyDialog;
  UGWidget::ChildAs<TGWidLabel>(dialog, "TrophyName", "TGameContext.ShowTrophyDialog")
      .SetCaption(trophy->GetString("Title"));
  UGWidget::ChildAs<TGWidLabel>(dialog, "TrophyDesc", "TGameContext.ShowTrophyDialog")
      .SetCaption(trophy->GetString("Desc"));

  auto& image = UGWidget::ChildAs<TGWidImage>(dialog, "TrophyImage", "TGameContext.ShowTrophyDialog");
  image.SetSeqId("ui/trophiesicons/" + LowerAscii(trophy->GetString("Name")));
  image.Alpha = kMedalFaint;
  // The medal is centred before the glow is placed, because the glow's keys are counted from the
  // medal's corner. In a dialog 600 wide, a medal of 200 gets X = 200 and the glow X = 380.
  image.X = double(UGUtils::Round((dialog.Width() - image.Width()) / 2));
  image.Y = double(UGUtils::Round((dialog.Height() - image.Height()) / 2));

  IGAnimotion& glow =
      *UGWidget::ChildAs<TGWidAnimotion>(dialog, "AniEffect", "TGameContext.ShowTrophyDialog").Animotion;
  // The glow waits at its start, paused and hidden, until TrophyDialogShown lets it run.
  glow.SetTime(0);
  glow.SetPaused(true);
  glow.SetVisible(false);
  const IGActiveChannelPtr& channel = glow.Channel(0);
  channel->SetSeqId(image.SeqId);
  // The cast gives null when the first segment is of another kind, and an empty channel gives null
  // too; both raise the error below instead of being written through.
  const IGMotionSegPtr motion =
      channel->SegmentCount() > 0 ? std::dynamic_pointer_cast<IGMotionSeg>(channel->Segment(0)) : nullptr;
  if (!motion) UGUtils::RaiseError("TGameContext.ShowTrophyDialog", "AniEffect starts with no motion");
  // The same position is set at both times, so the glow keeps its place on the medal instead of
  // travelling between two keys.
  for (const double t : {0.0, 1.0}) {
    motion->X().SetKey(t, image.X + kGlowOffsetX);
    motion->Y().SetKey(t, image.Y + kGlowOffsetY);
  }

  dialog.OnEffectFinished = [this](TGWidget& S) { TrophyDialogShown(S); };
  // OnDone serves both ways of closing the dialog, so the caller goes on whichever one the player
  // takes.
  dialog.DialogShow(OnDone, OnDone);
  FGameData->Sound->PlaySound("GetTrophy");
}

void TGameContext::TrophyDialogShown(TGWidget& Sender) {
  // The hide effect finishes too; only the dialog's arrival is celebrated.
  if (!Sender.CurrentEffect || Sender.CurrentEffect != Sender.ShowEffect) return;
  Widgets().Particles->StartFireworks();
  // Undoes the faint medal that ShowTrophyDialog has set.
  UGWidget::ChildAs<TGWidImage>(Sender, "TrophyImage", "TGameContext.TrophyDialogShown").Alpha = 1.0;
  IGAnimotion& glow =
      *UGWidget::ChildAs<TGWidAnimotion>(Sender, "AniEffect", "TGameContext.TrophyDialogShown").Animotion;
  glow.SetPaused(false);
  glow.SetVisible(true);
}

void TGameContext::HideTrophyEffect(TGWidget& Sender) {
  UGWidget::ChildAs<TGWidAnimotion>(Sender, "AniEffect", "TGameContext.HideTrophyEffect")
      .Animotion->SetVisible(false);
}

void TGameContext::ShowNewBallDialog(const std::string& Thumb, const TGNotifyEvent& OnDone,
                                     TGWidget* Sender) {
  (void)Sender;
  auto& dialog =
      UGWidget::ChildAs<TModalDialog>(GameScreen(), "NewBallDialog", "TGameContext.ShowNewBallDialog");
  UGWidget::ChildAs<TGWidImage>(dialog, "BallTexture", "TGameContext.ShowNewBallDialog").SetSeqId(Thumb);
  dialog.DialogShow(OnDone, OnDone);
  FGameData->Sound->PlaySound("GetTrophy");
}

// ------------------------------------------------------------ result dialogs

void TGameContext::ShowGameOverDialog() {
  TGWidget& screen = GameScreen();
  const TGNotifyEvent restore = [this](TGWidget& S) { RestoreMusic(S); };
  // The player count is tested before the story mode, so a match played alone gets the single
  // player's dialog in either case.
  if (FTurns.PlayerCount() == 1) {
    UGWidget::ChildAs<TModalDialog>(screen, "SingleplayerContinueDialog", "TGameContext.ShowGameOverDialog")
        .DialogShow(restore, restore);
    // The thumb is empty after a missed goal, once all challenges were done before, or when no
    // ball belongs to the challenge.
    if (!FTurns.UnlockedBallThumb().empty()) ShowNewBallDialog(FTurns.UnlockedBallThumb(), {}, nullptr);
  } else if (FGameData->FGameMode == kStoryMode) {
    auto& dialog = UGWidget::ChildAs<TModalDialog>(screen, "StoryDialog", "TGameContext.ShowGameOverDialog");
    const TPlayer* p = FGameData->FPlayer1;
    // Only a stage lost with two cups offers another try; after a win, a draw or a single loss the
    // button leads on. The literal is converted because the caption is given in CP1251.
    UGWidget::ChildAs<TGWidButton>(dialog, "Ok", "TGameContext.ShowGameOverDialog").Caption =
        p && p->Cups2 == kCupsToDecide ? std::string("Try again") : textcodec::Utf8ToCp1251("Дальше  ");
    // Ok goes on with the story (the next comic or match); Cancel leaves for
    // the menu, which the dialog itself asks for after the music is back.
    dialog.DialogShow([this](TGWidget& S) { StoryDialogCancelled(S); }, restore);
    // Dust is not among the rules FindNewTrophy goes through; MatchResult has already given it to
    // the profile, so here it is only shown.
    if (FTurns.IsDustTrophyNew()) ShowTrophyDialog(FGameData->TrophyId("Dust"), {}, nullptr);
  } else {
    auto& dialog =
        UGWidget::ChildAs<TModalDialog>(screen, "GameOverMPDialog", "TGameContext.ShowGameOverDialog");
    // Only the result dialog's own class shows the numbers.
    if (auto* scores = dynamic_cast<GameOverScores*>(&dialog))
      scores->SetScores(GetPlayerTotal(0), GetPlayerTotal(1), FTurns.Record(0).StrikesThisGame,
                        FTurns.Record(1).StrikesThisGame);
    dialog.DialogShow(restore, restore);
  }
}

// The "failed" animotion stands for a missed goal or a lost stage; losing a single match, with the
// stage still open, shows the plain "you lose".
void TGameContext::ShowLoseAnimotion() {
  const TPlayer* p = FGameData->FPlayer1;
  const bool failed =
      FTurns.PlayerCount() == 1 || (FGameData->FGameMode == kStoryMode && p && p->Cups2 == kCupsToDecide);
  IGAnimotion& a = FOverlay.Animotion(size_t(failed ? kLevelFailed : kYouLose));
  a.SetTime(0);
  a.SetVisible(true);
  FGameData->Sound->PlaySound("YouLose");
}

// The counterpart of ShowLoseAnimotion: "complete" stands for a reached goal or a stage won with
// two cups, and fireworks are added.
void TGameContext::ShowWinAnimotion() {
  const TPlayer* p = FGameData->FPlayer1;
  const bool complete =
      FTurns.PlayerCount() == 1 || (FGameData->FGameMode == kStoryMode && p && p->Cups1 == kCupsToDecide);
  IGAnimotion& a = FOverlay.Animotion(size_t(complete ? kLevelComplete : kYouWin));
  a.SetTime(0);
  a.SetVisible(true);
  FGameData->Sound->PlaySound("YouWin");
  Widgets().Particles->StartFireworks();
}

// A draw has its own animotion but shares the sound of a loss, without fireworks.
void TGameContext::ShowDrawAnimotion() {
  IGAnimotion& a = FOverlay.Animotion(size_t(kDraw));
  a.SetTime(0);
  a.SetVisible(true);
  FGameData->Sound->PlaySound("YouLose");
}

// The story dialog's first handler, which carries the story on: the briefing flag is cleared and
// the music restored before the stage starts.
void TGameContext::StoryDialogCancelled(TGWidget& Sender) {
  FGameData->FStoryBriefing = false;
  RestoreMusic(Sender);
  FGameData->StartStoryStage();
}
