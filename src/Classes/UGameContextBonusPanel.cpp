// The bonus panel before a throw, its phrases and hints, the flight of a
// chosen icon, the random pickups, the quibbs' dirty trick, the developer's
// bonus menu and the name of the pickup under the mouse.
#include <algorithm>
#include <cmath>

#include "UBonusItem.h"
#include "UCamera.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGUtils.h"
#include "UGVisual.h"
#include "UGWidButton.h"
#include "UGWidLabel.h"
#include "UGWidget.h"
#include "UGWidgetStyleManager.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UTrackObjects.h"

namespace {

const char* const kIconFolder = "ui/gamescreen/bonusicons/";
const char* const kMenuFont = "12px";
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int32_t kPanelButtons = 5;
const char* const kTrickWhere = "TGameContext.QuibbSelfActivateBonus";

// The first element Name of the configuration; raises without one.
IGXMLNodePtr ConfigElement(const TGameData& Game, const std::string& Name) {
  const IGXMLCollectionPtr found = Game.FGameConfig->GetCollection(Name);
  if (found->Count() == 0) UGUtils::RaiseError("TGameContext", Name + " not found");
  return found->Item(0);
}

// The "Text" of a uniformly drawn element Kind of "BonusPhrases"; empty
// when there is none.
std::string RandomPhrase(const TGameData& Game, const std::string& Kind) {
  const IGXMLCollectionPtr phrases = ConfigElement(Game, "BonusPhrases")->GetCollection(Kind);
  if (phrases->Count() == 0) return "";
  return phrases->Item(UGUtils::RandomInt(phrases->Count()))->GetString("Text");
}

// A bonus of the table offered on a side's panel: of that side, or the slot
// machine, which either side may start.
bool OfSide(const TGameContext& M, int32_t Bonus, bool Good) {
  if (Bonus < 0 || size_t(Bonus) >= M.FBonusTypes.size()) return false;
  const TBonusType& t = M.FBonusTypes[size_t(Bonus)];
  return t.Good == Good || t.Name == UGameContext::BonusName(TBonus::Megatron);
}

int32_t CountOfSide(const TGameContext& M, const TPlayerRec& P, bool Good) {
  int32_t n = 0;
  for (int32_t i = 0; i < P.BonusCount && i < int32_t(P.Bonuses.size()); ++i)
    if (OfSide(M, P.Bonuses[size_t(i)], Good)) ++n;
  return n;
}

const std::string& DisplayName(const TBonusType& T) {
  return T.PrintName.empty() ? T.Name : T.PrintName;
}

// A random place on the lane for a pickup.
TGVector3 RandomLanePlace(const TGameContext& M) {
  const float w = M.GetTrackWidth();
  const float x = UGUtils::RandomRange(-w / 2, w / 2);
  const float y = UGUtils::RandomRange(100, 700);
  return {x, y, M.Lane().Measures().FTrFloorHeight + 3};
}

float DistSq(const TGVector3& A, const TGVector3& B) {
  const TGVector3 d = UGUtils::Vec3Sub(A, B);
  return d.X * d.X + d.Y * d.Y + d.Z * d.Z;
}

// The developer menu's lines, top down.
std::vector<std::string> MenuLines(const TGameContext& M) {
  std::vector<std::string> lines{M.FDebugBonusMenu[1] ? "activate now:" : "drop on track:"};
  for (const TBonusType& t : M.FBonusTypes) lines.push_back("> " + DisplayName(t));
  lines.push_back("cancel");
  return lines;
}

constexpr double kMenuX = 300, kMenuY = 100, kMenuStep = 20;

}  // namespace

// ------------------------------------------------------------ pure helpers

