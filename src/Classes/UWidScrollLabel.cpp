/*
 * Wraps a text once, in SetText, into Lines, so that DrawSelf only has to show up to sixteen of
 * them from TopLine on. Wheel steps and new texts both set TopLine through SetTopLine, which keeps
 * it in range for the lines there are.
 */
#include "UWidScrollLabel.h"

#include <algorithm>

#include "UGFont.h"
#include "UGResManager.h"
#include "UGameData.h"

const TGWidgetClass TWidScrollLabel::Class{"ScrollLabel", &CreateWidget<TWidScrollLabel>};

namespace {

const char* const kFont = "12px";

}  // namespace

void TWidScrollLabel::MouseWheelUp(const TGInputState&) {
  SetTopLine(TopLine - 2);
}
void TWidScrollLabel::MouseWheelDown(const TGInputState&) {
  SetTopLine(TopLine + 2);
}

int32_t TWidScrollLabel::GetMaxTopLine() const {
  return std::max(0, int32_t(Lines.size()) - kLines);
}

void TWidScrollLabel::SetTopLine(int32_t N) {
  // With 20 lines the largest top line is 4, so a wheel step from 3 to 5 stops at 4 and one from 1
  // to -1 stops at 0.
  TopLine = N > GetMaxTopLine() ? GetMaxTopLine() : std::max(0, N);
}

void TWidScrollLabel::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  if (!n->HasAttribute("TextBlock")) return;
  const TGameData* game = UGameData::FindGame(AppData);
  if (!game || !game->FGameConfig)
    UGUtils::RaiseError("TWidScrollLabel.ApplyXMLParams", "No game configuration");
  SetTextBlock(*game->FGameConfig, n->GetString("TextBlock"));
}

void TWidScrollLabel::SetTextBlock(const IGXMLNode& GameConfig, const std::string& Name) {
  const IGXMLCollectionPtr blocks = GameConfig.GetCollection("TextBlock");
  for (int32_t i = 0; i < blocks->Count(); ++i)
    if (blocks->Item(i)->GetStringDef("Name", "") == Name) return SetText(blocks->Item(i)->GetText());
  UGUtils::RaiseError("TWidScrollLabel.ApplyXMLParams", "Text block " + Name + " not found");
}

void TWidScrollLabel::SetText(const std::string& Text) {
  TGFont& font = AppData->Resources->GetFont(kFont);
  Lines.assign(1, std::string());
  // Breaks become blanks one for one, so an index into Text also holds in flat, and a word ends at
  // CR or LF too.
  std::string flat = Text;
  std::replace(flat.begin(), flat.end(), '\r', ' ');
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    const size_t blank = flat.find(' ', i);
    const std::string word = flat.substr(i, blank == std::string::npos ? std::string::npos : blank - i + 1);
    // Measures the line with the rest of the word and its closing blank, so a word that would
    // overrun moves down at its first letter.
    double w = 0, h = 0;
    font.TextExtent(Lines.back() + word, w, h);
    const bool fits = w <= Width();
    const bool newline = c == '\r' || c == '\n';
    if (!newline && fits) {
      Lines.back() += c;
      continue;
    }
    // A break character is dropped, while one that did not fit opens the new line; CR LF thus
    // leaves an empty line between.
    Lines.emplace_back();
    if (!fits && !newline) Lines.back() += c;
  }
  // The new text may be shorter, so the old TopLine is clamped again.
  SetTopLine(TopLine);
}

TGSizeLimits TWidScrollLabel::SizeLimits() {
  if (!AppData || !AppData->Resources) return {};
  return TGSizeLimits::Exactly(kWidth, kLines * AppData->Resources->GetFont(kFont).Height());
}

void TWidScrollLabel::DrawSelf() {
  TGFont& font = AppData->Resources->GetFont(kFont);
  const double fh = font.Height();
  // Its own position, not the parents': the panel lies on a screen at the origin.
  for (int32_t i = 0; i < kLines && TopLine + i < int32_t(Lines.size()); ++i)
    font.DrawText(Lines[size_t(TopLine + i)], kColor, X, Y + i * fh);
}
