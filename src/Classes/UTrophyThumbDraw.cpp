/*
 * Draws one icon for each owned trophy as a fan below the widget's centre. The constructor takes
 * the trophy list, ApplyXMLParams sets the fan's size, and DrawSelf counts the set bits first,
 * since the spacing and the starting angle depend on how many icons there will be.
 */
#include "UTrophyThumbDraw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "UGResManager.h"
#include "UGSprite.h"
#include "UGameData.h"

const TGWidgetClass TTrophyThumbDraw::Class{"TrophyThumbDraw", &CreateWidget<TTrophyThumbDraw>};

TTrophyThumbDraw::TTrophyThumbDraw(TGAppData* AppData) : TGWidget(AppData) {
  const TGameData* game = UGameData::FindGame(AppData);
  // Without a game or its configuration Trophies stays null, and DrawSelf then draws nothing.
  if (!game || !game->FGameConfig) return;
  const IGXMLCollectionPtr lists = game->FGameConfig->GetCollection("Trophies");
  if (lists->Count() > 0) Trophies = lists->Item(0)->GetCollection("Trophy");
}

void TTrophyThumbDraw::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Radius = n->GetFloatDef("Radius", 70);
  Scale = n->GetFloatDef("Scale", 0.25);
}

void TTrophyThumbDraw::DrawSelf() {
  if (!Trophies || !AppData) return;
  constexpr double pi = std::numbers::pi, quarter = pi / 4;
  // TrophyBits holds 32 bits, so a longer list is cut there; a shift by 32 or more would be
  // undefined.
  const int32_t count = std::min(Trophies->Count(), 32);
  int32_t n = 0;
  for (int32_t j = 0; j < count; ++j) n += (TrophyBits >> j) & 1u;
  if (n == 0) return;
  // 10 degrees apart while the fan stays within 45 degrees either side, the
  // arc its radius is shaped for; more trophies close up to share that arc,
  // so a full cabinet hangs in the same space as ten.
  const double step = n > 1 ? std::min(pi / 18, 2 * quarter / (n - 1)) : pi / 18;
  const TGVector2 p = GetAbsolutePos();
  const double cx = p.X + Width() / 2, cy = p.Y + Height() / 2;
  // Centres the fan on straight down: three trophies start at -10 degrees and go on to 0 and 10.
  double angle = -(n - 1) * step / 2;
  for (int32_t j = 0; j < count; ++j) {
    if (((TrophyBits >> j) & 1u) == 0) continue;
    const IGXMLNodePtr t = Trophies->Item(j);
    double a = angle;
    while (a > quarter) a -= pi / 2;
    while (a < -quarter) a += pi / 2;
    // With Radius 70 this gives 59.5 in the middle, 64.75 at 22.5 degrees and 70 at 45.
    const double r = (std::abs(a) / quarter * 0.15 + 0.85) * Radius;
    const TGVector2 pivot = t->GetPoint("Pivot");
    TGSprite& icon = AppData->Resources->GetSeq("ui/trophiesicons/" + t->GetString("Name")).GetFrame(0);
    icon.Draw(TGVector2{0, 0}, TGVector2{float(Scale), float(Scale)},
              float(cx + std::sin(angle) * r - pivot.X * Scale),
              float(cy + std::cos(angle) * r - pivot.Y * Scale), 0,
              TGFloatRect{0, 0, float(icon.GetWidth()), float(icon.GetHeight())}, 0xFFFFFFFFu, 1);
    angle += step;
  }
}
