/*
 * Supplies shared helpers for errors and logging, number and text conversion, random draws,
 * vector, colour and angle maths, per-user folders, folder stamps and compression. RaiseError logs
 * through the installed sink and then throws, and AssertHandler, the folder code and the hex
 * decoder report through it. State kept between calls is the last Direct3D status, the log sink,
 * the random generator with its scripted draws, and one recursive lock. Only GlobalLock takes that
 * lock, so callers must guard shared use themselves. Angle triples are in degrees, and
 * AnglesToAxes shows the convention that the matrix, quaternion and frame conversions follow.
 */
#include "UGUtils.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <random>

#include "D3DResult.h"
#include "FileIO.h"
#include "UGRandomScript.h"

namespace UGUtils {

namespace {

int32_t gLastD3DStatus = 0;

uint32_t ClockSeed() {
  // The two clocks are mixed with XOR and only the low 32 bits are kept, the part that changes
  // fastest.
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                               std::chrono::system_clock::now().time_since_epoch().count());
}

// Draws a test scripted, last one first.
std::vector<double>& Scripted() {
  // A static inside the function is built on first use, so a call made during the start-up of
  // another source file still finds it ready.
  static std::vector<double> draws;
  return draws;
}

// Seeded from the clock when first used, as at the start of the program.
std::mt19937& Generator() {
  static std::mt19937 gen(ClockSeed());
  return gen;
}

constexpr float kDegToRad = d3dx::kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / d3dx::kPi;

std::string HexUpper(uint32_t v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  std::string s(buf, r.ptr);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ---------------------------------------------------------------- errors

void RaiseError(const std::string& Where, const std::string& Msg) {
  // An empty Msg gives the short form: Where "HexToStr" becomes "HexToStr failed". The text is
  // logged before the throw, so it reaches the sink even if the exception is caught and dropped.
  const std::string text = Msg.empty() ? Where + " failed" : Where + ": " + Msg;
  Log("Throw exception: " + text);
  throw TMyException(text);
}

bool D3DCheck(int32_t hr) {
  // Success leaves the stored status alone, so LastD3DStatus reports the latest failure, not the
  // latest call. Only zero counts as success.
  if (hr == 0) return true;
  gLastD3DStatus = hr;
  return false;
}

int32_t LastD3DStatus() {
  return gLastD3DStatus;
}
void SetLastD3DStatus(int32_t hr) {
  gLastD3DStatus = hr;
}

std::string D3DErrorName(int32_t hr) {
  struct Name {
    int32_t code;
    const char* name;
  };
  static const Name kNames[] = {
      {d3dres::kOutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY"},
      {d3dres::kWrongTextureFormat, "D3DERR_WRONGTEXTUREFORMAT"},
      {d3dres::kUnsupportedColorOperation, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
      {d3dres::kUnsupportedColorArg, "D3DERR_UNSUPPORTEDCOLORARG"},
      {d3dres::kUnsupportedAlphaOperation, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
      {d3dres::kUnsupportedAlphaArg, "D3DERR_UNSUPPORTEDALPHAARG"},
      {d3dres::kTooManyOperations, "D3DERR_TOOMANYOPERATIONS"},
      {d3dres::kConflictingTextureFilter, "D3DERR_CONFLICTINGTEXTUREFILTER"},
      {d3dres::kUnsupportedFactorValue, "D3DERR_UNSUPPORTEDFACTORVALUE"},
      {d3dres::kConflictingRenderState, "D3DERR_CONFLICTINGRENDERSTATE"},
      {d3dres::kUnsupportedTextureFilter, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
      {d3dres::kConflictingTexturePalette, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
      {d3dres::kDriverInternalError, "D3DERR_DRIVERINTERNALERROR"},
      {d3dres::kNotFound, "D3DERR_NOTFOUND"},
      {d3dres::kMoreData, "D3DERR_MOREDATA"},
      {d3dres::kDeviceLost, "D3DERR_DEVICELOST"},
      {d3dres::kDeviceNotReset, "D3DERR_DEVICENOTRESET"},
      {d3dres::kNotAvailable, "D3DERR_NOTAVAILABLE"},
      {d3dres::kInvalidDevice, "D3DERR_INVALIDDEVICE"},
      {d3dres::kInvalidCall, "D3DERR_INVALIDCALL"},
      {d3dres::kDriverInvalidCall, "D3DERR_DRIVERINVALIDCALL"},
  };
  if (hr == 0) return "D3DERR_OK";
  for (const auto& n : kNames)
    if (n.code == hr) return n.name;
  // An unlisted code comes out as bare upper-case hex digits. The cast shows a negative code as
  // its 32-bit pattern: -1 gives FFFFFFFF.
  return HexUpper(static_cast<uint32_t>(hr));
}

uint32_t AssertAddress(const char* FileName, int32_t LineNumber) {
  // A stable identifier of the check: a hash of its file and line.
  uint32_t h = 2166136261u;
  for (const char* p = FileName; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  // Setting the low bit keeps the result from being zero, so the Address - 1 in AssertHandler
  // cannot wrap for a value made here.
  return (h ^ static_cast<uint32_t>(LineNumber)) | 1u;
}

void AssertHandler(const std::string& Message, const char* FileName, int32_t LineNumber, uint32_t Address) {
  // A null file name is taken as empty. The folder part is cut at the last slash of either kind,
  // so the text does not depend on where the sources were built.
  std::string file = FileName ? FileName : "";
  const auto slash = file.find_last_of("/\\");
  if (slash != std::string::npos) file = file.substr(slash + 1);
  const std::string msg = " " + Message + " (Direct3D status: " + D3DErrorName(gLastD3DStatus) + ")";
  // The run-time's "%x" writes upper-case digits.
  const std::string where = file + ", line " + IntToStr(LineNumber) + ", address $" + HexUpper(Address - 1);
  RaiseError(where, msg);
}

namespace {
LogSinkFunction& LogSink() {
  static LogSinkFunction sink;
  return sink;
}
}  // namespace

void Log(const std::string& Text) {
  // Logging is switched off unless someone listens.
  if (const LogSinkFunction& sink = LogSink()) sink(Text);
}

// Hands back the previous sink so that a caller can put it back later; an empty sink turns logging
// off. Log reads the sink without a lock, so swap it only while no other thread logs.
LogSinkFunction SetLogSink(LogSinkFunction Sink) {
  LogSinkFunction old = std::move(LogSink());
  LogSink() = std::move(Sink);
  return old;
}

// ---------------------------------------------------------------- numbers

int64_t Round(double X) {
  // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
  // gives 4. The result must fit 64 bits, as the cast is undefined beyond that.
  return static_cast<int64_t>(std::nearbyint(X));
}

std::string IntToStr(int64_t N) {
  // The longest 64-bit value, with its sign, takes 20 characters, so to_chars cannot run out of
  // room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, N);
  return std::string(buf, r.ptr);
}

std::string FloatToText(double X) {
  if (std::isnan(X)) return "NaN";
  if (std::isinf(X)) return X > 0 ? "Inf" : "-Inf";
  // Works in whole hundredths: 12.3 becomes 1230, split into 12 and 30, and is written "12,3";
  // 3.05 becomes 305 and is written "3,05". The comma is the separator TryTextToFloat expects.
  const double scaled = std::nearbyint(X * 100.0);
  // The limit lies just under the largest 64-bit integer, about 9.22e18, so the cast further down
  // stays defined.
  if (std::fabs(scaled) >= 9.0e18) {
    // Beyond a 64-bit integer the value has no fraction worth writing.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, std::trunc(X), std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
  }
  const int64_t a = static_cast<int64_t>(scaled);
  // Integer division drops the sign of values between -1 and 0: -0.5 gives -50, and -50 / 100 is
  // 0. The sign is therefore written by hand, giving "-0,5".
  std::string s = (a >= -99 && a <= -1) ? "-0" : IntToStr(a / 100);
  int64_t n = a % 100;
  if (n < 0) n = -n;
  if (n == 0) return s;
  if (n > 9) {
    if (n % 10 == 0) return s + "," + IntToStr(n / 10);
    return s + "," + IntToStr(n);
  }
  return s + ",0" + IntToStr(n);
}

std::string Vec3ToStr(const TGVector3& V) {
  return FloatToText(V.X) + " " + FloatToText(V.Y) + " " + FloatToText(V.Z);
}

std::string TwoDigits(int32_t N) {
  std::string s(2, '0');
  // Keeps the last two digits only: 7 gives "07" and 123 gives "23". N must not be negative, since
  // a negative remainder would yield characters that are not digits.
  s[0] = static_cast<char>('0' + (N / 10) % 10);
  s[1] = static_cast<char>('0' + N % 10);
  return s;
}

std::string TwoDigitsPad(int32_t N) {
  std::string s = IntToStr(N);
  // Unlike TwoDigits this keeps longer numbers whole: 7 gives "07" and 123 stays "123".
  if (N < 10) s.insert(s.begin(), '0');
  return s;
}

// Returns false and leaves Value untouched when the text is not a number. The separator is a
// comma: " -1,5e2 " is trimmed, rebuilt as "1.5e2" and gives -150, while "1.5" is refused at the
// dot.
bool TryTextToFloat(std::string_view S, double& Value) {
  size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  std::string t(S.substr(b, e - b));
  if (t.empty()) return false;
  bool negative = false;
  size_t i = 0;
  // The sign is taken off here because from_chars does not accept a leading plus; a minus is
  // applied at the end.
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    i = 1;
  }
  // Mantissa: digits with at most one "," separator; then an optional exponent.
  std::string plain;
  bool digits = false, sep = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      plain += c;
      digits = true;
    } else if (c == ',' && !sep) {
      plain += '.';
      sep = true;
    } else {
      break;
    }
  }
  // Refuses a lone sign or comma, which would otherwise reach from_chars without a digit.
  if (!digits) return false;
  if (i < t.size()) {
    if (t[i] != 'e' && t[i] != 'E') return false;
    plain += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
    bool expDigits = false;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      plain += t[i];
      expDigits = true;
    }
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    if (!expDigits) return false;
  }
  double v = 0;
  // from_chars ignores the locale, so the dot put in for the comma works under all regional
  // settings.
  auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow gives infinity, underflow zero, as the run-time library does.
    v = plain.find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) {
    return false;
  }
  Value = negative ? -v : v;
  return true;
}

double TextToFloat(std::string_view S) {
  double v;
  if (!TryTextToFloat(S, v))
    throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
  return v;
}

// ---------------------------------------------------------------- random

void Randomize() {
  // Scripted draws still waiting are kept, and Random hands them out before it turns to the
  // reseeded generator.
  Generator().seed(ClockSeed());
}

void RandSeed(uint32_t Seed) {
  Generator().seed(Seed);
}

void ScriptRandom(const std::vector<double>& Values) {
  // Stored back to front so that Random can take the next one cheaply from the end: {0.1, 0.2} is
  // kept as 0.2, 0.1 and yields 0.1 first. Draws left from an earlier script are replaced.
  Scripted().assign(Values.rbegin(), Values.rend());
}

size_t ScriptedDrawsLeft() {
  return Scripted().size();
}

double Random() {
  // A scripted value is returned as given, without a range check, and does not advance the
  // generator.
  if (std::vector<double>& script = Scripted(); !script.empty()) {
    const double v = script.back();
    script.pop_back();
    return v;
  }
  // 53 random bits, strictly below 1.
  const uint64_t hi = Generator()() >> 5, lo = Generator()() >> 6;
  // hi has 27 bits and lo has 26. Multiplying hi by 2^26 and adding lo makes a 53-bit integer, and
  // dividing by 2^53 brings it into 0 up to but not including 1.
  return (static_cast<double>(hi) * 67108864.0 + static_cast<double>(lo)) / 9007199254740992.0;
}

int32_t RandomInt(int32_t N) {
  // Returns without taking a draw, so a scripted sequence does not move on for an empty range.
  if (N <= 0) return 0;
  // Truncation gives 0 to N - 1 for draws below 1: with N = 10, a draw of 0.99 gives 9.
  return static_cast<int32_t>(Random() * N);
}

float RandomRange(float Lo, float Hi) {
  // The sum is a double, and narrowing it to float can round up to Hi itself, so Hi is a possible
  // result.
  return static_cast<float>(Lo + Random() * (Hi - Lo));
}

// ---------------------------------------------------------------- float maths

float FloatMod(float X, float Y) {
  // Truncating the quotient gives the result the sign of X: -7 and 3 give -7 - 3 * -2 = -1. A Y of
  // zero gives NaN.
  return X - Y * std::trunc(X / Y);
}

float ClampFloat(float Value, float Lo, float Hi) {
  // Written as a negated comparison so that NaN, which fails every comparison, becomes Lo.
  // MakeColorF depends on this.
  if (!(Value >= Lo)) Value = Lo;
  if (Value > Hi) Value = Hi;
  return Value;
}

float SafeArcTan2(float Y, float X) {
  // Close to the vertical axis the answer is a fixed quarter turn, and a Y of exactly 0 falls on
  // the negative side.
  if (std::fabs(X) < 1e-5f) return Y > 0 ? d3dx::kPi / 2 : -d3dx::kPi / 2;
  return std::atan2(Y, X);
}

double MaxOfDoubles(const std::vector<double>& Values) {
  // This start value is also the result for an empty list. NaN entries are passed over, because
  // comparing them yields false.
  double m = -1.7e308;
  for (double v : Values)
    if (v > m) m = v;
  return m;
}

double GaussDensity(double X, double S) {
  // S is the standard deviation and must not be zero, since both the exponent and the factor
  // divide by its square.
  return std::exp(-X * X / (2 * S * S)) / std::sqrt(2 * M_PI * S * S);
}

// ---------------------------------------------------------------- 2D

TGVector2 MakeVec2(float X, float Y) {
  return {X, Y};
}
TGVector2 Vec2Zero() {
  return {0, 0};
}
TGVector2 Vec2One() {
  return {1, 1};
}
TGPoint MakePoint(int32_t X, int32_t Y) {
  return {X, Y};
}
TGRect MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // The arguments come as left, top, right, bottom but are handed to TGRect with top first:
  // MakeRect(1, 2, 3, 4) passes 2, 1, 3, 4.
  return {Top, Left, Right, Bottom};
}
TGVector4 MakeVec4(float A, float B, float C, float D) {
  return {A, B, C, D};
}

TGVector2 RotateVec2(const TGVector2& V, float Angle) {
  // Angle is in radians, unlike the angle triples further down. A quarter turn takes (1, 0) to (0,
  // 1).
  const float c = std::cos(Angle), s = std::sin(Angle);
  return {V.X * c - V.Y * s, V.X * s + V.Y * c};
}

TGVector2 RotateVec2About(const TGVector2& P, const TGVector2& Pivot, float Angle) {
  const TGVector2 r = RotateVec2({P.X - Pivot.X, P.Y - Pivot.Y}, Angle);
  return {Pivot.X + r.X, Pivot.Y + r.Y};
}

// ---------------------------------------------------------------- 3D

TGVector3 MakeVec3(float X, float Y, float Z) {
  return {X, Y, Z};
}
TGVector3 MakeVec3YXZ(float A, float B, float C) {
  // The first two arguments change places: 1, 2, 3 gives X = 2, Y = 1, Z = 3.
  return {B, A, C};
}
TGVector3 Vec3Zero() {
  return {0, 0, 0};
}
TGVector3 Vec3Negate(const TGVector3& A) {
  return {-A.X, -A.Y, -A.Z};
}

float Vec3Normalize(TGVector3& A) {
  const float l = UGUtils::Vec3Length(A);
  // A zero vector stays as it is instead of being divided by zero. The returned length is the one
  // before scaling, so 0 tells the caller there was no direction.
  if (l != 0.0f) A = Vec3Scale(A, 1.0f / l);
  return l;
}

float Vec3AngleBetween(const TGVector3& A, const TGVector3& B) {
  TGVector3 a = A, b = B;
  Vec3Normalize(a);
  Vec3Normalize(b);
  // Rounding can push the product of two unit vectors slightly past 1, where acos would return
  // NaN. With a zero vector the product is 0 and the answer is 90 degrees.
  const float d = std::clamp(UGUtils::Vec3Dot(a, b), -1.0f, 1.0f);
  return std::acos(d) * kRadToDeg;
}

bool SameVec3(const TGVector3& A, const TGVector3& B) {
  return std::fabs(A.X - B.X) <= 0.001f && std::fabs(A.Y - B.Y) <= 0.001f && std::fabs(A.Z - B.Z) <= 0.001f;
}

TGBox BoxFromPoint(const TGVector3& P) {
  // Starting on a real point matters: growing a box of zeros with BoxInclude would keep the origin
  // inside it.
  return {P, P};
}

void BoxInclude(TGBox& Box, const TGVector3& P) {
  Box.Min = {std::min(Box.Min.X, P.X), std::min(Box.Min.Y, P.Y), std::min(Box.Min.Z, P.Z)};
  Box.Max = {std::max(Box.Max.X, P.X), std::max(Box.Max.Y, P.Y), std::max(Box.Max.Z, P.Z)};
}

// ---------------------------------------------------------------- colours

uint32_t ModulateColor(uint32_t C1, uint32_t C2) {
  uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (C1 >> shift) & 0xFF, b = (C2 >> shift) & 0xFF;
    // Shifting by 8 divides by 256, not 255, so 255 * 255 = 65025 gives 254. Each product is
    // shifted back into its own byte, and no channel can spill into the next.
    r |= ((a * b) >> 8) << shift;
  }
  return r;
}

uint32_t AlphaColor(int32_t A) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(A, 0, 255));
  return (a << 24) | 0xFFFFFFu;
}

