// The rack in the physics step: ten quibbs and a ball on an 800-triangle lane
// stepped 100 times as the match steps them (the ball's Step, ApplyForces,
// one minimal near callback, QuickStep with 20 iterations), standing and all
// fallen, against the same bodies, geoms, joints and callback made with raw
// ODE calls in a second world (the ratio should stay near 1). The frame of
// ten quibbs on the recording back end: Update and Draw whole, then by stage
// (posing, bodies from the pose, skinning, drawing). And one ball step with
// electric arcs at full strength among 1000 live particles.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "ODELibraryGuard.h"
#include "UBall.h"
#include "UGModel.h"
#include "UParticleClasses.h"
#include "UQuibb.h"
#include "USimpleParticles.h"
#include "WorldBench.h"
#include "WorldRig.h"
#include "XFile.h"
#include "XModelWriter.h"

namespace {

using benchworld::Physics;

std::filesystem::path RigFolder() {
  return benchworld::RigFolder("rack");
}

// A 20 x 20 grid of quads, two triangles each: 800 triangles, 100 x 400.
std::unique_ptr<TGModel> LaneModel() {
  using namespace datagen;
  XMeshDef m;
  m.Name = "Lane";
  // The 21 x 21 points span x from -50 to 50 and y from -100 to 300, one row of 21 after another,
  // which the index sums below rely on.
  for (int y = 0; y <= 20; ++y)
    for (int x = 0; x <= 20; ++x) m.Positions.push_back({x * 5.0 - 50, y * 20.0 - 100, 0});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // The quad's lowest corner; a row holds 21 points, so the one above is a + 21. At x = 1, y =
      // 1, a is 22 and the triangles are (22, 23, 44) and (22, 44, 43), both counter-clockwise
      // seen from +Z.
      const int a = y * 21 + x;
      m.Faces.push_back({a, a + 1, a + 22});
      m.Faces.push_back({a, a + 22, a + 21});
    }
  m.Materials = {"Wood"};
  m.FaceMaterials = {0};
  XModelDef def;
  def.Materials.push_back({"Wood", {1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, ""});
  def.Frames.push_back({"Lane", XIdentity(), {m}, {}});
  const std::string text = XModelText(def);
  const xfile::XFile f =
      xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "lane.x");
  return std::make_unique<TGModel>(nullptr, nullptr, "models/lane.x", false, f);
}

// What the near callback needs, passed through ODE's untyped data pointer. The handles are
// borrowed: whoever made the world and the group destroys them.
struct Stepper {
  dWorldID World;
  dJointGroupID Contacts;
};

// The near callback both sides use: the rig's friction contacts.
void NearCallback(void* Data, dGeomID A, dGeomID B) {
  // The cast is unchecked, so both collide calls must pass a Stepper that lives until they return.
  const Stepper& s = *static_cast<Stepper*>(Data);
  testsupport::AddFrictionContacts(s.World, s.Contacts, A, B);
}

// Member order matters: Rig comes first because the particle systems, quibbs and ball are built
// from it, and members are destroyed in reverse, so the ball goes before the particle systems it
// was given and the lane's geom before its model.
struct Rack {
  testsupport::WorldRig Rig;
  std::unique_ptr<TGModel> Lane = LaneModel();
  std::unique_ptr<TModelCollisionGeom> LaneGeom;
  std::vector<std::unique_ptr<TQuibb>> Quibbs;
  // The match's two systems of 1000 particles.
  TParticleSystem Add{*Rig.Game, 1000, "Particles", psPoolPage, bmIntense};
  TParticleSystem Alpha{*Rig.Game, 1000, "Particles", psPoolPage, bmDefault};
  std::unique_ptr<TBall> Ball;

