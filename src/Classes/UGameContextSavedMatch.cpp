// The saved story match: both sheets and the turn kept in the current
// profile after every new rack of a story game, and taken up again when
// the story level is entered.
#include <exception>

#include "UGUtils.h"
#include "UGameContext.h"
#include "UGameData.h"

void UGameContext::SaveSettingsOrLog(TGameData& Game, const std::string& Why) {
  try {
    Game.SaveSettings();
  } catch (const std::exception& e) {
    UGUtils::Log("TGameContext." + Why + ": the settings were not saved: " + e.what());
  }
}

void TGameContext::SaveMatch() {
  TPlayer* profile = FGameData->GetCurrentPlayer();
  if (!profile) {
    UGUtils::Log("TGameContext.SaveMatch: no current profile");
    return;
  }
  UScoring::TSavedMatch m;
  for (size_t p = 0; p < m.Players.size(); ++p) m.Players[p] = UScoring::SavedPlayer(FPlayerRecs[p]);
  m.FThrow = FThrow;
  m.FPlayer = FPlayer;
  m.FFrame = FFrame;
  m.FShownPlayer = FShownPlayer;
  m.FSavedMatchMarker = FSavedMatchMarker;
  m.FReverseOrder = FReverseOrder;
  profile->SavedMatch = UGUtils::StrToHex(UScoring::WriteSavedMatch(m));
  UGameContext::SaveSettingsOrLog(*FGameData, "SaveMatch");
}

bool TGameContext::LoadSavedMatch() {
  TPlayer* profile = FGameData->GetCurrentPlayer();
  if (!profile || profile->SavedMatch.empty()) return false;
  const UScoring::TSavedMatchRead read =
      UScoring::ReadSavedMatchText(profile->SavedMatch, FPlayerCount, FBonusBoard.TypeCount());
  if (!read.Match) {
    // A damaged save would fail every later entry of the story: it goes,
    // and this match starts fresh.
    UGUtils::Log("TGameContext.LoadSavedMatch: the saved match is damaged (" + read.Problem +
                 "), a new match starts");
    profile->SavedMatch.clear();
    UGameContext::SaveSettingsOrLog(*FGameData, "LoadSavedMatch");
    return false;
  }
  const UScoring::TSavedMatch& m = *read.Match;
  for (size_t p = 0; p < m.Players.size(); ++p) UScoring::RestorePlayer(m.Players[p], FPlayerRecs[p]);
  FThrow = m.FThrow;
  FPlayer = m.FPlayer;
  FFrame = m.FFrame;
  FShownPlayer = m.FShownPlayer;
  FSavedMatchMarker = m.FSavedMatchMarker;
  FReverseOrder = m.FReverseOrder;
  return true;
}