std::string UGameContext::FillPhrase(const std::string& Phrase, const std::string& User,
                                     const std::string& Opponent) {
  static const std::string kUser = "%User%", kOpponent = "%Opponent%";
  std::string out;
  size_t i = 0;
  while (i < Phrase.size()) {
    if (Phrase.compare(i, kUser.size(), kUser) == 0) {
      out += User;
      i += kUser.size();
    } else if (Phrase.compare(i, kOpponent.size(), kOpponent) == 0) {
      out += Opponent;
      i += kOpponent.size();
    } else {
      out += Phrase[i++];
    }
  }
  return out;
}

// ------------------------------------------------------------ the panel

int32_t TGameContext::ShowBonusPanel(bool Bad) {
  const int32_t chooser = Bad ? NextPlayerIndex() : FPlayer;
  const bool good = !Bad;
  const bool forcedEmpty = Bad && FPlayerCount < 2;
  const std::string raw = RandomPhrase(*FGameData, Bad ? "BadBonus" : "GoodBonus");
  // A typed name may hold a placeholder: the names are put in one pass.
  const std::string phrase =
      UGameContext::FillPhrase(raw, FPlayerRecs[size_t(chooser)].Name, FPlayerRecs[size_t(FPlayer)].Name);
  FBonusPanelPlayer = chooser;
  const TPlayerRec& rec = FPlayerRecs[size_t(chooser)];

  int32_t n = 0;
  if (rec.MayUseBonus && !forcedEmpty && !FDiceMode) n = CountOfSide(*this, rec, good);
  if (n > kPanelButtons) UGUtils::Log("WARNING: more than five bonuses!");

  const TMatchWidgets& w = Widgets();
  TRollOutPanel& roll = *w.RightPanel;
  TGWidget& bkg = *w.RightBkg;
  int32_t next = 0;
  int32_t left = n;
  for (int32_t k = 1; k <= kPanelButtons; ++k) {
    TGWidget& button = *w.BonusButtons[size_t(k - 1)];
    int32_t found = -1;
    if (left > 0)
      for (; next < rec.BonusCount && next < int32_t(rec.Bonuses.size()); ++next)
        if (OfSide(*this, rec.Bonuses[size_t(next)], good)) {
          found = next++;
          break;
        }
    if (found < 0) {
      button.SetVisible(false);
      continue;
    }
    --left;
    button.SetVisible(true);
    button.Tag = found;
    const std::string seq = kIconFolder + FBonusTypes[size_t(rec.Bonuses[size_t(found)])].Tex;
    TGWidgetStyle& style = FGameData->StyleManager->GetWidgetStyle("BonusButtonStyle" + UGUtils::IntToStr(k));
    for (const char* v : {"Normal", "Over", "Pressed", "Disabled"})
      if (auto* image = dynamic_cast<TGVisImage*>(&style.GetVisual(v))) image->SetSeqId(seq);
  }

  if (n > 0 && (Bad || !rec.IsComputer)) {
    const TMatchWidgets::TCloud& cloud = ChooserCloud();
    cloud.Cloud->SetVisible(true);
    if (cloud.Text) cloud.Text->SetCaption(phrase);
    FPhrase = phrase;
  }

  if (auto* image = dynamic_cast<TGWidImage*>(&bkg))
    image->SetSeqId(Bad ? "ui/gamescreen/red_bg" : "ui/gamescreen/green_bg");

  if (FPlayerCount < 2) {
    roll.BaseX = 0;
    roll.RollAmount = -110;
    roll.Y = 190;
  } else {
    roll.Y = 210;
    roll.BaseX = FBonusPanelPlayer == 1 ? 692 : 0;
    roll.RollAmount = FBonusPanelPlayer == 1 ? 110 : -110;
  }
  return n;
}

const TMatchWidgets::TCloud& TGameContext::ChooserCloud() const {
  const TMatchWidgets& w = Widgets();
  if (FPlayerCount < 2) return w.SPCloud;
  return FBonusPanelPlayer == 1 ? w.RightCloud : w.LeftCloud;
}

TGWidget& TGameContext::PhraseCloud() const {
  return *ChooserCloud().Cloud;
}

