// Every text of the shipped screens and dialogs laid out as it is drawn,
// on the recording device over a copy of the shipped data with a profile:
// each screen the game switches to, each of its dialogs opened as the game
// opens it, and the game screen in a one-player and a two-player match
// with the bonus panel, its phrase and every hint, the trophy dialog for
// every trophy and the story briefing. A text must lie whole inside its own
// box, inside the window and on its background (the nearest picture or
// dialog it belongs to, where a picture's pixels are opaque and of another
// brightness than the text), and cross no picture drawn over that
// background that is not its own; a button's face must stay inside the
// window. The two-player result is centred on the columns of its scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileIO.h"
#include "GameScreenRig.h"
#include "ImageFile.h"
#include "TextCodec.h"
#include "UGFont.h"
#include "UGResManager.h"
#include "UGVisual.h"
#include "UGWidAnimotion.h"
#include "UGWidButton.h"
#include "UGWidDialog.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGWidScreen.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameMenus.h"
#include "UGameOverMPDialog.h"
#include "UModalDialog.h"
#include "UTrophyThumbDraw.h"

namespace fs = std::filesystem;
using testsupport::GameScreenRig;

namespace {

constexpr double kWindowW = 800, kWindowH = 600;
// Half a pixel either way is rounding, not a fault.
constexpr double kSlack = 0.5;
// The least difference of brightness (0..1) between a text and the
// picture it lies on.
constexpr double kMinContrast = 0.35;

struct Rect {
  double L = 0, T = 0, R = 0, B = 0;
};

Rect BoxOf(const TGWidget& W) {
  const TGVector2 p = W.GetAbsolutePos();
  return {p.X, p.Y, p.X + W.Width(), p.Y + W.Height()};
}
bool Inside(const Rect& In, const Rect& Out) {
  return In.L >= Out.L - kSlack && In.T >= Out.T - kSlack && In.R <= Out.R + kSlack && In.B <= Out.B + kSlack;
}
bool Crosses(const Rect& A, const Rect& B) {
  return A.L < B.R - kSlack && B.L < A.R - kSlack && A.T < B.B - kSlack && B.T < A.B - kSlack;
}
std::string Str(const Rect& R) {
  const auto n = [](double V) { return std::to_string(int32_t(std::lround(V))); };
  return "(" + n(R.L) + "," + n(R.T) + ")-(" + n(R.R) + "," + n(R.B) + ")";
}
std::string PathOf(const TGWidget& W) {
  std::string s = W.Name;
  for (const TGWidget* p = W.Parent(); p && p->Parent(); p = p->Parent()) s = p->Name + "/" + s;
  return s;
}
double Brightness(uint32_t Rgb) {
  return (0.299 * double((Rgb >> 16) & 255) + 0.587 * double((Rgb >> 8) & 255) + 0.114 * double(Rgb & 255)) /
         255;
}

// Where the lines of Caption fall when the label visual V draws them in
// Box: every line whole (the visual itself cuts a line that is too wide
// and leaves out one that reaches below the box, so what the player sees is
// then less than the text).
Rect LaidOut(TGVisLabel& V, TGFont& F, const std::string& Caption, const Rect& Box) {
  const double w = Box.R - Box.L, h = Box.B - Box.T;
  const std::vector<std::string> lines = V.SplitLines(Caption, w);
  Rect r{1e9, 1e9, -1e9, -1e9};
  const double n = double(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    double tw = 0, th = 0;
    F.TextExtent(lines[i], tw, th);
    double x = Box.L;
    if (V.HAlign == TGVisLabel::haCenter)
      x = Box.L + double(UGUtils::Round((w - tw) / 2));
    else if (V.HAlign == TGVisLabel::haRight)
      x = Box.L + (w - tw);
    const double step = double(i) * th * V.Spacing;
    double y = Box.T + step;
    if (V.VAlign == TGVisLabel::vaMiddle)
      y = Box.T + double(UGUtils::Round((h - n * th) / 2)) + step;
    else if (V.VAlign == TGVisLabel::vaBottom)
      y = Box.T + (h - n * th) + step;
    if (tw <= 0) continue;
    r = {std::min(r.L, x), std::min(r.T, y), std::max(r.R, x + tw), std::max(r.B, y + th)};
  }
  return r;
}

// A picture file of the data folder with its alpha partner, by sequence.
struct Picture {
  bool Found = false;
  imagefile::PngImage Colour;
  imagefile::PngImage Alpha;
};

class LayoutCheck {
 public:
  explicit LayoutCheck(TGameData& G) : Game(G) {}

