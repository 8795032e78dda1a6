// The shipped configuration holds together: every widget type of a layout
// is registered and its style exists, every picture a layout or style names
// lies in a pool folder, every sound a style names is configured and its
// file is there, and every fixed name the code looks up is present (the
// particle looks among them, each one readable). A copy lacking one of
// them fails, naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TextCodec.h"
#include "UGConfigProcessor.h"
#include "UGCoreClasses.h"
#include "UGResManager.h"
#include "UGUtils.h"
#include "UGWidget.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameScreen.h"
#include "UMultiplayerDialog.h"
#include "UParticleClasses.h"
#include "UParticleWidget.h"
#include "UPlayersDialog.h"
#include "USequenceViewer.h"
#include "USplashScreen.h"
#include "WidgetClasses.h"

namespace fs = std::filesystem;

namespace {

// Copies the children called Name into a vector, so callers can use range-for, empty(), size() and
// indexing where the collection itself offers Count and Item. Document order is kept, and that
// order matters to callers that take an index as meaning: level 0 is the first "Level", AISettings
// block 2 is the third. GetCollection's result is used without a null test, so it has to return a
// collection for a name with no elements too; callers then see an empty vector and report the
// absence themselves.
std::vector<IGXMLNodePtr> Items(const IGXMLNode& Node, const std::string& Name) {
  std::vector<IGXMLNodePtr> out;
  const IGXMLCollectionPtr c = Node.GetCollection(Name);
  for (int32_t i = 0; i < c->Count(); ++i) out.push_back(c->Item(i));
  return out;
}

// Whether a sequence's picture ("ui/logo1": gfx/ui/logo1.png or
// gfx/ui/logo1.<frames>.png) lies below Data.
bool SequenceExists(const fs::path& Data, const std::string& SeqId) {
  // The id is split by the path functions: "ui/logo1" under gfx gives the folder gfx/ui to list
  // and the stem "logo1" to look for. Ids are therefore written without extension or frame count.
  const fs::path p = Data / "gfx" / SeqId;
  std::error_code ec;
  // The error code overload keeps a missing folder from throwing: the iterator starts at its end,
  // the loop does not run and the picture counts as missing, which is what the checks want to
  // report by name.
  for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
    const std::string name = e.path().filename().string(), stem = p.filename().string();
    // rfind with position 0 is a starts-with test. The point added to the stem is what keeps ids
    // apart: "ball3" matches "ball3.png" and "ball3.8.png" but not "ball33.png". The extension is
    // compared as written, in lower case.
    if (name.rfind(stem + ".", 0) == 0 && e.path().extension() == ".png") return true;
  }
  // Reached when the folder is missing as well as when it holds no matching picture; callers
  // cannot tell the two apart and give the same message for both.
  return false;
}

// What a resource set asks for, by the manager's own reading of the set.
struct SetContents {
  // The items as the resource manager resolves them for one set, so the set's Include and Exclude
  // elements are already applied. Has and HoldsSequence read nothing else, which lets
  // LevelProblems build a smaller SetContents by copying chosen items into a new List.
  std::vector<TGResourceSetItemRec> List;
  // The type is tested with InheritsFrom, so a resource of a derived class satisfies a request for
  // its base, while the id must match exactly. An empty List, as a set name unknown to the map
  // yields, answers false to everything.
  bool Has(const char* Type, const std::string& Id) const {
    for (const TGResourceSetItemRec& i : List)
      if (i.Id == Id && i.Class->InheritsFrom(std::string(Type))) return true;
    return false;
  }
  // Whether a pool of the set reads the sequence's picture (a file of one
  // of its folders, sub-folders not included).
  bool HoldsSequence(const fs::path& Data, const std::string& Seq) const {
    // Walks the set's pools and their SeqDir folders and accepts the sequence when one folder both
    // covers its path and has the picture on disk. Both halves are needed: a folder may be listed
    // while the file is gone, and a file may lie on disk in a folder that this set does not load.
    // The second case is what tells this test from SequenceExists.
    for (const TGResourceSetItemRec& i : List) {
      if (!i.Class->InheritsFrom(std::string("SeqPool"))) continue;
      for (const IGXMLNodePtr& dir : ::Items(*i.Node, "SeqDir")) {
        // The slash at the end stops one folder from claiming another with a longer name:
        // "models/level02/" is no prefix of "models/level02x/shark".
        const std::string path = dir->GetStringDef("Path", "") + "/";
        // Two conditions: the id starts with the folder, and no slash follows it. With Path
        // "ui/score", the id "ui/score/pin" has nothing but "pin" after the nine characters of
        // "ui/score/" and goes on; "ui/score/old/pin" has a slash left and is skipped, since a
        // pool does not read sub-folders.
        if (Seq.rfind(path, 0) != 0 || Seq.find('/', path.size()) != std::string::npos) continue;
        // The folder's own Root is used here instead of the fixed "gfx" of SequenceExists, so a
        // pool whose Root points elsewhere is searched where it says. Without a Root the id is
        // taken directly below Data.
        const fs::path file = Data / dir->GetStringDef("Root", "") / Seq;
        std::error_code ec;
        // A folder listed in the configuration but absent on disk ends the loop at once through
        // the error code, and the search goes on with the next SeqDir.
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
  // The model file is not parsed; its whole text is searched for a keyword. A file that cannot be
  // opened gives an empty text and so no textures, which means this function does not itself
  // reveal a missing model file.
  std::ifstream in(Data / ModelPath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Everything up to and including the last slash, so "models/level02/shark.x" gives
  // "models/level02/". A path without a slash gives an empty folder, because npos + 1 wraps to 0.
  const std::string folder = ModelPath.substr(0, ModelPath.find_last_of('/') + 1);
  std::vector<std::string> out;
  // Goes from one occurrence of the keyword to the next. Starting again at + 1 is enough to get
  // past the current one and guarantees that the loop advances.
  for (size_t at = text.find("TextureFilename"); at != std::string::npos;
       at = text.find("TextureFilename", at + 1)) {
    // The name is whatever stands between the next two quotes after the keyword, with line breaks
    // or braces before the first quote ignored.
    const size_t a = text.find('"', at), b = text.find('"', a + 1);
    const std::string file = text.substr(a + 1, b - a - 1);
    // Cutting at the first point removes the frame count together with the extension, which turns
    // the file name into a sequence id: "shark.png" or "shark.4.png" in models/level02 both become
    // "models/level02/shark", the form HoldsSequence takes.
    out.push_back(folder + file.substr(0, file.find('.')));
  }
  return out;
}

// The frames of a sequence's picture: the number in "<name>.<frames>.png",
// 1 for "<name>.png", 0 when there is none.
int32_t SequenceFrames(const fs::path& Data, const std::string& SeqId) {
  const fs::path p = Data / "gfx" / SeqId;
  std::error_code ec;
  // With a missing folder the loop does not run and the result is 0, the same as for a folder
  // without the picture. The caller compares the result with the wanted count, so both end in its
  // message.
  for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
    const std::string name = e.path().filename().string(), stem = p.filename().string() + ".";
    if (name.rfind(stem, 0) != 0 || e.path().extension() != ".png") continue;
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - 4);
    return middle.empty() ? 1 : std::atoi(middle.c_str());
  }
  return 0;
}

// The seconds a 16-bit WAV file plays (-1 when it is no such file).
double WavSeconds(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), {});
  uint32_t rate = 0, size = 0;
  uint16_t channels = 0;
  // The first chunk starts after the 12 bytes of the RIFF header. Each chunk opens with a
  // four-letter name and a four-byte length, so at least 8 bytes must remain before either is
  // read; a short or missing file fails this at once and ends in -1.
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t chunk;
    // memcpy reads the number at whatever offset it falls without an alignment demand. The bytes
    // are taken as they lie, so this relies on a little-endian machine, the order WAV files use.
    std::memcpy(&chunk, b.data() + at + 4, 4);
    // Offsets count from the chunk's name: 8 bytes of name and length, 2 of format tag, then the
    // channels at 10 and the rate at 12. The rate ends at byte 16, hence the bound in the
    // condition.
    if (b.compare(at, 4, "fmt ") == 0 && at + 16 <= b.size()) {
      std::memcpy(&channels, b.data() + at + 10, 2);
      std::memcpy(&rate, b.data() + at + 12, 4);
    }
    // The length is what the chunk's header declares; the samples themselves are not counted.
    if (b.compare(at, 4, "data") == 0) size = chunk;
    // Moves past name, length and body. RIFF chunks begin at even offsets, so an odd body has a
    // padding byte: a body of 5 advances by 8 + 5 + 1 = 14. Without that byte the next chunk name
    // would be read one place too early and not recognised.
    at += 8 + chunk + (chunk & 1);
  }
  // Two bytes per sample and channel: 44100 bytes of mono at 22050 Hz give 44100 / (2 * 1 * 22050)
  // = 1 second. A missing rate or channel count gives -1 instead of a division by zero. A file
  // with a format but no data gives 0, which the voice check rejects too.
  return rate && channels ? double(size) / (2.0 * channels * rate) : -1;
}

// The score panels' layout, read as the game screen reads it: included
// inside a "GameScreen" widget. Every widget the match and its drawing look
// up, by its path below the screen, with the class it must have.
const char* const kScorePanelLayout = "layouts/ScorePanels.xml";
// A null Type asks that the widget exists and leaves its class open. Rows of type "Label" are held
// to a further rule in PanelProblems: their style must use the small font. The ten rack markers of
// each panel are not listed here, as PanelProblems generates their paths.
const struct {
  const char* Path;
  const char* Type;
} kPanelWidgets[] = {
    {"SPScorePanel", "RollOut"},
    {"SPScorePanel/PlayerAvatar", "Image"},
    {"SPScorePanel/PlayerName", "Label"},
    {"SPScorePanel/PlayerAISkill", "Label"},
    {"SPScorePanel/PlayerTrophy", "TrophyThumbDraw"},
    {"SPScorePanel/CorpseMarker", nullptr},
    {"SPScorePanel/Bkg", nullptr},
    {"SPScorePanel/GoalScore", nullptr},
    {"SPScorePanel/GoalScore/Num", "Image"},
    {"MPScorePanel", "RollOut"},
    {"MPScorePanel/Player1Panel", "RollOut"},
    {"MPScorePanel/Player1Panel/Avatar", "Image"},
    {"MPScorePanel/Player1Panel/Trophy", "TrophyThumbDraw"},
    {"MPScorePanel/Player1Panel/AISkill", "Label"},
    {"MPScorePanel/Player2Panel", "RollOut"},
    {"MPScorePanel/Player2Panel/Avatar", "Image"},
    {"MPScorePanel/Player2Panel/Trophy", "TrophyThumbDraw"},
    {"MPScorePanel/Player2Panel/AISkill", "Label"},
    {"MPScorePanel/Player1Name", "Label"},
    {"MPScorePanel/Player2Name", "Label"},
    {"MPScorePanel/CorpseMarker", nullptr},
    {"MPScorePanel/Bkg", nullptr},
    {"MPScorePanel/Shadow1", "SoftTurningImage"},
    {"MPScorePanel/Shadow2", "SoftTurningImage"},
    {"SkipLabel", "Label"},
    {"Particles", "GameParticles"},
};
// The story's opponent, shown on the first panel.
const char* const kSantaAvatar = "avatars/santa";

// The widgets of the layout fragments Includes (a file or a mask) read as
// a screen called Screen reads them, by their path below it; each joins
// Layout for the common checks. The screen is written as File in Data.
std::map<std::string, IGXMLNodePtr> FragmentWidgets(const fs::path& Data, const std::string& File,
                                                    const std::string& Screen, const std::string& Includes,
                                                    std::vector<IGXMLNodePtr>& Layout) {
  // The screen file is written into Data and stays there, so Data must be a throwaway copy and
  // File must not be the name of a shipped file. It lies at the root of the data, which is why
  // Includes is given from that root, such as "layouts/ScorePanels.xml".
  const fs::path screen = Data / File;
  testsupport::WriteFile(
      screen, "<Widget Name=\"" + Screen + "\" Type=\"Widget\">[%INCLUDE " + Includes + "%]</Widget>");
  // Reading goes through the configuration processor, not the plain XML loader, because that is
  // what expands the INCLUDE and any mask in it.
  const IGXMLNodePtr root = UGConfigProcessor::ReadConfig(screen.string());
  std::map<std::string, IGXMLNodePtr> byPath;
  // An explicit stack of path and node pairs replaces recursion. It starts with the children of
  // the written screen, so paths begin below it: "SPScorePanel", not "GameScreen/SPScorePanel".
  std::vector<std::pair<std::string, IGXMLNodePtr>> todo;
  for (const IGXMLNodePtr& w : Items(*root, "Widget")) todo.emplace_back(w->GetStringDef("Name", ""), w);
  while (!todo.empty()) {
    // Taken by value on purpose: pop_back destroys the element on the next line, and a reference
    // into the vector would be left dangling.
    const auto [path, w] = todo.back();
    todo.pop_back();
    // When siblings share a name the one visited last stays in the map, while Layout receives them
    // both, so the common checks still see each.
    byPath[path] = w;
    Layout.push_back(w);
    // A child's path is its parent's plus a slash and its own name: "Num" inside
    // "SPScorePanel/GoalScore" is stored as "SPScorePanel/GoalScore/Num". The tables of wanted
    // widgets are written in this form.
    for (const IGXMLNodePtr& c : Items(*w, "Widget"))
      todo.emplace_back(path + "/" + c->GetStringDef("Name", ""), c);
  }
  return byPath;
}