void TGameContext::ShowBonusHint(int32_t Index) {
  std::string text;
  if (Index == -1) {
    text = FPhrase;
  } else if (Index == -2) {
    text = ConfigElement(*FGameData, "BonusPhrases")->GetCollection("Later")->Item(0)->GetString("Text");
  } else if (Index >= 0 && Index < 10) {
    const TPlayerRec& rec = FPlayerRecs[size_t(FBonusPanelPlayer)];
    if (Index >= rec.BonusCount) return;
    const int32_t b = rec.Bonuses[size_t(Index)];
    if (b < 0 || size_t(b) >= FBonusTypes.size()) return;
    const TBonusType& t = FBonusTypes[size_t(b)];
    text = t.Desc.empty() ? DisplayName(t) : t.Desc;
  } else {
    return;
  }
  if (TGWidLabel* label = ChooserCloud().Text) label->SetCaption(text);
}

void TGameContext::FlyBonusIcon(const TGWidget& Button) {
  const TPlayerRec& rec = FPlayerRecs[size_t(FBonusPanelPlayer)];
  if (Button.Tag < 0 || Button.Tag >= rec.BonusCount) return;
  const int32_t t = rec.Bonuses[size_t(Button.Tag)];
  if (t < 0 || size_t(t) >= FBonusTypes.size()) return;
  UGUtils::Log("Fly bonus id: " + UGUtils::IntToStr(t));
  const TGVector2 corner = Button.GetAbsolutePos();
  const TGVector2 start{float(corner.X + Button.Width() / 2), float(corner.Y + Button.Height() / 2)};
  int32_t slot = 1;
  bool clockwise = false;
  TGVector2 end{125, 160};
  if (FPlayerCount >= 2) {
    if (FBonusPanelPlayer == 0) {
      clockwise = true;
      end = {317, 71};
    } else {
      slot = 0;
      end = {480, 71};
    }
  }
  Widgets().FlyingIcons->Launch(slot, start, end, clockwise, kIconFolder + FBonusTypes[size_t(t)].Tex);
}

void TGameContext::SkipBonusChoice() {
  FPlayerRecs[size_t(FBonusPanelPlayer)].MayUseBonus = false;
}

// ------------------------------------------------------------ random drops

void TGameContext::DropRandomBonuses() {
  const uint8_t mode = FGameData->FGameMode;
  if (mode == 1 || mode == 2 || FDiceMode) return;
  const TPlayerRec& rec = FPlayerRecs[size_t(FPlayer)];
  bool good = CountOfSide(*this, rec, true) < 5;
  bool bad = FPlayerCount >= 2 && CountOfSide(*this, rec, false) < 5;
  if (FFrame == 9) {
    if (FThrow == 2) good = false;
    const int32_t last = FReverseOrder ? 0 : FPlayerCount - 1;
    if (FPlayer == last) bad = false;
  }
  if (!good && !bad) return;
  const double r = UGUtils::Random();
  const DropTypeArray* table = &FDrop;
  if (FPlayerCount < 2) {
    // The last challenge has its own, sparer table.
    const TPlayer* profile = FGameData->FPlayer1;
    table = profile && profile->Challenge == 9 ? &FSPLastDrop : &FSPDrop;
  } else if (IsCurrentPlayerComputer()) {
    table = &FCompDrop;
  }
  int32_t count = UGameContext::DrawDropCount(*table, r);
  if (count <= 0) return;

  for (size_t i = 0; i < FBonusTypes.size(); ++i) {
    TBonusType& t = FBonusTypes[i];
    t.DropExcluded = (t.Good && !good) || (!t.Good && !bad);
    t.DropWeight = t.Chance;
    for (int32_t k = 0; k < rec.BonusCount && k < int32_t(rec.Bonuses.size()); ++k)
      if (rec.Bonuses[size_t(k)] == int32_t(i)) t.DropWeight /= 2;
  }

  while (count >= 1) {
    double w = 0;
    int32_t lastEligible = -1;
    for (size_t i = 0; i < FBonusTypes.size(); ++i)
      if (!FBonusTypes[i].DropExcluded) {
        w += FBonusTypes[i].DropWeight;
        if (FBonusTypes[i].DropWeight > 0) lastEligible = int32_t(i);
      }
    if (!(w > 0)) return;
    const double pick = UGUtils::Random();
    int32_t chosen = -1;
    double running = 0;
    for (size_t i = 0; i < FBonusTypes.size() && chosen < 0; ++i) {
      if (FBonusTypes[i].DropExcluded) continue;
      running += FBonusTypes[i].DropWeight;
      if (running / w > pick) chosen = int32_t(i);
    }
    // The running share may round below the draw: the last type that could
    // be drawn takes it.
    if (chosen < 0) chosen = lastEligible;

    TGVector3 place{0, 0, 0};
    bool free = false;
    for (int32_t attempt = 0; attempt < 9 && !free; ++attempt) {
      place = RandomLanePlace(*this);
      free = true;
      for (const auto& item : FBonusItems)
        if (DistSq(item->Position, place) < 90000) free = false;
      for (const auto& obj : FTrackObjects)
        if (auto* obstacle = dynamic_cast<TObstacleObject*>(obj.get()))
          if (DistSq(obstacle->GetPosition(), place) < 40000) free = false;
    }
    if (!free) return;
    if (FAddBonusItemHook)
      FAddBonusItemHook(place, chosen);
    else
      AddBonusItem(place, chosen);
    UGUtils::Log("created random bonus: " + FBonusTypes[size_t(chosen)].Name);
    FBonusTypes[size_t(chosen)].DropExcluded = true;
    --count;
  }
}