  // Checks every text under Root (a screen or an open dialog); a visible
  // modal dialog under it is left to its own check. Where names the case.
  void Check(TGWidget& Root, const std::string& Where) {
    Order.clear();
    Pictures.clear();
    Walk(Root, Root);
    for (const TextAt& t : Texts) CheckText(t, Where);
    Checked += int32_t(Texts.size());
    Texts.clear();
  }

  // Each fault under the path of the widget whose text it is (or of the
  // dialog that does not open).
  struct Fault {
    std::string Holder, Kind, Text;
  };
  std::vector<Fault> Problems;
  // Texts checked so far.
  int32_t Checked = 0;

 private:
  struct TextAt {
    const TGWidget* Holder;
    std::string Caption;
    Rect Extent;
    uint32_t Color;
    bool Button;
  };

  static bool IsPicture(const TGWidget& W) {
    if (W.Width() <= 0 || W.Height() <= 0) return false;
    if (dynamic_cast<const TGWidButton*>(&W) || dynamic_cast<const TTrophyThumbDraw*>(&W)) return true;
    const auto* image = dynamic_cast<const TGWidImage*>(&W);
    return image && !W.IsScreen() && !image->SeqId.empty() && image->Alpha > 0;
  }
  static bool IsBackground(const TGWidget& W) {
    return W.IsScreen() || dynamic_cast<const TGWidDialog*>(&W) || IsPicture(W);
  }

  void Walk(TGWidget& W, const TGWidget& Root) {
    if (!W.Visible()) return;
    if (&W != &Root && W.IsModal()) return;
    Order[&W] = int32_t(Order.size());
    if (IsPicture(W)) Pictures.push_back(&W);
    CollectText(W);
    for (int32_t i = 0; i < W.ChildCount(); ++i) Walk(W.Child(i), Root);
  }

  void CollectText(TGWidget& W) {
    if (!W.Style()) return;
    TGVisLabel* v = nullptr;
    std::string caption;
    uint32_t color = 0;
    bool button = false;
    if (auto* label = dynamic_cast<TGWidLabel*>(&W)) {
      if (label->Caption.empty() || !W.Style()->HasVisual("Label")) return;
      v = dynamic_cast<TGVisLabel*>(&W.Style()->GetVisual("Label"));
      if (!v) return;
      v->Spacing = label->Spacing;
      v->WordWrap = label->WordWrap;
      caption = label->Caption;
      color = label->Color;
    } else if (auto* b = dynamic_cast<TGWidButton*>(&W)) {
      if (b->Caption.empty() || !W.Style()->HasVisual("LabelNormal")) return;
      v = dynamic_cast<TGVisLabel*>(&W.Style()->GetVisual("LabelNormal"));
      if (!v) return;
      caption = b->Caption;
      color = v->Color;
      button = true;
    } else {
      return;
    }
    TGFont& font = Game.Resources->GetFont(v->Font);
    Texts.push_back({&W, caption, LaidOut(*v, font, caption, BoxOf(W)), color, button});
  }

  const Picture& PictureOf(const std::string& Seq) {
    auto [it, fresh] = Files.try_emplace(Seq);
    if (!fresh) return it->second;
    const fs::path colour = fs::path("gfx") / (Seq + ".png"), alpha = fs::path("gfx") / (Seq + "_a.png");
    if (!fs::exists(colour)) return it->second;
    const std::vector<uint8_t> c = imagefile::ReadFileBytes(colour.string());
    it->second.Colour = imagefile::DecodePng(c.data(), c.size());
    if (fs::exists(alpha)) {
      const std::vector<uint8_t> a = imagefile::ReadFileBytes(alpha.string());
      it->second.Alpha = imagefile::DecodePng(a.data(), a.size());
    }
    it->second.Found = true;
    return it->second;
  }