uint32_t AlphaColor(uint8_t A) {
  return (static_cast<uint32_t>(A) << 24) | 0xFFFFFFu;
}

uint32_t AlphaColorF(float A) {
  const double v = std::nearbyint(static_cast<double>(A) * 255.0);
  // Converting NaN or a value outside the integer range is undefined, so both are dealt with
  // before the cast. The bounds -1 and 256 are wide enough for AlphaColor to finish the clamp; 0.5
  // gives 127.5, which rounds to 128.
  const int32_t a = std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, -1.0, 256.0));
  return AlphaColor(a);
}

uint32_t MakeColor(uint32_t R, uint32_t G, uint32_t B, uint32_t A) {
  // The parameters are unsigned, so a negative int passed in arrives as a huge value and ends as
  // 255, not 0. The bytes are packed as alpha, red, green, blue: 1, 2, 3 with alpha 4 gives
  // 0x04010203.
  R = std::min(R, 255u);
  G = std::min(G, 255u);
  B = std::min(B, 255u);
  A = std::min(A, 255u);
  return (A << 24) | (R << 16) | (G << 8) | B;
}

uint32_t MakeColorF(float R, float G, float B, float A) {
  auto c = [](float v) { return static_cast<uint32_t>(Round(ClampFloat(v, 0.0f, 1.0f) * 255.0f)); };
  return MakeColor(c(R), c(G), c(B), c(A));
}