// ------------------------------------------------------------ the quibbs' trick

std::string UGameContext::DrawTrickBonus(const IGXMLNode& Table, int32_t Stage, double R) {
  const IGXMLCollectionPtr autos = Table.GetCollection("Auto");
  std::vector<std::pair<std::string, double>> entries;
  double sum = 0;
  for (int32_t i = 0; i < autos->Count(); ++i) {
    const IGXMLNodePtr a = autos->Item(i);
    const std::string name = a->GetString("Bonus");
    double weight = a->GetFloat("Chance");
    if (name == "None") weight += a->GetFloat("StageAccum") * Stage;
    sum += weight;
    entries.emplace_back(name, weight);
  }
  if (!(sum > 0)) UGUtils::RaiseError(kTrickWhere, "MaxChance = 0");
  std::string taken;
  double running = 0;
  for (const auto& [name, weight] : entries) {
    if (weight > 0) taken = name;  // the last that could be drawn, should rounding pass them all
    running += weight;
    if (running / sum > R) return name;
  }
  return taken;
}

bool TGameContext::QuibbSelfActivateBonus() {
  return QuibbSelfActivateBonus(*ConfigElement(*FGameData, "SPAutoActivateBonus"));
}

bool TGameContext::QuibbSelfActivateBonus(const IGXMLNode& Table) {
  const uint8_t mode = FGameData->FGameMode;
  // The quibbs play it on a full rack only, the tenth frame's fresh racks too.
  if (FPlayerCount != 1 || !FFirstThrowOfFrame || mode == 2) return false;
  if (mode == 1 && FAutoBonusCount >= 5) return false;
  // The further the player has come in the challenges, the more often the
  // shipped table lets them play it.
  const TPlayer* profile = FGameData->FPlayer1;
  const int32_t stage = profile ? std::clamp(profile->Challenge, 0, 9) : 0;
  const std::string name = UGameContext::DrawTrickBonus(Table, stage, UGUtils::Random());
  if (name.empty() || name == "None") return false;
  const int32_t index = FindBonusType(name);
  if (index < 0) UGUtils::RaiseError(kTrickWhere, "invalid bonus: " + name);
  if (FActivateBonusHook)
    FActivateBonusHook(index);
  else
    ActivateBonus(index);
  IGAnimotion& trick = FOverlay.Animotion(8);  // "dirty_trick"
  trick.SetTime(0);
  trick.SetVisible(true);
  ++FAutoBonusCount;
  return true;
}

