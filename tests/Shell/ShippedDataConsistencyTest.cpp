// The shipped configuration holds together: every widget type of a layout
// is registered and its style exists, every picture a layout or style names
// lies in a pool folder, every sound a style names is configured and its
// file is there, and every fixed name the code looks up is present. A copy
// lacking one of them fails, naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UGConfigProcessor.h"
#include "UGCoreClasses.h"
#include "UGResManager.h"
#include "UGUtils.h"
#include "UGWidget.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "USplashScreen.h"
#include "WidgetClasses.h"

namespace fs = std::filesystem;

namespace {

std::vector<IGXMLNodePtr> Items(const IGXMLNode& Node, const std::string& Name) {
  std::vector<IGXMLNodePtr> out;
  const IGXMLCollectionPtr c = Node.GetCollection(Name);
  for (int32_t i = 0; i < c->Count(); ++i) out.push_back(c->Item(i));
  return out;
}

// Whether a sequence's picture ("ui/logo1": gfx/ui/logo1.png or
// gfx/ui/logo1.<frames>.png) lies below Data.
bool SequenceExists(const fs::path& Data, const std::string& SeqId) {
  const fs::path p = Data / "gfx" / SeqId;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
    const std::string name = e.path().filename().string(), stem = p.filename().string();
    if (name.rfind(stem + ".", 0) == 0 && e.path().extension() == ".png") return true;
  }
  return false;
}

// What a resource set asks for, by the manager's own reading of the set.
struct SetContents {
  std::vector<TGResourceSetItemRec> List;
  bool Has(const char* Type, const std::string& Id) const {
    for (const TGResourceSetItemRec& i : List)
      if (i.Id == Id && i.Class->InheritsFrom(std::string(Type))) return true;
    return false;
  }
  // Whether a pool of the set reads the sequence's picture (a file of one
  // of its folders, sub-folders not included).
  bool HoldsSequence(const fs::path& Data, const std::string& Seq) const {
    for (const TGResourceSetItemRec& i : List) {
      if (!i.Class->InheritsFrom(std::string("SeqPool"))) continue;
      for (const IGXMLNodePtr& dir : ::Items(*i.Node, "SeqDir")) {
        const std::string path = dir->GetStringDef("Path", "") + "/";
        if (Seq.rfind(path, 0) != 0 || Seq.find('/', path.size()) != std::string::npos) continue;
        const fs::path file = Data / dir->GetStringDef("Root", "") / Seq;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(file.parent_path(), ec)) {
          const std::string name = e.path().filename().string(), stem = file.filename().string();
          if (name.rfind(stem + ".", 0) == 0 && e.path().extension() == ".png") return true;
        }
      }
    }
    return false;
  }
};