// ---------------------------------------------------------------- angles

void AnglesToAxes(const TGVector3& A, TGVector3& F, TGVector3& S, TGVector3& U) {
  // The first two angles are negated, so a positive X tilts F up towards +Z and a positive Y turns
  // it from +X towards -Y. All angles zero give F = (1, 0, 0), S = (0, -1, 0) and U = (0, 0, 1).
  const float th = -A.X * kDegToRad, ps = -A.Y * kDegToRad, ph = A.Z * kDegToRad;
  const float ct = std::cos(th), st = std::sin(th), cp = std::cos(ps), sp = std::sin(ps), cf = std::cos(ph),
              sf = std::sin(ph);
  F = {ct * cp, ct * sp, -st};
  S = {sp * cf - cp * st * sf, -cp * cf - sp * st * sf, -ct * sf};
  U = {cp * st * cf + sp * sf, sp * st * cf - cp * sf, ct * cf};
}

TGMatrix AnglesToMatrix(const TGVector3& A) {
  TGVector3 f, s, u;
  AnglesToAxes(A, f, s, u);
  TGMatrix m = d3dx::MatrixIdentity();
  m.m[0][0] = f.X;
  m.m[0][1] = f.Y;
  m.m[0][2] = f.Z;
  // S points along -Y for zero angles, so it is negated to make zero angles give the identity
  // matrix. MatrixToAngles reads the first and third rows back, so the row layout must stay the
  // same in both.
  m.m[1][0] = -s.X;
  m.m[1][1] = -s.Y;
  m.m[1][2] = -s.Z;
  m.m[2][0] = u.X;
  m.m[2][1] = u.Y;
  m.m[2][2] = u.Z;
  return m;
}

