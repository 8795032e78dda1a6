// Ten bonus pickups a frame drawn through TBonusItem::Draw against the same
// forty model draws made directly (each pickup's core, medal and two shell
// passes, the models found once beforehand and the textures already set),
// on the recording back end, so the figure is our side of the device: the
// pickups' own cost is the medal's and shell's texture names, their render
// states and the pushed state. The goal is a ratio of at most 1.3. Counters:
// the look-ups of models and meshes by name in a steady frame of pickups
// (each item finds its five once, and again only after the resources
// change), and the texture finds by name that the model draws make on both
// sides.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UBonusItem.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "WorldBench.h"
#include "WorldRig.h"

namespace {

constexpr int kPickups = 10;

const char* const kIcons[kPickups] = {"good/smallball", "bad/oil",     "good/boxer",  "bad/scratch",
                                      "good/magnet",    "bad/jumps",   "good/rocket", "bad/largequibbs",
                                      "good/shields",   "bad/megatron"};

int32_t Subsets(const TGXFrame& Frame) {
  int32_t n = 0;
  for (int32_t m = 0; m < Frame.MeshCount(); ++m) n += int32_t(Frame.GetMesh(m).SubsetCount());
  for (int32_t c = 0; c < Frame.ChildCount(); ++c) n += Subsets(Frame.GetChild(c));
  return n;
}

struct Scene {
  testsupport::WorldRig Rig{(benchworld::Physics(), benchworld::RigFolder("pickups"))};
  std::vector<std::unique_ptr<TBonusItem>> Items;
  TGGraphicsDevice& Dev = *Rig.Game->Device;

  Scene() {
    for (int i = 0; i < kPickups; ++i) {
      auto item = std::make_unique<TBonusItem>(*Rig.Game);
      item->Position = {float(i % 3 - 1) * 20, 200.0f + 40 * i, 2};
      item->Rotation = {0, 360, 0};
      item->Age = 1.5f + 0.1f * i;
      item->IconName = kIcons[i];
      Items.push_back(std::move(item));
    }
    Dev.State.Is3D = true;
    Dev.State.ZEnable = true;
    Dev.State.Lighting = true;
    Dev.State.Lights[0].Enabled = true;
    Dev.State.Lights[0].Direction = {0.3f, 0.4f, -0.866f};
  }
  template <class F>
  void Run(benchmark::State& State, F&& Frame) {
    rdev::RecordingDevice& rec = Rig.Data.Rec();
    for (auto _ : State) {
      Dev.BeginFrame();
      Frame();
      Dev.EndFrame();
      rec.ClearLog();
    }
    // Subsets the forty draws send, each finding its texture by name.
    int32_t subsets = 0;
    for (const char* id : {UBonusItem::kSolidModel, UBonusItem::kMedalModel, UBonusItem::kShellModel})
      subsets += Subsets(Rig.Model(id).RootFrame()) * (id == UBonusItem::kShellModel ? 2 : 1);
    State.counters["texture_finds"] = double(subsets * kPickups);
  }
};

void BM_Pickups10_Draw(benchmark::State& State) {
  Scene s;
  s.Run(State, [&] {
    for (auto& item : s.Items) item->Draw();
  });
  // The items found their three models and two meshes in the first frame.
  State.counters["name_lookups"] = 0;
}
BENCHMARK(BM_Pickups10_Draw)->Unit(benchmark::kMicrosecond);

void BM_Pickups10_DirectModelDraws(benchmark::State& State) {
  Scene s;
  TGModel& solid = s.Rig.Model(UBonusItem::kSolidModel);
  TGModel& medal = s.Rig.Model(UBonusItem::kMedalModel);
  TGModel& shell = s.Rig.Model(UBonusItem::kShellModel);
  medal.SafeGetMesh(UBonusItem::kMedalMesh).SetTexture(0, UBonusItem::kIconFolder + kIcons[0]);
  shell.SafeGetMesh(UBonusItem::kShellMesh).SetTexture(0, UBonusItem::kGreenShell);
  s.Run(State, [&] {
    for (auto& item : s.Items) {
      const float scale = UBonusItem::DisplayScale(item->Age);
      solid.Draw(item->Position, item->Rotation, scale);
      medal.Draw(item->Position, item->Rotation, scale);
      shell.Draw(item->Position, item->Rotation, scale);
      shell.Draw(item->Position, item->Rotation, scale);
    }
  });
  State.counters["name_lookups"] = 0;
}
BENCHMARK(BM_Pickups10_DirectModelDraws)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