// The problems of the score panels' layout; its widgets join Layout (for
// the common checks) and its pictures PanelSequences. Styles holds the
// styles by name and the default ones also as "default <type>".
void PanelProblems(const fs::path& Data, const std::map<std::string, IGXMLNodePtr>& Styles,
                   std::vector<IGXMLNodePtr>& Layout, std::set<std::string>& PanelSequences,
                   std::vector<std::string>& Out) {
  std::map<std::string, IGXMLNodePtr> byPath =
      FragmentWidgets(Data, "PanelsScreen.xml", "GameScreen", kScorePanelLayout, Layout);
  // The pictures collected here are checked twice over: for existence by the common widget checks
  // in Problems, and for membership in each level's set by LevelProblems, since the panels are
  // drawn during a match.
  for (const auto& [path, w] : byPath)
    if (w->HasAttribute("SeqId")) PanelSequences.insert(w->GetString("SeqId"));
  // Added whether or not the layout names it, so that each level's set is asked for the portrait
  // as well.
  PanelSequences.insert(kSantaAvatar);
  // The full list of paths: the table above, then P0 to P9 below the CorpseMarker of both panels,
  // 20 markers in all.
  std::vector<std::string> wanted;
  for (const auto& w : kPanelWidgets) wanted.push_back(w.Path);
  for (const char* panel : {"SPScorePanel", "MPScorePanel"})
    for (int32_t i = 0; i < 10; ++i)
      wanted.push_back(std::string(panel) + "/CorpseMarker/P" + std::to_string(i));
  for (const std::string& path : wanted)
    if (!byPath.count(path)) Out.push_back("no panel widget " + path);
  // Second pass, for the class of the widgets that are there. A missing one was reported in the
  // loop before and is passed over here, so it gives one line and not two.
  for (const auto& w : kPanelWidgets) {
    if (!w.Type || !byPath.count(w.Path)) continue;
    const IGXMLNodePtr& node = byPath[w.Path];
    // A widget element without a Type is a plain "Widget", and the same default is used wherever
    // this file compares types.
    const std::string type = node->GetStringDef("Type", "Widget");
    if (type != w.Type)
      Out.push_back(std::string("panel widget ") + w.Path + " is " + type + ", not " + w.Type);
    // The panels' labels are written in the small font.
    if (type == "Label") {
      // Picks the style as a widget does: the one it names, or else the default of its type, which
      // Problems stores under a key like "default Label". The two kinds of key share one map, so
      // the word "default" and the space keep them apart.
      const std::string style = node->HasAttribute("Style") ? node->GetString("Style") : "default " + type;
      // Stays false when the style is unknown or has no visual called "Label", so a label whose
      // font cannot be established is reported, not passed. The case table shows it for
      // Player1Name when the style's font changes from 12px to another.
      bool small = false;
      if (Styles.count(style))
        for (const IGXMLNodePtr& v : Items(*Styles.at(style), "Visual"))
          small |=
              v->GetStringDef("Name", "") == "Label" && v->GetStringDef("Font", "") == UGameData::kStatsFont;
      if (!small) Out.push_back(std::string("label ") + w.Path + " is not in " + UGameData::kStatsFont);
    }
  }
  // One frame of the goal's picture per challenge.
  if (byPath.count("SPScorePanel/GoalScore/Num") &&
      SequenceFrames(Data, byPath["SPScorePanel/GoalScore/Num"]->GetStringDef("SeqId", "")) !=
          UGameData::kChallengeCount)
    Out.push_back("the goal has no frame per challenge");
  // The wanted caption is written in UTF-8 in this source and converted first, because the
  // attribute read from the layout holds Windows-1251 text. Comparing without the conversion would
  // fail for the right caption too.
  if (byPath.count("SkipLabel") && byPath["SkipLabel"]->GetStringDef("Caption", "") !=
                                       textcodec::Utf8ToCp1251("Щёлкните, чтобы пропустить"))
    Out.push_back("the skip hint has another caption");
  // The markers are the rack seen from above: row 0 (P0) in front at the
  // bottom, row 3 (P6..P9) at the back, each row left to right and centred
  // on the same line.
  for (const char* panel : {"SPScorePanel", "MPScorePanel"}) {
    // Collects the verdict over all ten markers, so a panel yields one line however many of them
    // are out of place.
    bool rack = true;
    // Starts above any real coordinate so that the first row passes the test that each row lies
    // higher than the one before.
    double prevY = 1e9;
    // Runs on across the rows while j restarts, which numbers the markers as the rack is built:
    // row 0 takes 0, row 1 takes 1 and 2, row 2 takes 3 to 5 and row 3 takes 6 to 9.
    int32_t k = 0;
    for (int32_t row = 0; row < 4; ++row) {
      double y = 0, sumX = 0, prevX = -1e9;
      for (int32_t j = 0; j <= row; ++j, ++k) {
        const std::string path = std::string(panel) + "/CorpseMarker/P" + std::to_string(k);
        // A missing marker has been reported already and leaves the geometry undefined, so the
        // function ends here. The other panel's arrangement is then not examined either, until the
        // marker is back.
        if (!byPath.count(path)) return;
        const double px = byPath[path]->GetFloatDef("X", 0), py = byPath[path]->GetFloatDef("Y", 0);
        if (j == 0) y = py;
        // Within a row the Y values must be equal exactly and X must grow strictly, so two markers
        // on the same spot fail.
        rack &= py == y && px > prevX;
        prevX = px;
        sumX += px;
      }
      // Screen Y grows downwards, so a row further back has the smaller Y. In the case that moves
      // P0 from Y 45 to Y 2, row 1 is no longer above row 0 and the rack is refused.
      rack &= y < prevY;
      prevY = y;
      // The mean X of the row is compared with P0, the single front marker. A row at 20 and 34 has
      // its middle at 27 and agrees with a P0 at 27. The test below allows less than one pixel of
      // difference, which leaves room for rows placed on whole pixels.
      const double middle = sumX / (row + 1),
                   front = byPath[std::string(panel) + "/CorpseMarker/P0"]->GetFloatDef("X", 0);
      rack &= std::abs(middle - front) < 1;
    }
    if (!rack) Out.push_back(std::string("the markers of ") + panel + " are not the rack seen from above");
  }
}

// The match's names every level's set must hold, and the sounds it plays.
const char* const kMatchSequences[] = {"effects/shadow_circle", "textures/crunch",   "textures/pow",
                                       "textures/ough",         "effects/comboblow", "textures/snow"};
// Resource ids, looked up as fonts in each level's set. The case table removes "frame" and "18px"
// from Level02 to show that the check is made per set and not over the whole configuration.
const char* const kMatchFonts[] = {"frame", "frame_total", "total", "18px"};
const char* const kMatchPools[] = {"BallTextures", "LaneEffects", "Particles", "Photos"};
// The pictures a snapshot overwrites, each on a page of its own.
const char* const kPhotoPlaceholders[] = {
    "textures/photos/photoplaceholder1", "textures/photos/photoplaceholder2",
    "textures/photos/photoplaceholder3", "textures/photos/photoplaceholder4"};
// The sounds of a match's end and of its photographs.
const char* const kResultSounds[] = {"GetTrophy", "Photo", "YouWin", "YouLose"};
// These names are looked up among the configured sounds and tracks together, so either kind of
// element satisfies them. The groups of voices are generated by VoiceNames.
const char* const kMatchSounds[] = {"BallHit",  "RollSlow",     "RollNormal", "RollFast", "Boxer",
                                    "RBHit",    "RBBux",        "Boring1",    "Boring2",  "Boring3",
                                    "Boring4",  "Boring5",      "Boring6",    "Boring7",  "RocketBoom",
                                    "Firework", "SandBallBreak"};
// The slot machine's sounds.
const char* const kMegatronSounds[] = {"MegatronStart", "Megatron0", "Megatron2", "Megatron3"};
// The quibbs' voices: the strike calls, the comments after a throw and the
// taunt groups' sounds (the prefix followed by 1..count). They are short:
// a comment must be over before the next throw.
std::vector<std::string> VoiceNames() {
  // The list comes to 60 names: the 12 fixed ones here and 16 + 11 + 9 + 12 = 48 numbered ones.
  // Problems uses the same list for the length limit that LevelProblems uses for presence, so a
  // voice added here comes under both rules.
  std::vector<std::string> out = {"Turkey",  "SixPack",    "Sandwich", "Splasher", "Tumbler",  "Cherry",
                                  "BedPost", "Cincinnati", "Fence",    "MtrInLaw", "Deadwood", "Weak"};
  // The first pair is spelled out because the element type is deduced from it; the bare braces
  // after it then convert to that type. Numbering starts at 1, so "FewHit" with 9 stands for
  // FewHit1 to FewHit9.
  for (const auto& [prefix, count] : {std::pair{"Tease", 16}, {"Loser", 11}, {"FewHit", 9}, {"ManyHit", 12}})
    for (int32_t n = 1; n <= count; ++n) out.push_back(prefix + std::to_string(n));
  return out;
}
// In seconds, and exclusive: a voice of exactly this length is already reported.
constexpr double kLongestVoice = 1.5;
// The bonuses' sounds.
const char* const kBonusSounds[] = {"TrackShrink", "TrackExpand",  "LargeQuibbs",
                                    "SmallQuibbs", "ElectroStart", "BonusPickup"};
// The ball in play's sounds.
const char* const kShotSounds[] = {"GutterBall", "RBJump",  "ZoomToQuibb", "FullStrike",
                                   "Jaws",       "Strike1", "Strike2-5",   "Strike5-10"};
// Ids that must be in the set of a level whose DrawWater is not 0 and, for such a level, must not
// be in any other set.
const char* const kWaterModels[] = {"shark", "scene_ice_fog"};
// The replay's eye rides the camera path's keys before its end and holds
// at the last of them; the look point still slides toward the sweeper over
// the path's last tenth. An eye that has stopped shows the strike's last
// moment as a frozen shot, so it may stand still for a few frames only.
constexpr double kLongestStillReplayEye = 0.05;  // of the path's total time