namespace {

// A turn about a unit axis. Normalising the axis would give it back as it
// is, and every standing bone comes through here on every frame.
TGQuaternion TurnAboutUnitAxis(const TGVector3& Axis, float Angle) {
  // A quaternion holds half the turn. The axis has to be of unit length, or the result would not
  // be a unit quaternion.
  const float s = std::sin(Angle / 2.0f);
  return {Axis.X * s, Axis.Y * s, Axis.Z * s, std::cos(Angle / 2.0f)};
}

}  // namespace

TGQuaternion AnglesToQuaternion(const TGVector3& A) {
  // Uses the same signs as AnglesToAxes. The product order X, Y, Z matters as well, because
  // quaternion products do not commute.
  const float th = -A.X * kDegToRad, ps = -A.Y * kDegToRad, ph = A.Z * kDegToRad;
  const TGQuaternion qx = TurnAboutUnitAxis({1, 0, 0}, ph);
  const TGQuaternion qy = TurnAboutUnitAxis({0, 1, 0}, th);
  const TGQuaternion qz = TurnAboutUnitAxis({0, 0, 1}, ps);
  return d3dx::QuaternionMultiply(d3dx::QuaternionMultiply(qx, qy), qz);
}

TGVector3 DirectionToAngles(const TGVector3& D) {
  TGVector3 a{0, 0, 0};
  // Straight up or down leaves the turn about Z undefined, so Y is set to 0. A zero vector also
  // ends here and gives X = -90.
  if (D.X == 0 && D.Y == 0) {
    a.Y = 0;
    a.X = D.Z > 0 ? 90.0f : -90.0f;
    return a;
  }
  if (D.X != 0) {
    // The minus undoes the negated Y of AnglesToAxes: (1, -1, 0) gives 45, while (1, 1, 0) gives
    // -45 and is moved to 315. D need not be normalised, as only ratios count.
    a.Y = -std::atan2(D.Y, D.X) * kRadToDeg;
    if (a.Y < 0) a.Y += 360.0f;
  } else {
    a.Y = D.Y > 0 ? -90.0f : 90.0f;
  }
  a.X = std::atan2(D.Z, std::sqrt(D.X * D.X + D.Y * D.Y)) * kRadToDeg;
  return a;
}

