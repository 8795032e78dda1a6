// The game world's test rig: the game data on the recording back end (or on
// GL over a window of the caller's) over a fixture configuration that loads
// the generated quibb, seagull, penguin, bear, ball, corpse-cleaner and
// bonus-pickup models with their textures (the ball's textures, spring and
// flare frames, the pickups' icons too),
// the recording sound engine in place of the silent one, the fixture
// sequences (or the shipped ones), the program's random generator seeded,
// and an ODE world and hash space stepped as the match steps them.
// Header-only and free of GoogleTest, so the benchmarks use it too; only
// programs that hold the physics library (ODEEnvironment, or the benchmark's
// own ODELibraryGuard) may make one.
#pragma once
#include <ode/ode.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "DataFolder.h"
#include "GameDataRig.h"
#include "ODEClasses.h"
#include "RecordingSound.h"
#include "UAnimSequences.h"
#include "UGModel.h"
#include "UGXML.h"
#include "UGameData.h"

namespace testsupport {

// The build folder: known to the test programs, beside a benchmark's folder.
inline std::filesystem::path BuildFolder() {
#ifdef ZV_BINARY_DIR
  return ZV_BINARY_DIR;
#else
  return (std::filesystem::path(platform::ExecutableFolder()) / "..").lexically_normal();
#endif
}

// Every sequence name the game plays, at 25 frames a second, with the frame
// ranges of the generated quibb's animation set.
inline std::string ShippedSequencesText() {
  std::ifstream in(BuildFolder() / "data/game/AnimationSequences.xml", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A small table of sequences for the quibb tests: a held pose, a loop, a
// one-shot of one second and the flags.
inline const std::string kFixtureSequences = R"(<AnimationSequences Fps="25">
  <Sequence Name="RagdollInit" Start="0"/>
  <Sequence Name="Idle" Start="10" End="60" Loop="10"/>
  <Sequence Name="Shield" Start="70"><Attr Name="DrawShield"/></Sequence>
  <Sequence Name="Flag" Start="80"><Attr Name="DrawFlag"/></Sequence>
  <Sequence Name="Mouth" Start="90"/>
  <Sequence Name="JumpLooped" Start="100" End="120" Loop="100"/>
  <Sequence Name="Tease1" Start="200" End="225"/>
  <Sequence Name="Tease3" Start="250" End="290"/>
</AnimationSequences>)";

inline constexpr int kWorldMaxContacts = 4;

// The friction contacts of one touching pair (or body and scene), made in
// World into Contacts; bodies joined by a joint do not collide.
inline void AddFrictionContacts(dWorldID World, dJointGroupID Contacts, dGeomID A, dGeomID B) {
  dBodyID ba = dGeomGetBody(A), bb = dGeomGetBody(B);
  if (!ba && !bb) return;
  if (ba && bb && dAreConnected(ba, bb)) return;
  dContact c[kWorldMaxContacts] = {};
  const int n = dCollide(A, B, kWorldMaxContacts, &c[0].geom, int(sizeof(dContact)));
  for (int i = 0; i < n; ++i) {
    c[i].surface.mode = dContactSoftCFM;
    c[i].surface.mu = 1;
    c[i].surface.soft_cfm = 0.001;
    dJointAttach(dJointCreateContact(World, Contacts, &c[i]), ba, bb);
  }
}

struct WorldRig {
  static constexpr int kMaxContacts = kWorldMaxContacts;
  GameDataRig Data;
  std::unique_ptr<TGameData> Game;
  std::shared_ptr<RecordingSoundEngine> Sound = std::make_shared<RecordingSoundEngine>();
  std::unique_ptr<TAnimSequenceManager> Sequences;
  TODEWorld World;
  TODESpaceHash Space{nullptr};
  TODEJointGroup Contacts{0};

  // Dir gets the configuration and a copy of the generated models.
  explicit WorldRig(const std::filesystem::path& Dir, const std::string& SequencesXml = kFixtureSequences,
                    uint32_t Seed = 7, SDL_Window* Window = nullptr)
      : Data(Dir) {
    namespace fs = std::filesystem;
    fs::copy(BuildFolder() / "data/models", Dir / "models",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const char* gfx : {"gfx/models", "gfx/textures", "gfx/effects/rocket_flare"}) {
      fs::create_directories(Dir / gfx);
      fs::copy(BuildFolder() / "data" / gfx, Dir / gfx,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    const std::string root = (Dir / "").string();
    std::string balls;
    for (const char* path :
         {"items/items_ball_blue", "items/items_ball_rubber", "items/items_rocket", "items/dice",
          "items/items_perchatka_right", "items/items_perchatka_left", "corpse_cleaner",
          "bonus/bonus_ball_solid", "bonus/bonus_medalka", "bonus/bonus_ball_trans"}) {
      const std::string id = std::filesystem::path(path).filename().string();
      balls +=
          "<Resource Id=\"" + id + "\" Type=\"Model\" Root=\"" + root + "\" Path=\"models/" + path + ".x\"/>";
    }
    std::string dirs;
    for (const char* dir : {"models/items/ball_textures", "textures", "effects/rocket_flare", "models/bonus",
                            "models/bonus/good", "models/bonus/bad"})
      dirs += "<SeqDir Root=\"" + root + "gfx\" Path=\"" + dir + "\" DontPack=\"1\"/>";
    std::ofstream(Dir / "CoreConfig.xml", std::ios::binary)
        << "<CoreConfig SoundsEnabled=\"0\" RegistryKey=\"" + Data.Key +
               "\">"
               "<Resource Id=\"quibb\" Type=\"Model\" Root=\"" +
               root +
               "\" Path=\"models/quibb/quibb.x\"/>"
               "<Resource Id=\"chaika\" Type=\"Model\" Root=\"" +
               root +
               "\" Path=\"models/chaika.x\"/>"
               "<Resource Id=\"items_ball_sand\" Type=\"Model\" Root=\"" +
               root +
               "\" Path=\"models/items/items_ball_sand.x\"/>"
               "<Resource Id=\"penguin\" Type=\"Model\" Root=\"" +
               root +
               "\" Path=\"models/penguin.x\"/>"
               "<Resource Id=\"bear\" Type=\"Model\" Root=\"" +
               root + "\" Path=\"models/bear.x\"/>" + balls +
               "<Resource Id=\"ModelTextures\" Type=\"SeqPool\" PixelFormat=\"A8R8G8B8\">"
               "<SeqDir Root=\"" +
               root +
               "gfx\" Path=\"models\" DontPack=\"1\"/>"
               "<SeqDir Root=\"" +
               root +
               "gfx\" Path=\"models/quibb\" DontPack=\"1\"/>"
               "<SeqDir Root=\"" +
               root + "gfx\" Path=\"models/items\" DontPack=\"1\"/>" + dirs +
               "</Resource>"
               "<ResourceSet Name=\"MenuScreen\"><Include ResType=\"SeqPool\"/><Include ResType=\"Model\"/>"
               "</ResourceSet></CoreConfig>";
    Game = Window ? Data.StartOn(Window) : Data.Start();
    Game->Sound = Sound;
    Game->Resources->SetResourceSet("MenuScreen");
    Game->Resources->Activate();
    Sequences = std::make_unique<TAnimSequenceManager>(*UGXML::LoadXML(SequencesXml));
    UGUtils::RandSeed(Seed);
    dRandSetSeed(Seed);
    World.SetGravity(0, 0, -90);
    dWorldSetQuickStepNumIterations(World.ID(), 20);
  }
  ~WorldRig() { Contacts.Empty(); }
  WorldRig(const WorldRig&) = delete;
  WorldRig& operator=(const WorldRig&) = delete;

  TGModel& Model(const std::string& Id = "quibb") const { return Game->Resources->GetModel(Id); }

  // One physics step of Dt: every touching pair of bodies (and body and
  // scene) gets friction contacts; bodies joined by a joint do not collide.
  void Step(int Steps = 1, dReal Dt = 0.01) {
    for (int i = 0; i < Steps; ++i) {
      Space.Collide(this, &NearCallback);
      dWorldQuickStep(World.ID(), Dt);
      Contacts.Empty();
    }
  }

  static void NearCallback(void* Data, dGeomID A, dGeomID B) {
    auto& rig = *static_cast<WorldRig*>(Data);
    AddFrictionContacts(rig.World.ID(), rig.Contacts.ID(), A, B);
  }
};

}  // namespace testsupport
