// The scene camera: its three motions, the pick ray against the projection
// the device really sets, the side of a plane a box lies on for every
// direction a normal can point, and the ray-against-sphere distance with its
// misses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DeviceRigs.h"
#include "UAddMath.h"
#include "UCamera.h"
#include "UGGraphicsDevice.h"

namespace {

void ExpectVecNear(const TGVector3& A, const TGVector3& B, float Tol, const char* What) {
  EXPECT_NEAR(A.X, B.X, Tol) << What;
  EXPECT_NEAR(A.Y, B.Y, Tol) << What;
  EXPECT_NEAR(A.Z, B.Z, Tol) << What;
}

}  // namespace

// ------------------------------------------------------------ motions

TEST(CameraMotion, StartsStillWithTheDefaultSpeeds) {
  TCamera c;
  EXPECT_FALSE(c.Moving || c.Rotating || c.LookingAt);
  EXPECT_EQ(c.MoveSpeed, 100);
  EXPECT_EQ(c.MoveSpeedPerDistance, 0);
  EXPECT_EQ(c.RotateSpeed, 40);
}

TEST(CameraMotion, MoveCoversSpeedTimesStepAndStopsOnlyOnceTheStepPassesTheRest) {
  struct Case {
    double Dt;
    int UpdatesToStop;
    float FirstX;  // after the first update
  };
  // Half the way at 0.5 s. A step that equals what is left still counts as
  // moving (it lands there), and the next update stops: 0.5 s takes three
  // updates, 1.0 s two, 1.5 s one.
  for (const Case& k : {Case{0.5, 3, 50}, Case{1.0, 2, 100}, Case{1.5, 1, 100}}) {
    TCamera c;
    c.SetPosition({0, 0, 0});
    c.MoveTo({100, 0, 0});
    c.Update(k.Dt);
    EXPECT_FLOAT_EQ(c.Position.X, k.FirstX) << k.Dt;
    int updates = 1;
    while (c.Moving && updates < 10) {
      c.Update(k.Dt);
      ++updates;
    }
    EXPECT_EQ(updates, k.UpdatesToStop) << k.Dt;
    ExpectVecNear(c.Position, {100, 0, 0}, 0, "lands on the target");
  }
  // The move runs along the straight line, any direction.
  TCamera c;
  c.SetPosition({10, 20, 30});
  c.MoveTo({10 + 60, 20 - 80, 30});
  c.Update(0.5);
  ExpectVecNear(c.Position, {10 + 30, 20 - 40, 30}, 1e-4f, "diagonal half way");
  // SetPosition ends a move at once.
  c.SetPosition({0, 0, 0});
  EXPECT_FALSE(c.Moving);
  c.Update(1);
  ExpectVecNear(c.Position, {0, 0, 0}, 0, "stopped");
}

TEST(CameraMotion, SpeedPerDistanceSlowsTheMoveAsItClosesIn) {
  TCamera c;
  c.SetPosition({0, 0, 0});
  c.MoveTo({0, 1000, 0});
  c.MoveSpeed = 10;
  c.MoveSpeedPerDistance = 2;
  std::vector<float> steps;
  float last = 0;
  int frames = 0;
  while (c.Moving && frames < 1000) {
    c.Update(0.1);
    steps.push_back(c.Position.Y - last);
    last = c.Position.Y;
    ++frames;
  }
  ASSERT_FALSE(c.Moving);
  EXPECT_EQ(c.Position.Y, 1000);
  EXPECT_FLOAT_EQ(steps[0], (2 * 1000 + 10) * 0.1f);
  for (size_t i = 1; i + 1 < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]) << i;
}