// The texture sequences a model file names: its folder's "models/..." path
// and each texture file's name up to its first point.
std::vector<std::string> ModelTextures(const fs::path& Data, const std::string& ModelPath) {
  std::ifstream in(Data / ModelPath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::string folder = ModelPath.substr(0, ModelPath.find_last_of('/') + 1);
  std::vector<std::string> out;
  for (size_t at = text.find("TextureFilename"); at != std::string::npos;
       at = text.find("TextureFilename", at + 1)) {
    const size_t a = text.find('"', at), b = text.find('"', a + 1);
    const std::string file = text.substr(a + 1, b - a - 1);
    out.push_back(folder + file.substr(0, file.find('.')));
  }
  return out;
}

// The match's names every level's set must hold, and the sounds it plays.
const char* const kMatchSequences[] = {"effects/shadow_circle", "textures/crunch",   "textures/pow",
                                       "textures/ough",         "effects/comboblow", "textures/snow"};
const char* const kMatchFonts[] = {"frame", "frame_total", "total"};
const char* const kMatchPools[] = {"BallTextures", "LaneEffects", "Particles"};
const char* const kMatchSounds[] = {"BallHit",  "RollSlow",     "RollNormal", "RollFast", "Boxer",
                                    "RBHit",    "RBBux",        "Boring1",    "Boring2",  "Boring3",
                                    "Boring4",  "Boring5",      "Boring6",    "Boring7",  "RocketBoom",
                                    "Firework", "SandBallBreak"};
// The slot machine's sounds.
const char* const kMegatronSounds[] = {"MegatronStart", "Megatron0", "Megatron2", "Megatron3"};
const char* const kWaterModels[] = {"shark", "scene_ice_fog"};

// The problems of the levels: each level's resources in its set, its
// measures, camera path and shot spots; and the ball textures' pool.
void LevelProblems(const fs::path& Data, const IGXMLNodePtr& Core, const IGXMLNodePtr& Game,
                   const std::set<std::string>& Sounds, const std::set<std::string>& OverlayPictures,
                   std::vector<std::string>& Out) {
  UGCoreClasses::RegisterClasses();
  UGameData::RegisterResourceClasses();
  TGResContextRec context;
  context.Config = Core;
  TGResManager manager(context);
  std::vector<std::string> setNames;
  for (const IGXMLNodePtr& s : Items(*Core, "ResourceSet")) setNames.push_back(s->GetString("Name"));
  std::map<std::string, SetContents> sets;
  for (const std::string& n : setNames) sets[n].List = manager.UpdateResources(n);
  for (const char* snd : kMatchSounds)
    if (!Sounds.count(snd)) Out.push_back(std::string("no sound ") + snd);
  for (const char* snd : kMegatronSounds)
    if (!Sounds.count(snd)) Out.push_back(std::string("no sound ") + snd);

  const std::vector<IGXMLNodePtr> levels = Items(*Game, "Level");
  if (levels.empty()) Out.push_back("no levels");
  for (size_t i = 0; i < levels.size(); ++i) {
    const IGXMLNode& lv = *levels[i];
    const std::string setName = "Level" + UGUtils::TwoDigits(int32_t(i + 1)),
                      at = "level " + std::to_string(i);
    if (!sets.count(setName)) {
      Out.push_back(at + " has no resource set " + setName);
      continue;
    }
    const SetContents& set = sets[setName];
    for (const IGXMLNodePtr& o : Items(lv, "Obstacle")) {
      const std::string model = o->GetString("Model");
      if (o->GetIntDef("CustomMesh", 0) != 0) {
        if (!set.Has("CustomMesh", model)) Out.push_back(at + " lacks mesh " + model);
      } else if (!set.Has("Model", model)) {
        Out.push_back(at + " lacks model " + model);
      }
    }
    for (const TGResourceSetItemRec& item : set.List)
      if (item.Class->InheritsFrom(std::string("Model")))
        for (const std::string& tex : ModelTextures(Data, item.Node->GetString("Path")))
          if (!set.HoldsSequence(Data, tex)) Out.push_back(at + " lacks texture " + tex + " of " + item.Id);
    const std::string track = lv.GetStringDef("TrackTexture", "");
    if (!set.HoldsSequence(Data, track)) Out.push_back(at + " lacks lane texture " + track);
    if (!Sounds.count(lv.GetStringDef("Track", ""))) Out.push_back(at + " plays unknown track");
    for (const char* seq : kMatchSequences)
      if (!set.HoldsSequence(Data, seq)) Out.push_back(at + " lacks " + seq);
    // The overlay animotions play over every level.
    for (const std::string& seq : OverlayPictures)
      if (!set.HoldsSequence(Data, seq)) Out.push_back(at + " lacks overlay picture " + seq);
    for (const char* font : kMatchFonts)
      if (!set.Has("Font", font)) Out.push_back(at + " lacks font " + font);
    for (const TGResourceSetItemRec& item : set.List)
      if (item.Class->InheritsFrom(std::string("ImageFont")) &&
          !set.HoldsSequence(Data, item.Node->GetString("SeqId")))
        Out.push_back(at + " lacks the glyphs of " + item.Id);
    for (const char* pool : kMatchPools)
      if (!set.Has("SeqPool", pool)) Out.push_back(at + " lacks pool " + pool);
    if (lv.GetIntDef("DrawWater", 0) != 0)
      for (const std::string model : kWaterModels)
        if (!set.Has("Model", model)) Out.push_back(at + " lacks model " + model);
    // A level's own art (its pool "levelNN", its models "levelNN/...", the
    // sea's models) loads with its set alone.
    const std::string own = "level" + UGUtils::TwoDigits(int32_t(i + 1));
    const bool water = lv.GetIntDef("DrawWater", 0) != 0;
    for (const auto& [name, other] : sets)
      if (name != setName)
        for (const TGResourceSetItemRec& item : other.List)
          if (item.Id.rfind(own, 0) == 0 ||
              (water && std::find(std::begin(kWaterModels), std::end(kWaterModels), item.Id) !=
                            std::end(kWaterModels)))
            Out.push_back("set " + name + " holds " + item.Id);

    // The lane's boxes: no side may come out negative.
    const double W = lv.GetFloat("TrWidth"), Fd = lv.GetFloat("TrFwdDist"), Bd = lv.GetFloat("TrBackDist"),
                 N = lv.GetFloat("TrNonShrinkedSpace"), R = lv.GetFloat("TrRunnersWidth"),
                 H = lv.GetFloat("TrFloorHeight"), B = lv.GetFloat("TrBackSpaceFloor");
    for (const double side : {Fd + Bd - N, W, N, Fd + Bd, W + 2 * R + 400, H - B - R / 2, R / 2})
      if (side < 0) Out.push_back(at + " has a negative box length");
    if (lv.GetFloat("MaxVisibleDistance") <= 0) Out.push_back(at + " sees nothing");
    // The camera path: a length and at least two keys before its end.
    const std::vector<IGXMLNodePtr> paths = Items(lv, "CamPath");
    if (paths.empty()) {
      Out.push_back(at + " has no camera path");
    } else {
      const double scale = paths[0]->GetFloatDef("TimeScale", 1),
                   total = paths[0]->GetFloat("TotalTime") * scale;
      int32_t before = 0;
      for (const IGXMLNodePtr& k : Items(*paths[0], "Key")) before += k->GetFloat("Time") * scale < total;
      if (total <= 0 || before < 2) Out.push_back(at + " has a camera path that cannot play");
    }
    const std::vector<IGXMLNodePtr> spots = Items(lv, "ShotSpots");
    if (spots.empty() || Items(*spots[0], "Spot").empty()) Out.push_back(at + " has no shot spots");
  }

  // Every profile's ball texture lies in the pool the match loads them from.
  const SetContents& first = sets[setNames.empty() ? std::string() : setNames[0]];
  SetContents balls;
  for (const TGResourceSetItemRec& item : first.List)
    if (item.Id == "BallTextures") balls.List.push_back(item);
  for (const IGXMLNodePtr& list : Items(*Game, "BallTextures"))
    for (const IGXMLNodePtr& t : Items(*list, "BallTexture"))
      if (!balls.HoldsSequence(Data, t->GetString("SeqId")))
        Out.push_back("ball texture " + t->GetString("SeqId") + " outside BallTextures");
}

// The widget at Path ("A/B/C", each a child by name) below Root; null when
// any is missing.
IGXMLNodePtr WidgetAt(const IGXMLNodePtr& Root, const std::string& Path) {
  IGXMLNodePtr at = Root;
  size_t from = 0;
  while (at && from <= Path.size()) {
    const size_t to = std::min(Path.find('/', from), Path.size());
    const std::string name = Path.substr(from, to - from);
    IGXMLNodePtr next;
    for (const IGXMLNodePtr& w : Items(*at, "Widget"))
      if (w->GetStringDef("Name", "") == name) next = w;
    at = next;
    from = to + 1;
  }
  return at;
}

// The bonus panel's names, phrases and the quibbs' trick table.
void BonusPanelProblems(const fs::path& Data, const IGXMLNodePtr& Game, const std::set<std::string>& Styles,
                        std::vector<std::string>& Out) {
  for (int32_t k = 1; k <= 5; ++k)
    if (!Styles.count("BonusButtonStyle" + std::to_string(k)))
      Out.push_back("no style BonusButtonStyle" + std::to_string(k));
  for (const char* seq : {"ui/gamescreen/red_bg", "ui/gamescreen/green_bg", "ui/gamescreen/cloud"})
    if (!SequenceExists(Data, seq)) Out.push_back(std::string("no picture ") + seq);
  const struct {
    const char* File;
    std::vector<std::string> Paths;
  } fragments[] = {
      {"layouts/BonusPanel.xml",
       {"RightPanel/Bkg/Bonus1", "RightPanel/Bkg/Bonus2", "RightPanel/Bkg/Bonus3", "RightPanel/Bkg/Bonus4",
        "RightPanel/Bkg/Bonus5", "RightPanel/Bkg/MbLater", "FlyingIcons"}},
      {"layouts/SPBonusCloud.xml", {"Clod/Text"}},
      {"layouts/MPBonusClouds.xml", {"LeftClod/Text", "RightClod/Text"}},
  };
  for (const auto& f : fragments) {
    std::ifstream in(Data / f.File, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const IGXMLNodePtr root = UGXML::LoadXML("<Layout>" + text + "</Layout>");
    for (const std::string& path : f.Paths)
      if (!WidgetAt(root, path)) Out.push_back(std::string(f.File) + " lacks " + path);
  }

  const std::vector<IGXMLNodePtr> phrases = Items(*Game, "BonusPhrases");
  if (phrases.empty()) {
    Out.push_back("no BonusPhrases");
  } else {
    for (const char* kind : {"GoodBonus", "BadBonus"})
      if (Items(*phrases[0], kind).size() < 3)
        Out.push_back(std::string("fewer than three ") + kind + " phrases");
    if (Items(*phrases[0], "Later").empty()) Out.push_back("no Later phrase");
  }

  std::set<std::string> bonuses;
  for (const IGXMLNodePtr& list : Items(*Game, "Bonuses"))
    for (const IGXMLNodePtr& b : Items(*list, "Bonus")) bonuses.insert(b->GetString("Name"));
  const std::vector<IGXMLNodePtr> tricks = Items(*Game, "SPAutoActivateBonus");
  if (tricks.empty()) {
    Out.push_back("no SPAutoActivateBonus");
    return;
  }
  const std::vector<IGXMLNodePtr> autos = Items(*tricks[0], "Auto");
  for (const IGXMLNodePtr& a : autos)
    if (a->GetString("Bonus") != "None" && !bonuses.count(a->GetString("Bonus")))
      Out.push_back("trick of unknown bonus " + a->GetString("Bonus"));
  for (int32_t stage = 0; stage <= 9; ++stage) {
    double sum = 0;
    for (const IGXMLNodePtr& a : autos)
      sum +=
          a->GetFloat("Chance") + (a->GetString("Bonus") == "None" ? a->GetFloat("StageAccum") * stage : 0);
    if (!(sum > 0)) Out.push_back("tricks weigh nothing at stage " + std::to_string(stage));
  }
  // Later stages see more tricks, yet the last one still lets a rack pass
  // without one.
  for (const IGXMLNodePtr& a : autos)
    if (a->GetString("Bonus") == "None" &&
        (!(a->GetFloat("StageAccum") < 0) || !(a->GetFloat("Chance") + 9 * a->GetFloat("StageAccum") > 0)))
      Out.push_back("trick None does not shrink to a weight above 0 at stage 9");
}

// Every problem of the configuration in Data, one line each.
std::vector<std::string> Problems(const fs::path& Data) {
  std::vector<std::string> out;
  const IGXMLNodePtr core = UGConfigProcessor::ReadConfig((Data / "CoreConfig.xml").string());
  const IGXMLNodePtr game = UGConfigProcessor::ReadConfig((Data / "GameConfig.xml").string());
  std::set<std::string> styles, defaults, sounds, fonts, widgets;
  for (const IGXMLNodePtr& s : Items(*core, "WidgetStyle")) {
    styles.insert(s->GetString("Name"));
    if (s->HasAttribute("DefaultWidget")) defaults.insert(s->GetString("DefaultWidget"));
  }
  for (const char* kind : {"Sound", "Track"})
    for (const IGXMLNodePtr& s : Items(*core, kind)) {
      sounds.insert(s->GetString("Name"));
      if (!fs::exists(Data / s->GetString("Src"))) out.push_back("missing sound file " + s->GetString("Src"));
    }
  for (const IGXMLNodePtr& r : Items(*core, "Resource")) {
    fonts.insert(r->GetString("Id"));
    // A pool's bundle is a file named after it in the cache folder.
    if (r->GetString("Type") == "SeqPool" && r->GetString("Id").find_first_of("/\\") != std::string::npos)
      out.push_back("pool " + r->GetString("Id") + " cannot write its bundle");
  }
  for (const IGXMLNodePtr& s : Items(*core, "WidgetStyle")) {
    for (const IGXMLNodePtr& snd : Items(*s, "Sound"))
      for (const char* ev : {"OnClick", "OnMouseEnter", "OnMouseLeave", "OnMouseDown"})
        if (snd->HasAttribute(ev) && !sounds.count(snd->GetString(ev)))
          out.push_back("style " + s->GetString("Name") + " plays unknown sound " + snd->GetString(ev));
    for (const IGXMLNodePtr& v : Items(*s, "Visual")) {
      // A stretch image names a family: its left cap, tile and right cap.
      const bool family = v->GetString("Type") == "StretchImage";
      for (const char* part :
           family ? std::vector<const char*>{"left", "tile", "right"} : std::vector<const char*>{""})
        if (v->HasAttribute("SeqId") && !SequenceExists(Data, v->GetString("SeqId") + part))
          out.push_back("style " + s->GetString("Name") + " names missing picture " + v->GetString("SeqId") +
                        part);
      if (v->HasAttribute("Font") && !fonts.count(v->GetString("Font")))
        out.push_back("style " + s->GetString("Name") + " names unknown font " + v->GetString("Font"));
    }
  }
  // The layouts, every level.
  std::vector<IGXMLNodePtr> todo = Items(*core, "Widget");
  for (const IGXMLNodePtr& w : todo) widgets.insert(w->GetString("Name"));
  while (!todo.empty()) {
    const IGXMLNodePtr w = todo.back();
    todo.pop_back();
    const std::string type = w->GetStringDef("Type", "Widget"), name = w->GetStringDef("Name", "");
    bool registered = false;
    for (const TGWidgetClass* c : UGWidget::WidgetClasses()) registered |= type == c->TypeName;
    if (!registered) out.push_back("widget " + name + " has unregistered type " + type);
    if (w->HasAttribute("Style") ? !styles.count(w->GetString("Style")) : !defaults.count(type))
      out.push_back("widget " + name + " has no style");
    if (w->HasAttribute("SeqId") && !SequenceExists(Data, w->GetString("SeqId")))
      out.push_back("widget " + name + " names missing picture " + w->GetString("SeqId"));
    for (const IGXMLNodePtr& c : Items(*w, "Widget")) todo.push_back(c);
  }
  // The trophy fan draws each trophy's medal about its pivot.
  for (const IGXMLNodePtr& list : Items(*game, "Trophies"))
    for (const IGXMLNodePtr& t : Items(*list, "Trophy")) {
      const std::string name = t->GetString("Name");
      if (!t->HasAttribute("Pivot")) out.push_back("trophy " + name + " has no pivot");
      if (!SequenceExists(Data, "ui/trophiesicons/" + name)) out.push_back("trophy " + name + " has no icon");
    }
  // The match's overlay animotions, found by name at start-up, and the
  // pictures of their channels.
  std::set<std::string> gameWidgets, overlayPictures;
  for (const IGXMLNodePtr& w : Items(*game, "Widget")) {
    gameWidgets.insert(w->GetString("Name"));
    for (const IGXMLNodePtr& c : Items(*w, "Channel")) {
      std::vector<std::string> seqs;
      if (c->HasAttribute("SeqId")) seqs.push_back(c->GetString("SeqId"));
      for (const IGXMLNodePtr& seg : Items(*c, "Segment"))
        if (seg->HasAttribute("SeqId")) seqs.push_back(seg->GetString("SeqId"));
      overlayPictures.insert(seqs.begin(), seqs.end());
      for (const std::string& seq : seqs)
        if (!SequenceExists(Data, seq))
          out.push_back("animotion " + w->GetString("Name") + " names missing picture " + seq);
    }
  }
  for (const char* name : UGameContext::kAnimotionNames)
    if (!gameWidgets.count(name)) out.push_back(std::string("no animotion ") + name);
  // The names the code looks up.
  for (const std::string& s : {UGameData::kMenuScreen, UGameData::kSplashScreen})
    if (!widgets.count(s)) out.push_back("no layout " + s);
  if (!sounds.count(USplashScreen::kJingle)) out.push_back(std::string("no sound ") + USplashScreen::kJingle);
  if (!fonts.count(UGameData::kStatsFont)) out.push_back("no font " + UGameData::kStatsFont);
  if (!SequenceExists(Data, UGameData::kLoadingMovie))
    out.push_back("no picture " + UGameData::kLoadingMovie);
  if (!core->HasAttribute("Version")) out.push_back("no attribute Version");
  if (!game->HasAttribute("MaxPlayers")) out.push_back("no attribute MaxPlayers");
  bool menuSet = false;
  for (const IGXMLNodePtr& s : Items(*core, "ResourceSet"))
    menuSet |= s->GetString("Name") == UGameData::kMenuScreen;
  if (!menuSet) out.push_back("no resource set " + UGameData::kMenuScreen);
  LevelProblems(Data, core, game, sounds, overlayPictures, out);
  BonusPanelProblems(Data, game, styles, out);
  return out;
}

void Replace(const fs::path& File, const std::string& What, const std::string& With) {
  std::ifstream in(File, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const size_t at = text.find(What);
  ASSERT_NE(at, std::string::npos) << What;
  text.replace(at, What.size(), With);
  testsupport::WriteFile(File, text);
}

TEST(ShippedData, EveryNameResolves) {
  WidgetClasses::RegisterWidgetClasses();
  EXPECT_EQ(Problems(testsupport::CopyOfShippedData("consistent")), std::vector<std::string>{});
}

TEST(ShippedData, ACopyLackingANameFailsNamingIt) {
  WidgetClasses::RegisterWidgetClasses();
  const struct {
    const char* File;
    const char* What;
    const char* With;
    const char* Problem;
  } cases[] = {
      {"core/Sounds.xml", "<Sound Name=\"Pladrix\"", "<Sound Name=\"Other\"", "no sound Pladrix"},
      {"core/Screens.xml", "Type=\"SplashScreen\" SeqId", "Type=\"Splash\" SeqId",
       "widget SplashScreen has unregistered type Splash"},
      {"core/Screens.xml", "SeqId=\"ui/logo2\"", "SeqId=\"ui/logo9\"",
       "widget Logo2 names missing picture ui/logo9"},
      {"core/Screens.xml", "<Widget Name=\"MenuScreen\" Type=\"Widget\"",
       "<Widget Name=\"Menu\" Type=\"Widget\"", "no layout MenuScreen"},
      {"game/Overlays.xml", "<Widget Name=\"YouWin\">", "<Widget Name=\"YouWon\">", "no animotion YouWin"},
      {"game/Overlays.xml", "SeqId=\"ui/overlay/strike\"", "SeqId=\"ui/overlay/stroke\"",
       "animotion Strike names missing picture ui/overlay/stroke"},
      {"levels/Level01.xml", "<Resource Id=\"level01/fan\"", "<Resource Id=\"level01/fans\"",
       "level 0 lacks model level01/fan"},
      {"levels/Level01.xml", "<Resource Id=\"level01\"", "<Resource Id=\"level01/Art\"",
       "pool level01/Art cannot write its bundle"},
      {"levels/Level02.xml", "Path=\"models/level02\" DontPack", "Path=\"models/level02x\" DontPack",
       "level 1 lacks texture models/level02/shark of shark"},
      {"core/ResourceSets.xml",
       "<Exclude ResType=\"Model\" Path=\"scene_ice_fog\"/>\n</ResourceSet>\n<ResourceSet Name=\"Level02\">",
       "</ResourceSet>\n<ResourceSet Name=\"Level02\">", "set Level01 holds scene_ice_fog"},
      {"levels/Level02.xml", "<Resource Id=\"scene_ice_fog\"", "<Resource Id=\"ice_fog\"",
       "level 1 lacks model scene_ice_fog"},
      {"levels/game/Levels.xml", "TrackTexture=\"level03/lane\"", "TrackTexture=\"level01/lane\"",
       "level 2 lacks lane texture level01/lane"},
      {"levels/game/Levels.xml", "TrBackSpaceFloor=\"-80\"", "TrBackSpaceFloor=\"-4\"",
       "level 0 has a negative box length"},
      {"levels/game/Levels.xml", "<CamPath TotalTime=\"3\"", "<CamPath TotalTime=\"0,5\"",
       "level 0 has a camera path that cannot play"},
      {"core/Sounds.xml", "<Sound Name=\"RollFast\"", "<Sound Name=\"Roll\"", "no sound RollFast"},
      {"core/ResourceSets.xml", "<ResourceSet Name=\"Level02\">",
       "<ResourceSet Name=\"Level02\"><Exclude ResType=\"Font\" Path=\"frame\"/>",
       "level 1 lacks font frame"},
      {"core/ResourceSets.xml", "<ResourceSet Name=\"Level03\">",
       "<ResourceSet Name=\"Level03\"><Exclude ResType=\"SeqPool\" Path=\"Interface\"/>",
       "level 2 lacks overlay picture ui/overlay/strike"},
      {"game/Players.xml", "ball_textures/ball6", "ball6",
       "ball texture models/items/ball6 outside BallTextures"},
      {"core/Styles.xml", "<WidgetStyle Name=\"BonusButtonStyle3\"", "<WidgetStyle Name=\"BonusButton3\"",
       "no style BonusButtonStyle3"},
      {"layouts/BonusPanel.xml", "Name=\"MbLater\"", "Name=\"Later\"",
       "layouts/BonusPanel.xml lacks RightPanel/Bkg/MbLater"},
      {"game/SPAutoActivateBonus.xml", "Bonus=\"Oil\"", "Bonus=\"Oily\"", "trick of unknown bonus Oily"},
      {"game/SPAutoActivateBonus.xml", "StageAccum=\"-1,5\"", "StageAccum=\"-3\"",
       "tricks weigh nothing at stage 9"},
      {"game/SPAutoActivateBonus.xml", "StageAccum=\"-1,5\"", "StageAccum=\"0\"",
       "trick None does not shrink to a weight above 0 at stage 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Problem);
    const fs::path copy = testsupport::CopyOfShippedData("lacking");
    Replace(copy / c.File, c.What, c.With);
    const std::vector<std::string> problems = Problems(copy);
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.Problem), problems.end())
        << ::testing::PrintToString(problems);
  }
}

}  // namespace
