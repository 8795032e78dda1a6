// Our Direct3D-8-like device layer: the adapter object, the device, its
// textures, surfaces and vertex buffers, with the Direct3D rules the engine
// relies on (row-vector matrices, clip depth 0..1, pixel centres at integer
// coordinates, row 0 at the top, Direct3D's cull winding, viewport-limited
// clears, a back buffer that keeps its picture across present).
//
// Two back ends implement it: GL (RenderDeviceGL.h) over SDL2 and libepoxy,
// and Recording (RenderDeviceRecording.h), CPU only, for logic tests.
// Results are the codes of D3DResult.h. Values keep Direct3D 8's numbering,
// so that the state numbers the game's code and data use (render state 8,
// 152) mean what they meant there.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "D3DResult.h"
#include "D3DXMath.h"

struct SDL_Window;

namespace rdev {

// ------------------------------------------------------------ constants

enum class Format : uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D16 = 80,
  D24X8 = 77,
  D24X4S4 = 79,
};

// Bytes per pixel of a colour or depth format; 0 for Unknown.
int32_t BytesPerPixel(Format f);
const char* FormatName(Format f);
bool IsDepthFormat(Format f);

constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };
enum class ResourceType : uint32_t { Surface = 1, Texture = 3 };

constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;

constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearZBuffer = 2;
constexpr uint32_t kClearStencil = 4;

enum class Primitive : uint32_t {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6
};

enum class TransformKind : uint32_t { View = 2, Projection = 3, World = 256 };

// Flexible vertex format bits.
enum Fvf : uint32_t {
  kFvfXyz = 0x002,
  kFvfNormal = 0x010,
  kFvfDiffuse = 0x040,
  kFvfSpecular = 0x080,
  kFvfTex1 = 0x100,
  kFvfTex2 = 0x200,
  kFvfTexCountMask = 0xF00,
  kFvfTexCountShift = 8,
};
// Bytes of one vertex of the format (positions, normal, colours, 2D texture
// coordinates); 0 for a format this layer does not draw.
int32_t FvfStride(uint32_t fvf);

enum class RS : uint32_t {
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  DitherEnable = 26,
  AlphaBlendEnable = 27,
  SpecularEnable = 29,
  StencilEnable = 52,
  StencilFail = 53,
  StencilZFail = 54,
  StencilPass = 55,
  StencilFunc = 56,
  StencilRef = 57,
  StencilMask = 58,
  StencilWriteMask = 59,
  TextureFactor = 60,
  Lighting = 137,
  Ambient = 139,
  ColorVertex = 141,
  LocalViewer = 142,
  NormalizeNormals = 143,
  DiffuseMaterialSource = 145,
  SpecularMaterialSource = 146,
  AmbientMaterialSource = 147,
  EmissiveMaterialSource = 148,
  ClipPlaneEnable = 152,
};
constexpr uint32_t kRenderStateCount = 160;

enum Blend : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
};
enum Cmp : uint32_t {
  kCmpNever = 1,
  kCmpLess = 2,
  kCmpEqual = 3,
  kCmpLessEqual = 4,
  kCmpGreater = 5,
  kCmpNotEqual = 6,
  kCmpGreaterEqual = 7,
  kCmpAlways = 8,
};
enum Cull : uint32_t { kCullNone = 1, kCullCW = 2, kCullCCW = 3 };
enum Fill : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum Shade : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum StencilOp : uint32_t {
  kStencilKeep = 1,
  kStencilZero = 2,
  kStencilReplace = 3,
  kStencilIncrSat = 4,
  kStencilDecrSat = 5,
  kStencilInvert = 6,
  kStencilIncr = 7,
  kStencilDecr = 8,
};
enum MaterialSource : uint32_t { kMcsMaterial = 0, kMcsColor1 = 1, kMcsColor2 = 2 };

enum class TSS : uint32_t {
  ColorOp = 1,
  ColorArg1 = 2,
  ColorArg2 = 3,
  AlphaOp = 4,
  AlphaArg1 = 5,
  AlphaArg2 = 6,
  TexCoordIndex = 11,
  AddressU = 13,
  AddressV = 14,
  MagFilter = 16,
  MinFilter = 17,
  MipFilter = 18,
};
constexpr uint32_t kStageStateCount = 20;
constexpr uint32_t kMaxStages = 8;

enum TexOp : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopModulate2x = 5,
  kTopModulate4x = 6,
  kTopAdd = 7,
};
enum TexArg : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTFactor = 3, kTaSpecular = 4 };
enum TexFilter : uint32_t { kTexfNone = 0, kTexfPoint = 1, kTexfLinear = 2 };
enum TexAddress : uint32_t { kTaddressWrap = 1, kTaddressMirror = 2, kTaddressClamp = 3 };

enum LightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

enum CreateFlags : uint32_t {
  kCreateSoftwareVertexProcessing = 0x20,
  kCreateHardwareVertexProcessing = 0x40
};

enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3 };
enum PresentInterval : uint32_t {
  kPresentIntervalDefault = 0,
  kPresentIntervalOne = 1,
  kPresentIntervalImmediate = 0x80000000u
};
constexpr uint32_t kPresentFlagLockableBackBuffer = 1;