TEST(CameraMotion, TurnTakesTheShorterArcAndEndsWithinADegree) {
  TCamera c;
  c.SetRotation({0, 0, 10});
  c.RotateTo({0, 0, -10});  // 350 once wrapped
  EXPECT_FLOAT_EQ(c.TargetAngles.Z, 350);
  c.Update(0.01);  // 40 a second: 40 % of the 20 degrees left
  EXPECT_FLOAT_EQ(c.Angles.Z, 2);
  int frames = 1;
  while (c.Rotating && frames < 100) {
    // Always within the 20 degrees through 0, never the long way round.
    const float z = UGUtils::WrapAngle(c.Angles.Z);
    EXPECT_TRUE(z <= 10 || z >= 350) << z;
    c.Update(0.01);
    ++frames;
  }
  EXPECT_FALSE(c.Rotating);
  EXPECT_TRUE(UGUtils::SameAngles(c.Angles, {0, 0, 350}));
  EXPECT_GT(std::fabs(UGUtils::WrapAngle(c.Angles.Z) - 350), 0);  // it keeps the value it reached

  // dt x RotateSpeed >= 1 arrives in one update, even the long way in.
  for (double dt : {0.025, 1.0}) {
    TCamera d;
    d.SetRotation({30, 700, -90});
    d.RotateTo({-20, 100, 45});
    d.Update(dt);
    EXPECT_FALSE(d.Rotating) << dt;
    ExpectVecNear(UGUtils::WrapAngles(d.Angles), {340, 100, 45}, 1e-3f, "one update");
  }
  // A negative step turns nothing.
  TCamera e;
  e.SetRotation({0, 90, 0});
  e.RotateTo({0, 120, 0});
  e.Update(-1);
  EXPECT_FLOAT_EQ(e.Angles.Y, 90);
  EXPECT_TRUE(e.Rotating);
}

TEST(CameraMotion, LookAtFollowsThePointUntilATurnEndsIt) {
  TCamera c;
  c.SetPosition({0, 0, 0});
  c.SetRotation({0, 30, 0});
  TGVector3 f, s, u;
  UGUtils::AnglesToAxes(c.Angles, f, s, u);
  c.LookAt(UGUtils::Vec3Scale(f, 200));  // straight along the first axis
  c.Update(0.01);
  ExpectVecNear(c.Angles, {0, 30, 0}, 1e-3f, "already looking there");
  EXPECT_TRUE(c.LookingAt);

  // A point to the side: the look-at closes in and never ends by itself.
  c.LookAt({0, 100, 0});  // yaw 270 by the angle convention
  EXPECT_FALSE(c.Rotating);
  for (int i = 0; i < 50; ++i) c.Update(0.05);
  EXPECT_TRUE(c.LookingAt);
  EXPECT_NEAR(UGUtils::WrapAngle(c.Angles.Y), 270, 1e-2f);
  // The move runs beside it.
  c.MoveTo({0, 0, 50});
  c.Update(0.1);
  EXPECT_TRUE(c.LookingAt);
  EXPECT_FLOAT_EQ(c.Position.Z, 10);
  // RotateTo and SetRotation end it.
  c.RotateTo({0, 0, 0});
  EXPECT_FALSE(c.LookingAt);
  EXPECT_TRUE(c.Rotating);
  c.LookAt({1, 1, 1});
  EXPECT_FALSE(c.Rotating);
  c.SetRotation({0, 0, 0});
  EXPECT_FALSE(c.LookingAt || c.Rotating);
}

// ------------------------------------------------------------ pick ray

namespace {

// The screen point where the device's own view, projection and viewport put P.
TGVector2 ProjectThroughDevice(rdev::RecordingDevice& Rec, const TGVector3& P) {
  TGMatrix view, proj;
  Rec.GetTransform(rdev::TransformKind::View, view);
  Rec.GetTransform(rdev::TransformKind::Projection, proj);
  const TGVector4 clip = d3dx::Vec4Transform(d3dx::Vec3Transform(P, view), proj);
  const rdev::Viewport& vp = Rec.CurrentViewport();
  const float nx = clip.X / clip.W, ny = clip.Y / clip.W;
  return {float(vp.X) + (nx + 1) / 2 * float(vp.Width), float(vp.Y) + (1 - ny) / 2 * float(vp.Height)};
}

}  // namespace