  explicit Rack(bool Fallen) : Rig(RigFolder(), testsupport::ShippedSequencesText()) {
    Lane->RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
    LaneGeom = std::make_unique<TModelCollisionGeom>(*Lane, &Rig.Space);
    // Rows of 1, 2, 3 and 4 make ten, with n running on across rows as the quibb's number. The
    // last row stands at y = 76 with x = -18, -6, 6 and 18.
    for (int row = 0, n = 0; row < 4; ++row)
      for (int k = 0; k <= row; ++k, ++n) {
        auto q = std::make_unique<TQuibb>(n, Rig.World, Rig.Space, *Rig.Game, *Rig.Sequences, 0.1f, 0, 0,
                                          false, false);
        q->Position = {float(k * 12 - row * 6), float(40 + row * 12), 0};
        q->PlaySequence("Idle");
        q->Update(0.01f);
        if (Fallen) q->Hit({0, 200, 50});
        Quibbs.push_back(std::move(q));
      }
    Ball = std::make_unique<TBall>(*Rig.Game, Rig.World, Rig.Space, 50, 4, Add, Alpha, false);
    // The ball starts 100 units short of the front quibb at y = 40. At a speed of 150 that takes
    // at most about 0.67 s, so the one simulated second of Step100 includes the impact.
    Ball->SetPosition({0, -60, 4}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    Ball->SetLinearVel({0, 150, 0});
  }

  // Forces are applied before the world step, which uses them up. Contacts are joints that hold
  // for one step only: they must exist before QuickStep and be emptied after it, or old ones would
  // pile up and keep acting.
  void Step100() {
    Stepper s{Rig.World.ID(), Rig.Contacts.ID()};
    for (int i = 0; i < 100; ++i) {
      Ball->Step(0.01);
      for (auto& q : Quibbs) q->ApplyForces();
      Rig.Space.Collide(&s, &NearCallback);
      dWorldQuickStep(Rig.World.ID(), 0.01);
      Rig.Contacts.Empty();
    }
  }
};

// The same world in raw ODE: every body, geom and joint of the rack copied.
struct RawRack {
  dWorldID World;
  dSpaceID Space;
  dJointGroupID Joints, Contacts;
  dTriMeshDataID LaneData;
  std::vector<dBodyID> Bodies;

  // Copies the rack's state as it is at this moment and leaves the rack unchanged. The lane's
  // vertices and indices are not copied, so the rack must outlive this object.
  explicit RawRack(const Rack& R) {
    World = dWorldCreate();
    // Gravity and the iteration count are written out here, not read from the rack's world; if the
    // rig's values change, these must follow or the two timings stop being comparable.
    dWorldSetGravity(World, 0, 0, -90);
    dWorldSetQuickStepNumIterations(World, 20);
    Space = dHashSpaceCreate(nullptr);
    Joints = dJointGroupCreate(0);
    Contacts = dJointGroupCreate(0);
    const auto& v = R.LaneGeom->Vertices();
    const auto& ix = R.LaneGeom->Indices();
    LaneData = dGeomTriMeshDataCreate();
    // ODE keeps pointers to these arrays. The counts are of vertices and of indices, not
    // triangles: 800 triangles would be 2400 indices, with a stride of three indices each.
    dGeomTriMeshDataBuildDouble(LaneData, v.data(), int(sizeof(v[0])), int(v.size()), ix.data(),
                                int(ix.size()), int(3 * sizeof(dTriIndex)));
    dCreateTriMesh(Space, LaneData, nullptr, nullptr, nullptr);
    // Maps each rack body to its copy, so that a joint between two originals can be remade between
    // their copies. All bodies are therefore copied before the first joint.
    std::map<dBodyID, dBodyID> copies;
    auto copy = [&](dBodyID src) {
      const dBodyID b = dBodyCreate(World);
      dMass m;
      dBodyGetMass(src, &m);
      dBodySetMass(b, &m);
      const dReal* p = dBodyGetPosition(src);
      dBodySetPosition(b, p[0], p[1], p[2]);
      dBodySetQuaternion(b, dBodyGetQuaternion(src));
      const dReal* lv = dBodyGetLinearVel(src);
      const dReal* av = dBodyGetAngularVel(src);
      dBodySetLinearVel(b, lv[0], lv[1], lv[2]);
      dBodySetAngularVel(b, av[0], av[1], av[2]);
      // A new body starts enabled, so one that is disabled in the rack is disabled here too;
      // otherwise the raw world would have more bodies to solve.
      if (!dBodyIsEnabled(src)) dBodyDisable(b);
      for (dGeomID g = dBodyGetFirstGeom(src); g; g = dBodyGetNextGeom(g)) {
        dGeomID c = nullptr;
        switch (dGeomGetClass(g)) {
          case dSphereClass:
            c = dCreateSphere(Space, dGeomSphereGetRadius(g));
            break;
          case dBoxClass: {
            dVector3 l;
            dGeomBoxGetLengths(g, l);
            c = dCreateBox(Space, l[0], l[1], l[2]);
            break;
          }
          case dCapsuleClass: {
            dReal r, len;
            dGeomCapsuleGetParams(g, &r, &len);
            c = dCreateCapsule(Space, r, len);
            break;
          }
          // Any other geom class leaves c null and gets no copy.
          default:
            break;
        }
        if (c) dGeomSetBody(c, b);
      }
      copies[src] = b;
      Bodies.push_back(b);
    };
    for (const auto& q : R.Quibbs)
      for (int32_t i = 0; i < q->Ragdoll->BoneCount(); ++i) copy(q->Ragdoll->Bones(i).Body->ID());
    copy(R.Ball->ID());
    for (const auto& q : R.Quibbs)
      for (int32_t i = 0; i < q->Ragdoll->BoneCount(); ++i) {
        const dBodyID child = q->Ragdoll->Bones(i).Body->ID();
        for (int k = 0; k < dBodyGetNumJoints(child); ++k) {
          const dJointID j = dBodyGetJoint(child, k);
          // A joint is listed by both bodies it connects. Taking it only from the body in slot 1
          // makes one copy: the body in slot 0 meets the same joint and skips it.
          if (dJointGetType(j) != dJointTypeUniversal || dJointGetBody(j, 1) != child) continue;
          const dJointID c = dJointCreateUniversal(World, Joints);
          // Attaching comes before the anchor and axes, because ODE stores those relative to the
          // attached bodies. The getters return world coordinates, which fit as they are since the
          // copies stand where the originals do.
          dJointAttach(c, copies[dJointGetBody(j, 0)], copies[child]);
          dVector3 a, x1, x2;
          dJointGetUniversalAnchor(j, a);
          dJointGetUniversalAxis1(j, x1);
          dJointGetUniversalAxis2(j, x2);
          dJointSetUniversalAnchor(c, a[0], a[1], a[2]);
          dJointSetUniversalAxis1(c, x1[0], x1[1], x1[2]);
          dJointSetUniversalAxis2(c, x2[0], x2[1], x2[2]);
          // Adding 0x100 selects the same parameter for the joint's second axis, so dParamLoStop
          // becomes dParamLoStop2.
          for (int base : {0, 0x100})
            for (int p : {dParamLoStop, dParamHiStop, dParamFudgeFactor, dParamBounce, dParamStopERP})
              dJointSetUniversalParam(c, base + p, dJointGetUniversalParam(j, base + p));
        }
      }
  }
  // Joints go before the bodies they connect, the lane's geom before the mesh data it reads, and
  // the world last.
  ~RawRack() {
    dJointGroupDestroy(Contacts);
    dJointGroupDestroy(Joints);
    dSpaceDestroy(Space);  // destroys its geoms
    for (dBodyID b : Bodies) dBodyDestroy(b);
    dGeomTriMeshDataDestroy(LaneData);
    dWorldDestroy(World);
  }

