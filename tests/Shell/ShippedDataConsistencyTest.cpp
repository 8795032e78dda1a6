// The shipped configuration holds together: every widget type of a layout
// is registered and its style exists, every picture a layout or style names
// lies in a pool folder, every sound a style names is configured and its
// file is there, and every fixed name the code looks up is present (the
// particle looks among them, each one readable). A copy lacking one of
// them fails, naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UGConfigProcessor.h"
#include "UGWidget.h"
#include "UGameData.h"
#include "UParticleClasses.h"
#include "UParticleWidget.h"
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
  for (const IGXMLNodePtr& r : Items(*core, "Resource")) fonts.insert(r->GetString("Id"));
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
  // The particle widgets' looks, each one that reads, and the stars they draw.
  for (const char* name : UParticleWidget::kDescriptorNames) {
    IGXMLNodePtr found;
    for (const IGXMLNodePtr& d : Items(*game, "ParticleDescriptor"))
      if (!found && d->GetStringDef("Name", "") == name) found = d;
    if (!found) {
      out.push_back(std::string("no particle descriptor ") + name);
      continue;
    }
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
      {"game/ParticleDescriptors.xml", "Name=\"TrailSparkle\"", "Name=\"Trail\"",
       "no particle descriptor TrailSparkle"},
      {"game/ParticleDescriptors.xml", "<Scale><Key T=\"0\" V=\"1\"/><Key T=\"1\" V=\"0,5\"/></Scale>", "",
       "TParticleDesc.Create: ParticleDescriptor \"Orange\": element \"Scale\" is missing"},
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