TEST(CameraPickRay, APointOnTheRayOfAPixelProjectsBackOntoThatPixel) {
  struct View {
    int32_t W, H;
    TGVector3 Pos, Angles;
    float Fov;
  };
  const View views[] = {{800, 600, {0, 0, 0}, {0, 0, 0}, 90},
                        {800, 600, {-40, 12, 30}, {-25, 270, 0}, 60},
                        {640, 480, {5, -700, 80}, {33, 123, 17}, 45},
                        {1024, 768, {0, 0, 10}, {-80, 10, -40}, 75},
                        {300, 500, {1, 2, 3}, {10, 200, 180}, 100}};
  const int32_t pixels[][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, -1}, {-1, 0}, {0, -1}, {2, 2}, {3, 1}};
  testsupport::RecordingRig rig;
  rig.Dev->Initialize(TGDeviceParamsRec{});
  for (const View& v : views) {
    TCamera cam;
    cam.Position = v.Pos;
    cam.Angles = v.Angles;
    cam.Fov = v.Fov;
    TGDeviceStateRec& st = rig.Dev->State;
    st.Is3D = true;
    st.Viewport = UGUtils::MakeRect(0, 0, v.W, v.H);
    st.CameraPos = cam.Position;
    st.CameraAngles = cam.Angles;
    st.Fov = cam.Fov;
    st.FarPlane = 5000;
    rig.Dev->ApplyState(true);
    for (const auto& p : pixels) {
      // Corners, the centre, and points between (in quarters of the viewport).
      const int32_t x = p[0] < 0 ? v.W - 1 : p[0] * v.W / 4, y = p[1] < 0 ? v.H - 1 : p[1] * v.H / 4;
      const TGVector3 ray = cam.GetPickRay(v.W, v.H, x, y);
      EXPECT_NEAR(UGUtils::Vec3Length(ray), 1, 1e-5f);
      for (float dist : {10.0f, 400.0f}) {
        const TGVector2 s = ProjectThroughDevice(rig.Rec(), UGUtils::Vec3AddScaled(cam.Position, ray, dist));
        EXPECT_NEAR(s.X, float(x), 0.5f) << "view " << (&v - views) << " pixel " << x << "," << y;
        EXPECT_NEAR(s.Y, float(y), 0.5f) << "view " << (&v - views) << " pixel " << x << "," << y;
      }
    }
    // The centre pixel looks along the first axis; the left edge leans by
    // the whole half field of view.
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(cam.Angles, f, s, u);
    ExpectVecNear(cam.GetPickRay(v.W, v.H, v.W / 2, v.H / 2), f, 1e-5f, "centre");
    const TGVector3 left = cam.GetPickRay(v.W, v.H, 0, v.H / 2);
    EXPECT_NEAR(std::acos(UGUtils::Vec3Dot(left, f)) * 180 / d3dx::kPi, v.Fov / 2, 1e-2f);
    EXPECT_LT(UGUtils::Vec3Dot(left, s), 0);
  }
}

// ------------------------------------------------------------ culling

TEST(PlaneSide, EverySignClassPicksTheFarAndNearCornersAndTouchingIsNotBehind) {
  const TGVector3 mn{-3, 2, -7}, mx{5, 4, 1};
  for (int cls = 0; cls < 8; ++cls) {
    TFrustumPlane p;
    p.Normal = {(cls & 1) ? -1.0f : 1.0f, (cls & 2) ? -2.0f : 2.0f, (cls & 4) ? -0.5f : 0.5f};
    p.SignClass = UAddMath::PlaneSignClass(p);
    ASSERT_EQ(p.SignClass, cls);
    // The true farthest and nearest dot products over all eight corners.
    float far = -1e30f, near = 1e30f;
    for (int c = 0; c < 8; ++c) {
      const TGVector3 k{(c & 1) ? mx.X : mn.X, (c & 2) ? mx.Y : mn.Y, (c & 4) ? mx.Z : mn.Z};
      far = std::max(far, UGUtils::Vec3Dot(p.Normal, k));
      near = std::min(near, UGUtils::Vec3Dot(p.Normal, k));
    }
    struct Case {
      float Distance;
      int32_t Side;
    };
    const Case cases[] = {{near - 1, 1},                    // wholly in front
                          {near, 1},                        // resting on the plane from the front
                          {(near + far) / 2, 3},            // across
                          {far, 3},                         // touching from behind: not culled
                          {std::nextafter(far, 1e30f), 2},  // just behind
                          {far + 10, 2}};
    for (const Case& k : cases) {
      p.Distance = k.Distance;
      EXPECT_EQ(UAddMath::BoxOnPlaneSide(mn, mx, p), k.Side) << "class " << cls << " distance " << k.Distance;
    }
  }
  // A zero component, of either sign, is not negative.
  TFrustumPlane z{{0.0f, -0.0f, -1.0f}, 0, 0};
  EXPECT_EQ(UAddMath::PlaneSignClass(z), 4);
}

