/*
 * Builds a ranked table each time the screen comes to the front and draws it from the stored texts
 * on each frame. BuildTable feeds the default players and then the stored profiles through
 * AddScore, which keeps Rows sorted by insertion. Esc and "Back" both end in Hide, and the end of
 * its fade asks for the menu.
 */
#include "UScoresScreen.h"

#include "UGFont.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGameData.h"
#include "UScreenFades.h"

const TGWidgetClass TScoresScreen::Class{"ScoresScreen", &CreateWidget<TScoresScreen>};

namespace {

// The table's layout on the 800 x 600 screen.
constexpr double kTop = 161, kRowStep = 39;
constexpr double kNameX = 178, kTotalX = 380, kBestX = 503, kStrikesX = 562;
// The icons: a fifth of their size, 11 apart, every other one 10 lower.
constexpr float kIconScale = 0.2f;
constexpr double kIconStep = 11, kIconGap = 12, kIconDrop = 5, kIconZig = 10;

}  // namespace

void TScoresScreen::Loaded() {
  TGWidScreen::Loaded();
  UScreenFades::Install(*this);
}

void TScoresScreen::KeyPress(char Ch, const TGInputState& Input) {
  TGWidScreen::KeyPress(Ch, Input);
  if (Ch == UScreenFades::kEsc) Hide();
}

void TScoresScreen::AfterScreenToFront() {
  TGWidScreen::AfterScreenToFront();
  BuildTable();
}

void TScoresScreen::BuildTable() {
  // A zero total is enough to empty a row: DrawSelf skips it and AddScore overwrites it whole, so
  // old texts may stay.
  for (TScoreRec& r : Rows) r.Total = 0;
  const TGameData* game = UGameData::FindGame(AppData);
  if (!game) return;
  if (game->FDefaultScores) {
    const IGXMLCollectionPtr fakes = game->GameList("DefaultScores", "FakePlayer");
    for (int32_t i = 0; i < fakes->Count(); ++i) {
      const IGXMLNodePtr f = fakes->Item(i);
      // Default players carry no trophies, and since they go in first they stand above a profile
      // with the same total.
      AddScore(f->GetString("Name"), f->GetInt("Total"), f->GetInt("Best"), 0, f->GetInt("Strikes"));
    }
  }
  for (int32_t i = 0; i < game->PlayerCount(); ++i) {
    const TPlayer& p = *game->GetPlayer(i);
    AddScore(p.Name, p.Total, p.Best, p.Trophies, p.Strikes);
  }
}

void TScoresScreen::AddScore(const std::string& Name, int32_t Total, int32_t Best, uint32_t Trophies,
                             int32_t Strikes) {
  if (Total == 0) return;
  TScoreRec r{Name,    UGUtils::IntToStr(Total), UGUtils::IntToStr(Best), UGUtils::IntToStr(Strikes), Total,
              Trophies};
  // From the bottom up, each lower row moves down one until a row at least
  // as high is met; the last row falls out.
  int32_t i = kRows;
  // With totals 90, 70, 50 and a new 70, the empty rows give way, 50 moves from Rows[2] to
  // Rows[3], and the 70 in Rows[1] stops the loop at i = 2, the new row's place.
  for (; i >= 1; --i) {
    if (Rows[i - 1].Total >= r.Total) break;
    // At i = kRows there is no row below to copy into, so the last row is simply overwritten
    // later.
    if (i <= kRows - 1) Rows[i] = Rows[i - 1];
  }
  // i still equal to kRows means the last row already holds at least as much, and the newcomer is
  // dropped.
  if (i < kRows) Rows[i] = std::move(r);
}

void TScoresScreen::DrawSelf() {
  TGWidScreen::DrawSelf();
  const TGameData* game = UGameData::FindGame(AppData);
  if (!game) return;
  TGFont& font = AppData->Resources->GetFont(kFont);
  const IGXMLCollectionPtr trophies = game->GameList("Trophies", "Trophy");
  for (int32_t b = 0; b < kRows; ++b) {
    const TScoreRec& row = Rows[b];
    if (row.Total == 0) continue;
    const double y = kTop + kRowStep * b;
    font.DrawText(row.Name, kColor, kNameX, y);
    font.DrawText(row.TotalText, kColor, kTotalX, y);
    font.DrawText(row.BestText, kColor, kBestX, y);
    font.DrawText(row.StrikesText, kColor, kStrikesX, y);
    int32_t k = 0;
    // Bit j of the mask belongs to the j-th "Trophy" element, so the order of that list matters;
    // the limit of 32 keeps the shift within the mask.
    for (int32_t j = 0; j < trophies->Count() && j < 32; ++j) {
      if (!game->FShowStats && ((row.Trophies >> j) & 1u) == 0) continue;
      const IGXMLNodePtr t = trophies->Item(j);
      const TGVector2 pivot = t->GetPoint("Pivot");
      TGSprite& icon = AppData->Resources->GetSeq("ui/trophiesicons/" + t->GetString("Name")).GetFrame(0);
      const float w = float(icon.GetWidth()), h = float(icon.GetHeight());
      // k counts the icons drawn, not the trophies passed, so missing ones leave no gap. In the
      // top row the first icon is placed at 166, 166 and the second at 155, 176, before the scaled
      // pivot is taken off.
      const double x = kNameX - kIconStep * k - kIconScale * pivot.X - kIconGap;
      const double iy = y + kIconDrop + (k % 2 == 1 ? kIconZig : 0) - kIconScale * pivot.Y;
      icon.Draw(TGVector2{0, 0}, TGVector2{kIconScale, kIconScale}, float(x), float(iy), 0,
                TGFloatRect{1, 1, w - 1, h - 1}, 0xFFFFFFFFu, 1);
      ++k;
    }
  }
}
