/*
 * Pins the exact results of the UGUtils helpers: error and assertion texts, numbers written with a
 * decimal comma, rounding, angles, colours, vectors and random values. Tables of inputs and
 * expected outputs drive the text conversions, while the rotation test sends a grid of angles
 * through axes, matrix and quaternion and back again. The last Direct3D status and the random
 * generator outlive a call, so the tests that depend on them set them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "D3DResult.h"
#include "UGUtils.h"

using namespace UGUtils;

TEST(UGUtils, RaiseErrorTexts) {
  try {
    RaiseError("TGGraphicsDevice.PushState", "Stack overflow");
    // FAIL returns from the test, so it is reached only when nothing was thrown.
    FAIL();
  } catch (const TMyException& e) {
    EXPECT_STREQ(e.what(), "TGGraphicsDevice.PushState: Stack overflow");
  }
  try {
    // An empty detail text changes the form: " failed" follows the place, with no colon.
    RaiseError("TGXMLNode.GetInt(Name)", "");
    FAIL();
  } catch (const TMyException& e) {
    EXPECT_STREQ(e.what(), "TGXMLNode.GetInt(Name) failed");
  }
}

TEST(UGUtils, AssertionText) {
  SetLastD3DStatus(0);
  EXPECT_TRUE(D3DCheck(0));
  // The refused status is remembered, and the assertion text below has to name it.
  EXPECT_FALSE(D3DCheck(d3dres::kInvalidCall));
  try {
    ZV_ASSERT(1 + 1 == 3);
    FAIL();
  } catch (const TMyException& e) {
    const std::string t = e.what();
    EXPECT_EQ(t.rfind("UGUtilsTest.cpp, line ", 0), 0u) << t;
    const size_t at = t.find(", address $");
    ASSERT_NE(at, std::string::npos) << t;
    // The marker ", address $" is 11 characters long, so the digits start at at + 11 and run up to
    // the next colon.
    const std::string address = t.substr(at + 11, t.find(':', at) - at - 11);
    EXPECT_FALSE(address.empty()) << t;
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << t;
    EXPECT_NE(t.find(":  Assertion failure (Direct3D status: D3DERR_INVALIDCALL)"), std::string::npos) << t;
  }
  SetLastD3DStatus(0);
  try {
    // The directory is cut from the file name, and the address 0xABC1 is reported as ABC0.
    AssertHandler("Assertion failure", "dir/Unit.cpp", 12, 0xABC1);
  } catch (const TMyException& e) {
    EXPECT_STREQ(e.what(),
                 "Unit.cpp, line 12, address $ABC0:  Assertion failure (Direct3D status: D3DERR_OK)");
  }
  // A failed device call names itself and the status it returned.
  const auto refuse = [](int32_t Result) { return Result; };
  try {
    // The stored status is 0 here, so the D3DERR_INVALIDCALL in the message can only come from
    // this call's own result.
    ZV_ASSERT_D3D(refuse(d3dres::kInvalidCall));
    FAIL();
  } catch (const TMyException& e) {
    EXPECT_NE(std::string(e.what()).find(
                  ":  Assertion failure: refuse(d3dres::kInvalidCall) (Direct3D status: D3DERR_INVALIDCALL)"),
              std::string::npos)
        << e.what();
  }
  ZV_ASSERT_D3D(refuse(0));
  // Clears the shared status so that a later test does not inherit the failure.
  SetLastD3DStatus(0);
}

TEST(UGUtils, D3DErrorNames) {
  EXPECT_EQ(D3DErrorName(0), "D3DERR_OK");
  EXPECT_EQ(D3DErrorName(d3dres::kDeviceLost), "D3DERR_DEVICELOST");
  EXPECT_EQ(D3DErrorName(d3dres::kOutOfVideoMemory), "D3DERR_OUTOFVIDEOMEMORY");
  // A code without a name is printed as unsigned upper-case hex, with no prefix or padding:
  // -2147467259 is 80004005, and 0x1234ab keeps its six digits.
  EXPECT_EQ(D3DErrorName(-2147467259), "80004005");
  EXPECT_EQ(D3DErrorName(0x1234ab), "1234AB");
}

// At most two decimals are kept, trailing zeros go, and a value that rounds to zero loses its
// minus sign. -0.005 is half a hundredth and gives "0", while -0.006 gives "-0,01". Large values
// are written out without an exponent.
TEST(UGUtils, FloatToTextTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    const char* text;
  } rows[] = {
      {1.5, "1,5"},
      {1.05, "1,05"},
      {2.0, "2"},
      {-0.25, "-0,25"},
      {-1.5, "-1,5"},
      {0.004, "0"},
      {-0.004, "0"},
      {-0.005, "0"},
      {-0.006, "-0,01"},
      {10.1, "10,1"},
      {0.999, "1"},
      {0.0, "0"},
      {-0.5, "-0,5"},
      {123.45, "123,45"},
      {-12.07, "-12,07"},
      {1e20, "100000000000000000000"},
      {-3e17, "-300000000000000000"},
      {inf, "Inf"},
      {-inf, "-Inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& r : rows) EXPECT_EQ(FloatToText(r.x), r.text) << r.x;
  // As a double, 1.05f is slightly below 1.05, and rounding to two decimals hides that.
  EXPECT_EQ(FloatToText(1.05f), "1,05");
  EXPECT_EQ(Vec3ToStr({1.5f, -2, 0.25f}), "1,5 -2 0,25");
}

// The comma is the only decimal separator, and digits may be missing on one side of it. Outer
// blanks, a plus sign and an exponent are accepted, but the whole text must form one number, so "1
// 2" and "1e" throw.
TEST(UGUtils, TextToFloatTable) {
  const struct {
    const char* text;
    double value;
  } good[] = {{"1,5", 1.5},     {"-0,25", -0.25}, {" 2 ", 2.0}, {"+3", 3.0},
              {"1,5e2", 150.0}, {"7,", 7.0},      {",5", 0.5}};
  for (const auto& r : good) EXPECT_DOUBLE_EQ(TextToFloat(r.text), r.value) << r.text;
  for (const char* bad : {"", "abc", "1.5", "1,5,5", "1e", "--1", "1 2"}) {
    EXPECT_THROW(TextToFloat(bad), EConvertError) << bad;
  }
  try {
    TextToFloat("x1");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'x1' is not a valid floating point value");
  }
}

TEST(UGUtils, DigitsAndRounding) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(99), "99");
  EXPECT_EQ(TwoDigitsPad(5), "05");
  EXPECT_EQ(TwoDigitsPad(123), "123");
  // Halves go to the even neighbour: 0.5 to 0, but both 1.5 and 2.5 to 2.
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(1.5), 2);
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(-0.5), 0);
}

TEST(UGUtils, FloatQuirks) {
  // With the bounds reversed the upper one wins, and NaN ends at the lower one.
  EXPECT_EQ(ClampFloat(5, 10, 0), 0);
  EXPECT_EQ(ClampFloat(std::nanf(""), 1, 2), 1);
  EXPECT_EQ(ClampFloat(-1, 0, 1), 0);
  EXPECT_EQ(ClampFloat(3, 0, 1), 1);
  // The remainder takes the sign of the dividend: -7 is -2 * 3 - 1.
  EXPECT_FLOAT_EQ(FloatMod(-7, 3), -1);
  EXPECT_FLOAT_EQ(SafeArcTan2(1, 0), d3dx::kPi / 2);
  // The true angle is 1e-6 away from -pi/2, more than this comparison tolerates, so so small an X
  // has to count as zero.
  EXPECT_FLOAT_EQ(SafeArcTan2(-1, 1e-6f), -d3dx::kPi / 2);
  EXPECT_EQ(MaxOfDoubles({}), -1.7e308);
  EXPECT_EQ(MaxOfDoubles({1, 5, 2}), 5);

  TGVector3 a{350, 0, 10};
  // The short way from 350 to 10 is +20, so half of it gives 360, which is not wrapped to 0.
  LerpAngles(a, {10, 0, 10}, 0.5f);
  EXPECT_FLOAT_EQ(a.X, 360);
  TGVector3 b{10, 20, 30};
  // The factor is limited to 0..1: -1 leaves the angles alone and 5 lands on the target.
  LerpAngles(b, {0, 0, 0}, -1);
  EXPECT_FLOAT_EQ(b.X, 10);
  LerpAngles(b, {0, 0, 0}, 5);
  EXPECT_FLOAT_EQ(b.Z, 0);
  // These are only 0.7 degrees apart across the full turn, yet count as different. Below, -10
  // wraps to 350 and 720 to 0 before the comparison.
  EXPECT_FALSE(SameAngles({359.5f, 0, 0}, {0.2f, 0, 0}));
  EXPECT_TRUE(SameAngles({-10, 720, 0}, {350, 0.5f, 0}));

  EXPECT_FLOAT_EQ(WrapAngle(725), 5);
  EXPECT_FLOAT_EQ(WrapAngle(-30), 330);
  EXPECT_TRUE(std::isnan(WrapAngle(std::numeric_limits<float>::infinity())));
  EXPECT_TRUE(std::isnan(WrapAngle(-std::numeric_limits<float>::infinity())));
  // Only the range is checked, since a float this large has no meaningful fraction of a turn left.
  const float huge = WrapAngle(1e30f);
  EXPECT_TRUE(huge >= 0 && huge < 360);
}

TEST(UGUtils, Colours) {
  // Each channel is the product divided by 256 and rounded down: 255 * 128 / 256 gives 0x7F, so
  // even full white darkens a colour by one step.
  EXPECT_EQ(ModulateColor(0xFFFFFFFF, 0x80402010), 0x7F3F1F0Fu);
  EXPECT_EQ(AlphaColor(300), 0xFFFFFFFFu);
  EXPECT_EQ(AlphaColor(-5), 0x00FFFFFFu);
  EXPECT_EQ(AlphaColorF(0.5f), 0x80FFFFFFu);
  // The cast turns -1 into the largest unsigned value, so red is limited to 255 and not to 0.
  EXPECT_EQ(MakeColor(static_cast<uint32_t>(-1), 0, 300, 16), 0x10FF00FFu);
  EXPECT_EQ(MakeColorF(1, 0, 0.5f, 2), 0xFFFF0080u);
}

TEST(UGUtils, DirectionEdgeCases) {
  const TGVector3 z = DirectionToAngles({0, 0, 0});
  EXPECT_FLOAT_EQ(z.X, -90);
  EXPECT_FLOAT_EQ(z.Y, 0);
  EXPECT_FLOAT_EQ(DirectionToAngles({0, 1, 0}).Y, -90);
  EXPECT_FLOAT_EQ(DirectionToAngles({0, -1, 0}).Y, 90);
  EXPECT_FLOAT_EQ(DirectionToAngles({1, -1, 0}).Y, 45);
  // The diagonal comes back as 315, while a direction straight along Y gives -90 without wrapping.
  EXPECT_FLOAT_EQ(DirectionToAngles({1, 1, 0}).Y, 315);
  EXPECT_FLOAT_EQ(DirectionToAngles({0, 0, 5}).X, 90);
}

// Equal angles up to whole turns (SameAngles itself treats 359.9 and 0 as different).
static bool NearAngles(const TGVector3& a, const TGVector3& b) {
  auto d = [](float x, float y) {
    // The remainder lies in -180..180, so 359.999 and 0 are 0.001 apart.
    const float r = std::fabs(std::remainder(x - y, 360.0f));
    return r < 0.01f;
  };
  return d(a.X, b.X) && d(a.Y, b.Y) && d(a.Z, b.Z);
}

// The Euler convention over a grid of angles: matrix rows are the axes, the
// quaternion is the same rotation, and the angles come back.
TEST(UGUtils, EulerConventionProperty) {
  TGVector3 f, s, u;
  AnglesToAxes({0, 0, 0}, f, s, u);
  EXPECT_TRUE(SameVec3(f, {1, 0, 0}));
  EXPECT_TRUE(SameVec3(s, {0, -1, 0}));
  EXPECT_TRUE(SameVec3(u, {0, 0, 1}));
  // Pitch stops short of 90 degrees either way, because there yaw and roll turn about the same
  // axis and could not be recovered separately.
  for (float x = -80; x <= 80; x += 20)
    for (float y = 0; y < 360; y += 30)
      for (float zr = -150; zr <= 150; zr += 50) {
        const TGVector3 a{x, y, zr};
        AnglesToAxes(a, f, s, u);
        const TGMatrix m = AnglesToMatrix(a);
        EXPECT_TRUE(SameVec3({m.m[0][0], m.m[0][1], m.m[0][2]}, f));
        EXPECT_TRUE(SameVec3({m.m[1][0], m.m[1][1], m.m[1][2]}, Vec3Negate(s)));
        EXPECT_TRUE(SameVec3({m.m[2][0], m.m[2][1], m.m[2][2]}, u));
        EXPECT_EQ(m.m[3][3], 1.0f);
        // Same as RotationX(phi) * RotationY(theta) * RotationZ(psi).
        const float d = d3dx::kPi / 180;
        // With the axes in the rows the left factor acts first: roll, then pitch, then yaw, the
        // last two negated.
        const TGMatrix r = d3dx::MatrixMultiply(
            d3dx::MatrixMultiply(d3dx::MatrixRotationX(zr * d), d3dx::MatrixRotationY(-x * d)),
            d3dx::MatrixRotationZ(-y * d));
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], m.m[i][j], 1e-5f);
        const TGMatrix qm = d3dx::MatrixRotationQuaternion(AnglesToQuaternion(a));
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) EXPECT_NEAR(qm.m[i][j], m.m[i][j], 1e-5f);
        EXPECT_TRUE(NearAngles(QuaternionToAngles(AnglesToQuaternion(a)), a)) << x << " " << y << " " << zr;
        EXPECT_TRUE(NearAngles(MatrixToAngles(m), a));
        const TGVector3 back = QuaternionToAngles(AnglesToQuaternion(a));
        EXPECT_TRUE(back.Z >= -180 && back.Z <= 180);
      }
}

TEST(UGUtils, VectorsAndRects) {
  const TGRect r = MakeRect(1, 2, 3, 4);
  EXPECT_EQ(r.Left, 1);
  EXPECT_EQ(r.Top, 2);
  EXPECT_EQ(r.Right, 3);
  EXPECT_EQ(r.Bottom, 4);
  EXPECT_EQ(reinterpret_cast<const int32_t*>(&r)[0], 2);  // Top stored first
  // The first argument goes to Y and the second to X.
  const TGVector3 yxz = MakeVec3YXZ(1, 2, 3);
  EXPECT_EQ(yxz.X, 2);
  EXPECT_EQ(yxz.Y, 1);
  TGVector3 zero{0, 0, 0};
  // A zero vector reports length 0 and stays unchanged; otherwise the length before scaling is
  // returned, 5 for (3, 0, 4).
  EXPECT_EQ(Vec3Normalize(zero), 0);
  EXPECT_TRUE(SameVec3(zero, {0, 0, 0}));
  TGVector3 v{3, 0, 4};
  EXPECT_FLOAT_EQ(Vec3Normalize(v), 5);
  EXPECT_TRUE(SameVec3(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}));
  // Unqualified calls on vectors resolve to one function each.
  const TGVector3 ex{1, 0, 0}, ey{0, 1, 0};
  EXPECT_TRUE(SameVec3(Vec3Cross(ex, ey), {0, 0, 1}));
  EXPECT_EQ(Vec3Dot(ex, ey), 0);
  EXPECT_EQ(Vec3Length(ey), 1);
  EXPECT_NEAR(Vec3AngleBetween({1, 0, 0}, {0, 2, 0}), 90, 1e-4);
  // The point lies (1, 0) from the centre; a quarter turn makes that (0, 1), hence (1, 2).
  const TGVector2 p = RotateVec2About({2, 1}, {1, 1}, d3dx::kPi / 2);
  EXPECT_NEAR(p.X, 1, 1e-6);
  EXPECT_NEAR(p.Y, 2, 1e-6);
  TGBox box = BoxFromPoint({1, 1, 1});
  // Each axis grows on its own: X and Z extend the minimum, Y the maximum.
  BoxInclude(box, {-1, 2, 0});
  EXPECT_TRUE(SameVec3(box.Min, {-1, 1, 0}));
  EXPECT_TRUE(SameVec3(box.Max, {1, 2, 1}));
}

TEST(UGUtils, RandomIsSeedable) {
  RandSeed(42);
  const float a = RandomRange(2, 4);
  // The same seed restarts the same sequence, so the first draw must repeat exactly.
  RandSeed(42);
  EXPECT_EQ(RandomRange(2, 4), a);
  for (int i = 0; i < 1000; ++i) {
    const double r = Random();
    ASSERT_TRUE(r >= 0 && r < 1);
  }
}