  // A text on a picture: the picture's pixels under it opaque and of
  // another brightness than the text.
  void CheckOnPicture(const TextAt& T, const TGWidImage& Bg, const std::string& Say) {
    const std::string Holder = PathOf(*T.Holder);
    const Picture& pic = PictureOf(Bg.SeqId);
    if (!pic.Found || Bg.Frame != 0) return;
    const TGVector2 o = Bg.GetAbsolutePos();
    int32_t clear = 0, count = 0;
    double light = 0;
    const imagefile::Bitmap& c = pic.Colour.Colour;
    for (int32_t y = int32_t(std::floor(T.Extent.T)); y < int32_t(std::ceil(T.Extent.B)); ++y)
      for (int32_t x = int32_t(std::floor(T.Extent.L)); x < int32_t(std::ceil(T.Extent.R)); ++x) {
        const int32_t px = x - int32_t(o.X), py = y - int32_t(o.Y);
        if (px < 0 || py < 0 || px >= c.Width || py >= c.Height) continue;
        ++count;
        bool opaque = true;
        if (pic.Alpha.Colour.Width == c.Width && pic.Alpha.Colour.Height == c.Height)
          opaque = (pic.Alpha.Colour.Get(px, py) & 255) >= 128;
        else if (pic.Colour.HasAlpha)
          opaque = pic.Colour.Alpha[size_t(py) * size_t(c.Width) + size_t(px)] >= 128;
        if (!opaque) {
          ++clear;
          continue;
        }
        light += Brightness(c.Get(px, py));
      }
    if (clear > 0)
      Problems.push_back({Holder, "opaque",
                          Say + " leaves the opaque part of its picture " + PathOf(Bg) + " (" +
                              std::to_string(clear) + " clear pixels under it)"});
    if (count > clear &&
        std::abs(light / double(count - clear) - Brightness(T.Color & 0xFFFFFFu)) < kMinContrast)
      Problems.push_back({Holder, "contrast",
                          Say + " cannot be read on its picture " + PathOf(Bg) + ": text and picture are " +
                              "of the same brightness"});
  }

  void CheckText(const TextAt& T, const std::string& Where) {
    const TGWidget& h = *T.Holder;
    const std::string holder = PathOf(h);
    const auto fault = [&](const std::string& Kind, const std::string& Text) {
      Problems.push_back({holder, Kind, Text});
    };
    const std::string say = Where + ": \"" + T.Caption + "\" of " + PathOf(h) + " at " + Str(T.Extent);
    const Rect box = BoxOf(h), window{0, 0, kWindowW, kWindowH};
    if (!Inside(T.Extent, box)) fault("box", say + " runs out of its box " + Str(box));
    if (!Inside(T.Extent, window)) fault("window", say + " runs off the window");
    if (T.Button && !Inside(box, window))
      fault("button", say + ": its button " + Str(box) + " runs off the window");
    // The background: the button's own face, else the nearest picture,
    // dialog or screen that holds the text.
    const TGWidget* bg = T.Button ? &h : h.Parent();
    while (bg && !IsBackground(*bg)) bg = bg->Parent();
    if (!bg) return;
    if (!T.Button && !Inside(T.Extent, BoxOf(*bg)))
      fault("background", say + " leaves its background " + PathOf(*bg) + " " + Str(BoxOf(*bg)));
    if (const auto* image = dynamic_cast<const TGWidImage*>(bg); image && !bg->IsScreen() && !T.Button)
      CheckOnPicture(T, *image, say);
    // Pictures drawn over the background that are neither the text's own
    // nor one it holds.
    const auto at = Order.find(bg);
    const int32_t from = at == Order.end() ? -1 : at->second;
    for (const TGWidget* p : Pictures) {
      if (p == &h || p == bg || h.IsDescendant(p) || p->IsDescendant(&h)) continue;
      if (Order[p] <= from) continue;
      if (Crosses(T.Extent, BoxOf(*p)))
        fault("crosses " + PathOf(*p), say + " crosses the picture " + PathOf(*p) + " " + Str(BoxOf(*p)));
    }
  }

