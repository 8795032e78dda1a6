// The physics layer's costs: the state of 220 bodies (a match's quibbs,
// ball and gloves) read and written through the game bodies against the
// same raw ODE calls (the ratio should stay near 1), the Euler-quaternion
// round trip of a body and a capsule, the collision mesh of a 50k-vertex
// model, and the debug shapes drawn on the recording back end (our side of
// the device only).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "DeviceRigs.h"
#include "ODEClasses.h"
#include "ODELibraryGuard.h"
#include "UDebugPrimitives.h"
#include "UGModel.h"
#include "UODEWrapper.h"
#include "XFile.h"
#include "XModelWriter.h"

namespace {

ODELibraryGuard& Physics() {
  static ODELibraryGuard guard;
  return guard;
}

constexpr int kBodies = 220;

struct Bodies {
  TODEWorld World;
  std::vector<std::unique_ptr<TBox>> Items;
  Bodies() {
    for (int i = 0; i < kBodies; ++i) {
      Items.push_back(std::make_unique<TBox>(World, nullptr, 1, TGVector3{1, 1, 1}, true));
      Items.back()->SetPosition(TGVector3{float(i), 0, 1});
      Items.back()->SetRotation({0, float(i), 0});
    }
  }
};

// One pass over every body: position, rotation and both velocities read,
// nudged and written back, through the game body.
void GamePass(Bodies& B) {
  for (auto& body : B.Items) {
    TGVector3 p = body->GetPosition();
    TGQuaternion q = body->GetQuaternion();
    TGVector3 v = body->GetLinearVel(), w = body->GetAngularVel();
    p.Z += 1e-6f;
    v.X += 1e-6f;
    w.Y += 1e-6f;
    body->SetPosition(p);
    body->SetQuaternion(q);
    body->SetLinearVel(v);
    body->SetAngularVel(w);
  }
}

// The same through the raw calls, converting to and from floats as the
// game's code would.
void RawPass(Bodies& B) {
  for (auto& body : B.Items) {
    const dBodyID id = body->ID();
    const dReal* pp = dBodyGetPosition(id);
    const dReal* qq = dBodyGetQuaternion(id);
    const dReal* vv = dBodyGetLinearVel(id);
    const dReal* ww = dBodyGetAngularVel(id);
    float p[3] = {float(pp[0]), float(pp[1]), float(pp[2])};
    const float q[4] = {float(qq[0]), float(qq[1]), float(qq[2]), float(qq[3])};
    float v[3] = {float(vv[0]), float(vv[1]), float(vv[2])};
    float w[3] = {float(ww[0]), float(ww[1]), float(ww[2])};
    p[2] += 1e-6f;
    v[0] += 1e-6f;
    w[1] += 1e-6f;
    dBodySetPosition(id, p[0], p[1], p[2]);
    const dQuaternion dq = {q[0], q[1], q[2], q[3]};
    dBodySetQuaternion(id, dq);
    dBodySetLinearVel(id, v[0], v[1], v[2]);
    dBodySetAngularVel(id, w[0], w[1], w[2]);
  }
}

void BM_BodyStateGame(benchmark::State& State) {
  Physics();
  Bodies b;
  for (auto _ : State) {
    GamePass(b);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kBodies);
}
BENCHMARK(BM_BodyStateGame);

void BM_BodyStateRaw(benchmark::State& State) {
  Physics();
  Bodies b;
  for (auto _ : State) {
    RawPass(b);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kBodies);
}
BENCHMARK(BM_BodyStateRaw);

// Both passes in each iteration; the counter is the game's time over raw.
void BM_BodyStateRatio(benchmark::State& State) {
  Physics();
  Bodies b;
  double game = 0, raw = 0;
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    GamePass(b);
    const auto t1 = std::chrono::steady_clock::now();
    RawPass(b);
    const auto t2 = std::chrono::steady_clock::now();
    game += std::chrono::duration<double>(t1 - t0).count();
    raw += std::chrono::duration<double>(t2 - t1).count();
  }
  State.counters["game/raw"] = raw > 0 ? game / raw : 0;
}
BENCHMARK(BM_BodyStateRatio);

