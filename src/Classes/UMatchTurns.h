// The match's turn book: the players' records (sheets, streaks, bonus
// inventories, trophy conditions, the dice duel's faces), who throws which
// throw of which frame, the player whose card is shown, what the last throw
// felled and what it meant for the turn, the order of play after a dice
// duel, the saved story match's record of all of it, and what the finished
// match earned for the result dialog. The match owns one and reaches it
// through Turns(); the states and screens read the turn through its queries
// and move it only through the match's operations (ScoreThrow, NextTurn,
// DiceResult...), never by writing a counter.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "UScoring.h"

class TMatchTurns {
 public:
  static constexpr int32_t kMaxPlayers = 2;
  static constexpr int32_t kInventorySize = ::kInventorySize;

  // What the match set-up gives one player from a profile.
  struct TSeat {
    std::string Name;
    std::string Avatar;
    std::string BallTexture;
    bool IsComputer = false;
  };

  // --- who plays
  int32_t PlayerCount() const { return FPlayerCount; }
  // Player's record; a player outside 0..1 raises the array's range error.
  const TPlayerRec& Record(int32_t Player) const { return FPlayerRecs.at(size_t(Player)); }
  // The record of the player to throw.
  const TPlayerRec& Current() const { return Record(FPlayer); }

  // --- the turn
  int32_t Player() const { return FPlayer; }
  int32_t Frame() const { return FFrame; }
  int32_t Throw() const { return FThrow; }
  int32_t ShownPlayer() const { return FShownPlayer; }
  // The throw meets a full rack (the frame's first throw, or one after a
  // strike or spare in the tenth).
  bool IsFirstThrowOfFrame() const { return FFirstThrowOfFrame; }
  // What the last scored throw meant: the thrower's frame is over, the next
  // throw meets a full rack.
  bool IsFrameOver() const { return FFrameOver; }
  bool IsNewRackDue() const { return FNewRack; }
  // The quibbs the last throw felled; -1 before the first throw of a rack.
  int32_t LastThrowPins() const { return FLastThrowPins; }
  // The dice duel put the second player first.
  bool IsReverseOrder() const { return FReverseOrder; }
  // The match opens with the dice duel, which is not over yet.
  bool IsDiceMode() const { return FDiceMode; }
  // The player after the one to throw, in seat order.
  int32_t NextPlayerIndex() const { return FPlayer + 1 >= FPlayerCount ? 0 : FPlayer + 1; }
  // The player who throws last in each frame.
  int32_t LastThrower() const { return FReverseOrder ? 0 : FPlayerCount - 1; }

  // --- the match's course
  // A new match of PlayerCount players: blank records (every bonus usable,
  // agile, Fair as the game mode allows), the first throw of the first frame
  // to player 0, player 0 shown.
  void StartMatch(int32_t PlayerCount, bool Fair);
  // Player's name, pictures and computer flag from the set-up.
  void Seat(int32_t Player, const TSeat& S);
  // Player holds the inventory Bonuses in full.
  void GiveBonuses(int32_t Player, const std::array<int32_t, kInventorySize>& Bonuses);
  // A level starts: its dice duel if Dice, the seats in order, no saved
  // match taken up.
  void EnterLevel(bool Dice);
  // A new rack: its first throw, nothing felled yet, every player may use a
  // bonus again.
  void StartRack();
  // The next throw at the quibbs left: not the first of the frame, and the
  // thrower's strike streak ends.
  void StartNextThrow();
  // Enters Pins felled quibbs as the current throw in the thrower's sheet
  // (raising as UScoring::ScoreThrow does) and keeps what it meant; a frame
  // that is over starts again at throw 0.
  UScoring::TThrowResult ScoreThrow(int32_t Pins);
  // Moves on after the scored throw to the next throw, or to the next player
  // once the frame is over, and to the next frame after the last player:
  // true once the tenth frame is over for every player (nothing else moves).
  bool Advance();
  void SetShownPlayer(int32_t Player) { FShownPlayer = Player; }

  // --- the dice duel
  // The face the thrower's die shows: true while the duel goes on (the
  // second die, or both again after a tie); otherwise the higher face
  // throws first and the duel is over.
  bool ThrowDie(int32_t Face);
  // The duel is skipped: whoever was to throw the second die throws second.
  void SkipDiceDuel();

  // --- the players' records
  // Removes entry Index of Player's inventory, the last entry taking its
  // place, and gives its bonus; the player may use no more this rack and is
  // no longer fair. An entry the player does not hold raises at
  // "TGameContext.TakeBonus".
  int32_t TakeBonus(int32_t Player, int32_t Index);
  // A pickup joins Player's inventory; a full one takes nothing.
  void AddBonus(int32_t Player, int32_t Bonus);
  // Player lets the bonus choice of this rack go.
  void ForgoBonus(int32_t Player) { Rec(Player).MayUseBonus = false; }
  // A gutter ball: no agility trophy this match.
  void LoseAgility(int32_t Player) { Rec(Player).Agility = false; }
  // A strike: one more in the streak and in the game's strikes.
  void CountStrike(int32_t Player) { UScoring::CountStrike(Rec(Player)); }
  // The "Sandwich" comment is heard once a match.
  void NoteSandwich(int32_t Player) { Rec(Player).SandwichDone = true; }
  // The running total shown under Player's sheet.
  int32_t PlayerTotal(int32_t Player) const { return UScoring::PlayerTotal(Record(Player)); }

  // --- the saved story match
  // Both sheets and the turn, as a save keeps them.
  UScoring::TSavedMatch SavedMatch() const;
  // A save that passed every check, taken up (names, pictures and the
  // computer flag stay the set-up's).
  void RestoreSavedMatch(const UScoring::TSavedMatch& M);

  // --- what the finished match earned, shown by the result dialog
  // The ball picture the challenge just unlocked; empty when none.
  void NoteUnlockedBall(const std::string& Thumb) { FUnlockedBallThumb = Thumb; }
  const std::string& UnlockedBallThumb() const { return FUnlockedBallThumb; }
  // The story's "Dust" trophy was just won.
  void NoteDustTrophy(bool New) { FDustTrophyNew = New; }
  bool IsDustTrophyNew() const { return FDustTrophyNew; }

  // --- for tests and benchmarks
  // A turn that play reaches only slowly (the tenth frame, the second
  // player's throw, a duel), forced in one go; a value left out stays.
  struct TForcedTurn {
    std::optional<int32_t> PlayerCount{}, Player{}, Frame{}, Throw{}, ShownPlayer{}, LastThrowPins{};
    std::optional<bool> FirstThrowOfFrame{}, FrameOver{}, ReverseOrder{}, DiceMode{};
  };
  void ForceForTest(const TForcedTurn& T);
  // A sheet, an inventory or a condition set up by hand.
  TPlayerRec& RecordForTest(int32_t Player) { return Rec(Player); }

 private:
  TPlayerRec& Rec(int32_t Player) { return FPlayerRecs.at(size_t(Player)); }

  std::array<TPlayerRec, kMaxPlayers> FPlayerRecs;
  int32_t FPlayerCount = 1;
  int32_t FThrow = 0, FPlayer = 0, FFrame = 0;
  int32_t FShownPlayer = 0;
  bool FFirstThrowOfFrame = false;
  bool FFrameOver = false, FNewRack = false;
  int32_t FLastThrowPins = -1;
  bool FReverseOrder = false;
  bool FDiceMode = false;
  // Kept with the save and given back unchanged.
  int32_t FSavedMatchMarker = -1;
  std::string FUnlockedBallThumb;
  bool FDustTrophyNew = false;
};