  TGameData& Game;
  std::map<const TGWidget*, int32_t> Order;
  std::vector<const TGWidget*> Pictures;
  std::vector<TextAt> Texts;
  std::map<std::string, Picture> Files;
};

// The rig: the shipped data with a current profile of a long name and a
// second one for matches of two.
struct ShippedLayout : ::testing::Test {
  static GameScreenRig& Rig() {
    static GameScreenRig& rig = []() -> GameScreenRig& {
      static GameScreenRig r("layout");
      TGameData& g = *r.Game;
      TPlayer* first = g.AddPlayer(textcodec::Utf8ToCp1251("Максимилиан"));
      g.SetCurrentPlayer(first);
      g.FPlayer1 = first;
      g.FPlayer2 = g.AddPlayer(textcodec::Utf8ToCp1251("Константин"));
      // Every trophy won and cups on both sides, so the pages and the
      // briefing show all they can.
      const int32_t trophies =
          g.FGameConfig->GetCollection("Trophies")->Item(0)->GetCollection("Trophy")->Count();
      for (int32_t t = 0; t < trophies; ++t) first->SetTrophyId(t, true);
      first->Stage = 1;
      first->Cups1 = 2;
      first->Cups2 = 1;
      return r;
    }();
    return rig;
  }
  TGameData& G() const { return *Rig().Game; }
  TGameContext& M() const { return Rig().Match(); }