template <class Body>
void EulerRoundTrip(benchmark::State& State, Body& B) {
  TGVector3 a{10, 20, 30};
  for (auto _ : State) {
    B.SetRotation(a);
    a = B.GetRotation();
    benchmark::DoNotOptimize(a);
  }
}

void BM_EulerRoundTripBox(benchmark::State& State) {
  Physics();
  TODEWorld world;
  TBox box(world, nullptr, 1, {1, 1, 1}, true);
  EulerRoundTrip(State, box);
}
BENCHMARK(BM_EulerRoundTripBox);

void BM_EulerRoundTripCapsule(benchmark::State& State) {
  Physics();
  TODEWorld world;
  TODESpaceHash space(nullptr);
  TCapsule capsule(world, space, 1, 0.5f, 2, true);
  EulerRoundTrip(State, capsule);
}
BENCHMARK(BM_EulerRoundTripCapsule);

// A 250 x 200 grid of 50,000 vertices in two frames.
std::unique_ptr<TGModel> BigModel() {
  using namespace datagen;
  XMeshDef mesh;
  mesh.Name = "Grid";
  constexpr int kX = 250, kY = 200;
  for (int y = 0; y < kY; ++y)
    for (int x = 0; x < kX; ++x)
      mesh.Positions.push_back({double(x), double(y), std::sin(x * 0.1) * std::cos(y * 0.1)});
  for (int y = 0; y + 1 < kY; ++y)
    for (int x = 0; x + 1 < kX; ++x) {
      const int v = y * kX + x;
      mesh.Faces.push_back({v, v + 1, v + kX + 1});
      mesh.Faces.push_back({v, v + kX + 1, v + kX});
    }
  mesh.Materials = {"Plain"};
  mesh.FaceMaterials = {0};
  XModelDef model;
  model.Materials.push_back({"Plain", {1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, ""});
  XFrameDef child{"Lane", XTranslation({0, 0, 1}), {mesh}, {}};
  model.Frames.push_back({"Level", XIdentity(), {}, {child}});
  const std::string text = XModelText(model);
  const xfile::XFile f =
      xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "big.x");
  return std::make_unique<TGModel>(nullptr, nullptr, "models/big.x", false, f);
}

void BM_CollisionMesh50k(benchmark::State& State) {
  Physics();
  const auto model = BigModel();
  TODESpaceHash space(nullptr);
  for (auto _ : State) {
    TModelCollisionGeom geom(*model, &space);
    benchmark::DoNotOptimize(geom.ID());
  }
  State.counters["vertices"] = double(model->TotalVertices());
}
BENCHMARK(BM_CollisionMesh50k)->Unit(benchmark::kMillisecond);

struct Drawing {
  testsupport::RecordingRig Rig;
  Drawing() {
    Rig.Dev->Initialize(TGDeviceParamsRec{});
    Rig.Dev->BeginFrame();
  }
};

// A frame of 1001 boxes (a developer view of every body); per box.
void BM_DrawBox1001(benchmark::State& State) {
  Drawing d;
  for (auto _ : State) {
    for (int i = 0; i < 1001; ++i)
      UDebugPrimitives::DrawBox(*d.Rig.Dev, {float(i), 0, 0}, {1, 2, 3}, {0, float(i), 0});
    d.Rig.Rec().ClearLog();
  }
  State.SetItemsProcessed(State.iterations() * 1001);
}
BENCHMARK(BM_DrawBox1001)->Unit(benchmark::kMicrosecond);

void BM_DrawSphere(benchmark::State& State) {
  Drawing d;
  const int32_t level = int32_t(State.range(0));
  for (auto _ : State) {
    UDebugPrimitives::DrawSphere(*d.Rig.Dev, {1, 2, 3}, {0, 45, 0}, 0.3f, level);
    d.Rig.Rec().ClearLog();
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_DrawSphere)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_DrawCapsule10(benchmark::State& State) {
  Drawing d;
  for (auto _ : State) {
    UDebugPrimitives::DrawCapsule(*d.Rig.Dev, {1, 2, 3}, {0, 45, 0}, 0.5f, 2, 10);
    d.Rig.Rec().ClearLog();
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_DrawCapsule10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