TEST(Frustum, CullsWhatLiesBehindAnySidePlaneAndKeepsWhatTouches) {
  // Looking along +X from the origin with 90 degrees each way: the side
  // planes run through the diagonals x = |y| and x = |z|.
  TFrustumPlanes planes;
  UCamera::BuildFrustumPlanes(planes, {0, 0, 0}, {0, 0, 0}, 90, 90);
  const float r = std::sqrt(0.5f);
  ExpectVecNear(planes[0].Normal, {r, 0, -r}, 1e-6f, "upper");
  ExpectVecNear(planes[1].Normal, {r, 0, r}, 1e-6f, "lower");
  ExpectVecNear(planes[2].Normal, {r, r, 0}, 1e-6f, "right");  // the second axis points to -Y
  ExpectVecNear(planes[3].Normal, {r, -r, 0}, 1e-6f, "left");
  for (const TFrustumPlane& p : planes) EXPECT_EQ(p.SignClass, UAddMath::PlaneSignClass(p));

  struct Case {
    TGVector3 Min, Max;
    bool Outside;
  };
  const Case cases[] = {{{10, -1, -1}, {12, 1, 1}, false},   // ahead
                        {{-12, -1, -1}, {-10, 1, 1}, true},  // behind the eye
                        {{10, 20, -1}, {12, 22, 1}, true},   // off to the left (+Y)
                        {{10, -1, 20}, {12, 1, 22}, true},   // above
                        {{10, 5, -1}, {12, 30, 1}, false},   // reaching in from the side
                        {{-5, -5, -5}, {5, 5, 5}, false}};   // around the eye
  for (const Case& k : cases)
    EXPECT_EQ(UCamera::BoxOutsideFrustum(planes, k.Min, k.Max), k.Outside)
        << UGUtils::Vec3ToStr(k.Min) << " " << UGUtils::Vec3ToStr(k.Max);

  // A box whose corner lies exactly on a side plane stays drawn.
  TFrustumPlanes flat;
  UCamera::BuildFrustumPlanes(flat, {0, 0, 0}, {0, 0, 0}, 0, 0);  // all four planes through the axis
  EXPECT_FALSE(UCamera::BoxOutsideFrustum(flat, {5, 0, 0}, {6, 0, 0}));
  EXPECT_TRUE(UCamera::BoxOutsideFrustum(flat, {5, 0.01f, 0}, {6, 1, 0}));

  // The match's vertical angle follows the aspect ratio.
  UCamera::BuildFrustumPlanes(planes, {0, 0, 0}, {0, 0, 0}, 90.0f * 600 / 800, 90);
  EXPECT_TRUE(UCamera::BoxOutsideFrustum(planes, {10, -1, 9}, {12, 1, 9.5f}));
  EXPECT_FALSE(UCamera::BoxOutsideFrustum(planes, {10, 9, -1}, {12, 9.5f, 1}));
}

TEST(RaySphere, DistanceToTheFirstCrossingAndNaNForMissesAndGrazes) {
  struct Case {
    TGVector3 Origin, Direction, Centre;
    float Radius;
    float Expected;  // NaN: no hit
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {10, 0, 0}, 2, 8},                  // straight in
      {{0, 0, 0}, {-1, 0, 0}, {10, 0, 0}, 2, -12},               // behind the origin: negative
      {{10, 0, 0}, {1, 0, 0}, {10, 0, 0}, 2, -2},                // from the centre: behind
      {{11, 0, 0}, {0, 1, 0}, {10, 0, 0}, 2, -std::sqrt(3.0f)},  // from inside, off centre
      {{0, 1, 0}, {1, 0, 0}, {10, 0, 0}, 2, 10 - std::sqrt(3.0f)},
      {{0, 2, 0}, {1, 0, 0}, {10, 0, 0}, 2, nan},   // grazes: disc exactly 0
      {{0, 3, 0}, {1, 0, 0}, {10, 0, 0}, 2, nan},   // passes by
      {{0, 0, 0}, {0, 0, 1}, {10, 0, 0}, 2, nan},   // points away sideways
      {{0, 0, 0}, {1, 0, 0}, {10, 0, 0}, 0, nan},   // a point sphere is only grazed
      {{0, 0, 0}, {1, 0, 0}, {nan, 0, 0}, 2, nan},  // no number in, no hit out
  };
  for (const Case& k : cases) {
    const float t = UAddMath::RaySphereIntersect(k.Origin, k.Direction, k.Centre, k.Radius);
    if (std::isnan(k.Expected))
      EXPECT_TRUE(std::isnan(t)) << UGUtils::Vec3ToStr(k.Origin) << " gives " << t;
    else
      EXPECT_NEAR(t, k.Expected, 1e-5f) << UGUtils::Vec3ToStr(k.Origin);
  }
  // A miss never wins a nearest-hit search.
  const float miss = UAddMath::RaySphereIntersect({0, 3, 0}, {1, 0, 0}, {10, 0, 0}, 2);
  EXPECT_FALSE(miss < 1e30f);
}
