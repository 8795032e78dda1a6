// The match's turn book: the players' records, the turn and its course, the
// dice duel and the saved story match's record.
#include "UMatchTurns.h"

#include "UGUtils.h"

namespace {
using UGUtils::IntToStr;
// Frames count from 0, so 9 is the tenth.
constexpr int32_t kLastFrame = 9;
}  // namespace

// Blanks both records even for one player, so nothing of an earlier second player remains. The
// order of play, the dice mode and the rack's flags are left alone: EnterLevel and StartRack set
// those.
void TMatchTurns::StartMatch(int32_t PlayerCount, bool Fair) {
  FShownPlayer = FThrow = FPlayer = FFrame = 0;
  for (TPlayerRec& p : FPlayerRecs) {
    p = TPlayerRec{};
    p.BonusCount = 0;
    p.MayUseBonus = true;
    p.IsComputer = false;
    // No frame has been scored yet; 0 would name the first one.
    p.LastScoredFrame = -1;
    p.Fair = Fair;
    p.Agility = true;
    p.SandwichDone = false;
  }
  FPlayerCount = PlayerCount;
}

void TMatchTurns::Seat(int32_t Player, const TSeat& S) {
  TPlayerRec& p = Rec(Player);
  p.Name = S.Name;
  p.Avatar = S.Avatar;
  p.BallTexture = S.BallTexture;
  p.IsComputer = S.IsComputer;
}

void TMatchTurns::GiveBonuses(int32_t Player, const std::array<int32_t, kInventorySize>& Bonuses) {
  TPlayerRec& p = Rec(Player);
  p.BonusCount = kInventorySize;
  p.Bonuses = Bonuses;
}

void TMatchTurns::EnterLevel(bool Dice) {
  FDiceMode = Dice;
  FReverseOrder = false;
  FSavedMatchMarker = -1;
}

void TMatchTurns::StartRack() {
  FFirstThrowOfFrame = true;
  FLastThrowPins = -1;
  for (int32_t i = 0; i < FPlayerCount; ++i) FPlayerRecs[size_t(i)].MayUseBonus = true;
}

void TMatchTurns::StartNextThrow() {
  FFirstThrowOfFrame = false;
  Rec(FPlayer).ConsecutiveStrikes = 0;
}

UScoring::TThrowResult TMatchTurns::ScoreThrow(int32_t Pins) {
  // A refused roll leaves no meaning of an earlier throw behind.
  FFrameOver = false;
  FNewRack = false;
  FLastThrowPins = Pins;
  TPlayerRec& p = Rec(FPlayer);
  UGUtils::Log("Throw: " + IntToStr(FThrow) + ", turn: " + IntToStr(FPlayer) +
               ", frame: " + IntToStr(FFrame));
  // Scored with the frame and throw as they stand, so Advance may only run afterwards. It can
  // raise, which is why both flags were cleared first.
  const UScoring::TThrowResult r = UScoring::ScoreThrow(p, FFrame, FThrow, Pins);
  FFrameOver = r.FrameOver;
  FNewRack = r.NewRack;
  const TFrameScoreRec& f = p.Frames[size_t(FFrame)];
  for (size_t k = 0; k < f.Throws.size(); ++k)
    UGUtils::Log("Throw #" + IntToStr(int32_t(k)) + " - Score: " + IntToStr(f.Throws[k]) +
                 ", Print: " + f.ThrowPrint[k]);
  if (!FFrameOver) return r;
  // Reset here because Advance counts FThrow up only inside a frame and does not touch it when the
  // player changes.
  FThrow = 0;
  UGUtils::Log("Total for Frame: " + IntToStr(f.Total));
  if (f.PendingBonus == 0) UGUtils::Log("no bonus, total result: " + IntToStr(f.Total));
  return r;
}

// Relies on FFrameOver from the last ScoreThrow, so it runs once per scored throw.
bool TMatchTurns::Advance() {
  if (!FFrameOver) {
    ++FThrow;
    return false;
  }
  // With two players in reverse order the turn goes 1, 0, then -1, which is out of range and wraps
  // to 1 in the next frame. In seat order it goes 0, 1, then 2, which wraps to 0.
  FPlayer += FReverseOrder ? -1 : 1;
  if (FPlayer >= 0 && FPlayer < FPlayerCount) return false;
  FPlayer = FReverseOrder ? FPlayerCount - 1 : 0;
  // The last player has finished the tenth: the match is over.
  return FFrame++ == kLastFrame;
}