// The problems of the levels: each level's resources in its set, its
// measures, camera path and shot spots; and the ball textures' pool.
void LevelProblems(const fs::path& Data, const IGXMLNodePtr& Core, const IGXMLNodePtr& Game,
                   const std::set<std::string>& Sounds, const std::set<std::string>& OverlayPictures,
                   const std::set<std::string>& PanelSequences, std::vector<std::string>& Out) {
  // The classes are registered before the manager resolves any set, as the checks below ask the
  // items' classes what they inherit from. Problems runs once per case of the test, and
  // MenuProblems registers again, so both calls must bear being repeated.
  UGCoreClasses::RegisterClasses();
  UGameData::RegisterResourceClasses();
  TGResContextRec context;
  context.Config = Core;
  TGResManager manager(context);
  std::vector<std::string> setNames;
  for (const IGXMLNodePtr& s : Items(*Core, "ResourceSet")) setNames.push_back(s->GetString("Name"));
  std::map<std::string, SetContents> sets;
  // Resolves all sets up front and keeps the lists. The loop over the levels needs more than its
  // own set: it also looks through the others for art that belongs to one level alone.
  for (const std::string& n : setNames) sets[n].List = manager.UpdateResources(n);
  for (const char* snd : kMatchSounds)
    if (!Sounds.count(snd)) Out.push_back(std::string("no sound ") + snd);
  for (const char* snd : kMegatronSounds)
    if (!Sounds.count(snd)) Out.push_back(std::string("no sound ") + snd);
  for (const std::string& snd : VoiceNames())
    if (!Sounds.count(snd)) Out.push_back("no sound " + snd);
  for (const char* snd : kBonusSounds)
    if (!Sounds.count(snd)) Out.push_back(std::string("no sound ") + snd);
  for (const char* snd : kResultSounds)
    if (!Sounds.count(snd)) Out.push_back(std::string("no sound ") + snd);
  for (const char* snd : kShotSounds)
    if (!Sounds.count(snd)) Out.push_back(std::string("no sound ") + snd);

  const std::vector<IGXMLNodePtr> levels = Items(*Game, "Level");
  if (levels.empty()) Out.push_back("no levels");
  for (size_t i = 0; i < levels.size(); ++i) {
    const IGXMLNode& lv = *levels[i];
    // Levels count from 0 in the game and in these messages, while their sets count from 1 with
    // two digits: the first Level element is "level 0" and uses "Level01". Reordering the Level
    // elements therefore changes which set each one is checked against.
    const std::string setName = "Level" + UGUtils::TwoDigits(int32_t(i + 1)),
                      at = "level " + std::to_string(i);
    // Without the set, each resource check below would fail for the same cause, so one line is
    // written and the level's remaining checks, its measures and camera path included, are left
    // out.
    if (!sets.count(setName)) {
      Out.push_back(at + " has no resource set " + setName);
      continue;
    }
    const SetContents& set = sets[setName];
    for (const IGXMLNodePtr& o : Items(lv, "Obstacle")) {
      const std::string model = o->GetString("Model");
      // An obstacle's model is either a custom mesh or a loaded model, by this flag, and the id is
      // looked up under that class alone. An id present under the other class does not count.
      if (o->GetIntDef("CustomMesh", 0) != 0) {
        if (!set.Has("CustomMesh", model)) Out.push_back(at + " lacks mesh " + model);
      } else if (!set.Has("Model", model)) {
        Out.push_back(at + " lacks model " + model);
      }
    }
    // Goes through the models the set really holds, not just those the obstacles name, and asks
    // for each texture in a pool of the same set. Renaming the SeqDir of models/level02 is found
    // here: the shark model is still in the set but its texture is not.
    for (const TGResourceSetItemRec& item : set.List)
      if (item.Class->InheritsFrom(std::string("Model")))
        for (const std::string& tex : ModelTextures(Data, item.Node->GetString("Path")))
          if (!set.HoldsSequence(Data, tex)) Out.push_back(at + " lacks texture " + tex + " of " + item.Id);
    // A missing attribute gives an empty id, which no pool holds, so it is reported like a wrong
    // name. The case with "level01/lane" on level 2 has a picture that exists, but in a pool the
    // third level's set does not load.
    const std::string track = lv.GetStringDef("TrackTexture", "");
    if (!set.HoldsSequence(Data, track)) Out.push_back(at + " lacks lane texture " + track);
    // This looks in the sounds and tracks together. That the name is a Track and not a Sound is
    // checked separately in Problems.
    if (!Sounds.count(lv.GetStringDef("Track", ""))) Out.push_back(at + " plays unknown track");
    for (const char* seq : kMatchSequences)
      if (!set.HoldsSequence(Data, seq)) Out.push_back(at + " lacks " + seq);
    // The overlay animotions play over every level.
    for (const std::string& seq : OverlayPictures)
      if (!set.HoldsSequence(Data, seq)) Out.push_back(at + " lacks overlay picture " + seq);
    for (const std::string& seq : PanelSequences)
      if (!set.HoldsSequence(Data, seq)) Out.push_back(at + " lacks " + seq);
    for (const char* font : kMatchFonts)
      if (!set.Has("Font", font)) Out.push_back(at + " lacks font " + font);
    // An image font needs two things in the set: the font resource, tested above for the fixed
    // names, and the sequence with its glyphs, tested here for each image font the set holds.
    for (const TGResourceSetItemRec& item : set.List)
      if (item.Class->InheritsFrom(std::string("ImageFont")) &&
          !set.HoldsSequence(Data, item.Node->GetString("SeqId")))
        Out.push_back(at + " lacks the glyphs of " + item.Id);
    for (const char* pool : kMatchPools)
      if (!set.Has("SeqPool", pool)) Out.push_back(at + " lacks pool " + pool);
    for (const char* seq : kPhotoPlaceholders)
      if (!set.HoldsSequence(Data, seq)) Out.push_back(at + " lacks " + seq);
    // The trophy dialog and the new-ball dialog show these over the level.
    for (const IGXMLNodePtr& list : Items(*Game, "Trophies"))
      for (const IGXMLNodePtr& t : Items(*list, "Trophy"))
        if (!set.HoldsSequence(Data, "ui/trophiesicons/" + t->GetString("Name")))
          Out.push_back(at + " lacks the medal of " + t->GetString("Name"));
    for (const IGXMLNodePtr& list : Items(*Game, "BallTextures"))
      for (const IGXMLNodePtr& b : Items(*list, "BallTexture"))
        if (b->HasAttribute("Thumb") && !set.HoldsSequence(Data, b->GetString("Thumb")))
          Out.push_back(at + " lacks " + b->GetString("Thumb"));
    if (lv.GetIntDef("DrawWater", 0) != 0)
      for (const std::string model : kWaterModels)
        if (!set.Has("Model", model)) Out.push_back(at + " lacks model " + model);
    // A level's own art (its pool "levelNN", its models "levelNN/...", the
    // sea's models) loads with its set alone.
    const std::string own = "level" + UGUtils::TwoDigits(int32_t(i + 1));
    const bool water = lv.GetIntDef("DrawWater", 0) != 0;
    // Looks through the other sets for ids that start with this level's prefix, such as "level01"
    // or "level01/fan". For a level with water the two sea models are looked for as well. Since a
    // water level must hold them itself and no other set may, two levels with water would report
    // each other.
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
    // Seven lengths derived from the level's measures, each tested on its own; 0 passes. In the
    // case table TrBackSpaceFloor goes from -80 to -4, which lowers H - B - R / 2 by 76 and makes
    // it negative. The message does not say which side failed.
    for (const double side : {Fd + Bd - N, W, N, Fd + Bd, W + 2 * R + 400, H - B - R / 2, R / 2})
      if (side < 0) Out.push_back(at + " has a negative box length");
    if (lv.GetFloat("MaxVisibleDistance") <= 0) Out.push_back(at + " sees nothing");
    // The camera path: a length, at least two keys before its end (a key
    // at or after it is not flown), the last of them near the end.
    const std::vector<IGXMLNodePtr> paths = Items(lv, "CamPath");
    if (paths.empty()) {
      Out.push_back(at + " has no camera path");
    } else {
      // TimeScale multiplies the total and the keys' times alike, so comparisons between them do
      // not depend on it, except that a scale of 0 or less leaves a total that cannot play. The
      // first CamPath is the one examined.
      const double scale = paths[0]->GetFloatDef("TimeScale", 1),
                   total = paths[0]->GetFloat("TotalTime") * scale;
      int32_t before = 0;
      double last = 0;
      for (const IGXMLNodePtr& k : Items(*paths[0], "Key")) {
        const double t = k->GetFloat("Time") * scale;
        // Written as a negation so that a time that compares as false, such as a NaN, is dropped
        // together with the keys at or after the end. Case: TotalTime cut to 0,5 leaves fewer than
        // two keys before the end.
        if (!(t < total)) continue;
        ++before;
        // Takes the largest time, so the keys need not be listed in order.
        last = std::max(last, t);
      }
      // The first failure hides the second: a path without two usable keys is not measured for
      // standstill. With TotalTime 3 the allowed gap is 0.05 * 3 = 0.15 seconds. A last key at
      // 2,95 leaves 0.05 and passes; moved to 3 it is not flown, and the key before it leaves too
      // long a rest.
      if (total <= 0 || before < 2)
        Out.push_back(at + " has a camera path that cannot play");
      else if (total - last > kLongestStillReplayEye * total)
        Out.push_back(at + " has a camera path whose eye stands still before its end");
    }
    // The first ShotSpots element must contain at least one Spot; an empty element is treated like
    // a missing one.
    const std::vector<IGXMLNodePtr> spots = Items(lv, "ShotSpots");
    if (spots.empty() || Items(*spots[0], "Spot").empty()) Out.push_back(at + " has no shot spots");
  }

  // Every profile's ball texture lies in the pool the match loads them from.
  const SetContents& first = sets[setNames.empty() ? std::string() : setNames[0]];
  // Holds just the BallTextures pool, so that HoldsSequence answers for that pool and not for the
  // whole set. A texture lying in another pool of the same set is thus still reported, as the case
  // with models/items/ball6 expects. If the pool itself is missing, all ball textures are.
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
  // Starts at Root and descends one name per turn. A null Root is accepted and gives null, as the
  // loop then does not run.
  IGXMLNodePtr at = Root;
  size_t from = 0;
  // The bound is inclusive, and the step at the end goes one past the separator. For "A/B" of
  // length 3, from takes 0 and 2 and then 4, which ends the loop after both names.
  while (at && from <= Path.size()) {
    // find returns npos for the last name; the minimum turns that into the end of the path, so the
    // last name is cut out like the others.
    const size_t to = std::min(Path.find('/', from), Path.size());
    const std::string name = Path.substr(from, to - from);
    IGXMLNodePtr next;
    // The loop does not stop at a match, so among siblings of the same name the last one is
    // followed.
    for (const IGXMLNodePtr& w : Items(*at, "Widget"))
      if (w->GetStringDef("Name", "") == name) next = w;
    // Null here when no child matched, which ends the loop and becomes the result; callers test
    // the pointer and write the message.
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
  // Each fragment file with the widgets that must be found in it, by path from the fragment's
  // outermost widgets.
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
    // A fragment may have several outermost widgets, as BonusPanel.xml does with RightPanel and
    // FlyingIcons, and is no XML document by itself; the added Layout element gives it one root.
    // The text is read directly, so an INCLUDE inside would not be expanded. A missing file
    // becomes an empty Layout, and each of its paths is reported.
    const IGXMLNodePtr root = UGXML::LoadXML("<Layout>" + text + "</Layout>");
    for (const std::string& path : f.Paths)
      if (!WidgetAt(root, path)) Out.push_back(std::string(f.File) + " lacks " + path);
  }

  const std::vector<IGXMLNodePtr> phrases = Items(*Game, "BonusPhrases");
  if (phrases.empty()) {
    Out.push_back("no BonusPhrases");
  } else {
    // Counted in the first BonusPhrases element, as are the checks after it.
    for (const char* kind : {"GoodBonus", "BadBonus"})
      if (Items(*phrases[0], kind).size() < 3)
        Out.push_back(std::string("fewer than three ") + kind + " phrases");
    if (Items(*phrases[0], "Later").empty()) Out.push_back("no Later phrase");
    // A good bonus is chosen by the thrower, so its %Opponent% would name
    // the chooser a second time.
    for (const IGXMLNodePtr& p : Items(*phrases[0], "GoodBonus"))
      if (p->GetString("Text").find("%Opponent%") != std::string::npos)
        Out.push_back("GoodBonus phrase names the chooser twice: " + p->GetString("Text"));
  }

  std::set<std::string> bonuses;
  for (const IGXMLNodePtr& list : Items(*Game, "Bonuses"))
    for (const IGXMLNodePtr& b : Items(*list, "Bonus")) bonuses.insert(b->GetString("Name"));
  // Without the table there is nothing to weigh, so the function ends here. The names collected
  // just before serve to check that each trick points to a configured bonus; "None" is exempt, as
  // it stands for no trick.
  const std::vector<IGXMLNodePtr> tricks = Items(*Game, "SPAutoActivateBonus");
  if (tricks.empty()) {
    Out.push_back("no SPAutoActivateBonus");
    return;
  }
  const std::vector<IGXMLNodePtr> autos = Items(*tricks[0], "Auto");
  for (const IGXMLNodePtr& a : autos)
    if (a->GetString("Bonus") != "None" && !bonuses.count(a->GetString("Bonus")))
      Out.push_back("trick of unknown bonus " + a->GetString("Bonus"));
  // Adds up the weights as they are at each stage from 0 to 9. The weights are the Chance values,
  // with None's shifted by StageAccum times the stage. At StageAccum -1,5 the shift at stage 9 is
  // -13.5; the case with -3 makes it -27 and the sum is no longer above 0.
  for (int32_t stage = 0; stage <= 9; ++stage) {
    double sum = 0;
    for (const IGXMLNodePtr& a : autos)
      sum +=
          a->GetFloat("Chance") + (a->GetString("Bonus") == "None" ? a->GetFloat("StageAccum") * stage : 0);
    // Phrased as not above 0 so that a sum that is not a number is reported too. The sum alone may
    // stay positive while None's own weight has gone below 0, which is why the loop below tests
    // that weight separately.
    if (!(sum > 0)) Out.push_back("tricks weigh nothing at stage " + std::to_string(stage));
  }
  // Later stages see more tricks, yet the last one still lets a rack pass
  // without one.
  for (const IGXMLNodePtr& a : autos)
    if (a->GetString("Bonus") == "None" &&
        (!(a->GetFloat("StageAccum") < 0) || !(a->GetFloat("Chance") + 9 * a->GetFloat("StageAccum") > 0)))
      Out.push_back("trick None does not shrink to a weight above 0 at stage 9");
}

// The computer opponent's blocks: one for every skill a computer profile or
// a story stage gives, each with every tuning value, the numbers readable
// and the rocket's step range not upside down.
void AIProblems(const IGXMLNodePtr& Game, std::vector<std::string>& Out) {
  // A skill is the position of its block in the file, so the order of the AISettings elements is
  // part of their meaning and one cannot be removed from the middle without shifting the others.
  const std::vector<IGXMLNodePtr> blocks = Items(*Game, "AISettings");
  // Starts with skill 0, so the first block is demanded even when no profile and no stage names
  // it. The two loops add the skills of the computer opponents and of the stages; a stage without
  // a Skill attribute adds nothing.
  std::set<int32_t> skills = {0};
  for (const IGXMLNodePtr& list : Items(*Game, "ComputerOpponents"))
    for (const IGXMLNodePtr& p : Items(*list, "Player")) skills.insert(p->GetInt("Skill"));
  for (const IGXMLNodePtr& story : Items(*Game, "Story"))
    for (const IGXMLNodePtr& stage : Items(*story, "Stage"))
      if (stage->HasAttribute("Skill")) skills.insert(stage->GetInt("Skill"));
  for (const int32_t k : skills)
    if (k < 0 || size_t(k) >= blocks.size())
      Out.push_back("no AISettings block for skill " + std::to_string(k));
  // The blocks are all checked, including those no skill refers to. The value names come from the
  // game's own list, so a name added there is asked for here without a change to this test.
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string at = "AISettings block " + std::to_string(i);
    for (const char* key : UGameContext::kAISettingNames) {
      double v = 0;
      // Missing and unreadable are told apart, because the second is easily made by writing a
      // decimal point where the configuration uses a comma.
      if (!blocks[i]->HasAttribute(key))
        Out.push_back(at + " lacks " + key);
      else if (!UGUtils::TryTextToFloat(blocks[i]->GetString(key), v))
        Out.push_back(at + " has no number in " + key);
    }
    // Compared when both ends are present, since a missing one is reported above. Equal ends pass:
    // a range of one value is allowed, while 3 to 2 is not.
    if (blocks[i]->HasAttribute("RocketMinSteps") && blocks[i]->HasAttribute("RocketMaxSteps") &&
        blocks[i]->GetIntDef("RocketMinSteps", 0) > blocks[i]->GetIntDef("RocketMaxSteps", 0))
      Out.push_back(at + " has more RocketMinSteps than RocketMaxSteps");
  }
}