// ------------------------------------------------------------ records

struct ColorValue {
  float R, G, B, A;
};

struct Light {
  uint32_t Type = kLightDirectional;
  ColorValue Diffuse{1, 1, 1, 1}, Specular{0, 0, 0, 0}, Ambient{0, 0, 0, 0};
  d3dx::Vector3 Position{0, 0, 0};
  d3dx::Vector3 Direction{0, 0, 1};
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
  float Theta = 0, Phi = 0;  // radians
};

struct Material {
  ColorValue Diffuse{0, 0, 0, 0}, Ambient{0, 0, 0, 0}, Specular{0, 0, 0, 0}, Emissive{0, 0, 0, 0};
  float Power = 0;
};

struct Viewport {
  uint32_t X = 0, Y = 0, Width = 0, Height = 0;
  float MinZ = 0, MaxZ = 1;
};

struct Rect {
  int32_t Left, Top, Right, Bottom;
};

struct Point {
  int32_t X, Y;
};

struct DisplayMode {
  uint32_t Width = 0, Height = 0, RefreshRate = 0;
  Format Fmt = Format::Unknown;
};

struct SurfaceDesc {
  Format Fmt = Format::Unknown;
  uint32_t Usage = 0;
  Pool Where = Pool::Default;
  uint32_t MultiSampleType = 0;
  uint32_t Width = 0, Height = 0;
};

struct LockedRect {
  int32_t Pitch = 0;
  void* Bits = nullptr;
};

struct Caps {
  uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
  uint32_t MaxTextureBlendStages = 0, MaxSimultaneousTextures = 0;
  uint32_t MaxUserClipPlanes = 0, MaxActiveLights = 0;
};

struct PresentParams {
  uint32_t BackBufferWidth = 0, BackBufferHeight = 0;
  Format BackBufferFormat = Format::Unknown;
  uint32_t BackBufferCount = 1;
  uint32_t MultiSampleType = 0;  // samples; 0 none
  SwapEffect Swap = SwapEffect::Copy;
  SDL_Window* DeviceWindow = nullptr;
  bool Windowed = true;
  bool EnableAutoDepthStencil = false;
  Format AutoDepthStencilFormat = Format::Unknown;
  uint32_t Flags = 0;
  uint32_t FullScreenRefreshRateInHz = 0;
  uint32_t FullScreenPresentationInterval = kPresentIntervalDefault;
};

// ------------------------------------------------------------ objects

class Surface {
 public:
  virtual ~Surface() = default;
  virtual SurfaceDesc GetDesc() const = 0;
  // Rect nullptr locks the whole surface. Pitch = width x bytes per pixel.
  virtual int32_t LockRect(LockedRect& out, const Rect* rect, uint32_t flags) = 0;
  virtual int32_t UnlockRect() = 0;
};

class Texture {
 public:
  virtual ~Texture() = default;
  virtual uint32_t GetLevelCount() const = 0;
  virtual int32_t GetLevelDesc(uint32_t level, SurfaceDesc& out) const = 0;
  virtual int32_t LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) = 0;
  virtual int32_t UnlockRect(uint32_t level) = 0;
  virtual int32_t GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>& out) = 0;
};

class VertexBuffer {
 public:
  virtual ~VertexBuffer() = default;
  virtual uint32_t GetLength() const = 0;  // bytes
  virtual uint32_t GetFvf() const = 0;
  virtual Pool GetPool() const = 0;
  virtual int32_t Lock(uint32_t offset, uint32_t size, void*& out, uint32_t flags) = 0;
  virtual int32_t Unlock() = 0;
};

// A vertex buffer in plain memory: both back ends draw from client memory.
class MemoryVertexBuffer : public VertexBuffer {
 public:
  MemoryVertexBuffer(uint32_t length, uint32_t fvf, Pool pool);
  uint32_t GetLength() const override { return uint32_t(FBits.size()); }
  uint32_t GetFvf() const override { return FFvf; }
  Pool GetPool() const override { return FPool; }
  int32_t Lock(uint32_t offset, uint32_t size, void*& out, uint32_t flags) override;
  int32_t Unlock() override;
  const uint8_t* Data() const { return FBits.data(); }

 private:
  std::vector<uint8_t> FBits;
  uint32_t FFvf;
  Pool FPool;
  bool FLocked = false;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual Caps GetCaps() const = 0;
  virtual int32_t TestCooperativeLevel() = 0;
  // Every Default-pool object must be gone before a reset.
  virtual int32_t Reset(const PresentParams& params) = 0;
  virtual int32_t Present() = 0;
  virtual int32_t BeginScene() = 0;
  virtual int32_t EndScene() = 0;
  // Clears the viewport rectangle of the current target.
  virtual int32_t Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;

  virtual int32_t GetBackBuffer(std::shared_ptr<Surface>& out) = 0;
  virtual int32_t GetDepthStencilSurface(std::shared_ptr<Surface>& out) = 0;
  // depth may be nullptr (no depth buffer for that target).
  virtual int32_t SetRenderTarget(const std::shared_ptr<Surface>& color,
                                  const std::shared_ptr<Surface>& depth) = 0;