// Player 0 throws the first die and player 1 the second, so the duel needs two players. Faces 6
// and 2 leave player 0 to start; 3 and 5 let player 1 start with the order reversed; 4 and 4 send
// the turn back to player 0 for two new dice.
bool TMatchTurns::ThrowDie(int32_t Face) {
  Rec(FPlayer).DieValue = Face;
  if (FPlayer == 0) {
    FPlayer = 1;
    return true;
  }
  const int32_t first = FPlayerRecs[0].DieValue, second = FPlayerRecs[1].DieValue;
  if (first == second) {
    FPlayer = 0;
    return true;
  }
  FDiceMode = false;
  if (first > second) {
    FPlayer = 0;
  } else {
    FPlayer = 1;
    FReverseOrder = true;
  }
  return false;
}

void TMatchTurns::SkipDiceDuel() {
  FDiceMode = false;
  // If player 1's die was still to come, player 1 keeps the turn and the order is reversed, so
  // each frame goes 1, 0. Skipped before the first die, the order stays 0, 1.
  if (FPlayer == 1) FReverseOrder = true;
}

int32_t TMatchTurns::TakeBonus(int32_t Player, int32_t Index) {
  TPlayerRec& p = Rec(Player);
  if (Index < 0 || Index >= p.BonusCount)
    UGUtils::RaiseError("TGameContext.TakeBonus", "no bonus " + UGUtils::IntToStr(Index));
  const int32_t r = p.Bonuses[size_t(Index)];
  // Closes the gap without shifting, so the order of entries can change: taking index 0 of 4, 7, 9
  // returns 4 and leaves 9, 7. The bonus was read first because this overwrites it.
  p.Bonuses[size_t(Index)] = p.Bonuses[size_t(p.BonusCount - 1)];
  --p.BonusCount;
  p.MayUseBonus = false;
  p.Fair = false;
  return r;
}

void TMatchTurns::AddBonus(int32_t Player, int32_t Bonus) {
  TPlayerRec& p = Rec(Player);
  // Without this test the write below would run past the end of the array.
  if (p.BonusCount >= kInventorySize) return;
  p.Bonuses[size_t(p.BonusCount++)] = Bonus;
}

UScoring::TSavedMatch TMatchTurns::SavedMatch() const {
  UScoring::TSavedMatch m;
  // Goes by the save's own player slots, not by FPlayerCount.
  for (size_t p = 0; p < m.Players.size(); ++p) m.Players[p] = UScoring::SavedPlayer(FPlayerRecs[p]);
  m.FThrow = FThrow;
  m.FPlayer = FPlayer;
  m.FFrame = FFrame;
  m.FShownPlayer = FShownPlayer;
  m.FSavedMatchMarker = FSavedMatchMarker;
  m.FReverseOrder = FReverseOrder;
  return m;
}

// Has to follow StartMatch and EnterLevel, which would wipe the records, the order and the marker
// again. The rack's flags and the last throw's meaning are not part of the save and stay as they
// are.
void TMatchTurns::RestoreSavedMatch(const UScoring::TSavedMatch& M) {
  for (size_t p = 0; p < M.Players.size(); ++p) UScoring::RestorePlayer(M.Players[p], FPlayerRecs[p]);
  FThrow = M.FThrow;
  FPlayer = M.FPlayer;
  FFrame = M.FFrame;
  FShownPlayer = M.FShownPlayer;
  FSavedMatchMarker = M.FSavedMatchMarker;
  FReverseOrder = M.FReverseOrder;
}

// Values are taken unchecked, so the caller must keep them in range; the new-rack flag cannot be
// forced.
void TMatchTurns::ForceForTest(const TForcedTurn& T) {
  FPlayerCount = T.PlayerCount.value_or(FPlayerCount);
  FPlayer = T.Player.value_or(FPlayer);
  FFrame = T.Frame.value_or(FFrame);
  FThrow = T.Throw.value_or(FThrow);
  FShownPlayer = T.ShownPlayer.value_or(FShownPlayer);
  FLastThrowPins = T.LastThrowPins.value_or(FLastThrowPins);
  FFirstThrowOfFrame = T.FirstThrowOfFrame.value_or(FFirstThrowOfFrame);
  FFrameOver = T.FrameOver.value_or(FFrameOver);
  FReverseOrder = T.ReverseOrder.value_or(FReverseOrder);
  FDiceMode = T.DiceMode.value_or(FDiceMode);
}
