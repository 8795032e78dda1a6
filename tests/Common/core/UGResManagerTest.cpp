/*
 * Tests the resource manager with fake resource classes that log their creation and destruction to
 * gEvents, so the order of loading and freeing can be compared as plain lists. The fixture swaps
 * the global class registry for the fakes, and most tests build a manager from the shared XML in
 * kConfig. A set name is resolved to a list of class and Id pairs; activating the set then frees
 * what it lacks, keeps what is already loaded and creates the rest. Tests clear gEvents before the
 * step they examine, since the log keeps growing across calls.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGTexture.h"
#include "UGUtils.h"
#include "UGXML.h"

namespace {

// What the fake resources did, in order: "+Id" created, "-Id" freed.
std::vector<std::string> gEvents;

// Stands in for a real resource and is steered by XML attributes: Cached="1" makes it heed the
// abort flag, and Fails makes its constructor raise the given text.
class TFakeRes : public TGResource {
 public:
  TFakeRes(const TGResContextRec& C, const IGXMLNodePtr& N) : TGResource(C, N) {
    // Both checks come before the event is logged. A constructor that throws never gets its
    // destructor run, so an aborted or failed resource leaves neither a "+" nor a "-" entry.
    if (N->GetStringDef("Cached", "") == "1") UGResource::CheckAbort(C);
    if (N->HasAttribute("Fails")) UGUtils::RaiseError("TFakeRes.Create", N->GetString("Fails"));
    gEvents.push_back("+" + Id);
  }
  ~TFakeRes() override {
    gEvents.push_back("-" + Id);
    // A resource may still reach the manager while it is freed: the manager
    // lists only live resources then.
    for (int32_t i = 0; i < Context.Manager->Count(); ++i)
      EXPECT_NE(Context.Manager->GetResource(i), nullptr) << "while freeing " << Id;
  }
};

// Defines a fake class together with its registry entry, whose parent is the entry of the C++
// base. Type checks by entry therefore follow the C++ inheritance, for example ImageFont to Font
// to FakeBase.
#define FAKE_RES(Name, Base, TypeText)                                  \
  class Name : public Base {                                            \
   public:                                                              \
    using Base::Base;                                                   \
    static const TGResourceClass Class;                                 \
    const TGResourceClass& ClassType() const override { return Class; } \
  };                                                                    \
  const TGResourceClass Name::Class{TypeText, &Base::Class, &CreateResourceFromXML<Name>};

// Written out by hand because its registry parent is TGResource, while its C++ base TFakeRes
// declares no entry of its own.
class TFakeBase : public TFakeRes {
 public:
  using TFakeRes::TFakeRes;
  static const TGResourceClass Class;
  const TGResourceClass& ClassType() const override { return Class; }
};
const TGResourceClass TFakeBase::Class{"FakeBase", &TGResource::Class, &CreateResourceFromXML<TFakeBase>};

FAKE_RES(TFakePool, TFakeBase, "SeqPool")
FAKE_RES(TFakeBigPool, TFakePool, "BigPool")
FAKE_RES(TFakeFont, TFakeBase, "Font")
FAKE_RES(TFakeSysFont, TFakeFont, "SysFont")
FAKE_RES(TFakeImageFont, TFakeFont, "ImageFont")
FAKE_RES(TFakeModel, TFakeBase, "Model")

const char* kConfig = R"(<CoreConfig>
  <IgnoreMips Texture="sky.png"/><IgnoreMips Texture="lane.png"/><IgnoreMips Texture="sky.png"/>
  <Resource Type="SeqPool" Id="menu.bg"/>
  <Resource Type="Font" Id="f.main"/>
  <Resource Type="SysFont" Id="f.sys"/>
  <Resource Type="SeqPool" Id="menu.fx"/>
  <Resource Type="ImageFont" Id="f.img"/>
  <Resource Type="Model" Id="shared"/>
  <Resource Type="SeqPool" Id="shared"/>
  <Resource Type="BigPool" Id="Photos"/>
  <Resource Type="SeqPool" Id="lvl.a" Cached="1"/>
  <Resource Type="SeqPool" Id="lvl.b"/>
  <Resource Type="Model" Id="lvl.ball"/>
  <Resource Type="Model" Id="broken" Fails="disk on fire"/>
  <ResourceSet Name="Menu">
    <Exclude ResType="ImageFont"/>
    <Include ResType="SeqPool" Path="menu."/>
    <Include ResType="Font"/>
    <Include ResType="SeqPool" Path="menu.bg"/>
  </ResourceSet>
  <ResourceSet Name="Dup"><Include ResType="Font"/></ResourceSet>
  <ResourceSet Name="Dup"><Include ResType="SysFont"/></ResourceSet>
  <ResourceSet Name="Shared"><Include ResType="FakeBase" Path="shared"/></ResourceSet>
  <ResourceSet Name="Level">
    <Include ResType="SeqPool" Path="lvl."/><Include ResType="SysFont"/><Include ResType="Model" Path="lvl."/>
  </ResourceSet>
  <ResourceSet Name="Menu2">
    <Include ResType="SeqPool" Path="menu.bg"/><Include ResType="SeqPool" Path="lvl.b"/>
    <Include ResType="Font" Path="f.main"/><Include ResType="BigPool"/>
  </ResourceSet>
  <ResourceSet Name="Models"><Include ResType="Model" Path="shared"/></ResourceSet>
  <ResourceSet Name="Broken"><Include ResType="Model"/></ResourceSet>
  <ResourceSet Name="Empty"/>
</CoreConfig>)";

// The registry is global, so SetUp saves and empties it before adding the fakes, which use plain
// type names such as "Font". TearDown puts the saved list back for other tests in the same
// program.
class ResManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = UGResource::ResourceClasses();
    UGResource::ResourceClasses().clear();
    for (const TGResourceClass* c :
         {&TFakePool::Class, &TFakeBigPool::Class, &TFakeFont::Class, &TFakeSysFont::Class,
          &TFakeImageFont::Class, &TFakeModel::Class, &TFakeBase::Class})
      UGResource::RegisterResourceClass(*c);
    gEvents.clear();
  }
  void TearDown() override { UGResource::ResourceClasses() = FSaved; }

  static TGResContextRec ContextFor(const std::string& Xml) {
    TGResContextRec c;
    c.Config = UGXML::LoadXML(Xml);
    return c;
  }
  // Gives each item as "Type:Id", with the type of the resource itself and not that of the Include
  // that matched it.
  static std::vector<std::string> Ids(const std::vector<TGResourceSetItemRec>& Items) {
    std::vector<std::string> r;
    for (const auto& it : Items) r.push_back(std::string(it.Class->TypeName) + ":" + it.Id);
    return r;
  }
  static std::vector<std::string> Loaded(const TGResManager& M) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < M.Count(); ++i) r.push_back(M.GetResource(i)->Id);
    return r;
  }
  // Returns the message of a TMyException, or a fixed text when nothing was raised, so a missing
  // error fails the comparison. Other exception types pass through to the test framework.
  template <class F>
  static std::string ErrorOf(F&& Fn) {
    try {
      Fn();
    } catch (const TMyException& e) {
      return e.what();
    }
    return "(no error)";
  }

  std::vector<const TGResourceClass*> FSaved;
};

using V = std::vector<std::string>;

TEST_F(ResManagerTest, RegistryTakesFirstExactNameAndWalksParents) {
  // Static because the registry stores pointers and keeps this one until TearDown, after the test
  // body has ended.
  static const TGResourceClass second{"Font", &TGResource::Class, &CreateResourceFromXML<TGResource>};
  UGResource::RegisterResourceClass(second);
  EXPECT_EQ(&TGResource::ResolveClass("Font"), &TFakeFont::Class);
  EXPECT_EQ(ErrorOf([] { TGResource::ResolveClass("font"); }),
            "TGResource.ResolveClass: Resource type \"font\" not registered");
  EXPECT_TRUE(TFakeImageFont::Class.InheritsFrom(TFakeFont::Class));
  EXPECT_TRUE(TFakeImageFont::Class.InheritsFrom(TGResource::Class));
  EXPECT_FALSE(TFakeFont::Class.InheritsFrom(TFakeSysFont::Class));
  EXPECT_TRUE(TFakeBigPool::Class.InheritsFrom("SeqPool"));
  EXPECT_FALSE(TFakeFont::Class.InheritsFrom("SeqPool"));
}

TEST_F(ResManagerTest, SetBuilding) {
  // Items come out in the order of the Include entries and, within one, in the order of the
  // Resource entries. For "Menu" that puts both pools before the fonts, although f.main stands
  // before menu.fx in the XML.
  TGResManager m(ContextFor(kConfig));
  // Prefix and derived types, the duplicate Include, the Exclude written first.
  EXPECT_EQ(Ids(m.UpdateResources("Menu")),
            (V{"SeqPool:menu.bg", "SeqPool:menu.fx", "Font:f.main", "SysFont:f.sys"}));
  // The last of equal set names counts.
  EXPECT_EQ(Ids(m.UpdateResources("Dup")), (V{"SysFont:f.sys"}));
  // Equal Ids of different classes are different items.
  EXPECT_EQ(Ids(m.UpdateResources("Shared")), (V{"Model:shared", "SeqPool:shared"}));
  EXPECT_TRUE(m.UpdateResources("Empty").empty());
  EXPECT_EQ(ErrorOf([&] { m.UpdateResources("menu"); }),
            "TGResManager.UpdateResources: ResourceSet \"menu\" not found");
}

TEST_F(ResManagerTest, UnregisteredTypesAreErrors) {
  // Set "S" wants only fonts, yet it fails on "Sound", because each Resource entry's type is
  // resolved while matching. Set "T" fails on its own Include type first, and "E" has no Include,
  // so nothing is resolved.
  TGResManager m(ContextFor(R"(<C><Resource Type="Font" Id="a"/><Resource Type="Sound" Id="b"/>
    <ResourceSet Name="S"><Include ResType="Font"/></ResourceSet>
    <ResourceSet Name="T"><Include ResType="Sprite"/></ResourceSet><ResourceSet Name="E"/></C>)"));
  EXPECT_EQ(ErrorOf([&] { m.UpdateResources("S"); }),
            "TGResource.ResolveClass: Resource type \"Sound\" not registered");
  EXPECT_EQ(ErrorOf([&] { m.UpdateResources("T"); }),
            "TGResource.ResolveClass: Resource type \"Sprite\" not registered");
  EXPECT_NO_THROW(m.SetResourceSet("E"));
}

TEST_F(ResManagerTest, ActivationKeepsFreesAndCreatesInOrder) {
  TGResManager m(ContextFor(kConfig));
  m.SetResourceSet("Menu");
  EXPECT_EQ(gEvents, (V{"+menu.bg", "+menu.fx", "+f.main", "+f.sys"}));
  gEvents.clear();
  m.SetResourceSet("Menu");  // the active set again: nothing
  EXPECT_TRUE(gEvents.empty());

  // The two sets share menu.bg and f.main. Those stay loaded and keep their places at the front,
  // the others are freed before anything is created, and new resources are appended.
  m.SetResourceSet("Menu2");
  EXPECT_EQ(gEvents, (V{"-menu.fx", "-f.sys", "+lvl.b", "+Photos"}));
  EXPECT_EQ(Loaded(m), (V{"menu.bg", "f.main", "lvl.b", "Photos"}));
  EXPECT_EQ(m.GetResourceSet(), "Menu2");
  gEvents.clear();

  m.SetResourceSet("Menu");  // back: only what the other set lacked
  EXPECT_EQ(gEvents, (V{"-lvl.b", "-Photos", "+menu.fx", "+f.sys"}));
  EXPECT_EQ(Loaded(m), (V{"menu.bg", "f.main", "menu.fx", "f.sys"}));
  // Lookup by a base class finds a derived resource, but asking for SysFont does not find the
  // plain Font f.main.
  EXPECT_EQ(m.GetItem(TFakeFont::Class, "f.sys")->TypeName(), "SysFont");
  EXPECT_EQ(&m.Get<TFakeFont>("f.main"), m.GetResource(1));
  EXPECT_EQ(ErrorOf([&] { m.GetItem(TFakeSysFont::Class, "f.main"); }),
            "TGResManager.GetItem: SysFont \"f.main\" not found");
  // Four resources are loaded, so 4 is the first index past the end.
  EXPECT_THROW(m.GetResource(4), std::out_of_range);
  EXPECT_THROW(m.GetResource(-1), std::out_of_range);
  gEvents.clear();
}

TEST_F(ResManagerTest, LoadedResourceOfOtherClassWithSameIdStays) {
  TGResManager m(ContextFor(kConfig));
  // The set lists two items with this Id, but once the Model is loaded the pool counts as present
  // and is not created.
  m.SetResourceSet("Shared");  // creates Model "shared"; the pool "shared" has the same Id
  EXPECT_EQ(Loaded(m), (V{"shared"}));
  EXPECT_EQ(ErrorOf([&] { m.GetItem(TFakePool::Class, "shared"); }),
            "TGResManager.GetItem: SeqPool \"shared\" not found");
  gEvents.clear();
  m.SetResourceSet("Models");
  EXPECT_TRUE(gEvents.empty());
}

TEST_F(ResManagerTest, AbortSkipsCachedResourcesAndOtherErrorsPass) {
  TGResManager m(ContextFor(kConfig));
  // Only lvl.a has Cached="1", so it alone is left out; the abort ends that one resource and
  // loading goes on with the next.
  m.SetAbort(true);
  m.SetResourceSet("Level");
  EXPECT_EQ(Loaded(m), (V{"lvl.b", "f.sys", "lvl.ball"}));
  EXPECT_TRUE(m.GetResource(0)->Context.Abort);
  EXPECT_EQ(m.GetResource(0)->Context.Manager, &m);
  m.SetAbort(false);
  // Activating the active set again does nothing, so the empty set is activated in between to free
  // everything and have "Level" built anew.
  m.SetResourceSet("Empty");
  m.SetResourceSet("Level");
  EXPECT_EQ(Loaded(m), (V{"lvl.a", "lvl.b", "f.sys", "lvl.ball"}));
  EXPECT_FALSE(m.GetResource(0)->Context.Abort);

  gEvents.clear();
  EXPECT_EQ(ErrorOf([&] { m.SetResourceSet("Broken"); }), "TFakeRes.Create: disk on fire");
  // lvl.ball belongs to both sets and stays. "shared" is created before "broken" raises, and it is
  // not freed again when the error leaves SetResourceSet.
  EXPECT_EQ(gEvents, (V{"-lvl.a", "-lvl.b", "-f.sys", "+shared"}));
}

TEST_F(ResManagerTest, Set32BitReloadsPoolsButPhotos) {
  TGResManager m(ContextFor(kConfig));
  m.Set32Bit(true);  // no active set: only the flag
  EXPECT_TRUE(m.Is32Bit());
  m.SetResourceSet("Menu2");
  gEvents.clear();
  m.Set32Bit(true);
  EXPECT_TRUE(gEvents.empty());
  // Only a changed value reloads. The pools are freed and created again, which moves them behind
  // the font, while Photos stays although BigPool derives from SeqPool.
  m.Set32Bit(false);
  EXPECT_FALSE(m.Is32Bit());
  EXPECT_EQ(gEvents, (V{"-menu.bg", "-lvl.b", "+menu.bg", "+lvl.b"}));
  EXPECT_EQ(Loaded(m), (V{"f.main", "Photos", "menu.bg", "lvl.b"}));
}

TEST_F(ResManagerTest, DestructionFreesInLoadOrder) {
  {
    TGResManager m(ContextFor(kConfig));
    m.SetResourceSet("Menu");
    gEvents.clear();
  }
  EXPECT_EQ(gEvents, (V{"-menu.bg", "-menu.fx", "-f.main", "-f.sys"}));
}

TEST_F(ResManagerTest, NeedMipsAndContext) {
  TGResContextRec c = ContextFor(kConfig);
  c.Abort = true;
  // Just a distinct address to compare; it points to no device and must not be dereferenced.
  c.Device = reinterpret_cast<TGGraphicsDevice*>(&c);
  TGResManager m(c);
  EXPECT_EQ(m.Context().Manager, &m);
  // The manager replaces the caller's Abort and Manager values with its own but takes over Device.
  EXPECT_FALSE(m.Context().Abort);
  EXPECT_EQ(m.Context().Device, c.Device);
  EXPECT_FALSE(m.NeedMips("sky.png"));
  EXPECT_FALSE(m.NeedMips("lane.png"));
  // Names are compared with case, so "Sky.png" does not match the ignored "sky.png"; a name that
  // is not listed, even an empty one, needs mips.
  EXPECT_TRUE(m.NeedMips("Sky.png"));
  EXPECT_TRUE(m.NeedMips(""));
}

TEST_F(ResManagerTest, AdjustFormatTable) {
  using enum TGPixelFormat;
  TGResManager m(ContextFor("<C/>"));
  struct Row {
    TGPixelFormat requested, at16, at32;
  };
  // At 16 bits the 32-bit formats shrink and the 16-bit ones stay as requested. At 32 bits each
  // format widens to A8R8G8B8 if it has alpha, else to X8R8G8B8, so pfA1R5G5B5 becomes pfA8R8G8B8.
  const Row rows[] = {
      {pfA8R8G8B8, pfA4R4G4B4, pfA8R8G8B8}, {pfA4R4G4B4, pfA4R4G4B4, pfA8R8G8B8},
      {pfA1R5G5B5, pfA1R5G5B5, pfA8R8G8B8}, {pfX8R8G8B8, pfR5G6B5, pfX8R8G8B8},
      {pfX1R5G5B5, pfX1R5G5B5, pfX8R8G8B8}, {pfR5G6B5, pfR5G6B5, pfX8R8G8B8},
  };
  for (bool is32 : {false, true}) {
    // No set is active, so this changes the flag without loading anything.
    m.Set32Bit(is32);
    for (const Row& r : rows)
      EXPECT_EQ(m.AdjustFormat(r.requested), is32 ? r.at32 : r.at16)
          << UGGraphicsDevice::PixelFormatName(r.requested) << (is32 ? " at 32 bits" : " at 16 bits");
    EXPECT_EQ(ErrorOf([&] { m.AdjustFormat(static_cast<TGPixelFormat>(kPixelFormatCount)); }),
              "TGResManager.AdjustFormat failed");
  }
}

}  // namespace
