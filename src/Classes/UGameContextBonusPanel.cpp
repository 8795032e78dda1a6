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
// The number of buttons on the panel; their styles are numbered from 1 to this.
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

// PrintName may be empty, in which case the plain Name is shown.
const std::string& DisplayName(const TBonusType& T) {
  return T.PrintName.empty() ? T.Name : T.PrintName;
}

// A random place on the lane for a pickup.
TGVector3 RandomLanePlace(const TGameContext& M) {
  const float w = M.GetTrackWidth();
  // The lane is centred on X = 0, so a width of 100 gives places from -50 to 50.
  const float x = UGUtils::RandomRange(-w / 2, w / 2);
  const float y = UGUtils::RandomRange(100, 700);
  return {x, y, M.Lane().Measures().FTrFloorHeight + 3};
}

// Left squared to spare the root, so callers must compare with a squared limit.
float DistSq(const TGVector3& A, const TGVector3& B) {
  const TGVector3 d = UGUtils::Vec3Sub(A, B);
  return d.X * d.X + d.Y * d.Y + d.Z * d.Z;
}

// The developer menu's lines, top down.
std::vector<std::string> MenuLines(const TMatchBonusBoard& Board) {
  // BonusMenuClick counts on this order: the heading at 0, the type of index i at i + 1 and
  // "cancel" last. Three types make five lines.
  std::vector<std::string> lines{Board.MenuActivatesNow() ? "activate now:" : "drop on track:"};
  for (const TBonusType& t : Board.Types()) lines.push_back("> " + DisplayName(t));
  lines.push_back("cancel");
  return lines;
}

// Shared by the drawing and the click test, which would no longer agree if one of them used other
// values.
constexpr double kMenuX = 300, kMenuY = 100, kMenuStep = 20;

}  // namespace

// ------------------------------------------------------------ pure helpers

