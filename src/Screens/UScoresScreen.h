// The best nine: a table of the invented default players (when the score
// option keeps them) and the stored profiles, highest total first, each row
// with the player's trophy icons zigzagging to the left of the name.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "UGWidScreen.h"

struct TScoreRec {
  std::string Name;
  std::string TotalText, BestText, StrikesText;
  int32_t Total = 0;  // 0: an empty row
  uint32_t Trophies = 0;
};

class TScoresScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  void Loaded() override;
  void KeyPress(char Ch, const TGInputState& Input) override;
  // The rows over the background.
  void DrawSelf() override;
  // The table built anew.
  void AfterScreenToFront() override;

  void BuildTable();
  // Enters a row in its place; a total of 0 never, one below the ninth row
  // falls out; on equal totals the earlier row stays above.
  void AddScore(const std::string& Name, int32_t Total, int32_t Best, uint32_t Trophies, int32_t Strikes);

  static constexpr int32_t kRows = 9;
  std::array<TScoreRec, kRows> Rows;

  static constexpr const char* kFont = "18px";
  static constexpr uint32_t kColor = 0xFF40925Bu;
};
