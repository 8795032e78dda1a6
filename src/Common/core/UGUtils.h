// Utilities every unit uses: the program error, assertions, the log, number
// texts, the random generator, float maths, vectors, rectangles, colours and
// the engine's Euler-angle convention.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "D3DXMath.h"

// The program's one error class.
class TMyException : public std::runtime_error {
 public:
  explicit TMyException(const std::string& msg) : std::runtime_error(msg) {}
};

// A text that is not a number in the program number format.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& msg) : std::runtime_error(msg) {}
};

// Compressed data that zlib cannot inflate.
class EZDecompressionError : public std::runtime_error {
 public:
  explicit EZDecompressionError(const std::string& msg) : std::runtime_error(msg) {}
};

using TGVector2 = d3dx::Vector2;
using TGVector3 = d3dx::Vector3;
using TGVector4 = d3dx::Vector4;
using TGQuaternion = d3dx::Quaternion;
using TGMatrix = d3dx::Matrix;

struct TGFloatRect {
  float Left, Top, Right, Bottom;
};

struct TGPoint {
  int32_t X, Y;
};

// Stored Top, Left, Right, Bottom (the stream forms keep this order).
struct TGRect {
  int32_t Top, Left, Right, Bottom;
  bool operator==(const TGRect&) const = default;
};

struct TGBox {
  TGVector3 Min, Max;
};

// Assertions stay on in every build; a failed one raises TMyException
// through UGUtils::AssertHandler.
#define ZV_ASSERT(cond)                                                       \
  do {                                                                        \
    if (!(cond))                                                              \
      ::UGUtils::AssertHandler("Assertion failure", __FILE__, __LINE__,       \
                               ::UGUtils::AssertAddress(__FILE__, __LINE__)); \
  } while (0)

// A device call that must succeed. A failure is an assertion whose message
// names the call (its source text) before the status the call returned.
#define ZV_ASSERT_D3D(call)                                                     \
  do {                                                                          \
    if (!::UGUtils::D3DCheck(call))                                             \
      ::UGUtils::AssertHandler("Assertion failure: " #call, __FILE__, __LINE__, \
                               ::UGUtils::AssertAddress(__FILE__, __LINE__));   \
  } while (0)

