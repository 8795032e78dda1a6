// The saved story match's reader on any bytes, for a one- and a two-player
// match: the input as the stream, hex-encoded as the profile keeps it, and
// as the stored text itself. Each is refused with a reason, or gives a copy
// whose values are in range (strike counters within a game's twelve, marks
// and totals as short as the rules print them), that a player can finish
// from where it stands (every roll accepted), and that writes and reads
// back equal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "UGUtils.h"
#include "UScoring.h"

namespace {

constexpr int32_t kBonusTypes = 12;

bool InRange(const UScoring::TSavedMatch& M, int32_t PlayerCount) {
  if (M.FFrame < 0 || M.FFrame > 9 || M.FPlayer < 0 || M.FPlayer >= PlayerCount || M.FShownPlayer < 0 ||
      M.FShownPlayer >= PlayerCount)
    return false;
  for (const UScoring::TSavedPlayer& p : M.Players) {
    if (p.LastScoredFrame < -1 || p.LastScoredFrame > 9 || p.BonusCount < 0 || p.BonusCount > 10 ||
        p.ConsecutiveStrikes < 0 || p.StrikesThisGame < 0 || p.StrikesThisGame > 12 ||
        p.ConsecutiveStrikes > p.StrikesThisGame)
      return false;
    for (int32_t k = 0; k < p.BonusCount; ++k)
      if (p.Bonuses[static_cast<size_t>(k)] < 0 || p.Bonuses[static_cast<size_t>(k)] >= kBonusTypes)
        return false;
    for (const TFrameScoreRec& f : p.Frames) {
      if (f.PendingBonus < 0 || f.PendingBonus > 2 || f.Total < 0 || f.Total > 300) return false;
      for (int32_t t : f.Throws)
        if (t < 0 || t > 10) return false;
      // A mark is a count, "X" or "/"; a total at most "300".
      for (const std::string& m : f.ThrowPrint)
        if (m.size() > 2) return false;
      if (f.TotalPrint.size() > 3) return false;
    }
  }
  return true;
}

// The player to throw finishes the game from the saved turn, knocking
// everything down on every other roll; the rules must take each roll.
void PlayOn(const UScoring::TSavedMatch& M) {
  UScoring::TScoreSheet s;
  UScoring::RestorePlayer(M.Players[static_cast<size_t>(M.FPlayer)], s.Player);
  s.Frame = M.FFrame;
  s.Throw = M.FThrow;
  bool all = false;
  try {
    for (int32_t n = 0; n < 30 && !s.Over(); ++n) {
      const TFrameScoreRec& f = s.Player.Frames[static_cast<size_t>(s.Frame)];
      int32_t standing = 10;
      if (s.Throw == 1 && f.Throws[0] < 10) standing = 10 - f.Throws[0];
      if (s.Throw == 2 && f.Throws[0] == 10 && f.Throws[1] < 10) standing = 10 - f.Throws[1];
      s.Roll(all ? standing : 0);
      all = !all;
    }
  } catch (const TMyException&) {
    __builtin_trap();
  }
  if (!s.Over()) __builtin_trap();
}

void Check(const UScoring::TSavedMatchRead& R, int32_t PlayerCount) {
  if (!R.Match) {
    if (R.Problem.empty()) __builtin_trap();
    return;
  }
  if (!InRange(*R.Match, PlayerCount)) __builtin_trap();
  const UScoring::TSavedMatchRead again =
      UScoring::ReadSavedMatch(UScoring::WriteSavedMatch(*R.Match), PlayerCount, kBonusTypes);
  if (!again.Match || !(*again.Match == *R.Match)) __builtin_trap();
  PlayOn(*R.Match);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  for (int32_t players = 1; players <= 2; ++players) {
    const UScoring::TSavedMatchRead bytes = UScoring::ReadSavedMatch(input, players, kBonusTypes);
    Check(bytes, players);
    const UScoring::TSavedMatchRead hex =
        UScoring::ReadSavedMatchText(UGUtils::StrToHex(input), players, kBonusTypes);
    if (hex.Match != bytes.Match) __builtin_trap();
    Check(UScoring::ReadSavedMatchText(input, players, kBonusTypes), players);
  }
  return 0;
}