std::string UGameContext::FillPhrase(const std::string& Phrase, const std::string& User,
                                     const std::string& Opponent) {
  static const std::string kUser = "%User%", kOpponent = "%Opponent%";
  std::string out;
  size_t i = 0;
  while (i < Phrase.size()) {
    // Near the end of the phrase compare takes only what is left, so a cut-off placeholder does
    // not match and is copied as plain text. The text put in is not searched again: a User named
    // "%Opponent%" appears just so.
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
  // A good bonus is the thrower's own choice, while a bad one is chosen by the next player and
  // played against the thrower.
  const int32_t chooser = Bad ? NextPlayerIndex() : FTurns.Player();
  const bool good = !Bad;
  const bool forcedEmpty = Bad && FTurns.PlayerCount() < 2;
  const std::string raw = RandomPhrase(*FGameData, Bad ? "BadBonus" : "GoodBonus");
  // A typed name may hold a placeholder: the names are put in one pass.
  const std::string phrase =
      UGameContext::FillPhrase(raw, FTurns.Record(chooser).Name, FTurns.Current().Name);
  // Must come before ChooserCloud below, which picks the cloud by this player. The hints, the
  // flying icon, TakeBonus and SkipBonusChoice read it later too.
  FBonusBoard.SetPanelPlayer(chooser);
  const TPlayerRec& rec = FTurns.Record(chooser);

  int32_t n = 0;
  // When n stays 0 the rest still runs, so that buttons left from an earlier panel are hidden.
  if (rec.MayUseBonus && !forcedEmpty && !FTurns.IsDiceMode()) n = FBonusBoard.CountOffered(rec, good);
  if (n > kPanelButtons) UGUtils::Log("WARNING: more than five bonuses!");

  const TMatchWidgets& w = Widgets();
  TRollOutPanel& roll = *w.RightPanel;
  TGWidget& bkg = *w.RightBkg;
  // Kept across the buttons so that each goes on where the last one stopped. With offered bonuses
  // at places 0, 2 and 3, the first three buttons get those places as Tags and the last two are
  // hidden.
  int32_t next = 0;
  int32_t left = n;
  for (int32_t k = 1; k <= kPanelButtons; ++k) {
    TGWidget& button = *w.BonusButtons[size_t(k - 1)];
    int32_t found = -1;
    if (left > 0)
      for (; next < rec.BonusCount && next < int32_t(rec.Bonuses.size()); ++next)
        if (FBonusBoard.Offers(rec.Bonuses[size_t(next)], good)) {
          found = next++;
          break;
        }
    if (found < 0) {
      button.SetVisible(false);
      continue;
    }
    --left;
    button.SetVisible(true);
    // The Tag is the place in the inventory, not the bonus type; FlyBonusIcon looks the type up
    // through it.
    button.Tag = found;
    const std::string seq = kIconFolder + FBonusBoard.Type(rec.Bonuses[size_t(found)]).Tex;
    TGWidgetStyle& style = FGameData->StyleManager->GetWidgetStyle("BonusButtonStyle" + UGUtils::IntToStr(k));
    // All four states of the button get the same icon; a visual that is not an image is left
    // alone.
    for (const char* v : {"Normal", "Over", "Pressed", "Disabled"})
      if (auto* image = dynamic_cast<TGVisImage*>(&style.GetVisual(v))) image->SetSeqId(seq);
  }

  // A computer choosing its own good bonus says nothing, but a bad choice is announced whoever
  // makes it.
  if (n > 0 && (Bad || !rec.IsComputer)) {
    const TMatchWidgets::TCloud& cloud = ChooserCloud();
    cloud.Cloud->SetVisible(true);
    if (cloud.Text) cloud.Text->SetCaption(phrase);
    // Kept so that ShowBonusHint(-1) can bring the phrase back after a hint has replaced it.
    FBonusBoard.SetPhrase(phrase);
  }

  if (auto* image = dynamic_cast<TGWidImage*>(&bkg))
    image->SetSeqId(Bad ? "ui/gamescreen/red_bg" : "ui/gamescreen/green_bg");

  if (FTurns.PlayerCount() < 2) {
    roll.BaseX = 0;
    roll.RollAmount = -110;
    roll.Y = 190;
  } else {
    roll.Y = 210;
    // The second player's panel sits on the right and rolls the opposite way to the others.
    roll.BaseX = chooser == 1 ? 692 : 0;
    roll.RollAmount = chooser == 1 ? 110 : -110;
  }
  return n;
}

// Depends on the panel's player, so it is valid only after ShowBonusPanel has set one. The Text of
// the cloud may be null; both users test it.
const TMatchWidgets::TCloud& TGameContext::ChooserCloud() const {
  const TMatchWidgets& w = Widgets();
  if (FTurns.PlayerCount() < 2) return w.SPCloud;
  return FBonusBoard.PanelPlayer() == 1 ? w.RightCloud : w.LeftCloud;
}

TGWidget& TGameContext::PhraseCloud() const {
  return *ChooserCloud().Cloud;
}

// Index -1 brings back the panel's phrase, -2 shows the first "Later" phrase and 0 to 9 describe
// that place in the inventory. Any other value, an empty place or an unknown type leaves the
// caption unchanged.
void TGameContext::ShowBonusHint(int32_t Index) {
  std::string text;
  if (Index == -1) {
    text = FBonusBoard.Phrase();
  } else if (Index == -2) {
    text = ConfigElement(*FGameData, "BonusPhrases")->GetCollection("Later")->Item(0)->GetString("Text");
  } else if (Index >= 0 && Index < 10) {
    const TPlayerRec& rec = FTurns.Record(FBonusBoard.PanelPlayer());
    if (Index >= rec.BonusCount) return;
    const TBonusType* t = FBonusBoard.TypeAt(rec.Bonuses[size_t(Index)]);
    if (!t) return;
    text = t->Desc.empty() ? DisplayName(*t) : t->Desc;
  } else {
    return;
  }
  if (TGWidLabel* label = ChooserCloud().Text) label->SetCaption(text);
}

// Finds the bonus through the button's Tag in the chooser's inventory, so it has to run while the
// bonus is still there, before TakeBonus.
void TGameContext::FlyBonusIcon(const TGWidget& Button) {
  const int32_t chooser = FBonusBoard.PanelPlayer();
  const TPlayerRec& rec = FTurns.Record(chooser);
  if (Button.Tag < 0 || Button.Tag >= rec.BonusCount) return;
  const int32_t t = rec.Bonuses[size_t(Button.Tag)];
  const TBonusType* type = FBonusBoard.TypeAt(t);
  if (!type) return;
  UGUtils::Log("Fly bonus id: " + UGUtils::IntToStr(t));
  const TGVector2 corner = Button.GetAbsolutePos();
  const TGVector2 start{float(corner.X + Button.Width() / 2), float(corner.Y + Button.Height() / 2)};
  int32_t slot = 1;
  bool clockwise = false;
  // The values for a single player. With two, the first player keeps slot 1 but gets another
  // target and a clockwise flight, and the second uses slot 0.
  TGVector2 end{125, 160};
  if (FTurns.PlayerCount() >= 2) {
    if (chooser == 0) {
      clockwise = true;
      end = {317, 71};
    } else {
      slot = 0;
      end = {480, 71};
    }
  }
  Widgets().FlyingIcons->Launch(slot, start, end, clockwise, kIconFolder + type->Tex);
}

void TGameContext::SkipBonusChoice() {
  FTurns.ForgoBonus(FBonusBoard.PanelPlayer());
}

// ------------------------------------------------------------ random drops

void TGameContext::DropRandomBonuses() {
  const uint8_t mode = FGameData->FGameMode;
  if (mode == 1 || mode == 2 || FTurns.IsDiceMode()) return;
  const TPlayerRec& rec = FTurns.Current();
  // A side is dropped only while the thrower has fewer than five bonuses of it on offer, and bad
  // ones only when there is an opponent to play them against.
  bool good = FBonusBoard.CountOffered(rec, true) < 5;
  bool bad = FTurns.PlayerCount() >= 2 && FBonusBoard.CountOffered(rec, false) < 5;
  // Frames count from 0, so this is the tenth. Bonuses that could hardly be used any more are held
  // back: good ones at throw 2, and bad ones for the last thrower, as those are played on another
  // player's turn.
  if (FTurns.Frame() == 9) {
    if (FTurns.Throw() == 2) good = false;
    const int32_t last = FTurns.LastThrower();
    if (FTurns.Player() == last) bad = false;
  }
  if (!good && !bad) return;
  const double r = UGUtils::Random();
  using TDropTable = TMatchBonusBoard::TDropTable;
  TDropTable table = TDropTable::Match;
  if (FTurns.PlayerCount() < 2) {
    // The last challenge has its own, sparer table.
    const TPlayer* profile = FGameData->FPlayer1;
    // Without a profile the ordinary story table is used.
    table = profile && profile->Challenge == 9 ? TDropTable::StoryLast : TDropTable::Story;
  } else if (IsCurrentPlayerComputer()) {
    table = TDropTable::Computer;
  }
  int32_t count = FBonusBoard.DrawDropCount(table, r);
  if (count <= 0) return;

  // Sets the weights that the loop draws from, and must precede it. ExcludeFromDrops takes each
  // chosen type out again, so one call does not drop the same type twice.
  FBonusBoard.WeighDrops(rec, good, bad);
  while (count >= 1) {
    // Every type that could be dropped may be used up before the count is reached.
    if (!(FBonusBoard.DropWeightLeft() > 0)) return;
    const int32_t chosen = FBonusBoard.DrawDropType(UGUtils::Random());

    TGVector3 place{0, 0, 0};
    bool free = false;
    // Up to nine places are tried. A place must be at least 300 from every pickup in the list and
    // 200 from every obstacle; the limits are the squares of these.
    for (int32_t attempt = 0; attempt < 9 && !free; ++attempt) {
      place = RandomLanePlace(*this);
      free = true;
      for (const auto& item : FBonusItems)
        if (DistSq(item->Position, place) < 90000) free = false;
      for (const auto& obj : FTrackObjects)
        if (auto* obstacle = dynamic_cast<TObstacleObject*>(obj.get()))
          if (DistSq(obstacle->GetPosition(), place) < 40000) free = false;
    }
    // No free place was found in nine tries, so the remaining drops are given up as well.
    if (!free) return;
    // When the board diverts the pickup nothing is laid on the lane here, though the type still
    // counts as dropped.
    if (!FBonusBoard.DivertPickup(place, chosen)) AddBonusItem(place, chosen);
    UGUtils::Log("created random bonus: " + FBonusBoard.Type(chosen).Name);
    FBonusBoard.ExcludeFromDrops(chosen);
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
    // Only "None" changes with the stage: a Chance of 10 and a StageAccum of 2 make 16 at stage 3.
    if (name == "None") weight += a->GetFloat("StageAccum") * Stage;
    sum += weight;
    entries.emplace_back(name, weight);
  }
  // Written as a negation so that a sum that is not a number is refused too, before it is divided
  // by.
  if (!(sum > 0)) UGUtils::RaiseError(kTrickWhere, "MaxChance = 0");
  std::string taken;
  double running = 0;
  for (const auto& [name, weight] : entries) {
    if (weight > 0) taken = name;  // the last that could be drawn, should rounding pass them all
    running += weight;
    // Walks the running share of the sum until it passes R. With "None" at 60 and one bonus at 40
    // the shares are 0.6 and 1, so R = 0.5 gives "None" and R = 0.7 the bonus. The strict
    // comparison keeps an entry of weight 0 from being drawn, even at R = 0.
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
  if (FTurns.PlayerCount() != 1 || !FTurns.IsFirstThrowOfFrame() || mode == 2) return false;
  // In this mode the trick is limited to five; CountTrick below keeps the tally.
  if (mode == 1 && FBonusBoard.TrickCount() >= 5) return false;
  // The further the player has come in the challenges, the more often the
  // shipped table lets them play it.
  const TPlayer* profile = FGameData->FPlayer1;
  const int32_t stage = profile ? std::clamp(profile->Challenge, 0, 9) : 0;
  const std::string name = UGameContext::DrawTrickBonus(Table, stage, UGUtils::Random());
  // Leaves before the overlay and the count, so a draw of "None" does not use up one of the
  // tricks.
  if (name.empty() || name == "None") return false;
  const int32_t index = FindBonusType(name);
  // FindBonusType answers -1 for an unknown name, which must not reach ActivateBonus as an index.
  if (index < 0) UGUtils::RaiseError(kTrickWhere, "invalid bonus: " + name);
  if (!FBonusBoard.DivertActivation(index)) ActivateBonus(index);
  IGAnimotion& trick = FOverlay.Animotion(8);  // "dirty_trick"
  // Rewound each time, so that a later trick plays the animation from its start.
  trick.SetTime(0);
  trick.SetVisible(true);
  FBonusBoard.CountTrick();
  return true;
}

// ------------------------------------------------------------ developer menu

void TGameContext::OpenBonusMenu(bool ActivateNow) {
  FBonusBoard.OpenMenu(ActivateNow);
}

void TGameContext::DrawBonusMenu() {
  if (!FBonusBoard.IsMenuOpen()) return;
  TGFont& font = FGameData->Resources->GetFont(kMenuFont);
  double y = kMenuY;
  for (const std::string& line : MenuLines(FBonusBoard)) {
    font.DrawText(line, kWhite, kMenuX, y);
    y += kMenuStep;
  }
}

bool TGameContext::BonusMenuClick(const TGVector2& Point) {
  if (!FBonusBoard.IsMenuOpen()) return false;
  TGFont& font = FGameData->Resources->GetFont(kMenuFont);
  const std::vector<std::string> lines = MenuLines(FBonusBoard);
  // Starts at 1 because the heading cannot be clicked.
  for (size_t i = 1; i < lines.size(); ++i) {
    const double y = kMenuY + kMenuStep * double(i);
    double w = 0, h = 0;
    font.TextExtent(lines[i], w, h);
    // The box is as wide as the text itself, so a click to the right of a short line misses it.
    // The edges do not count as hits.
    const bool hit = kMenuX < Point.X && Point.X < kMenuX + w && y < Point.Y && Point.Y < y + h;
    if (!hit) continue;
    // Read before the menu is closed, so the choice does not depend on what closing does to the
    // board.
    const bool activateNow = FBonusBoard.MenuActivatesNow();
    FBonusBoard.CloseMenu();
    if (i + 1 == lines.size()) return true;  // "cancel"
    const int32_t index = int32_t(i) - 1;
    if (activateNow) {
      UGUtils::Log("using cheat to directly activate bonus " + UGUtils::IntToStr(index));
      if (!FBonusBoard.DivertActivation(index)) ActivateBonus(index);
    } else {
      UGUtils::Log("using cheat to put on track bonus " + UGUtils::IntToStr(index));
      const TGVector3 place = RandomLanePlace(*this);
      if (!FBonusBoard.DivertPickup(place, index)) AddBonusItem(place, index);
    }
    return true;
  }
  // A click that hits no line is reported as unused and leaves the menu open.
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
    // The ray need not have length 1: along counts in ray lengths. A ray of (0, 2, 0) and a centre
    // at (3, 10, 0) from the eye give 20 / 4 = 5.
    const double along = (double(to.X) * ray.X + double(to.Y) * ray.Y + double(to.Z) * ray.Z) / rayLenSq;
    if (along <= 0) continue;  // behind the camera
    const double toSq = double(to.X) * to.X + double(to.Y) * to.Y + double(to.Z) * to.Z;
    // The squared distance from the centre to the ray, by Pythagoras. In the same example 109 - 25
    // * 4 = 9, so a sphere of radius 3 is just hit, at a distance of 5 * 2 = 10.
    const double missSq = toSq - along * along * rayLenSq;
    if (missSq > double(radius) * radius) continue;
    const double dist = along * std::sqrt(rayLenSq);
    // Where several pickups lie under the mouse, the one nearest the camera is named.
    if (!nearest || dist < best) {
      nearest = item.get();
      best = dist;
    }
  }
  const TBonusType* shown = nearest ? FBonusBoard.TypeAt(nearest->Bonus) : nullptr;
  if (!shown) return;
  TGFont& font = FGameData->Resources->GetFont(kMenuFont);
  font.DrawText(DisplayName(*shown), kWhite, FMouseX + 28, FMouseY + 8);
}