  // The screen of the root layout Element brought up as the game switches
  // to it, two seconds of frames run so that its show effects are over.
  // The comics play in their own set, the other screens in a set of their
  // name or else the menu's.
  TGWidget& Open(const IGXMLNode& Element) {
    const std::string name = Element.GetString("Name");
    std::string set = UGameData::kMenuScreen;
    const IGXMLCollectionPtr sets = G().Config->GetCollection("ResourceSet");
    for (int32_t i = 0; i < sets->Count(); ++i)
      if (sets->Item(i)->GetString("Name") == name) set = name;
    const IGXMLCollectionPtr inner = Element.GetCollection("Widget");
    if (inner->Count() > 0 && inner->Item(0)->GetString("Type") == "ComixScreen") set = "ComixScreen";
    G().SetNextResourceSet(set);
    G().SetNextScreen(name);
    G().UpdateScreen();
    Settle();
    return G().RootWidget->GetChild(name);
  }
  void Settle(int32_t Frames = 40) {
    for (int32_t i = 0; i < Frames; ++i) {
      Rig().Delta(0.05, 0.05);
      Rig().Widgets().Update();
      if (G().Device->BeginFrame()) {
        Rig().Widgets().Draw();
        G().Device->EndFrame();
      }
    }
  }
  // Each page of a screen of pages ("Page0", "Page1" ...) shown alone in
  // turn and checked; the first shown again.
  void CheckPages(LayoutCheck& Check, TGWidget& Screen, const std::string& Where) {
    std::vector<TGWidget*> pages;
    for (int32_t i = 0; i < Screen.ChildCount(); ++i)
      if (Screen.Child(i).Name.rfind("Page", 0) == 0) pages.push_back(&Screen.Child(i));
    if (pages.size() < 2) return;
    for (TGWidget* page : pages) {
      for (TGWidget* p : pages) p->SetVisible(p == page);
      Check.Check(Screen, Where + "/" + page->Name);
    }
    for (TGWidget* p : pages) p->SetVisible(p == pages.front());
  }
  // Every modal dialog of Screen opened in turn as the game opens it and
  // checked, then closed.
  void CheckDialogs(LayoutCheck& Check, TGWidget& Screen, const std::string& Where) {
    std::vector<TModalDialog*> dialogs;
    for (int32_t i = 0; i < Screen.ChildCount(); ++i)
      if (auto* d = dynamic_cast<TModalDialog*>(&Screen.Child(i))) dialogs.push_back(d);
    for (TModalDialog* d : dialogs) {
      try {
        d->DialogShow({}, {});
      } catch (const std::exception& e) {
        Check.Problems.push_back({PathOf(*d), "open", Where + "/" + d->Name + " does not open: " + e.what()});
        continue;
      }
      Settle(30);
      Check.Check(*d, Where + "/" + d->Name);
      d->SetVisible(false);
    }
  }
};

// The faults of the check, each of a text once with the number of cases
// it showed in, so one misplaced label of fifteen trophies reads as one line.
void Verdict(const LayoutCheck& Check) {
  std::map<std::string, std::pair<const LayoutCheck::Fault*, int32_t>> first;
  std::vector<std::string> order;
  for (const LayoutCheck::Fault& f : Check.Problems) {
    auto [it, fresh] = first.try_emplace(f.Holder + " " + f.Kind, &f, 0);
    if (fresh) order.push_back(it->first);
    ++it->second.second;
  }
  std::string failing;
  for (const std::string& key : order) {
    const auto& [f, count] = first[key];
    failing += "\n  " + textcodec::Cp1251ToUtf8(f->Text) +
               (count > 1 ? " (and in " + std::to_string(count - 1) + " more cases)" : "");
  }
  EXPECT_TRUE(failing.empty()) << failing;
}

TEST_F(ShippedLayout, EveryTextOfEveryScreenAndDialogLiesWholeOnItsOwnBackground) {
  LayoutCheck check(G());
  const IGXMLCollectionPtr widgets = G().Config->GetCollection("Widget");
  for (int32_t i = 0; i < widgets->Count(); ++i) {
    const std::string name = widgets->Item(i)->GetString("Name");
    if (name == UGameData::kGameScreen || name == "SplashScreen") continue;
    TGWidget& screen = Open(*widgets->Item(i));
    check.Check(screen, name);
    CheckPages(check, screen, name);
    CheckDialogs(check, screen, name);
  }
  EXPECT_GT(check.Checked, 80);
  Verdict(check);
}

// The bonus panel rolled in where the match placed it.
void RollIn(TGWidget& Panel) {
  auto& roll = dynamic_cast<TRollOutPanel&>(Panel);
  roll.SetVisible(true);
  roll.Progress = 0;
  roll.Rolling = false;
  roll.X = roll.BaseX;
}

TEST_F(ShippedLayout, EveryTextOfTheGameScreenLiesWholeOnItsOwnBackground) {
  LayoutCheck check(G());
  TGWidget& screen = Rig().Enter(1);
  M().Turns().ForceForTest({.DiceMode = false});
  TGWidget& panel = screen.GetChild("RightPanel");
  TGWidget& sp = screen.GetChild("SPScorePanel");
  TGWidget& mp = screen.GetChild("MPScorePanel");
  const auto clouds = [&] {
    for (TGWidget* c : {&sp.GetChild("Clod"), &mp.GetChild("LeftClod"), &mp.GetChild("RightClod")})
      c->SetVisible(false);
  };
  // Each player holding five bonuses of each side, the longest texts.
  std::vector<int32_t> good, bad;
  for (size_t t = 0; t < M().Bonuses().Types().size(); ++t)
    (M().Bonuses().Types()[t].Good ? good : bad).push_back(int32_t(t));
  const auto byLength = [&](int32_t A, int32_t B) {
    return M().Bonuses().Types()[size_t(A)].Desc.size() > M().Bonuses().Types()[size_t(B)].Desc.size();
  };
  std::sort(good.begin(), good.end(), byLength);
  std::sort(bad.begin(), bad.end(), byLength);
  for (int32_t players : {2, 1}) {
    M().Turns().ForceForTest({.PlayerCount = players});
    sp.SetVisible(players == 1);
    mp.SetVisible(players == 2);
    for (size_t p = 0; p < 2; ++p) {
      TPlayerRec& rec = M().Turns().RecordForTest(p);
      rec.Name = p == 0 ? G().FPlayer1->Name : G().FPlayer2->Name;
      rec.IsComputer = false;
      rec.MayUseBonus = true;
      rec.BonusCount = 0;
      for (size_t i = 0; i < 5 && i < good.size(); ++i) rec.Bonuses[size_t(rec.BonusCount++)] = good[i];
      for (size_t i = 0; i < 5 && i < bad.size(); ++i) rec.Bonuses[size_t(rec.BonusCount++)] = bad[i];
    }
    for (int32_t thrower = 0; thrower < players; ++thrower)
      for (const bool badSide : {true, false}) {
        if (badSide && players < 2) continue;
        M().Turns().ForceForTest({.Player = thrower});
        clouds();
        const int32_t shown = M().ShowBonusPanel(badSide);
        if (shown <= 0) continue;
        RollIn(panel);
        const std::string where = "GameScreen, " + std::to_string(players) + " players, panel of player " +
                                  std::to_string(M().Bonuses().PanelPlayer() + 1) +
                                  (badSide ? " (bad)" : " (good)");
        check.Check(screen, where + ", phrase");
        for (int32_t hint = -2; hint < M().Turns().Record(M().Bonuses().PanelPlayer()).BonusCount; ++hint) {
          if (hint == -1) continue;
          M().ShowBonusHint(hint);
          check.Check(screen, where + ", hint " + std::to_string(hint));
        }
      }
  }
  panel.SetVisible(false);
  clouds();
  // The trophy dialog for every trophy.
  auto& trophy = dynamic_cast<TModalDialog&>(screen.GetChild("TrophyDialog"));
  const int32_t trophies =
      G().FGameConfig->GetCollection("Trophies")->Item(0)->GetCollection("Trophy")->Count();
  for (int32_t t = 0; t < trophies; ++t) {
    M().ShowTrophyDialog(t, {}, nullptr);
    Settle(30);
    check.Check(trophy, "GameScreen/TrophyDialog, trophy " + std::to_string(t));
    trophy.SetVisible(false);
  }
  CheckDialogs(check, screen, "GameScreen");
  EXPECT_GT(check.Checked, 100);
  Verdict(check);
}

// A bonus taken in a two-player match flies to its player's side under the
// sheets and stays there until the next rack: each player's name, however
// long a name the profiles allow, lies clear of where it lands.
TEST_F(ShippedLayout, ATakenBonusLandsClearOfThePlayersNames) {
  TGWidget& screen = Rig().Enter(1);
  M().Turns().ForceForTest({.DiceMode = false});
  M().Turns().ForceForTest({.PlayerCount = 2});
  TGWidget& mp = screen.GetChild("MPScorePanel");
  mp.SetVisible(true);
  auto& icons = dynamic_cast<TFlyingBonusIcons&>(screen.GetChild("FlyingIcons"));
  int32_t good = 0;
  while (!M().Bonuses().Types()[size_t(good)].Good) ++good;
  const std::string name = textcodec::Utf8ToCp1251("Константинопольский");
  for (int32_t p = 0; p < 2; ++p) {
    auto& label = dynamic_cast<TGWidLabel&>(mp.GetChild("Player" + std::to_string(p + 1) + "Name"));
    label.SetCaption(name);
    TPlayerRec& rec = M().Turns().RecordForTest(p);
    rec.IsComputer = false;
    rec.MayUseBonus = true;
    rec.BonusCount = 1;
    rec.Bonuses[0] = good;
    M().Turns().ForceForTest({.Player = p});
    ASSERT_EQ(M().ShowBonusPanel(false), 1);
    icons.Clear();
    M().FlyBonusIcon(screen.GetChild("RightPanel").GetChild("Bkg").GetChild("Bonus1"));
    const IGAnimotionPtr& flight = icons.Slots[size_t(p == 0 ? 1 : 0)];
    ASSERT_TRUE(flight);
    // The flight's end: its motion's keys at the end of its second.
    const IGActiveChannelPtr& c = flight->Channel(0);
    const IGMotionSegPtr motion = std::dynamic_pointer_cast<IGMotionSeg>(c->Segment(0));
    ASSERT_TRUE(motion);
    const double x = motion->X().GetP(1), y = motion->Y().GetP(1);
    TGSprite& sprite = G().Resources->GetSeq(c->GetSeqId()).GetFrame(0);
    const double w = sprite.GetWidth() / 2, h = sprite.GetHeight() / 2;
    const Rect icon{x - w, y - h, x + w, y + h};
    auto& v = dynamic_cast<TGVisLabel&>(label.Style()->GetVisual("Label"));
    const Rect text = LaidOut(v, G().Resources->GetFont(v.Font), name, BoxOf(label));
    EXPECT_TRUE(Inside(text, BoxOf(label))) << PathOf(label) << " " << Str(text);
    EXPECT_FALSE(Crosses(text, icon))
        << PathOf(label) << " " << Str(text) << " under the icon at " << Str(icon);
  }
}

// The two-player result stands balanced about what the match writes into
// it: each side (avatar, name, skill, trophies) is centred on the column
// where the dialog draws that player's score and strikes, the middle (title,
// location, the winner's line between its two stars, Ok) halfway between
// the columns, and the winner's rays turn on the second player's column.
TEST_F(ShippedLayout, TheTwoPlayerResultIsCentredOnItsScoreColumns) {
  using UGameOverMPDialog::kLeftX;
  using UGameOverMPDialog::kRightX;
  constexpr double kMiddle = (kLeftX + kRightX) / 2;
  auto& dialog = dynamic_cast<TGameOverMPDialog&>(Rig().Enter(1).GetChild("GameOverMPDialog"));
  dialog.DialogShow({}, {});
  const struct {
    const char* Widget;
    double Column;
    std::vector<int32_t> Channels;  // an animotion's, centred as a group; none: the widget's box
  } cases[] = {
      {"Avatar1", kLeftX, {}},
      {"Player1Name", kLeftX, {}},
      {"Player1Trophy", kLeftX, {}},
      {"Avatar2", kRightX, {}},
      {"Player2Name", kRightX, {}},
      {"AISkill", kRightX, {}},
      {"Player2Trophy", kRightX, {}},
      {UGameOverMPDialog::kWinLoop, kRightX, {0}},
      {"Title", kMiddle, {}},
      {"LocationImg", kMiddle, {}},
      {"LocationName", kMiddle, {}},
      {"WinnerName", kMiddle, {}},
      {UGameOverMPDialog::kWin2, kMiddle, {0, 1}},
      {"Ok", kMiddle, {}},
  };
  const double origin = dialog.GetAbsolutePos().X;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Widget);
    TGWidget& w = dialog.GetChild(c.Widget);
    double centre = w.GetAbsolutePos().X + w.Width() / 2;
    if (!c.Channels.empty()) {
      // Channels lie in screen units, wherever their widget stands.
      centre = 0;
      for (const int32_t id : c.Channels)
        centre += dynamic_cast<TGWidAnimotion&>(w).Animotion->Channel(id)->GetX() / double(c.Channels.size());
    }
    EXPECT_NEAR(centre - origin, c.Column, kSlack);
  }
  dialog.SetVisible(false);
}