void DirectionToAxes(const TGVector3& D, TGVector3& S, TGVector3& U) {
  TGVector3 f;
  // A direction says nothing about roll, so the axes are those for a roll of zero.
  AnglesToAxes(DirectionToAngles(D), f, S, U);
}

TGVector3 FrameToAngles(const TGVector3& F, const TGVector3& U) {
  TGVector3 a = DirectionToAngles(F);
  TGVector3 f0, s0, u0;
  AnglesToAxes(a, f0, s0, u0);
  // The frame with no roll is rebuilt from F, and the angle between its up axis and U is the size
  // of the roll. That angle has no sign, so the side axis supplies it: F = (1, 0, 0) with U = (0,
  // -1, 0) gives 90, and U = (0, 1, 0) gives -90.
  a.Z = Vec3AngleBetween(U, u0);
  if (UGUtils::Vec3Dot(U, s0) < 0) a.Z = -a.Z;
  return a;
}

TGVector3 MatrixToAngles(const TGMatrix& M) {
  return FrameToAngles({M.m[0][0], M.m[0][1], M.m[0][2]}, {M.m[2][0], M.m[2][1], M.m[2][2]});
}

TGVector3 QuaternionToAngles(const TGQuaternion& Q) {
  // The rotated X and Z unit vectors are the F and U that FrameToAngles expects.
  return FrameToAngles(d3dx::QuaternionRotateVector(Q, {1, 0, 0}),
                       d3dx::QuaternionRotateVector(Q, {0, 0, 1}));
}