// The children a fragment's widget must have, by name and type.
struct FragmentChildren {
  // Relative to the data folder. The same file may appear in several rows, one per dialog it
  // contains, as OptionsMessages.xml does.
  const char* File;
  const char* Widget;
  const char* Type;                                           // the widget's own class
  std::vector<std::pair<const char*, const char*>> Children;  // path below Widget, type
};

// StoryProblems wraps each file in a root element and looks up the dialog and then its children,
// matching types exactly. A derived or more general class does not pass.
const FragmentChildren kStoryFragments[] = {
    {"layouts/OptionsMessages.xml", "NeedRestartDialog", "ModalDialog", {{"Ok", "Button"}}},
    {"layouts/OptionsMessages.xml", "FSAANoSupportDialog", "ModalDialog", {{"Ok", "Button"}}},
    {"layouts/StoryDialog.xml",
     "StoryDialog",
     "StoryDialog",
     {{"LocationImg", "Image"},
      {"Avatar2", "Image"},
      {"LocationName", "Label"},
      {"Player2Label", "Label"},
      {"StoryDesc", "Label"},
      {"Player1Trophy", "TrophyThumbDraw"},
      {"Pl1Cup1", "Image"},
      {"Pl1Cup2", "Image"},
      {"Pl2Cup1", "Image"},
      {"Pl2Cup2", "Image"},
      {"CupAni", "Animotion"},
      {"Ok", "Button"},
      {"Cancel", "Button"}}},
    {"layouts/GameOverMPDialog.xml",
     "GameOverMPDialog",
     "GameOverMPDialog",
     {{"Title", "Label"},
      {"LocationName", "Label"},
      {"Player1Name", "Label"},
      {"Player2Name", "Label"},
      {"AISkill", "Label"},
      {"WinnerName", "Label"},
      {"LocationImg", "Image"},
      {"Avatar1", "Image"},
      {"Avatar2", "Image"},
      {"Player1Trophy", "TrophyThumbDraw"},
      {"Player2Trophy", "TrophyThumbDraw"},
      {"WinPlayerFXLoop", "Animotion"},
      {"WinPlayerFX2", "Animotion"},
      {"Ok", "Button"}}},
    {"layouts/menu/StoryMenuDialog.xml",
     "StoryMenuDialog",
     "ModalDialog",
     {{"Continue", "Button"}, {"New", "Button"}, {"Cancel", "Button"}}},
};