// A pixel of a score card's rules (the paper is far lighter).
bool IsRule(const imagefile::Bitmap& Card, int32_t X, int32_t Y) {
  return X >= 0 && Y >= 0 && X < Card.Width && Y < Card.Height && Brightness(Card.Get(X, Y)) < 0.7;
}

// Each throw's mark as the score sheet writes it (11 in from its frame's
// column and 11 apart, 9 down, in the face "frame") falls inside a throw
// box of the card's picture: no rule under it and a rule close on each
// side. The sheets are written from 208, 11 of the screen (one player, the
// card at 200, 4) and from 9, 0 and 406, 0 (two players, the strip at 0, 0).
TEST_F(ShippedLayout, EveryThrowsMarkLiesInsideItsBoxOnTheScoreCards) {
  G().Resources->SetResourceSet("Level01");
  TGFont& font = G().Resources->GetFont("frame");
  double w = 0, h = 0;
  for (const char* mark : {"X", "/", "0", "8", "9"}) {
    double mw = 0, mh = 0;
    font.TextExtent(mark, mw, mh);
    w = std::max(w, mw);
    h = std::max(h, mh);
  }
  struct Sheet {
    const char* Picture;
    int32_t X, Y;  // where the sheet is written from, in the picture
  };
  for (const Sheet& sheet : {Sheet{"sheet", 8, 7}, Sheet{"mp_frame", 9, 0}, Sheet{"mp_frame", 406, 0}}) {
    const std::vector<uint8_t> bytes =
        imagefile::ReadFileBytes((fs::path("gfx/ui/score") / (std::string(sheet.Picture) + ".png")).string());
    const imagefile::Bitmap card = imagefile::DecodePng(bytes.data(), bytes.size()).Colour;
    for (int32_t frame = 0; frame < 10; ++frame)
      for (int32_t j = 0; j < (frame == 9 ? 3 : 2); ++j) {
        const int32_t l = sheet.X + 33 * frame + 11 * j + 11, t = sheet.Y + 9;
        const int32_t r = l + int32_t(std::ceil(w)), b = t + int32_t(std::ceil(h));
        SCOPED_TRACE(std::string(sheet.Picture) + " from " + std::to_string(sheet.X) + ", frame " +
                     std::to_string(frame + 1) + ", throw " + std::to_string(j + 1));
        int32_t under = 0;
        for (int32_t y = t; y < b; ++y)
          for (int32_t x = l; x < r; ++x) under += IsRule(card, x, y);
        EXPECT_EQ(under, 0) << "rule pixels under the mark";
        const int32_t mx = (l + r) / 2, my = (t + b) / 2;
        const auto ruled = [&](int32_t Dx, int32_t Dy, int32_t From) {
          for (int32_t k = From; k < From + 12; ++k)
            if (IsRule(card, mx + Dx * k, my + Dy * k)) return true;
          return false;
        };
        EXPECT_TRUE(ruled(-1, 0, mx - l) && ruled(1, 0, r - mx) && ruled(0, -1, my - t) &&
                    ruled(0, 1, b - my))
            << "no box round the mark";
      }
  }
}

}  // namespace