  // Only collision, solving and emptying the contacts. The ball's Step and the quibbs' ApplyForces
  // have no counterpart here, so their cost counts on the engine's side of the ratio.
  void Step100() {
    Stepper s{World, Contacts};
    for (int i = 0; i < 100; ++i) {
      dSpaceCollide(Space, &s, &NearCallback);
      dWorldQuickStep(World, 0.01);
      dJointGroupEmpty(Contacts);
    }
  }
};

void RunEngine(benchmark::State& State, bool Fallen) {
  Physics();
  for (auto _ : State) {
    State.PauseTiming();
    // Stepping changes the rack, so each iteration builds a new one with the clock stopped.
    auto rack = std::make_unique<Rack>(Fallen);
    State.ResumeTiming();
    rack->Step100();
    State.PauseTiming();
    // Released by hand while the clock is stopped; left to the end of the scope, the teardown
    // would be timed.
    rack.reset();
    State.ResumeTiming();
  }
}

void RunRaw(benchmark::State& State, bool Fallen) {
  Physics();
  for (auto _ : State) {
    State.PauseTiming();
    auto rack = std::make_unique<Rack>(Fallen);
    auto raw = std::make_unique<RawRack>(*rack);
    State.ResumeTiming();
    raw->Step100();
    State.PauseTiming();
    // The raw world goes first, as its lane still points into the rack's mesh arrays.
    raw.reset();
    rack.reset();
    State.ResumeTiming();
  }
}

void BM_RackStanding_Engine(benchmark::State& S) {
  RunEngine(S, false);
}
void BM_RackStanding_RawODE(benchmark::State& S) {
  RunRaw(S, false);
}
void BM_RackFallen_Engine(benchmark::State& S) {
  RunEngine(S, true);
}
void BM_RackFallen_RawODE(benchmark::State& S) {
  RunRaw(S, true);
}
// The time shown is for 100 steps: 5 ms would mean 50 microseconds a step.
BENCHMARK(BM_RackStanding_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackStanding_RawODE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackFallen_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackFallen_RawODE)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ one frame

struct Frame {
  Rack R{false};
  Frame() {
    R.Rig.Game->Device->BeginFrame();
    // Half of them fallen, as a frame after a throw has them.
    for (size_t i = 0; i < R.Quibbs.size(); i += 2) R.Quibbs[i]->Hit({0, 100, 10});
  }
  // Closes the frame opened in the constructor, while R and its device still exist. All iterations
  // of a benchmark thus draw within one device frame.
  ~Frame() { R.Rig.Game->Device->EndFrame(); }
};

void BM_QuibbsFrame_UpdateDraw(benchmark::State& State) {
  Physics();
  Frame f;
  for (auto _ : State)
    for (auto& q : f.R.Quibbs) {
      // The quibbs carry on from one iteration to the next, 16 ms at a time, with no world step in
      // between.
      q->Update(0.016f);
      q->Draw(*f.R.Rig.Game, false);
    }
}
void BM_QuibbsFrame_Posing(benchmark::State& State) {
  Physics();
  Frame f;
  for (auto _ : State)
    for (auto& q : f.R.Quibbs) {
      q->Model->RootFrame().ResetTransforms();
      // The time is fixed, so every iteration poses the same moment of the animation.
      q->Model->GetAnimationSet(0).SetTime(1.0f);
      q->Model->RootFrame().UpdateMatrices(d3dx::MatrixScaling(0.1f, 0.1f, 0.1f));
    }
}
void BM_QuibbsFrame_SetFromModel(benchmark::State& State) {
  Physics();
  Frame f;
  for (auto _ : State)
    for (auto& q : f.R.Quibbs) q->Ragdoll->SetFromModel();
}
void BM_QuibbsFrame_Skinning(benchmark::State& State) {
  Physics();
  Frame f;
  // Skins the first quibb's model once for each of the ten, 30 mesh updates an iteration. The
  // meshes are looked up before the loop to keep the search by name out of the timing.
  TGModel& m = *f.R.Quibbs[0]->Model;
  std::vector<TGMesh*> skinned;
  for (const char* n : {"Body", "Flag", "Shield"}) skinned.push_back(&m.SafeGetMesh(n));
  for (auto _ : State)
    for (size_t i = 0; i < f.R.Quibbs.size(); ++i)
      for (TGMesh* mesh : skinned) mesh->UpdateSkin();
}
// Goes straight to the model's Draw, past the quibb's own Draw and Update, to time that stage
// alone.
void BM_QuibbsFrame_Drawing(benchmark::State& State) {
  Physics();
  Frame f;
  for (auto _ : State)
    for (auto& q : f.R.Quibbs) q->Model->Draw(q->Position, q->Angles, 0.1f);
}
BENCHMARK(BM_QuibbsFrame_UpdateDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuibbsFrame_Posing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuibbsFrame_SetFromModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuibbsFrame_Skinning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuibbsFrame_Drawing)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ one ball step

// The ball's step under a magnet at full strength: every arc among the
// alpha system's 1000 live particles (a quarter of them arcs) is retargeted
// and a new arc starts every third step. Each iteration is a run of 300
// steps from a fresh set of 1000; "step" is the time of one step.
void BM_BallStep_Electro1000(benchmark::State& State) {
  Physics();
  constexpr int kSteps = 300;
  Rack rack(false);
  // A separate system of 2000, so that new arcs have room beside the 1000 particles each run
  // starts with.
  TParticleSystem alpha(*rack.Rig.Game, 2000, "Particles", psPoolPage, bmDefault);
  TBall ball(*rack.Rig.Game, rack.Rig.World, rack.Rig.Space, 50, 4, rack.Add, alpha, false);
  ball.SetPosition({0, 100, 4}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
  ball.ElectroTimer = 1;
  const auto refill = [&] {
    // Clearing first drops what the last run left. The loop then adds 250 arcs and 750 burn
    // particles.
    alpha.Clear();
    for (int i = 0; i < 1000; ++i)
      if (i % 4 == 0)
        alpha.AddParticle(
            std::make_unique<TElectroSpark>(TGVector3{37, 400, 18}, TGVector3{0, 100, 4}, false));
      else
        alpha.AddParticle(std::make_unique<TBurnParticle>(TGVector3{0, 100, 4}, 5, 1.0f));
  };
  for (auto _ : State) {
    State.PauseTiming();
    refill();
    State.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) ball.Step(0.01);
  }
  // The rate is 300 steps times the iterations over the total time, and kInvert turns it into
  // seconds per step: 10 iterations in 30 ms give 10 microseconds.
  State.counters["step"] =
      benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BallStep_Electro1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