// ------------------------------------------------------------ developer menu

void TGameContext::OpenBonusMenu(bool ActivateNow) {
  FDebugBonusMenu = {true, ActivateNow};
}

void TGameContext::DrawBonusMenu() {
  if (!FDebugBonusMenu[0]) return;
  TGFont& font = FGameData->Resources->GetFont(kMenuFont);
  double y = kMenuY;
  for (const std::string& line : MenuLines(*this)) {
    font.DrawText(line, kWhite, kMenuX, y);
    y += kMenuStep;
  }
}

bool TGameContext::BonusMenuClick(const TGVector2& Point) {
  if (!FDebugBonusMenu[0]) return false;
  TGFont& font = FGameData->Resources->GetFont(kMenuFont);
  const std::vector<std::string> lines = MenuLines(*this);
  for (size_t i = 1; i < lines.size(); ++i) {
    const double y = kMenuY + kMenuStep * double(i);
    double w = 0, h = 0;
    font.TextExtent(lines[i], w, h);
    const bool hit = kMenuX < Point.X && Point.X < kMenuX + w && y < Point.Y && Point.Y < y + h;
    if (!hit) continue;
    FDebugBonusMenu[0] = false;
    if (i + 1 == lines.size()) return true;  // "cancel"
    const int32_t index = int32_t(i) - 1;
    if (FDebugBonusMenu[1]) {
      UGUtils::Log("using cheat to directly activate bonus " + UGUtils::IntToStr(index));
      if (FActivateBonusHook)
        FActivateBonusHook(index);
      else
        ActivateBonus(index);
    } else {
      UGUtils::Log("using cheat to put on track bonus " + UGUtils::IntToStr(index));
      const TGVector3 place = RandomLanePlace(*this);
      if (FAddBonusItemHook)
        FAddBonusItemHook(place, index);
      else
        AddBonusItem(place, index);
    }
    return true;
  }
  return false;
}

// ------------------------------------------------------------ pickup names

void TGameContext::DrawPickupName() {
  const TGGraphicsDevice& device = *FGameData->Device;
  const TGVector3 ray = FCamera->GetPickRay(device.Width, device.Height, FMouseX, FMouseY);
  const TGVector3 eye = FCamera->Position;
  const TBonusItem* nearest = nullptr;
  double best = 0;
  for (const auto& item : FBonusItems) {
    if (item->IsPicked()) continue;
    TGVector3 centre{0, 0, 0};
    float radius = 0;
    item->GetCollisionSphere(centre, radius);
    const TGVector3 to = UGUtils::Vec3Sub(centre, eye);
    const double rayLenSq = double(ray.X) * ray.X + double(ray.Y) * ray.Y + double(ray.Z) * ray.Z;
    if (!(rayLenSq > 0)) return;
    const double along = (double(to.X) * ray.X + double(to.Y) * ray.Y + double(to.Z) * ray.Z) / rayLenSq;
    if (along <= 0) continue;  // behind the camera
    const double toSq = double(to.X) * to.X + double(to.Y) * to.Y + double(to.Z) * to.Z;
    const double missSq = toSq - along * along * rayLenSq;
    if (missSq > double(radius) * radius) continue;
    const double dist = along * std::sqrt(rayLenSq);
    if (!nearest || dist < best) {
      nearest = item.get();
      best = dist;
    }
  }
  if (!nearest || nearest->Bonus < 0 || size_t(nearest->Bonus) >= FBonusTypes.size()) return;
  TGFont& font = FGameData->Resources->GetFont(kMenuFont);
  font.DrawText(DisplayName(FBonusTypes[size_t(nearest->Bonus)]), kWhite, FMouseX + 28, FMouseY + 8);
}
