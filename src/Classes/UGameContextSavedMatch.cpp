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
  profile->SavedMatch = UGUtils::StrToHex(UScoring::WriteSavedMatch(FTurns.SavedMatch()));
  UGameContext::SaveSettingsOrLog(*FGameData, "SaveMatch");
}

bool TGameContext::LoadSavedMatch() {
  TPlayer* profile = FGameData->GetCurrentPlayer();
  if (!profile || profile->SavedMatch.empty()) return false;
  const UScoring::TSavedMatchRead read =
      UScoring::ReadSavedMatchText(profile->SavedMatch, FTurns.PlayerCount(), FBonusBoard.TypeCount());
  if (!read.Match) {
    // A damaged save would fail every later entry of the story: it goes,
    // and this match starts fresh.
    UGUtils::Log("TGameContext.LoadSavedMatch: the saved match is damaged (" + read.Problem +
                 "), a new match starts");
    profile->SavedMatch.clear();
    UGameContext::SaveSettingsOrLog(*FGameData, "LoadSavedMatch");
    return false;
  }
  FTurns.RestoreSavedMatch(*read.Match);
  return true;
}