// Brings an angle into one turn: -30 gives 330 and 725 gives 5.
float WrapAngle(float A) {
  if (!std::isfinite(A)) return std::fmod(A, 360.0f);  // NaN for infinities and NaN
  // Far outside a turn, subtracting 360 no longer changes the value: reduce
  // exactly first. Nearer values keep the step-by-step result.
  if (std::fabs(A) > 360.0f * 1024.0f) A = std::fmod(A, 360.0f);
  while (A >= 360.0f) A -= 360.0f;
  while (A < 0.0f) A += 360.0f;
  return A;
}

TGVector3 WrapAngles(const TGVector3& A) {
  return {WrapAngle(A.X), WrapAngle(A.Y), WrapAngle(A.Z)};
}

void LerpAngles(TGVector3& A, const TGVector3& Target, float T) {
  if (T > 1) T = 1;
  if (T < 0) return;
  float* cur[3] = {&A.X, &A.Y, &A.Z};
  const float tgt[3] = {Target.X, Target.Y, Target.Z};
  for (int i = 0; i < 3; ++i) {
    // Takes the shorter way round: from 350 to 10 the difference of -340 becomes 20, so T = 0.5
    // gives 360. The result is not wrapped, and one correction is enough only while the difference
    // stays within 540 degrees.
    float d = tgt[i] - *cur[i];
    if (d < -180) d += 360;
    if (d > 180) d -= 360;
    *cur[i] += T * d;
  }
}

bool SameAngles(const TGVector3& A, const TGVector3& B) {
  const TGVector3 a = WrapAngles(A), b = WrapAngles(B);
  return std::fabs(a.X - b.X) <= 1 && std::fabs(a.Y - b.Y) <= 1 && std::fabs(a.Z - b.Z) <= 1;
}

// ---------------------------------------------------------------- per-user folders