namespace UGUtils {

// --- errors and log ---
[[noreturn]] void RaiseError(const std::string& Where, const std::string& Msg);
bool D3DCheck(int32_t hr);
std::string D3DErrorName(int32_t hr);
int32_t LastD3DStatus();
void SetLastD3DStatus(int32_t hr);
[[noreturn]] void AssertHandler(const std::string& Message, const char* FileName, int32_t LineNumber,
                                uint32_t Address);
// The code location reported for the check at FileName:LineNumber.
uint32_t AssertAddress(const char* FileName, int32_t LineNumber);
// The game's log is switched off: Log returns at once. A sink installed
// here (a test's, or a developer's) receives every line; nullptr switches
// the log off again. Returns the sink it replaces.
void Log(const std::string& Text);
using LogSinkFunction = std::function<void(const std::string& Text)>;
LogSinkFunction SetLogSink(LogSinkFunction Sink);

// --- numbers and text ---
std::string FloatToText(double X);
std::string Vec3ToStr(const TGVector3& V);
std::string TwoDigits(int32_t N);
std::string TwoDigitsPad(int32_t N);
std::string IntToStr(int64_t N);
// The float of S in the program number format (decimal separator ",");
// raises EConvertError when S is malformed.
double TextToFloat(std::string_view S);
// As TextToFloat, returning false instead of raising.
bool TryTextToFloat(std::string_view S, double& Value);
template <class T>
T IfThenVar(bool Flag, const T& A, const T& B) {
  return Flag ? A : B;
}

// --- random numbers: one generator for the whole program ---
void Randomize();              // seeds from the clock again (done once before the first use)
void RandSeed(uint32_t Seed);  // fixed seed, for tests
double Random();               // uniform in [0, 1)
int32_t RandomInt(int32_t N);  // uniform in [0, N); 0 when N <= 0
float RandomRange(float Lo, float Hi);

// --- float maths ---
float FloatMod(float X, float Y);
float ClampFloat(float Value, float Lo, float Hi);
float SafeArcTan2(float Y, float X);
double MaxOfDoubles(const std::vector<double>& Values);
double GaussDensity(double X, double S);
// Round half to even, the processor's default mode.
int64_t Round(double X);

// --- 2D helpers ---
TGVector2 MakeVec2(float X, float Y);
TGVector2 Vec2Zero();
TGVector2 Vec2One();
TGPoint MakePoint(int32_t X, int32_t Y);
TGRect MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
TGVector4 MakeVec4(float A, float B, float C, float D);
TGVector2 RotateVec2(const TGVector2& V, float Angle);
TGVector2 RotateVec2About(const TGVector2& P, const TGVector2& Pivot, float Angle);

// --- 3D helpers ---
TGVector3 MakeVec3(float X, float Y, float Z);
TGVector3 MakeVec3YXZ(float A, float B, float C);
TGVector3 Vec3Zero();
// Inline: the particle and model loops call these thousands of times a frame.
inline TGVector3 Vec3Add(const TGVector3& A, const TGVector3& B) {
  return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
inline TGVector3 Vec3Sub(const TGVector3& A, const TGVector3& B) {
  return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
inline TGVector3 Vec3AddScaled(const TGVector3& A, const TGVector3& B, float S) {
  return {A.X + B.X * S, A.Y + B.Y * S, A.Z + B.Z * S};
}
inline TGVector3 Vec3Scale(const TGVector3& A, float S) {
  return {A.X * S, A.Y * S, A.Z * S};
}
TGVector3 Vec3Negate(const TGVector3& A);
// Dot product, cross product A x B and length: the maths library's own, so
// that unqualified calls on TGVector3 find one function.
using d3dx::Vec3Cross;
using d3dx::Vec3Dot;
using d3dx::Vec3Length;
float Vec3Normalize(TGVector3& A);
float Vec3AngleBetween(const TGVector3& A, const TGVector3& B);
bool SameVec3(const TGVector3& A, const TGVector3& B);
TGBox BoxFromPoint(const TGVector3& P);
void BoxInclude(TGBox& Box, const TGVector3& P);

// --- colours (ARGB) ---
uint32_t ModulateColor(uint32_t C1, uint32_t C2);
uint32_t AlphaColor(int32_t A);
uint32_t AlphaColor(uint8_t A);
uint32_t AlphaColorF(float A);
uint32_t MakeColor(uint32_t R, uint32_t G, uint32_t B, uint32_t A);
uint32_t MakeColorF(float R, float G, float B, float A);

// --- the Euler-angle convention (degrees) ---
// The engine's angles are in degrees; the maths library turns by radians.
constexpr float DegToRad(float Degrees) {
  return Degrees * d3dx::kPi / 180.0f;
}
void AnglesToAxes(const TGVector3& A, TGVector3& F, TGVector3& S, TGVector3& U);
TGMatrix AnglesToMatrix(const TGVector3& A);
TGQuaternion AnglesToQuaternion(const TGVector3& A);
TGVector3 DirectionToAngles(const TGVector3& D);
void DirectionToAxes(const TGVector3& D, TGVector3& S, TGVector3& U);
TGVector3 FrameToAngles(const TGVector3& F, const TGVector3& U);
TGVector3 MatrixToAngles(const TGMatrix& M);
TGVector3 QuaternionToAngles(const TGQuaternion& Q);
float WrapAngle(float A);
TGVector3 WrapAngles(const TGVector3& A);
void LerpAngles(TGVector3& A, const TGVector3& Target, float T);
bool SameAngles(const TGVector3& A, const TGVector3& B);

// --- per-user folders and settings files ---
// Always false here: the per-user folder below is used on every system.
bool IsWin9x();
// The per-user data folder, ending in "/": $XDG_DATA_HOME (when absolute,
// else ~/.local/share) + "/Vostrel/Zorvex7/". A lookup that creates
// nothing, recomputed at every call; raises when neither variable is set.
std::string GameDataPath();
// Creates GameDataPath, each missing level with mode 0700, and returns it;
// raises naming the level that cannot be made. The game calls it once at
// start-up, before anything reads or writes there.
std::string MakeGameDataPath();
// GameDataPath + Sub + "/" ("\" in Sub counts as "/"), created when missing;
// a failure to create it shows at the next file access.
std::string DataSubFolder(const std::string& Sub);
// GameDataPath + "cache/", created when missing.
std::string CacheDir();
// Name without any ":", "/" and "\".
std::string SafeFileName(const std::string& Name);
// Stores Value as the whole file DataSubFolder(Sub) + SafeFileName(Name),
// replacing the old file only once the new bytes are safely on disk.
void SaveTextFile(const std::string& Sub, const std::string& Name, const std::string& Value);
// The whole file stored under (Sub, Name), or "" when there is none.
std::string LoadTextFile(const std::string& Sub, const std::string& Name);

// --- the folder stamp that tells whether the art changed ---
// One line per entry of Path, sorted by name: "path/name,mode,size,mtime"
// followed by the two characters backslash and n; a folder's line is
// followed by backslash, n and its own listing. Dot-files, generated
// archives and models (".gfx", ".msh", ".x", ".X") and the comic pictures
// folder are left out; links to folders are listed but not entered.
std::string ListFolder(const std::string& Path);
uint32_t FolderStamp(const std::string& Path);
// The exclusive or of S's little-endian 32-bit words, S padded with zero
// bytes to a multiple of 4; 0 for "".
uint32_t StrHash32(std::string_view S);
// Unlinks every file of Folder whose name matches Mask (case-insensitive,
// "*" and "?"); folders are never entered or removed; failures are ignored.
void DeleteFiles(const std::string& Folder, const std::string& Mask);

// --- text codecs ---
// Two upper-case hexadecimal digits per byte, low nibble first (0x1F: "F1").
std::string StrToHex(std::string_view S);
// The inverse; an odd length or any character but "0"-"9", "A"-"F" raises
// TMyException "HexToStr failed".
std::string HexToStr(std::string_view S);
// The zlib format (RFC 1950) of S at compression level 1.
std::string ZCompress(std::string_view S);
// The inverse; corrupt or truncated input raises EZDecompressionError.
std::string ZDecompress(std::string_view S);
// The same into a buffer from malloc, which a parser may take over.
struct TZBytes {
  using Buffer = std::unique_ptr<char, void (*)(void*)>;
  Buffer Data;
  size_t Size = 0;
};
TZBytes ZInflate(std::string_view S);
// Exclusive or of byte i with entry (i + 1) mod 256 of the program's fixed
// table, in place; its own inverse. Used by the configuration cache.
void Scramble(std::string& S);

// --- the process-wide lock (recursive) ---
void GlobalLock();
void GlobalUnlock();

}  // namespace UGUtils