  virtual int32_t SetViewport(const Viewport& vp) = 0;
  virtual int32_t SetTransform(TransformKind kind, const d3dx::Matrix& m) = 0;
  virtual int32_t GetTransform(TransformKind kind, d3dx::Matrix& out) const = 0;
  virtual int32_t SetRenderState(RS state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(RS state) const = 0;
  virtual int32_t SetTextureStageState(uint32_t stage, TSS type, uint32_t value) = 0;
  virtual int32_t SetTexture(uint32_t stage, const std::shared_ptr<Texture>& tex) = 0;
  virtual int32_t SetLight(uint32_t index, const Light& light) = 0;
  virtual int32_t LightEnable(uint32_t index, bool enable) = 0;
  virtual int32_t SetMaterial(const Material& m) = 0;
  // A world-space plane (a, b, c, d): points with a x + b y + c z + d >= 0 stay.
  virtual int32_t SetClipPlane(uint32_t index, const d3dx::Plane& plane) = 0;

  virtual int32_t SetStreamSource(const std::shared_ptr<VertexBuffer>& vb, uint32_t stride) = 0;
  virtual int32_t SetVertexShader(uint32_t fvf) = 0;
  virtual int32_t DrawPrimitive(Primitive type, uint32_t startVertex, uint32_t primCount) = 0;
  // Indexed drawing straight from caller memory (16-bit indices).
  virtual int32_t DrawIndexedPrimitiveUP(Primitive type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t primCount, const uint16_t* indices, const void* vertices,
                                         uint32_t stride) = 0;

  // levels 0 = the full chain.
  virtual int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format fmt,
                                Pool pool, std::shared_ptr<Texture>& out) = 0;
  virtual int32_t CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                     std::shared_ptr<VertexBuffer>& out) = 0;
  virtual int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, Format fmt, uint32_t multiSample,
                                            std::shared_ptr<Surface>& out) = 0;

  // Copies count rectangles of src onto dst, each to its point of points
  // (nullptr: to the rectangle's own place). rects nullptr copies the whole
  // of src to points[0] (or the origin). Both surfaces hold colour in the
  // same format and are not multisampled; every rectangle fits both.
  // Nothing is stretched, and nothing is copied when any check fails.
  virtual int32_t CopyRects(const std::shared_ptr<Surface>& src, const Rect* rects, uint32_t count,
                            const std::shared_ptr<Surface>& dst, const Point* points) = 0;
};

// The adapter object: display modes, format checks and device creation.
class Api {
 public:
  virtual ~Api() = default;
  virtual int32_t GetAdapterDisplayMode(DisplayMode& out) = 0;
  virtual uint32_t GetAdapterModeCount() = 0;
  virtual int32_t EnumAdapterModes(uint32_t index, DisplayMode& out) = 0;
  virtual int32_t CheckDeviceType(Format adapterFmt, Format backFmt, bool windowed) = 0;
  virtual int32_t CheckDeviceFormat(Format adapterFmt, uint32_t usage, ResourceType type, Format fmt) = 0;
  virtual int32_t CheckDepthStencilMatch(Format adapterFmt, Format targetFmt, Format depthFmt) = 0;
  virtual int32_t CheckDeviceMultiSampleType(Format fmt, bool windowed, uint32_t samples) = 0;
  virtual int32_t CreateDevice(SDL_Window* focus, uint32_t flags, const PresentParams& params,
                               std::shared_ptr<Device>& out) = 0;
};

// ------------------------------------------------------------ helpers

// Levels of a full mip chain of a w x h texture, down to 1 x 1.
uint32_t FullMipLevels(uint32_t w, uint32_t h);

// A lock rectangle lies inside a w x h surface and is not empty (nullptr,
// the whole surface, always fits).
bool LockRectFits(const Rect* r, uint32_t w, uint32_t h);

// One rectangle of a surface copy and where it lands.
struct CopyPiece {
  Rect From;
  Point To;
};
// The pieces of a CopyRects call between surfaces of these descriptions, or
// false when the call breaks a rule of CopyRects (then out is left empty).
bool CopyPieces(const SurfaceDesc& src, const Rect* rects, uint32_t count, const SurfaceDesc& dst,
                const Point* points, std::vector<CopyPiece>& out);

// Pixel conversions between a colour format and ARGB (X formats read alpha
// as 255; 5- and 6-bit channels expand by bit replication).
uint32_t DecodePixel(Format f, const uint8_t* p);
void EncodePixel(Format f, uint32_t argb, uint8_t* p);

// The device's render and stage states after creation and after a reset.
void DefaultRenderStates(uint32_t* states, bool hasDepth);  // kRenderStateCount entries
void DefaultStageStates(uint32_t stage, uint32_t* states);  // kStageStateCount entries

// Fills levels 1.. of the texture from level 0 with a 2x2 box filter on the
// CPU, through the texture's own lock (our D3DXFilterTexture).
int32_t FilterTextureBox(Texture& tex);

}  // namespace rdev