// The story's stages and comics, the options and the story and result
// dialogs: every stage has its short story and a shipped location, every
// comic it names is a comic screen with "Skip" whose panels each last a
// second at least by a channel that does not loop (a looping comic channel
// counts as done at once), their pictures in the comics' set; the fragments hold every child
// the dialogs look up, by type; the pictures the dialogs draw in every
// level's set.
void StoryProblems(const fs::path& Data, const IGXMLNodePtr& Core, const IGXMLNodePtr& Game,
                   std::vector<std::string>& Out) {
  // This function does not register the resource classes. Problems calls LevelProblems before it,
  // and that does; a new caller has to see to it first.
  TGResContextRec context;
  context.Config = Core;
  TGResManager manager(context);
  std::map<std::string, SetContents> sets;
  for (const IGXMLNodePtr& s : Items(*Core, "ResourceSet"))
    sets[s->GetString("Name")].List = manager.UpdateResources(s->GetString("Name"));
  const size_t levels = Items(*Game, "Level").size();
  // Screens by the name of their outer widget. The screen proper is a child with the same name,
  // which is why comics are looked up with WidgetAt(screens[comic], comic) and others with paths
  // like "MenuScreen/MenuScreen".
  std::map<std::string, IGXMLNodePtr> screens;
  for (const IGXMLNodePtr& w : Items(*Core, "Widget")) screens[w->GetString("Name")] = w;
  const std::vector<IGXMLNodePtr> stories = Items(*Game, "Story");
  if (stories.empty()) Out.push_back("no Story");
  for (const IGXMLNodePtr& story : stories) {
    int32_t n = 0;
    for (const IGXMLNodePtr& stage : Items(*story, "Stage")) {
      const std::string at = "stage " + std::to_string(n++);
      if (stage->GetStringDef("ShortStory", "").empty()) Out.push_back(at + " has no short story");
      // A stage without a Location reads as -1 and is reported with that number. The comparison
      // with the number of levels makes Location an index: with three levels, 2 is the last one
      // and 3 is refused.
      const int32_t location = stage->GetIntDef("Location", -1);
      if (location < 0 || size_t(location) >= levels)
        Out.push_back(at + " plays no shipped level (" + std::to_string(location) + ")");
      for (const char* kind : {"Intro", "Middle", "Ending"}) {
        const std::string comic = stage->GetStringDef(kind, "");
        // Intro and Ending are required of a stage, Middle is optional. In either case there is no
        // screen to look at, so the loop goes on with the next kind.
        if (comic.empty()) {
          if (std::string(kind) != "Middle") Out.push_back(at + " has no " + kind);
          continue;
        }
        const IGXMLNodePtr screen = screens.count(comic) ? WidgetAt(screens[comic], comic) : nullptr;
        // Anything further is asked of a real comic screen alone; a wrong name gives this one line
        // and not a chain of missing parts.
        if (!screen || screen->GetStringDef("Type", "") != "ComixScreen") {
          Out.push_back("comic " + comic + " has no comic screen");
          continue;
        }
        if (!screen->HasAttribute("Length")) Out.push_back("comic " + comic + " has no Length");
        if (!WidgetAt(screen, "Skip")) Out.push_back("comic " + comic + " has no Skip");
        for (const IGXMLNodePtr& panel : Items(*screen, "Widget")) {
          if (panel->GetStringDef("Type", "") != "Animotion") continue;
          // How long the panel stays: its longest channel that does not loop.
          double panelLength = 0;
          // A channel's length is the sum of its segments, and one segment with LoopStart makes
          // the whole channel count as looping. The panel lasts as long as its longest other
          // channel. In the case for Stage1Ending the 4-second background is made to loop, and
          // what remains lasts under a second.
          for (const IGXMLNodePtr& c : Items(*panel, "Channel")) {
            bool loops = false;
            double length = 0;
            for (const IGXMLNodePtr& seg : Items(*c, "Segment")) {
              loops |= seg->GetBoolDef("LoopStart", false);
              length += seg->GetFloatDef("Length", 0);
            }
            if (!loops) panelLength = std::max(panelLength, length);
            // Tested for looping channels too, as they are drawn all the same. The picture must be
            // in the set ComixScreen; existing on disk is not enough.
            if (c->HasAttribute("SeqId") && !sets["ComixScreen"].HoldsSequence(Data, c->GetString("SeqId")))
              Out.push_back("comic " + comic + " draws " + c->GetString("SeqId") + " outside ComixScreen");
          }
          if (panelLength < 1)
            Out.push_back("comic " + comic + " panel " + panel->GetString("Name") +
                          " ends in under a second");
        }
      }
    }
  }
  // Both screens' options dialogs hold the shared controls; only the menu's
  // leads to the credits.
  for (const char* screen : {"MenuScreen/MenuScreen", "GameScreen/GameScreen"}) {
    const std::string at = std::string(screen) + "/OptionsDialog";
    const IGXMLNodePtr dialog = WidgetAt(Core, at);
    // An absent dialog and one of another class share a message, and the controls inside are then
    // not examined.
    if (!dialog || dialog->GetStringDef("Type", "Widget") != "OptionsDialog") {
      Out.push_back(at + " is not an OptionsDialog");
      continue;
    }
    for (const auto& [path, type] :
         std::vector<std::pair<const char*, const char*>>{{"MusicVolume", "ScrollBar"},
                                                          {"SoundVolume", "ScrollBar"},
                                                          {"FullScreen", "CheckBox"},
                                                          {"GFXLow", "CheckBox"},
                                                          {"GFXMed", "CheckBox"},
                                                          {"GFXHigh", "CheckBox"},
                                                          {"Ok", "Button"},
                                                          {"Cancel", "Button"}}) {
      const IGXMLNodePtr w = WidgetAt(dialog, path);
      if (!w || w->GetStringDef("Type", "Widget") != type)
        Out.push_back(at + " lacks the " + type + " " + path);
    }
    // Both sides are turned into booleans and compared, so the rule works in two directions: the
    // menu's dialog must have the widget and the game screen's must not. The message is chosen by
    // which of the two went wrong.
    if (bool(WidgetAt(dialog, "Credits")) != (std::string(screen) == "MenuScreen/MenuScreen"))
      Out.push_back(at + (WidgetAt(dialog, "Credits") ? " leads to the credits" : " lacks Credits"));
  }
  for (const FragmentChildren& f : kStoryFragments) {
    std::ifstream in(Data / f.File, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const IGXMLNodePtr root = UGXML::LoadXML("<Layout>" + text + "</Layout>");
    const IGXMLNodePtr dialog = WidgetAt(root, f.Widget);
    if (!dialog || dialog->GetStringDef("Type", "Widget") != f.Type)
      Out.push_back(std::string(f.File) + ": " + f.Widget + " is not a " + f.Type);
    // The child paths are relative to the dialog, so the dialog's name is put in front. If the
    // dialog itself is missing, its children are reported as well.
    for (const auto& [path, type] : f.Children) {
      const IGXMLNodePtr w = WidgetAt(root, std::string(f.Widget) + "/" + path);
      if (!w || w->GetStringDef("Type", "Widget") != type)
        Out.push_back(std::string(f.File) + " lacks the " + type + " " + f.Widget + "/" + path);
    }
  }
  // The story and result dialogs open over a level, so their pictures and font have to be in each
  // level's set and not just in the menu's.
  for (size_t i = 0; i < levels; ++i) {
    const std::string set = "Level" + UGUtils::TwoDigits(int32_t(i + 1));
    for (const char* seq : {"ui/story_cup", "ui/story_cupglow", "ui/result_rays", "ui/result_star"})
      if (!sets[set].HoldsSequence(Data, seq)) Out.push_back("set " + set + " lacks " + seq);
    for (const char* font : {"12px"})
      if (!sets[set].Has("Font", font)) Out.push_back("set " + set + " lacks font " + font);
  }
  if (!sets.count("ComixScreen")) Out.push_back("no resource set ComixScreen");
  if (!sets["ComixScreen"].HoldsSequence(Data, UGameData::kLoadingMovie))
    Out.push_back("set ComixScreen lacks " + UGameData::kLoadingMovie);
}

// The menu's profile and two-player dialogs, read as the menu reads them:
// their fragments included inside a "MenuScreen" widget. Every child the
// dialogs look up, by its path, with the class it must have (none: any).
const char* const kMenuDialogLayouts = "layouts/menu/*.xml";
// A null Type leaves the class open. The buttons and the profile slots are kept out of this table
// and added in MenuDialogProblems with their one common type.
const struct {
  const char* Path;
  const char* Type;
} kMenuDialogWidgets[] = {
    {"MultiplayerDialog", "MultiplayerDialog"},
    {"MultiplayerDialog/Title", "Label"},
    {"MultiplayerDialog/Player1Name", "Label"},
    {"MultiplayerDialog/Player2Name", "Label"},
    {"MultiplayerDialog/AISkill", "Label"},
    {"MultiplayerDialog/LocationName", "Label"},
    {"MultiplayerDialog/ModeName", "Label"},
    {"MultiplayerDialog/Avatar1", "Image"},
    {"MultiplayerDialog/Avatar2", "Image"},
    {"MultiplayerDialog/LocationImg", "Image"},
    {"MultiplayerDialog/TrophyThumbs1", "TrophyThumbDraw"},
    {"MultiplayerDialog/TrophyThumbs2", "TrophyThumbDraw"},
    {"MultiplayerDialog/OpponentLocked", nullptr},
    {"MultiplayerDialog/LocationLocked", nullptr},
    {"MultiplayerDialog/LockedMsg", nullptr},
    {"MultiplayerDialog/StdDesc", nullptr},
    {"MultiplayerDialog/NoBonusDesc", nullptr},
    {"MultiplayerDialog/Tip", "Tip"},
    {"MultiplayerDialog/Tip/Label", "Label"},
    {"PlayersDialog", "PlayersDialog"},
    {"CustomizeDialog", "CustomizeDialog"},
    {"CustomizeDialog/NameEditBox", "EditBox"},
    {"CustomizeDialog/Avatar", "Image"},
    {"CustomizeDialog/BallTexture", "Image"},
    {"CustomizeDialog/BallLocked", nullptr},
    {"CustomizeDialog/Earn", nullptr},
};
const char* const kMenuDialogButtons[] = {
    "MultiplayerDialog/LocationPrev",
    "MultiplayerDialog/LocationNext",
    "MultiplayerDialog/Player1Up",
    "MultiplayerDialog/Player1Down",
    "MultiplayerDialog/Player2Up",
    "MultiplayerDialog/Player2Down",
    "MultiplayerDialog/ModePrev",
    "MultiplayerDialog/ModeNext",
    "MultiplayerDialog/DiceButton",
    "MultiplayerDialog/Ok",
    "MultiplayerDialog/Cancel",
    "PlayersDialog/Up",
    "PlayersDialog/Down",
    "PlayersDialog/NewPlayer",
    "PlayersDialog/Rename",
    "PlayersDialog/Delete",
    "PlayersDialog/Ok",
    "PlayersDialog/Cancel",
    "CustomizeDialog/AvatarUp",
    "CustomizeDialog/AvatarDown",
    "CustomizeDialog/BallUp",
    "CustomizeDialog/BallDown",
    "CustomizeDialog/Ok",
    "CustomizeDialog/Cancel",
};

// The problems of the menu's dialogs, their lists and the bonus table they
// draw from; the dialogs' widgets join Layout for the common checks.
void MenuDialogProblems(const fs::path& Data, const IGXMLNodePtr& Game, const std::set<std::string>& Sounds,
                        std::vector<IGXMLNodePtr>& Layout, std::vector<std::string>& Out) {
  // Writes MenuDialogsScreen.xml into Data and pulls in all the files of layouts/menu by a mask,
  // so a dialog moved to another folder is reported as missing. The widgets found are appended to
  // Layout, so this must run before Problems walks that list.
  std::map<std::string, IGXMLNodePtr> byPath =
      FragmentWidgets(Data, "MenuDialogsScreen.xml", "MenuScreen", kMenuDialogLayouts, Layout);
  std::vector<std::pair<std::string, const char*>> wanted;
  for (const auto& w : kMenuDialogWidgets) wanted.emplace_back(w.Path, w.Type);
  for (const char* b : kMenuDialogButtons) wanted.emplace_back(b, "Button");
  // The slots count from 0 and their number is the dialog's own constant, so a change of kRowCount
  // asks for more or fewer slots here without an edit.
  for (int32_t i = 0; i < UPlayersDialog::kRowCount; ++i)
    wanted.emplace_back("PlayersDialog/Slot" + std::to_string(i), "PlayersDialogSlot");
  for (const auto& [path, type] : wanted) {
    if (!byPath.count(path)) {
      Out.push_back("no dialog widget " + path);
      continue;
    }
    const std::string has = byPath[path]->GetStringDef("Type", "Widget");
    // type is a plain pointer and null where any class will do, hence the test before the
    // comparison; the comparison itself is between texts, because the left side is a string.
    if (type && has != type) Out.push_back("dialog widget " + path + " is " + has + ", not " + type);
  }
  // The icons' places are the screen's: the dialog lies at its corner.
  if (byPath.count("MultiplayerDialog") && (byPath["MultiplayerDialog"]->GetFloatDef("X", 0) != 0 ||
                                            byPath["MultiplayerDialog"]->GetFloatDef("Y", 0) != 0))
    Out.push_back("the two-player dialog is not at (0, 0)");
  if (!Sounds.count(UMultiplayerDialog::kDiceSound))
    Out.push_back(std::string("no sound ") + UMultiplayerDialog::kDiceSound);
  if (!SequenceExists(Data, UMultiplayerDialog::kSlideSeq))
    Out.push_back(std::string("no picture ") + UMultiplayerDialog::kSlideSeq);
  // The profile editor shows every portrait and every ball's thumbnail;
  // a ball is earned by one of the challenges or free.
  for (const IGXMLNodePtr& list : Items(*Game, "Avatars"))
    for (const IGXMLNodePtr& a : Items(*list, "Avatar"))
      if (!SequenceExists(Data, a->GetString("SeqId"))) Out.push_back("no portrait " + a->GetString("SeqId"));
  for (const IGXMLNodePtr& list : Items(*Game, "BallTextures"))
    for (const IGXMLNodePtr& b : Items(*list, "BallTexture")) {
      const std::string thumb = b->GetStringDef("Thumb", "");
      if (!SequenceExists(Data, thumb)) Out.push_back("ball " + b->GetString("SeqId") + " has no thumbnail");
      // -1, also the value when the attribute is missing, means the ball is free. From 0 up to one
      // below kChallengeCount it names the challenge that earns it. In the case table an OnStage
      // changed from 8 to 10 falls outside.
      const int32_t stage = b->GetIntDef("OnStage", -1);
      if (stage < -1 || stage >= UGameData::kChallengeCount)
        Out.push_back("ball " + b->GetString("SeqId") + " is earned at no challenge");
    }
  // The set-up dialogs draw good and bad bonuses by Chance (the slot
  // machine aside) and fill the single player's bad slots with "Oil".
  for (const IGXMLNodePtr& list : Items(*Game, "Bonuses")) {
    // Sums per Bonuses list. A draw by weight needs a positive total on each side, so a list whose
    // good bonuses all have Chance 0 is as unusable as one without good bonuses.
    float good = 0, bad = 0;
    bool oil = false;
    for (const IGXMLNodePtr& b : Items(*list, "Bonus")) {
      const std::string name = b->GetString("Name");
      oil |= name == "Oil";
      if (b->GetFloat("Chance") < 0) Out.push_back("bonus " + name + " has a negative chance");
      // Skipped after the check for a negative chance but before the sums and the icon, so this
      // bonus still needs a valid Chance and neither adds to a total nor needs a picture.
      if (name == "Megatron") continue;
      (b->GetString("Type") == "good" ? good : bad) += float(b->GetFloat("Chance"));
      if (!SequenceExists(Data, std::string(UMultiplayerDialog::kIconFolder) + b->GetString("Tex")))
        Out.push_back("bonus " + name + " has no icon");
    }
    if (!(good > 0)) Out.push_back("no good bonuses");
    if (!(bad > 0)) Out.push_back("no bad bonuses");
    if (!oil) Out.push_back("no Oil bonus");
  }
}

// The menu's children the menu screen binds, by their path below the
// screen, with the class each must have (null: any).
const struct {
  // Path from the inner MenuScreen widget. The dialogs that come from layouts/menu are covered by
  // kMenuDialogWidgets instead.
  const char* Path;
  const char* Type;
} kMenuWidgets[] = {
    {"MainMenu/PlayButton", "Button"},
    {"MainMenu/PlayerButton", "Button"},
    {"BowlMenu/BackButton", "Button"},
    {"BowlMenu/MultiplayerButton", "Button"},
    {"BowlMenu/VsCompButton", "Button"},
    {"BowlMenu/SingleButton", "Button"},
    {"ExitButton", "Button"},
    {"ConfirmDialog", "ModalDialog"},
    {"ConfirmDialog/Ok", "Button"},
    {"ConfirmDialog/Cancel", "Button"},
    {"PlayerTwoAccountDialog", "ModalDialog"},
    {"ReservedNameDialog", "ModalDialog"},
    {"AlreadyExistsDialog", "ModalDialog"},
    {"SingleplayerDialog", "SingleplayerDialog"},
};
// The single-player dialog's children with their classes (null: any).
const struct {
  const char* Name;
  const char* Type;
} kSingleplayerChildren[] = {
    {"LocationPrev", "Button"},
    {"LocationNext", "Button"},
    {"ModePrev", "Button"},
    {"ModeNext", "Button"},
    {"Area", "ActiveImage"},
    {"Points", "Label"},
    {"Status", "Label"},
    {"Attempts", "Label"},
    {"ModeName", "Label"},
    {"StdDesc", "Label"},
    {"BonusSetDesc", "Label"},
    {"NoBonusDesc", "Label"},
    {"LocationName", "Label"},
    {"PlayerName", "Label"},
    {"BallTexture", "Image"},
    {"BallTextureBorder", "Image"},
    {"Avatar", "Image"},
    {"LocationImg", "Image"},
    {"TrophyThumbs", "TrophyThumbDraw"},
    {"LocationLocked", nullptr},
    {"LockedMsg", nullptr},
    {"Ok", "Button"},
    {"Cancel", "Button"},
};
const char* const kMenuSounds[] = {"Loop", "ComPress", "MenuMove", "Dice"};

// The problems of one copy of the single-player dialog (At names it).
void SingleplayerProblems(const IGXMLNodePtr& Dialog, const std::string& At, std::vector<std::string>& Out) {
  // Called for the menu's dialog and for the game screen's continue variant, which must offer the
  // same children. At goes into the messages so that the two can be told apart.
  for (const auto& c : kSingleplayerChildren) {
    const IGXMLNodePtr w = WidgetAt(Dialog, c.Name);
    if (!w)
      Out.push_back(At + " lacks " + c.Name);
    else if (c.Type && w->GetStringDef("Type", "Widget") != c.Type)
      Out.push_back(At + "/" + c.Name + " is not " + c.Type);
  }
  // The challenge pictures are named by their score, so the number is turned into the widget's
  // name. Missing and of another class give the same line, as the case shows that makes "230" a
  // plain Image.
  for (const int32_t score : {100, 120, 150, 170, 190, 210, 230, 250, 280, 300}) {
    const IGXMLNodePtr w = WidgetAt(Dialog, std::to_string(score));
    if (!w || w->GetStringDef("Type", "") != "ActiveImage")
      Out.push_back(At + " lacks challenge " + std::to_string(score));
  }
  // The glow's place and the hover texts assume the dialog at the corner.
  if (Dialog->GetFloatDef("X", 0) != 0 || Dialog->GetFloatDef("Y", 0) != 0)
    Out.push_back(At + " is not at (0, 0)");
}

// The menu's layout, both copies of the single-player dialog, the
// locations against the levels and the sets they play in, and the sounds.
void MenuProblems(const fs::path& Data, const IGXMLNodePtr& Core, const IGXMLNodePtr& Game,
                  const std::set<std::string>& Sounds, std::vector<std::string>& Out) {
  // The outer element and the screen inside it bear the same name. Without it nothing below can be
  // looked up, so the function ends after one line, and the sounds and locations are not checked
  // either.
  const IGXMLNodePtr menu = WidgetAt(Core, "MenuScreen/MenuScreen");
  if (!menu) {
    Out.push_back("no menu screen");
    return;
  }
  for (const auto& w : kMenuWidgets) {
    const IGXMLNodePtr n = WidgetAt(menu, w.Path);
    if (!n)
      Out.push_back(std::string("menu lacks ") + w.Path);
    else if (w.Type && n->GetStringDef("Type", "Widget") != w.Type)
      Out.push_back(std::string("menu widget ") + w.Path + " is not " + w.Type);
  }
  // The player labels count from 1 up to and including kPlayerLabelCount, unlike the slots and
  // markers, which count from 0.
  for (int32_t i = 1; i <= UGameData::kPlayerLabelCount; ++i)
    if (!WidgetAt(menu, UGameData::kPlayerLabel + std::to_string(i)))
      Out.push_back("menu lacks " + UGameData::kPlayerLabel + std::to_string(i));
  // Starts with the selection picture, which is required whether or not a widget names it. The
  // dialog's own pictures and the locations' thumbnails are added below, and the whole set is then
  // asked of the resource sets.
  std::set<std::string> pictures = {"ui/singleplayer/selection"};
  if (const IGXMLNodePtr sp = WidgetAt(menu, "SingleplayerDialog")) {
    SingleplayerProblems(sp, "SingleplayerDialog", Out);
    // Visits the dialog's widgets at any depth, not just its direct children, and notes each
    // SeqId.
    std::vector<IGXMLNodePtr> todo = Items(*sp, "Widget");
    while (!todo.empty()) {
      const IGXMLNodePtr w = todo.back();
      todo.pop_back();
      if (w->HasAttribute("SeqId")) pictures.insert(w->GetString("SeqId"));
      for (const IGXMLNodePtr& c : Items(*w, "Widget")) todo.push_back(c);
    }
  }
  // The game screen's continue variant, once the game screen has its layout.
  if (const IGXMLNodePtr gs = WidgetAt(Core, "GameScreen/GameScreen")) {
    // The type is compared without a default that could match, so a missing Type fails. The child
    // checks run only when the dialog is there with its right class.
    const IGXMLNodePtr cont = WidgetAt(gs, "SingleplayerContinueDialog");
    if (!cont || cont->GetStringDef("Type", "") != "SingleplayerContinueDialog")
      Out.push_back("the game screen lacks its SingleplayerContinueDialog");
    else
      SingleplayerProblems(cont, "SingleplayerContinueDialog", Out);
  }
  for (const char* snd : kMenuSounds)
    if (!Sounds.count(snd)) Out.push_back(std::string("no sound ") + snd);
  // The set-up dialogs draw by Chance: a text the reader cannot take as a
  // number ("0.8" where the game writes "0,8") would weigh nothing.
  for (const IGXMLNodePtr& list : Items(*Game, "Bonuses"))
    for (const IGXMLNodePtr& b : Items(*list, "Bonus")) {
      double chance = 0;
      if (!UGUtils::TryTextToFloat(b->GetStringDef("Chance", ""), chance))
        Out.push_back("bonus " + b->GetString("Name") + " has a chance that does not read");
    }

  // Two different things with similar names: "Levels" is the list of locations the dialogs offer,
  // and the root "Level" elements are the levels the match plays. The index ties them together, so
  // the counts must agree.
  const std::vector<IGXMLNodePtr> lists = Items(*Game, "Levels");
  const std::vector<IGXMLNodePtr> levels = Items(*Game, "Level");
  const std::vector<IGXMLNodePtr> locations =
      lists.empty() ? std::vector<IGXMLNodePtr>{} : Items(*lists[0], "Level");
  if (locations.size() != levels.size()) Out.push_back("not one location per level");
  for (size_t i = 0; i < locations.size(); ++i) {
    const IGXMLNode& l = *locations[i];
    const std::string at = "location " + std::to_string(i);
    // The default -99 cannot equal an index, so a location without an Id is reported, as "none".
    // The Id repeats the position: at index 2 it must be 2, and the case that writes 5 there gives
    // "location 2 has Id 5".
    if (l.GetIntDef("Id", -99) != int32_t(i)) Out.push_back(at + " has Id " + l.GetStringDef("Id", "none"));
    if (l.GetStringDef("Name", "").empty()) Out.push_back(at + " has no name");
    // -1, or no attribute, puts no condition on the location; 0 to 3 name a story stage.
    const int32_t stage = l.GetIntDef("NeedCompleteStage", -1);
    if (stage < -1 || stage > 3) Out.push_back(at + " needs a stage the story does not have");
    pictures.insert(l.GetStringDef("Thumb", ""));
  }
  // The dialog shows in the menu's set and, as the continue variant, in
  // every level's.
  UGCoreClasses::RegisterClasses();
  UGameData::RegisterResourceClasses();
  TGResContextRec context;
  context.Config = Core;
  TGResManager manager(context);
  // Takes in each ResourceSet of the configuration without looking at its name, so a newly added
  // set has to hold these pictures too.
  for (const IGXMLNodePtr& s : Items(*Core, "ResourceSet")) {
    SetContents set;
    set.List = manager.UpdateResources(s->GetString("Name"));
    for (const std::string& seq : pictures)
      if (!set.HoldsSequence(Data, seq)) Out.push_back("set " + s->GetString("Name") + " lacks " + seq);
  }
}

// The game screen's children by their path below the screen, with the
// class each must have (none: any, or a class still to come): the screen's
// own, then those the match, its throw and its end look up.
const struct {
  // Built from the game screen's own name constants where it has them, so renaming a constant
  // moves the expectation along with the code. The other names are literals and must be changed by
  // hand.
  std::string Path;
  const char* Type;
} kGameScreenWidgets[] = {
    {UGameScreen::kMenuButton, "Button"},
    {UGameScreen::kGameMenu, "ModalDialog"},
    {UGameScreen::kGameMenu + "/" + UGameScreen::kResumeButton, "Button"},
    {UGameScreen::kGameMenu + "/" + UGameScreen::kOptionsButton, "Button"},
    {UGameScreen::kGameMenu + "/" + UGameScreen::kStoryExitButton, "Button"},
    {UGameScreen::kGameMenu + "/" + UGameScreen::kExitButton, "Button"},
    {UGameScreen::kOptionsDialog, nullptr},
    {"ThrowForce", "VerticalBar"},
    {"SideArrows", nullptr},
    {"ThrowDiceMsg", nullptr},
    {"Arrow", "Animotion"},
    {"Warning", nullptr},
    {"Photo1", "Animotion"},
    {"Photo2", "Animotion"},
    {"Photo3", "Animotion"},
    {"Photo4", "Animotion"},
    {"DicePhoto1Show", "Animotion"},
    {"DicePhoto1Lose", "Animotion"},
    {"DicePhoto1Win", "Animotion"},
    {"DicePhoto2Show", "Animotion"},
    {"DicePhoto2Lose", "Animotion"},
    {"DicePhoto2Win", "Animotion"},
    {"TrophyDialog", "ModalDialog"},
    {"TrophyDialog/TrophyName", "Label"},
    {"TrophyDialog/TrophyDesc", "Label"},
    {"TrophyDialog/TrophyImage", "Image"},
    {"TrophyDialog/AniEffect", "Animotion"},
    {"NewBallDialog", "ModalDialog"},
    {"NewBallDialog/BallTexture", "Image"},
    {"StoryDialog", nullptr},
    {"StoryDialog/Ok", "Button"},
    {"SingleplayerContinueDialog", nullptr},
    {"GameOverMPDialog", nullptr},
    {"SequenceViewer", "SequenceViewer"},
    {"SequenceViewer/" + USequenceViewer::kNextButton, "Button"},
    {"SequenceViewer/" + USequenceViewer::kPrevButton, "Button"},
    {"SequenceViewer/" + USequenceViewer::kLerpBox, "CheckBox"},
    {"SequenceViewer/" + USequenceViewer::kTitle, "Label"},
    {"SPScorePanel", "RollOut"},
    {"MPScorePanel", "RollOut"},
    {"SkipLabel", "Label"},
    {"Particles", "GameParticles"},
    {"RightPanel", "RollOut"},
    {"FlyingIcons", "FlyingBonusIcons"},
    {"Megatron", "Megatron"},
};

// The problems of the game screen's layout: its children, the pictures it
// names beyond widget sequences, the dialogs' stacking, and effects that
// would hold the screen or its menu (a screen held by its effect gets no
// update, so its match could not start while it is drawn).
void GameScreenProblems(const fs::path& Data, const IGXMLNodePtr& Core, std::vector<std::string>& Out) {
  // Finds the outer widget among the root elements; the screen proper is its child of the same
  // name. If either is missing there is nothing to check, and one line is written.
  IGXMLNodePtr outer;
  for (const IGXMLNodePtr& w : Items(*Core, "Widget"))
    if (w->GetStringDef("Name", "") == UGameData::kGameScreen) outer = w;
  const IGXMLNodePtr screen = outer ? WidgetAt(outer, UGameData::kGameScreen) : nullptr;
  if (!screen) {
    Out.push_back("no layout " + UGameData::kGameScreen);
    return;
  }
  if (screen->GetStringDef("Type", "") != TGameScreen::Class.TypeName)
    Out.push_back("the game screen is no " + std::string(TGameScreen::Class.TypeName));
  for (const auto& w : kGameScreenWidgets) {
    const IGXMLNodePtr node = WidgetAt(screen, w.Path);
    if (!node)
      Out.push_back("no game screen widget " + w.Path);
    else if (w.Type && node->GetStringDef("Type", "Widget") != w.Type)
      Out.push_back("game screen widget " + w.Path + " is " + node->GetStringDef("Type", "Widget") +
                    ", not " + w.Type);
  }
  // Whether a show or hide effect of the widget holds it. An effect counts as blocking unless it
  // is an AniPath with Lock="0"; an AniPath without the attribute blocks, as Lock defaults to 1.
  // The case with a DissolveEffect is refused whatever its attributes.
  const auto blocking = [](const IGXMLNode& W) {
    for (const char* kind : {"ShowEffect", "HideEffect"})
      for (const IGXMLNodePtr& e : Items(W, kind))
        // Only the path effect can leave input free, with Lock="0".
        if (e->GetStringDef("Type", "") != "AniPath" || e->GetIntDef("Lock", 1) != 0) return true;
    return false;
  };
  if (blocking(*screen)) Out.push_back("the game screen's effect blocks");
  // The viewer is the developer's, shown only by his key.
  if (const IGXMLNodePtr viewer = WidgetAt(screen, "SequenceViewer");
      viewer && viewer->GetIntDef("Visible", 1))
    Out.push_back("the sequence viewer shows from the start");
  // A missing menu is left to the table check above; here the effect is examined if the menu is
  // there. A held menu would get no update and so could not be used while its effect runs.
  if (const IGXMLNodePtr menu = WidgetAt(screen, UGameScreen::kGameMenu); menu && blocking(*menu))
    Out.push_back("the game menu's effect blocks");
  // The options lie over the menu: both modal, the options later.
  int32_t menuAt = -1, optionsAt = -1, i = 0;
  // i counts all child widgets, so the positions compared below are places in drawing order, where
  // a later child lies over an earlier one.
  for (const IGXMLNodePtr& c : Items(*screen, "Widget")) {
    const std::string name = c->GetStringDef("Name", "");
    if ((name == UGameScreen::kGameMenu || name == UGameScreen::kOptionsDialog) && !c->GetIntDef("Modal", 0))
      Out.push_back(name + " is not modal");
    if (name == UGameScreen::kGameMenu) menuAt = i;
    if (name == UGameScreen::kOptionsDialog) optionsAt = i;
    ++i;
  }
  // If the options dialog is missing its position stays -1, and this line appears beside the one
  // for the missing widget. With both missing the positions are equal and nothing is added.
  if (optionsAt < menuAt) Out.push_back("the options do not lie over the game menu");
  if (const IGXMLNodePtr bar = WidgetAt(screen, "ThrowForce"))
    for (const char* strip : {"Empty", "Full"})
      if (!SequenceExists(Data, bar->GetStringDef(strip, "")))
        Out.push_back(std::string("the force bar's ") + strip + " strip is missing");
  if (const IGXMLNodePtr arrow = WidgetAt(screen, "Arrow")) {
    // Set by any channel with Id 0 whose picture exists. A channel without an Id counts as 0, and
    // other channels may lack a picture without being reported here.
    bool drawn = false;
    for (const IGXMLNodePtr& c : Items(*arrow, "Channel"))
      drawn |= c->GetIntDef("Id", 0) == 0 && SequenceExists(Data, c->GetStringDef("SeqId", ""));
    if (!drawn) Out.push_back("the steering arrow's channel 0 draws nothing");
  }
}

// The menu's text pages: a layout and a set each, their buttons, and the
// disclaimer's text panel (drawn at its own place, so a direct child) with
// its text block.
void TextScreenProblems(const IGXMLNodePtr& Core, const IGXMLNodePtr& Game, std::vector<std::string>& Out) {
  // blocks collects the names of the root TextBlock elements for the disclaimer's panel; sets
  // collects the names of the resource sets, as each text page loads one of its own name.
  std::set<std::string> sets, blocks;
  for (const IGXMLNodePtr& s : Items(*Core, "ResourceSet")) sets.insert(s->GetString("Name"));
  for (const IGXMLNodePtr& b : Items(*Game, "TextBlock")) blocks.insert(b->GetStringDef("Name", ""));
  const struct {
    const char* Screen;
    // Paths below the inner screen; nested ones such as "Scroll/Poem" are followed child by child.
    // No class is asked for here, just that the widget is there.
    std::vector<std::string> Children;
  } screens[] = {
      {"DisclaimerScreen", {"Back", "ScrollUp", "ScrollDown", "TextPanel"}},
      {"CreditsScreen", {"Back"}},
      {"PrivacyScreen", {"Back"}},
      {"TropheysScreen", {"Back", "ScrollBtn", "Scroll/Poem", "Tip"}},
      {"ScoresScreen", {"Back"}},
      {"HelpScreen",
       {"Back", "Page0/NextPage", "Page1/NextPage", "Page2/NextPage", "Page0/ThrowForce", "Page2/BonusTitle",
        "Page2/BonusDesc"}},
  };
  // One name serves three times: as the resource set, as the outer layout element and as the
  // screen inside it. A page added to the table has to follow that naming.
  for (const auto& s : screens) {
    const std::string screen = s.Screen;
    if (!sets.count(screen)) Out.push_back("no resource set " + screen);
    if (!WidgetAt(Core, screen + "/" + screen)) Out.push_back("no layout " + screen);
    for (const std::string& c : s.Children)
      if (!WidgetAt(Core, screen + "/" + screen + "/" + c)) Out.push_back(screen + " lacks " + c);
  }
  const IGXMLNodePtr panel = WidgetAt(Core, "DisclaimerScreen/DisclaimerScreen/TextPanel");
  if (panel && !blocks.count(panel->GetStringDef("TextBlock", "")))
    Out.push_back("the disclaimer's text block is missing");
  // The shelf: a picture per trophy, a trophy tip's texts, the poem ending.
  for (const IGXMLNodePtr& list : Items(*Game, "Trophies"))
    for (const IGXMLNodePtr& t : Items(*list, "Trophy"))
      if (!WidgetAt(Core, "TropheysScreen/TropheysScreen/" + t->GetString("Name")))
        Out.push_back("the trophy shelf lacks " + t->GetString("Name"));
  if (const IGXMLNodePtr poem = WidgetAt(Core, "TropheysScreen/TropheysScreen/Scroll/Poem")) {
    // A looping segment would keep the poem from finishing, so no segment of any channel may have
    // LoopStart set. At least one channel is required, since a poem without any would pass the
    // loop check for nothing.
    const std::vector<IGXMLNodePtr> channels = Items(*poem, "Channel");
    if (channels.empty()) Out.push_back("the poem has no channel");
    for (const IGXMLNodePtr& c : channels)
      for (const IGXMLNodePtr& seg : Items(*c, "Segment"))
        if (seg->GetStringDef("LoopStart", "0") != "0") Out.push_back("the poem never ends");
  }
  // The help's bonus buttons: eleven bad, eight good.
  const std::vector<IGXMLNodePtr> help = Items(*Game, "HelpBonusDesc");
  // With no HelpBonusDesc the empty help vector stands in for the texts, so the count below is 0
  // and the missing element is reported by the same line as a wrong number.
  const std::vector<IGXMLNodePtr> descs = help.empty() ? help : Items(*help[0], "Desc");
  if (descs.size() != 19) Out.push_back("not 19 help bonus texts");
  for (const IGXMLNodePtr& d : descs)
    if (!d->HasAttribute("Title") || !d->HasAttribute("Text"))
      Out.push_back("a help bonus text lacks its title or text");
  const std::vector<IGXMLNodePtr> scores = Items(*Game, "DefaultScores");
  if (scores.empty()) Out.push_back("no DefaultScores");
  for (const IGXMLNodePtr& list : scores)
    for (const IGXMLNodePtr& f : Items(*list, "FakePlayer"))
      for (const char* a : {"Name", "Total", "Best", "Strikes"})
        if (!f->HasAttribute(a)) Out.push_back(std::string("a default player lacks ") + a);
}

// Every problem of the configuration in Data, one line each.
std::vector<std::string> Problems(const fs::path& Data) {
  // The checks add to one list instead of stopping at the first fault, so a single run names all
  // that is wrong. The order matters in places: the sets of names are filled first, and the two
  // fragment checks add their widgets before the layout walk begins.
  std::vector<std::string> out;
  const IGXMLNodePtr core = UGConfigProcessor::ReadConfig((Data / "CoreConfig.xml").string());
  const IGXMLNodePtr game = UGConfigProcessor::ReadConfig((Data / "GameConfig.xml").string());
  std::set<std::string> styles, defaults, sounds, fonts, widgets, panelSequences;
  // Each style by its own name, and default styles a second time under "default " and the widget
  // type. emplace keeps an existing entry, so with two defaults for one type the first in the file
  // counts. PanelProblems uses this to find the font a label ends up with.
  std::map<std::string, IGXMLNodePtr> styleNodes;
  for (const IGXMLNodePtr& s : Items(*core, "WidgetStyle")) {
    styles.insert(s->GetString("Name"));
    styleNodes.emplace(s->GetString("Name"), s);
    if (s->HasAttribute("DefaultWidget")) styleNodes.emplace("default " + s->GetString("DefaultWidget"), s);
    if (s->HasAttribute("DefaultWidget")) defaults.insert(s->GetString("DefaultWidget"));
  }
  // Tracks are kept apart from sounds although both go into sounds as well: a level's music must
  // be a Track. The case that turns the SeaLoop element into a Sound leaves the name known but has
  // it reported by the check near the end.
  std::set<std::string> tracks;
  for (const IGXMLNodePtr& t : Items(*core, "Track")) tracks.insert(t->GetString("Name"));
  for (const char* kind : {"Sound", "Track"})
    for (const IGXMLNodePtr& s : Items(*core, kind)) {
      sounds.insert(s->GetString("Name"));
      if (!fs::exists(Data / s->GetString("Src"))) out.push_back("missing sound file " + s->GetString("Src"));
      const std::vector<std::string> voices = VoiceNames();
      // Computed for each file but used for voices alone. A missing file gives -1, so a voice
      // whose file is gone is reported both as missing and as no short sound.
      const double seconds = WavSeconds(Data / s->GetString("Src"));
      if (std::find(voices.begin(), voices.end(), s->GetString("Name")) != voices.end() &&
          !(seconds > 0 && seconds < kLongestVoice))
        out.push_back("voice " + s->GetString("Name") + " is not a short sound");
    }
  for (const IGXMLNodePtr& r : Items(*core, "Resource")) {
    // Takes in the ids of all resources, whatever their type. The font checks below therefore
    // prove that a resource of that name exists; that it is a font in a level's set is for
    // LevelProblems to show.
    fonts.insert(r->GetString("Id"));
    // A pool's bundle is a file named after it in the cache folder.
    if (r->GetString("Type") == "SeqPool" && r->GetString("Id").find_first_of("/\\") != std::string::npos)
      out.push_back("pool " + r->GetString("Id") + " cannot write its bundle");
  }
  for (const IGXMLNodePtr& s : Items(*core, "WidgetStyle")) {
    // A style may attach a sound to each of four events; those it leaves out are not asked for.
    for (const IGXMLNodePtr& snd : Items(*s, "Sound"))
      for (const char* ev : {"OnClick", "OnMouseEnter", "OnMouseLeave", "OnMouseDown"})
        if (snd->HasAttribute(ev) && !sounds.count(snd->GetString(ev)))
          out.push_back("style " + s->GetString("Name") + " plays unknown sound " + snd->GetString(ev));
    for (const IGXMLNodePtr& v : Items(*s, "Visual")) {
      // A stretch image names a family: its left cap, tile and right cap.
      const bool family = v->GetString("Type") == "StretchImage";
      // For a stretch image the SeqId is a prefix and the three part names are joined to it
      // directly, so all three pictures must exist. Other visuals get one empty part and are
      // tested by the SeqId as it stands.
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
  // Taken from the root widgets alone, before the fragments are added to the list, because the
  // screens looked up by name below must be root elements. A nested widget called MenuScreen would
  // not do.
  for (const IGXMLNodePtr& w : todo) widgets.insert(w->GetString("Name"));
  PanelProblems(Data, styleNodes, todo, panelSequences, out);
  MenuDialogProblems(Data, game, sounds, todo, out);
  // Walks the widgets to any depth. The fragment checks have added nested widgets themselves and
  // the walk adds children again, so a nested fragment widget is visited more than once and its
  // problem may appear several times. The tests ask for an empty list or search it for one line,
  // so repeats do no harm.
  while (!todo.empty()) {
    const IGXMLNodePtr w = todo.back();
    todo.pop_back();
    const std::string type = w->GetStringDef("Type", "Widget"), name = w->GetStringDef("Name", "");
    bool registered = false;
    // The type name must equal that of a registered class, so the widget classes have to be
    // registered before Problems is called; both tests do that first.
    for (const TGWidgetClass* c : UGWidget::WidgetClasses()) registered |= type == c->TypeName;
    if (!registered) out.push_back("widget " + name + " has unregistered type " + type);
    // A widget that names a style needs that style to exist, and one that names none needs a
    // default for its type. Having a default does not excuse a wrong name.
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
  // A trophy's dialog shows its title and description; a ball unlocked by
  // a challenge shows its thumbnail, and one challenge unlocks one ball.
  for (const IGXMLNodePtr& list : Items(*game, "Trophies"))
    for (const IGXMLNodePtr& t : Items(*list, "Trophy"))
      if (!t->HasAttribute("Title") || !t->HasAttribute("Desc"))
        out.push_back("trophy " + t->GetString("Name") + " has no title or description");
  // Remembers the challenges already taken. insert reports false in its second part for a stage
  // that is there already, which makes the second ball of a challenge a bad OnStage: the case that
  // changes 3 to 1 collides with the ball that has 1.
  std::set<int32_t> unlockStages;
  for (const IGXMLNodePtr& list : Items(*game, "BallTextures"))
    for (const IGXMLNodePtr& b : Items(*list, "BallTexture")) {
      const std::string seq = b->GetString("SeqId");
      if (!b->HasAttribute("Thumb"))
        out.push_back("ball texture " + seq + " has no thumb");
      else if (!SequenceExists(Data, b->GetString("Thumb")))
        out.push_back("ball texture " + seq + " names missing thumb " + b->GetString("Thumb"));
      const int32_t stage = b->GetIntDef("OnStage", -1);
      if (stage < -1 || stage >= UGameData::kChallengeCount ||
          (stage >= 0 && !unlockStages.insert(stage).second))
        out.push_back("ball texture " + seq + " has a bad OnStage");
    }
  for (const IGXMLNodePtr& pool : Items(*core, "Resource"))
    if (pool->GetStringDef("Id", "") == "Photos")
      for (const IGXMLNodePtr& dir : Items(*pool, "SeqDir"))
        if (dir->GetIntDef("DontPack", 0) == 0) out.push_back("the photo placeholders share a texture");
  // The match's overlay animotions, found by name at start-up, and the
  // pictures of their channels.
  std::set<std::string> gameWidgets, overlayPictures;
  for (const IGXMLNodePtr& w : Items(*game, "Widget")) {
    gameWidgets.insert(w->GetString("Name"));
    for (const IGXMLNodePtr& c : Items(*w, "Channel")) {
      // A channel can name its picture itself, and its segments can name further ones. Both kinds
      // are collected, since LevelProblems requires them in each level's set.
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
  // The particle widgets' looks, each one that reads, and the stars they draw.
  for (const char* name : UParticleWidget::kDescriptorNames) {
    // The first descriptor of the name is kept and later ones of the same name are ignored. When
    // there is none, the loop goes on to the next name, as there is nothing to read.
    IGXMLNodePtr found;
    for (const IGXMLNodePtr& d : Items(*game, "ParticleDescriptor"))
      if (!found && d->GetStringDef("Name", "") == name) found = d;
    if (!found) {
      out.push_back(std::string("no particle descriptor ") + name);
      continue;
    }
    // The object is built and dropped at once: its constructor reads the whole descriptor and
    // throws when a part is missing, which makes the game's own reader the test. The exception's
    // text is the problem line, so the case for "Orange" quotes it word for word.
    try {
      TParticleDesc{found};
    } catch (const TMyException& e) {
      out.push_back(e.what());
    }
  }
  for (const char* star : {"effects/particles/star", "effects/particles/star2"})
    if (!SequenceExists(Data, star)) out.push_back(std::string("no picture ") + star);
  // The names the code looks up.
  for (const std::string& s : {UGameData::kMenuScreen, UGameData::kSplashScreen})
    if (!widgets.count(s)) out.push_back("no layout " + s);
  // The remaining names come from the constants the program itself uses, so the check follows when
  // such a constant changes.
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
  TextScreenProblems(core, game, out);
  // The game screen plays each root level's music by its "Track".
  const std::vector<IGXMLNodePtr> rootLevels = Items(*game, UGameScreen::kLevelElement);
  // A level without the attribute looks up an empty name and is reported like one with an unknown
  // track. The message counts from 0, as those of LevelProblems do.
  for (size_t i = 0; i < rootLevels.size(); ++i)
    if (!tracks.count(rootLevels[i]->GetStringDef(UGameScreen::kTrackAttribute, "")))
      out.push_back("level " + std::to_string(i) + " plays no configured track");
  // Runs after the layout and animotion checks, because it takes the pictures they collected. It
  // also registers the resource classes that StoryProblems relies on, so it has to stay ahead of
  // that call.
  LevelProblems(Data, core, game, sounds, overlayPictures, panelSequences, out);
  GameScreenProblems(Data, core, out);
  BonusPanelProblems(Data, game, styles, out);
  AIProblems(game, out);
  StoryProblems(Data, core, game, out);
  MenuProblems(Data, core, game, sounds, out);
  return out;
}

void Replace(const fs::path& File, const std::string& What, const std::string& With) {
  // Read as bytes so that line ends and the text's encoding stay as they are; some of the searched
  // texts span several lines or hold Cyrillic and must match exactly.
  std::ifstream in(File, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Closed before the same file is written below; an open reader could keep it from being replaced
  // on Windows.
  in.close();
  const size_t at = text.find(What);
  // A text that no longer occurs in the shipped file fails the test with that text, which shows
  // that the case needs updating. The assertion leaves Replace but not its caller, so the case
  // still runs on the unchanged copy and fails there as well.
  ASSERT_NE(at, std::string::npos) << What;
  // Changes the first occurrence and leaves the others. In ScorePanels.xml the marker "P9" occurs
  // in both panels, and the expected line names SPScorePanel because that one comes first.
  text.replace(at, What.size(), With);
  testsupport::WriteFile(File, text);
}

TEST(ShippedData, EveryNameResolves) {
  WidgetClasses::RegisterWidgetClasses();
  // Compared with an empty list rather than tested for emptiness, so a failure prints the problems
  // found. The check works on a copy because the fragment checks write files into the data folder.
  EXPECT_EQ(Problems(testsupport::CopyOfShippedData("consistent")), std::vector<std::string>{});
}

// Proves that the checks can fail: each case breaks one thing in a copy and expects the line that
// names it. A new rule in Problems needs a case here, otherwise nothing shows that it catches what
// it was written for.
TEST(ShippedData, ACopyLackingANameFailsNamingIt) {
  WidgetClasses::RegisterWidgetClasses();
  const struct {
    // File is relative to the copy's root; What is the text to find and With what takes its place,
    // an empty With removing it.
    const char* File;
    const char* What;
    const char* With;
    // The whole line as Problems writes it, so a change to the wording of a message has to be made
    // here too.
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
       "<Exclude ResType=\"Model\" Path=\"scene_ice_fog\"/>\n</ResourceSet>\n<ResourceSet "
       "Name=\"Level02\">",
       "</ResourceSet>\n<ResourceSet Name=\"Level02\">", "set Level01 holds scene_ice_fog"},
      {"levels/Level02.xml", "<Resource Id=\"scene_ice_fog\"", "<Resource Id=\"ice_fog\"",
       "level 1 lacks model scene_ice_fog"},
      {"levels/game/Levels.xml", "TrackTexture=\"level03/lane\"", "TrackTexture=\"level01/lane\"",
       "level 2 lacks lane texture level01/lane"},
      {"levels/game/Levels.xml", "TrBackSpaceFloor=\"-80\"", "TrBackSpaceFloor=\"-4\"",
       "level 0 has a negative box length"},
      {"levels/game/Levels.xml", "<CamPath TotalTime=\"3\"", "<CamPath TotalTime=\"0,5\"",
       "level 0 has a camera path that cannot play"},
      {"levels/game/Levels.xml", "<Key Time=\"2,95\" Pos=\"0 -40 25\"/>",
       "<Key Time=\"3\" Pos=\"0 -40 25\"/>",
       "level 0 has a camera path whose eye stands still before its end"},
      {"core/Sounds.xml", "<Sound Name=\"RollFast\"", "<Sound Name=\"Roll\"", "no sound RollFast"},
      {"core/Sounds.xml", "<Sound Name=\"Strike2-5\"", "<Sound Name=\"Strike\"", "no sound Strike2-5"},
      {"core/ResourceSets.xml", "<ResourceSet Name=\"Level02\">",
       "<ResourceSet Name=\"Level02\"><Exclude ResType=\"Font\" Path=\"frame\"/>",
       "level 1 lacks font frame"},
      {"core/ResourceSets.xml", "<ResourceSet Name=\"Level03\">",
       "<ResourceSet Name=\"Level03\"><Exclude ResType=\"SeqPool\" Path=\"Interface\"/>",
       "level 2 lacks overlay picture ui/overlay/strike"},
      {"game/Players.xml", "ball_textures/ball6", "ball6",
       "ball texture models/items/ball6 outside BallTextures"},
      {"layouts/ScorePanels.xml", "<Widget Name=\"Shadow2\" Type=\"SoftTurningImage\"",
       "<Widget Name=\"Shadow2\" Type=\"Image\"",
       "panel widget MPScorePanel/Shadow2 is Image, not SoftTurningImage"},
      {"layouts/ScorePanels.xml", "<Widget Name=\"P9\"", "<Widget Name=\"P10\"",
       "no panel widget SPScorePanel/CorpseMarker/P9"},
      {"layouts/ScorePanels.xml", "Name=\"P0\" Type=\"Image\" SeqId=\"ui/score/pin\" X=\"27\" Y=\"45\"",
       "Name=\"P0\" Type=\"Image\" SeqId=\"ui/score/pin\" X=\"27\" Y=\"2\"",
       "the markers of SPScorePanel are not the rack seen from above"},
      {"layouts/ScorePanels.xml", "<Widget Name=\"Num\" Type=\"Image\" SeqId=\"ui/score/goal\"",
       "<Widget Name=\"Num\" Type=\"Image\" SeqId=\"ui/score/pin\"", "the goal has no frame per challenge"},
      {"layouts/ScorePanels.xml", "Type=\"TrophyThumbDraw\" X=\"88\"", "Type=\"Trophy\" X=\"88\"",
       "widget PlayerTrophy has unregistered type Trophy"},
      {"core/Styles.xml", "<Visual Name=\"Label\" Type=\"Label\" Font=\"12px\" HAlign=\"Center\"",
       "<Visual Name=\"Label\" Type=\"Label\" Font=\"frame\" HAlign=\"Center\"",
       "label MPScorePanel/Player1Name is not in 12px"},
      {"core/Art.xml", "Path=\"ui/score\"", "Path=\"ui/scores\"", "level 0 lacks ui/score/pin"},
      {"core/Sounds.xml", "<Sound Name=\"ManyHit12\"", "<Sound Name=\"ManyHit\"", "no sound ManyHit12"},
      {"core/Sounds.xml", "<Sound Name=\"Turkey\"", "<Sound Name=\"Turkeys\"", "no sound Turkey"},
      {"core/Sounds.xml", "sfx/voices/weak.wav", "sfx/match/rocketboom.wav",
       "voice Weak is not a short sound"},
      {"game/ParticleDescriptors.xml", "Name=\"TrailSparkle\"", "Name=\"Trail\"",
       "no particle descriptor TrailSparkle"},
      {"game/ParticleDescriptors.xml", "<Scale><Key T=\"0\" V=\"1\"/><Key T=\"1\" V=\"0,5\"/></Scale>", "",
       "TParticleDesc.Create: ParticleDescriptor \"Orange\": element \"Scale\" is missing"},
      {"core/Styles.xml", "<WidgetStyle Name=\"BonusButtonStyle3\"", "<WidgetStyle Name=\"BonusButton3\"",
       "no style BonusButtonStyle3"},
      {"layouts/BonusPanel.xml", "Name=\"MbLater\"", "Name=\"Later\"",
       "layouts/BonusPanel.xml lacks RightPanel/Bkg/MbLater"},
      {"game/SPAutoActivateBonus.xml", "Bonus=\"Oil\"", "Bonus=\"Oily\"", "trick of unknown bonus Oily"},
      {"game/SPAutoActivateBonus.xml", "StageAccum=\"-1,5\"", "StageAccum=\"-3\"",
       "tricks weigh nothing at stage 9"},
      {"game/SPAutoActivateBonus.xml", "StageAccum=\"-1,5\"", "StageAccum=\"0\"",
       "trick None does not shrink to a weight above 0 at stage 9"},
      {"layouts/menu/MultiplayerDialog.xml", "<Widget Name=\"DiceButton\"", "<Widget Name=\"Dice\"",
       "no dialog widget MultiplayerDialog/DiceButton"},
      {"layouts/menu/PlayersDialog.xml", "Name=\"Slot5\" Type=\"PlayersDialogSlot\"",
       "Name=\"Slot5\" Type=\"Label\"", "dialog widget PlayersDialog/Slot5 is Label, not PlayersDialogSlot"},
      {"layouts/menu/MultiplayerDialog.xml", "Type=\"MultiplayerDialog\" X=\"0\"",
       "Type=\"MultiplayerDialog\" X=\"10\"", "the two-player dialog is not at (0, 0)"},
      {"core/Sounds.xml", "<Sound Name=\"Dice\"", "<Sound Name=\"Dices\"", "no sound Dice"},
      {"game/Players.xml", "Thumb=\"ui/ballthumbs/ball3\"", "Thumb=\"ui/ballthumbs/ball33\"",
       "ball models/items/ball_textures/ball3 has no thumbnail"},
      {"game/Players.xml", "OnStage=\"8\"", "OnStage=\"10\"",
       "ball models/items/ball_textures/ball6 is earned at no challenge"},
      {"game/Bonuses.xml", "<Bonus Name=\"Oil\"", "<Bonus Name=\"Oily\"", "no Oil bonus"},
      {"core/Screens.xml", "<Widget Name=\"ExitButton\"", "<Widget Name=\"QuitButton\"",
       "menu lacks ExitButton"},
      {"layouts/SingleplayerDialog.xml", "<Widget Name=\"Area\"", "<Widget Name=\"Zone\"",
       "SingleplayerDialog lacks Area"},
      {"layouts/SingleplayerDialog.xml", "<Widget Name=\"230\" Type=\"ActiveImage\"",
       "<Widget Name=\"230\" Type=\"Image\"", "SingleplayerDialog lacks challenge 230"},
      {"levels/game/Locations.xml", "<Level Id=\"2\"", "<Level Id=\"5\"", "location 2 has Id 5"},
      {"levels/game/Locations.xml", "NeedCompleteStage=\"1\"", "NeedCompleteStage=\"4\"",
       "location 2 needs a stage the story does not have"},
      {"levels/game/Locations.xml", "  <Level Id=\"2\" Thumb", "  <Other Id=\"2\" Thumb",
       "not one location per level"},
      {"core/ResourceSets.xml", "<ResourceSet Name=\"Level02\">",
       "<ResourceSet Name=\"Level02\"><Exclude ResType=\"SeqPool\" Path=\"Interface\"/>",
       "set Level02 lacks ui/singleplayer/selection"},
      {"core/Sounds.xml", "<Sound Name=\"MenuMove\"", "<Sound Name=\"Move\"", "no sound MenuMove"},
      {"game/Bonuses.xml",
       "Tex=\"boxer\" Desc=\"Шар в перчатках сбивает квиббов\" Type=\"good\" Chance=\"0,7\"",
       "Tex=\"boxer\" Desc=\"Шар в перчатках сбивает квиббов\" Type=\"good\" Chance=\"0.7\"",
       "bonus Boxer has a chance that does not read"},
      {"game/Players.xml", "Location=\"2\"", "Location=\"3\"", "stage 2 plays no shipped level (3)"},
      {"game/Players.xml", "ShortStory=\"Мадам", "Short=\"Мадам", "stage 2 has no short story"},
      {"layouts/comics/Stage2Middle.xml", "<Widget Name=\"Skip\"", "<Widget Name=\"Skipped\"",
       "comic Stage2Middle has no Skip"},
      {"layouts/comics/Stage1Ending.xml",
       "bg_hall\">\n        <Segment Type=\"Motion\" Length=\"4\"/>\n      </Channel>\n      <Channel "
       "Id=\"1\" X=\"190\" "
       "Y=\"560\" Pivot=\"BottomMiddle\" SeqId=\"ui/comixscreens/quibb_hero\"/>",
       "bg_hall\">\n        <Segment Type=\"Motion\" Length=\"4\" LoopStart=\"1\"/>\n      </Channel>\n      "
       "<Channel "
       "Id=\"1\" X=\"190\" Y=\"560\" Pivot=\"BottomMiddle\" SeqId=\"ui/comixscreens/quibb_hero\"/>",
       "comic Stage1Ending panel Panel2 ends in under a second"},
      {"game/Players.xml", "Ending=\"Stage3Ending\"", "Ending=\"Stage3Finale\"",
       "comic Stage3Finale has no comic screen"},
      {"layouts/OptionsDialog.xml", "Name=\"GFXMed\" Type=\"CheckBox\"", "Name=\"GFXMed\" Type=\"Button\"",
       "MenuScreen/MenuScreen/OptionsDialog lacks the CheckBox GFXMed"},
      {"core/GameScreen.xml", "[%INCLUDE ../layouts/OptionsDialog.xml%]",
       "[%INCLUDE ../layouts/OptionsDialog.xml%]<Widget Name=\"Credits\" Type=\"Button\"/>",
       "GameScreen/GameScreen/OptionsDialog leads to the credits"},
      {"layouts/StoryDialog.xml", "Name=\"Pl2Cup2\"", "Name=\"Pl2Cup3\"",
       "layouts/StoryDialog.xml lacks the Image StoryDialog/Pl2Cup2"},
      {"layouts/GameOverMPDialog.xml", "Type=\"GameOverMPDialog\"", "Type=\"ModalDialog\"",
       "layouts/GameOverMPDialog.xml: GameOverMPDialog is not a GameOverMPDialog"},
      {"layouts/GameOverMPDialog.xml", "Name=\"WinPlayerFX2\"", "Name=\"WinPlayerFX\"",
       "layouts/GameOverMPDialog.xml lacks the Animotion GameOverMPDialog/WinPlayerFX2"},
      {"core/ResourceSets.xml", "<Include ResType=\"SeqPool\" Path=\"Comix\"/>", "",
       "comic Stage4Ending draws ui/comixscreens/bg_night outside ComixScreen"},
      {"game/AISettings.xml", "RubberBallControl=\"25\"", "", "AISettings block 1 lacks RubberBallControl"},
      {"game/AISettings.xml", "RocketMinSteps=\"1\" RocketMaxSteps=\"2\"",
       "RocketMinSteps=\"3\" RocketMaxSteps=\"2\"",
       "AISettings block 2 has more RocketMinSteps than RocketMaxSteps"},
      {"game/Players.xml", "Name=\"Барон Страйк\" Avatar=\"7\" Ball=\"5\" Skill=\"2\"",
       "Name=\"Барон Страйк\" Avatar=\"7\" Ball=\"5\" Skill=\"3\"", "no AISettings block for skill 3"},
      {"core/Sounds.xml", "<Sound Name=\"GetTrophy\"", "<Sound Name=\"Trophy\"", "no sound GetTrophy"},
      {"game/Players.xml", "Name=\"Agility\" Pivot=\"48 48\" Title=",
       "Name=\"Agility\" Pivot=\"48 48\" Titel=", "trophy Agility has no title or description"},
      {"game/Players.xml", "Thumb=\"ui/ballthumbs/ball4\"", "Thumb=\"ui/ballthumbs/ball9\"",
       "ball texture models/items/ball_textures/ball4 names missing thumb ui/ballthumbs/ball9"},
      {"game/Players.xml", "OnStage=\"3\"", "OnStage=\"1\"",
       "ball texture models/items/ball_textures/ball4 has a bad OnStage"},
      {"core/Art.xml", "Path=\"textures/photos\" DontPack=\"1\"", "Path=\"textures/photos\"",
       "the photo placeholders share a texture"},
      {"core/Art.xml", "Path=\"ui/ballthumbs\"", "Path=\"ui/thumbs\"", "level 0 lacks ui/ballthumbs/ball1"},
      {"core/ResourceSets.xml", "<ResourceSet Name=\"Level02\">",
       "<ResourceSet Name=\"Level02\"><Exclude ResType=\"Font\" Path=\"18px\"/>", "level 1 lacks font 18px"},
      {"core/GameScreen.xml", "<Widget Name=\"Exit2\"", "<Widget Name=\"Exit\"",
       "no game screen widget GameMenuDialog/Exit2"},
      {"core/GameScreen.xml", "<Widget Name=\"ThrowForce\" Type=\"VerticalBar\"",
       "<Widget Name=\"ThrowForce\" Type=\"Image\"",
       "game screen widget ThrowForce is Image, not VerticalBar"},
      {"core/GameScreen.xml", "<Widget Name=\"GameScreen\" Type=\"GameScreen\" Width=\"800\" Height=\"600\">",
       "<Widget Name=\"GameScreen\" Type=\"GameScreen\" Width=\"800\" Height=\"600\"><ShowEffect "
       "Type=\"DissolveEffect\"/>",
       "the game screen's effect blocks"},
      {"core/GameScreen.xml", "<Widget Name=\"OptionsDialog\" Type=\"OptionsDialog\"",
       "<Widget Name=\"OptionsDialogs\" Type=\"OptionsDialog\"", "no game screen widget OptionsDialog"},
      {"core/GameScreen.xml", "ui/gamescreen/force_full", "ui/gamescreen/force_fill",
       "the force bar's Full strip is missing"},
      {"core/Sounds.xml", "<Track Name=\"SeaLoop\"", "<Sound Name=\"SeaLoop\"",
       "level 1 plays no configured track"},
      {"core/GameScreen.xml", "<Widget Name=\"Lerp\" Type=\"CheckBox\"",
       "<Widget Name=\"Lerp\" Type=\"Button\"",
       "game screen widget SequenceViewer/Lerp is Button, not CheckBox"},
      {"core/GameScreen.xml", "<Widget Name=\"SeqTitle\"", "<Widget Name=\"Title\"",
       "no game screen widget SequenceViewer/SeqTitle"},
      {"core/GameScreen.xml", "Width=\"256\" Height=\"256\" Visible=\"0\"", "Width=\"256\" Height=\"256\"",
       "the sequence viewer shows from the start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Problem);
    // Asked for anew in each case, so that a case is meant to differ from the shipped data by its
    // own edit alone.
    const fs::path copy = testsupport::CopyOfShippedData("lacking");
    Replace(copy / c.File, c.What, c.With);
    const std::vector<std::string> problems = Problems(copy);
    // Searches for the expected line instead of comparing the list, as one edit can break several
    // rules. Excluding the pool Interface is used twice: for Level03 the case expects the line
    // about an overlay picture, for Level02 the one about the selection picture. On failure the
    // full list is printed.
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.Problem), problems.end())
        << ::testing::PrintToString(problems);
  }
}

}  // namespace