namespace {

// Creates one folder level (mode 0700); true when it exists afterwards.
bool MakeLevel(const std::string& Path) {
  // EEXIST is also reported when a plain file has the name, so stat has to confirm that it is a
  // folder.
  if (::mkdir(Path.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return false;
}

// Creates Path and every missing folder above it.
bool MakeFolders(const std::string& Path) {
  // Creates each prefix that ends before a slash, then the whole path: "/a/b" makes "/a" and
  // "/a/b". Starting at 1 skips the empty prefix in front of a leading slash.
  for (size_t i = 1; i <= Path.size(); ++i)
    if (i == Path.size() || Path[i] == '/')
      if (!MakeLevel(Path.substr(0, i))) return false;
  return true;
}

}  // namespace

bool IsWin9x() {
  return false;
}

namespace {

// The per-user base folder ($XDG_DATA_HOME or ~/.local/share), without a
// trailing "/".
std::string DataBase() {
  std::string base;
  // A relative XDG_DATA_HOME is ignored, as it would make the folder depend on the working
  // directory. HOME is held to the same rule.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    RaiseError("SHGetSpecialFolderPath failed!", "");
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

std::string GameDataPath() {
  // Only builds the text; MakeGameDataPath or DataSubFolder creates the folders.
  return DataBase() + "/Vostrel/Zorvex7/";
}

std::string MakeGameDataPath() {
  // The base may lack several levels, so MakeFolders handles it, and the two levels below are made
  // one by one. A failure names the folder that could not be created.
  const std::string base = DataBase();
  if (!MakeFolders(base)) RaiseError("GameDataPath", "Failed to create directory " + base);
  std::string path = base + "/Vostrel/";
  if (!MakeLevel(path)) RaiseError("GameDataPath", "Failed to create directory " + path);
  path += "Zorvex7/";
  if (!MakeLevel(path)) RaiseError("GameDataPath", "Failed to create directory " + path);
  return path;
}

std::string DataSubFolder(const std::string& Sub) {
  std::string sub = Sub;
  std::replace(sub.begin(), sub.end(), '\\', '/');
  const std::string path = GameDataPath() + sub + "/";
  // The closing slash is left off because MakeFolders treats the end of the path as the last
  // level. Its result is not passed on, so a failure shows only when a file there is used.
  MakeFolders(path.substr(0, path.size() - 1));
  return path;
}

std::string CacheDir() {
  return DataSubFolder("cache");
}

std::string SafeFileName(const std::string& Name) {
  std::string out;
  for (char c : Name)
    if (c != ':' && c != '/' && c != '\\') out += c;
  return out;
}

void SaveTextFile(const std::string& Sub, const std::string& Name, const std::string& Value) {
  fileio::AtomicWriteFile(DataSubFolder(Sub) + SafeFileName(Name), Value);
}

std::string LoadTextFile(const std::string& Sub, const std::string& Name) {
  // A file that cannot be read gives an empty text, which the caller cannot tell from an empty
  // file. Name goes through the same SafeFileName as when saving, so the two find each other.
  return fileio::ReadWholeFile(DataSubFolder(Sub) + SafeFileName(Name)).value_or(std::string());
}

// ---------------------------------------------------------------- folder stamp

namespace {

bool ExcludedFromStamp(const std::string& Name) {
  const auto ends = [&](std::string_view E) {
    // The name must be longer than the ending, and case counts, which is why ".x" and ".X" are
    // both listed.
    return Name.size() > E.size() && Name.compare(Name.size() - E.size(), E.size(), E) == 0;
  };
  return ends(".gfx") || ends(".msh") || ends(".x") || ends(".X");
}

}  // namespace

std::string ListFolder(const std::string& Path) {
  // Compared as spelled, so the folder is left out only when the walk reaches it through this
  // exact relative path.
  if (Path == "gfx/ui/comixscreens") return std::string();
  std::string out;
  for (const fileio::FolderEntry& e : fileio::ListEntries(Path)) {
    if (e.Name[0] == '.' || ExcludedFromStamp(e.Name)) continue;
    const std::string full = Path + "/" + e.Name;
    out += full + "," + IntToStr(e.Mode) + "," +
           IntToStr(static_cast<int32_t>(static_cast<uint32_t>(e.Size))) + "," +
           IntToStr(static_cast<int32_t>(e.ModifiedSeconds)) + "\\n";
    if (e.IsFolder) out += "\\n" + ListFolder(full);
  }
  return out;
}

uint32_t FolderStamp(const std::string& Path) {
  // The stamp depends on names, modes, sizes and times, and on the order ListEntries returns them.
  // Different listings can share a stamp, so an equal one does not prove that nothing changed.
  return StrHash32(ListFolder(Path));
}

uint32_t StrHash32(std::string_view S) {
  uint32_t h = 0;
  for (size_t i = 0; i < S.size(); ++i)
    h ^= static_cast<uint32_t>(static_cast<uint8_t>(S[i])) << (8 * (i % 4));
  return h;
}

void DeleteFiles(const std::string& Folder, const std::string& Mask) {
  // Subfolders are neither entered nor removed, and a file that cannot be deleted is passed over
  // in silence.
  for (const fileio::FolderEntry& e : fileio::ListEntries(Folder))
    if (!e.IsFolder && fileio::MaskMatches(Mask, e.Name)) ::unlink((Folder + "/" + e.Name).c_str());
}

// ---------------------------------------------------------------- text codecs

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  // Lower-case digits are refused too, since StrToHex writes upper case only.
  return -1;
}

// The configuration cache's scramble table: fixed bytes of the program's
// own (a linear congruential sequence), the same for writing and reading.
constexpr std::array<uint8_t, 256> MakeScrambleTable() {
  std::array<uint8_t, 256> t{};
  uint32_t x = 0x7A0F3E51u;
  for (uint8_t& b : t) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a sequence repeat after short periods.
    // Changing the numbers would make files scrambled earlier unreadable.
    b = static_cast<uint8_t>(x >> 24);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kScrambleTable = MakeScrambleTable();

}  // namespace

std::string StrToHex(std::string_view S) {
  std::string out;
  out.reserve(S.size() * 2);
  for (char c : S) {
    const uint8_t b = static_cast<uint8_t>(c);
    // The low half of the byte comes first, the reverse of the usual hex order: "A", 0x41, is
    // written "14".
    out += kHexDigits[b & 15];
    out += kHexDigits[b >> 4];
  }
  return out;
}

std::string HexToStr(std::string_view S) {
  if (S.size() % 2) RaiseError("HexToStr", "");
  std::string out;
  out.reserve(S.size() / 2);
  for (size_t i = 0; i < S.size(); i += 2) {
    const int lo = HexValue(S[i]), hi = HexValue(S[i + 1]);
    if (lo < 0 || hi < 0) RaiseError("HexToStr", "");
    // Undoes StrToHex: "14" gives 1 + 16 * 4 = 65, which is "A".
    out += static_cast<char>(lo + 16 * hi);
  }
  return out;
}

std::string ZCompress(std::string_view S) {
  // compressBound gives the worst-case size, so compress2 has room even for data that does not
  // shrink. It then sets size to the length used, and the string is cut to that.
  uLongf size = compressBound(static_cast<uLong>(S.size()));
  std::string out(size, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(S.data()), static_cast<uLong>(S.size()), 1);
  if (rc != Z_OK) throw std::runtime_error(std::string("Compression error: ") + zError(rc));
  out.resize(size);
  return out;
}

TZBytes ZInflate(std::string_view S) {
  // Text configuration packs about sixteen to one at the fast level: the
  // result starts at that (what is never written is never touched, so a
  // generous guess costs nothing) and doubles when full.
  size_t capacity = std::clamp<size_t>(S.size() * 16, 64 * 1024, 64 * 1024 * 1024);
  // malloc leaves the block unwritten, which a std::string would not, and free is its matching
  // deleter. With the limits above, 1,000 input bytes ask for 16,000 and get 65,536.
  TZBytes out{TZBytes::Buffer(static_cast<char*>(std::malloc(capacity)), &std::free), 0};
  if (!out.Data) throw std::bad_alloc();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EZDecompressionError("Decompression error");
  // Releases the zlib state on each way out, including the throws in the loop, and is set up only
  // after inflateInit has succeeded.
  struct End {
    z_stream& Z;
    ~End() { inflateEnd(&Z); }
  } end{z};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(S.data()));
  z.avail_in = static_cast<uInt>(S.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    // total_out counts the bytes written so far, so a full buffer is copied to one twice the size
    // before zlib continues. Without this avail_out would be 0 and inflate could make no progress.
    if (z.total_out == capacity) {
      TZBytes::Buffer grown(static_cast<char*>(std::malloc(capacity * 2)), &std::free);
      if (!grown) throw std::bad_alloc();
      std::memcpy(grown.get(), out.Data.get(), capacity);
      out.Data = std::move(grown);
      capacity *= 2;
    }
    z.next_out = reinterpret_cast<Bytef*>(out.Data.get() + z.total_out);
    // avail_out is narrower than size_t on 64-bit systems, so one call is offered at most 1 GiB
    // and the loop asks again for the rest.
    z.avail_out = static_cast<uInt>(std::min<size_t>(capacity - z.total_out, 0x40000000));
    rc = inflate(&z, Z_NO_FLUSH);
    // Out of input before the end of the data: the stream is cut short.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_BUF_ERROR;
  }
  // Only the end mark of the data counts as success; bytes after it are not looked at. zlib may
  // leave msg null, and then the text comes from the code.
  if (rc != Z_STREAM_END)
    throw EZDecompressionError(std::string("Decompression error: ") + (z.msg ? z.msg : zError(rc)));
  out.Size = z.total_out;
  return out;
}

std::string ZDecompress(std::string_view S) {
  const TZBytes bytes = ZInflate(S);
  return std::string(bytes.Data.get(), bytes.Size);
}

void Scramble(std::string& S) {
  // XOR undoes itself, so a second call restores the text. The table is entered one place on: the
  // first byte uses entry 1, and byte 255 wraps to entry 0.
  for (size_t i = 0; i < S.size(); ++i) S[i] = static_cast<char>(S[i] ^ kScrambleTable[(i + 1) % 256]);
}

// ---------------------------------------------------------------- the lock

namespace {

std::recursive_mutex& TheLock() {
  // Recursive, so a thread that already holds the lock can take it again without blocking itself.
  // It becomes free to others only after as many GlobalUnlock calls from that same thread.
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

void GlobalLock() {
  TheLock().lock();
}
void GlobalUnlock() {
  TheLock().unlock();
}

}  // namespace UGUtils
