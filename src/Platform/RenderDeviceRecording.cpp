/*
 * Plays a graphics device in memory, so that a caller can check which calls were made and what was
 * drawn. RecordingApi answers capability queries from a FakeAdapter and creates a RecordingDevice,
 * which keeps its state in arrays and its surfaces as byte buffers. Calls that are logged are
 * logged before their arguments are checked, so refused ones count too. With KeepVertices set, a
 * draw also stores its vertices and a snapshot of the state. After InjectLoss, Present fails until
 * a Reset succeeds, and for that the default-pool objects must be released first.
 */
#include "RenderDeviceRecording.h"

#include <algorithm>
#include <cstring>

namespace rdev {

namespace {

using d3dres::kInvalidCall;
using d3dres::kOk;

bool Has(const std::vector<Format>& v, Format f) {
  return std::find(v.begin(), v.end(), f) != v.end();
}

// Pixels are packed without row padding and start as zeros. One lock may be open at a time; it
// hands out a pointer straight into the buffer, so writes take effect at once and the unlock has
// nothing to copy. The lock flags are ignored, and the sample count in the description does not
// enlarge the buffer.
class MemSurface : public Surface {
 public:
  explicit MemSurface(const SurfaceDesc& d)
      : FDesc(d), FBits(size_t(d.Width) * d.Height * BytesPerPixel(d.Fmt)) {}
  SurfaceDesc GetDesc() const override { return FDesc; }
  int32_t LockRect(LockedRect& out, const Rect* r, uint32_t) override {
    if (FLocked || !LockRectFits(r, FDesc.Width, FDesc.Height)) return kInvalidCall;
    const int32_t bpp = BytesPerPixel(FDesc.Fmt);
    out.Pitch = int32_t(FDesc.Width) * bpp;
    // For a 640 pixel wide R5G6B5 surface the pitch is 1280, and a rectangle at left 4, top 10
    // starts at 10 * 1280 + 4 * 2 = 12808.
    const size_t off = r ? size_t(r->Top) * out.Pitch + size_t(r->Left) * bpp : 0;
    out.Bits = FBits.data() + off;
    FLocked = true;
    return kOk;
  }
  int32_t UnlockRect() override {
    if (!FLocked) return kInvalidCall;
    FLocked = false;
    return kOk;
  }
  std::vector<uint8_t>& Bits() { return FBits; }

 private:
  SurfaceDesc FDesc;
  std::vector<uint8_t> FBits;
  bool FLocked = false;
};

// A chain of MemSurface levels. GetSurfaceLevel hands out the level itself, not a copy, so a lock
// taken through the surface also blocks one through the texture. Such a surface keeps its own
// level alive but not the texture.
class MemTexture : public Texture {
 public:
  MemTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format f, Pool pool) {
    if (levels == 0) levels = FullMipLevels(w, h);
    for (uint32_t i = 0; i < levels; ++i) {
      // Each side is halved per level and held at 1, so level 7 of a 256x64 texture is 2x1.
      SurfaceDesc d{f, usage, pool, 0, std::max(1u, w >> i), std::max(1u, h >> i)};
      FLevels.push_back(std::make_shared<MemSurface>(d));
    }
  }
  uint32_t GetLevelCount() const override { return uint32_t(FLevels.size()); }
  int32_t GetLevelDesc(uint32_t level, SurfaceDesc& out) const override {
    if (level >= FLevels.size()) return kInvalidCall;
    out = FLevels[level]->GetDesc();
    return kOk;
  }
  int32_t LockRect(uint32_t level, LockedRect& out, const Rect* r, uint32_t flags) override {
    if (level >= FLevels.size()) return kInvalidCall;
    return FLevels[level]->LockRect(out, r, flags);
  }
  int32_t UnlockRect(uint32_t level) override {
    if (level >= FLevels.size()) return kInvalidCall;
    return FLevels[level]->UnlockRect();
  }
  int32_t GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>& out) override {
    if (level >= FLevels.size()) return kInvalidCall;
    out = FLevels[level];
    return kOk;
  }

 private:
  std::vector<std::shared_ptr<MemSurface>> FLevels;
};

}  // namespace

// Builds twelve display modes, three sizes for each of four formats. R8G8B8 works full screen but
// is not offered as a render target. Desktop and DeviceCaps keep their defaults.
FakeAdapter FakeAdapter::Typical() {
  FakeAdapter a;
  for (Format f : {Format::R5G6B5, Format::X1R5G5B5, Format::X8R8G8B8, Format::R8G8B8})
    for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}}) a.Modes.push_back({w, h, 60, f});
  a.FullScreenFormats = {Format::R5G6B5, Format::X1R5G5B5, Format::X8R8G8B8, Format::R8G8B8};
  a.DepthFormats = {Format::D16, Format::D15S1, Format::D24X8, Format::D24S8, Format::D24X4S4, Format::D32};
  a.RenderTargetFormats = {Format::A8R8G8B8, Format::A4R4G4B4, Format::A1R5G5B5,
                           Format::X8R8G8B8, Format::X1R5G5B5, Format::R5G6B5};
  a.WindowedSamples = {2, 4};
  a.FullScreenSamples = {2, 4};
  return a;
}

// ------------------------------------------------------------ device

RecordingDevice::RecordingDevice(const FakeAdapter& adapter, const PresentParams& params)
    : FAdapter(adapter), FParams(params) {
  FWorld = FView = FProjection = d3dx::MatrixIdentity();
  // The starting depth test setting depends on whether the device comes with its own depth buffer,
  // hence the flag.
  DefaultRenderStates(FRenderStates.data(), params.EnableAutoDepthStencil);
  for (uint32_t i = 0; i < kMaxStages; ++i) DefaultStageStates(i, FStageStates[i].data());
  // Reads FParams and FAdapter, which the initializers have already set.
  MakeBackBuffer();
  FViewport = {0, 0, params.BackBufferWidth, params.BackBufferHeight, 0, 1};
}

// Replaces the device's own surfaces and makes them the current target. They are not passed to
// Track: the device holds them itself, so if they counted as live default-pool objects, Reset
// could not succeed.
void RecordingDevice::MakeBackBuffer() {
  // An unknown format means the desktop's.
  Format bf = FParams.BackBufferFormat == Format::Unknown ? FAdapter.Desktop.Fmt : FParams.BackBufferFormat;
  FBackBuffer =
      std::make_shared<MemSurface>(SurfaceDesc{bf, kUsageRenderTarget, Pool::Default, FParams.MultiSampleType,
                                               FParams.BackBufferWidth, FParams.BackBufferHeight});
  // Dropped first, so that a reset to parameters without a depth buffer leaves none behind.
  FAutoDepth.reset();
  if (FParams.EnableAutoDepthStencil)
    FAutoDepth = std::make_shared<MemSurface>(SurfaceDesc{FParams.AutoDepthStencilFormat, kUsageDepthStencil,
                                                          Pool::Default, FParams.MultiSampleType,
                                                          FParams.BackBufferWidth, FParams.BackBufferHeight});
  FTarget = FBackBuffer;
  FDepth = FAutoDepth;
}

// The log and the counters must stay in step, which is why ClearLog empties both.
void RecordingDevice::Record(Call kind, uint32_t a, uint32_t b, uint32_t c) {
  Calls.push_back({kind, a, b, c});
  ++FCounts[static_cast<size_t>(kind)];
}

// Sums the calls that set state. Draws, clears, copies, resource creation and scene calls are left
// out, so the result can be compared with the number of draws.
uint32_t RecordingDevice::StateCalls() const {
  uint32_t n = 0;
  for (Call c : {Call::SetRenderState, Call::SetTextureStageState, Call::SetTexture, Call::SetLight,
                 Call::LightEnable, Call::SetMaterial, Call::SetTransform, Call::SetViewport,
                 Call::SetRenderTarget, Call::SetStreamSource, Call::SetVertexShader, Call::SetClipPlane})
    n += Count(c);
  return n;
}

// Forgets the calls only; the device state and the draws kept in Drawn stay.
void RecordingDevice::ClearLog() {
  Calls.clear();
  FCounts.fill(0);
}

// A held loss answers kDeviceLost and makes Reset fail. Calling this again with false moves on to
// kDeviceNotReset, from which Reset can bring the device back.
void RecordingDevice::InjectLoss(bool held) {
  FLost = true;
  FLossHeld = held;
}

// The list holds weak references, so tracking never keeps an object alive. Managed objects are not
// tracked, as they may survive a reset.
void RecordingDevice::Track(const std::shared_ptr<void>& obj, Pool pool) {
  if (pool == Pool::Default) FDefaultPool.push_back(obj);
}

int32_t RecordingDevice::LiveDefaultPoolObjects() const {
  int32_t n = 0;
  // Released objects stay in the list as expired entries and count as 0.
  for (const auto& w : FDefaultPool) n += w.expired() ? 0 : 1;
  return n;
}

int32_t RecordingDevice::TestCooperativeLevel() {
  Record(Call::TestCooperativeLevel);
  if (!FLost) return kOk;
  return FLossHeld ? d3dres::kDeviceLost : d3dres::kDeviceNotReset;
}

// Works in two stages. The bindings are dropped first, even if the reset then fails; parameters,
// loss flag and state change only once the checks have passed.
int32_t RecordingDevice::Reset(const PresentParams& params) {
  Record(Call::Reset, params.Windowed ? 1 : 0, params.MultiSampleType);
  // The device's own bindings do not keep objects alive across a reset.
  for (auto& t : FTextures) t.reset();
  FStream.reset();
  // A target or depth surface set by the caller is let go here, or the device's own reference
  // would make the check below fail.
  FTarget = FBackBuffer;
  FDepth = FAutoDepth;
  if (FLossHeld || LiveDefaultPoolObjects() > 0) return kInvalidCall;
  // Used up only by resets that pass the check above: with 2 set, the next two such resets fail
  // and the third succeeds.
  if (FResetFailures > 0) {
    --FResetFailures;
    return kInvalidCall;
  }
  FParams = params;
  FLost = false;
  FInScene = false;
  // A reset returns the device to its initial state.
  DefaultRenderStates(FRenderStates.data(), params.EnableAutoDepthStencil);
  for (uint32_t i = 0; i < kMaxStages; ++i) DefaultStageStates(i, FStageStates[i].data());
  for (auto& t : FTextures) t.reset();
  FStream.reset();
  FLightOn.fill(false);
  // Needs the new FParams stored above, since size, format and depth buffer come from there.
  MakeBackBuffer();
  FViewport = {0, 0, params.BackBufferWidth, params.BackBufferHeight, 0, 1};
  return kOk;
}

int32_t RecordingDevice::Present() {
  Record(Call::Present);
  // The answer is the same for a held loss and one ready for reset; TestCooperativeLevel tells
  // them apart.
  if (FLost) return d3dres::kDeviceLost;
  // Inside an open scene too, as the GL back end: the scene stays open.
  return kOk;
}

int32_t RecordingDevice::BeginScene() {
  Record(Call::BeginScene);
  // Scenes do not nest, and a second begin leaves the first one open.
  if (FInScene) return kInvalidCall;
  FInScene = true;
  return kOk;
}

int32_t RecordingDevice::EndScene() {
  Record(Call::EndScene);
  if (!FInScene) return kInvalidCall;
  FInScene = false;
  return kOk;
}

// Fills the colour target pixel by pixel within the viewport. The depth and stencil values are not
// used; asking to clear them only requires that a depth surface is bound.
int32_t RecordingDevice::Clear(uint32_t flags, uint32_t color, float, uint32_t) {
  Record(Call::Clear, flags, color);
  // Tested before the fill, so a refused clear leaves the colour untouched.
  if ((flags & (kClearZBuffer | kClearStencil)) && !FDepth) return kInvalidCall;
  if ((flags & kClearTarget) && FTarget) {
    // The cast is unchecked: the target has to be a surface made in this file.
    auto* s = static_cast<MemSurface*>(FTarget.get());
    const SurfaceDesc d = s->GetDesc();
    const int32_t bpp = BytesPerPixel(d.Fmt);
    // A viewport may reach past the surface. With width 640, X 600 and viewport width 100, filling
    // stops at 640.
    const uint32_t x1 = std::min(d.Width, FViewport.X + FViewport.Width);
    const uint32_t y1 = std::min(d.Height, FViewport.Y + FViewport.Height);
    for (uint32_t y = FViewport.Y; y < y1; ++y)
      for (uint32_t x = FViewport.X; x < x1; ++x)
        EncodePixel(d.Fmt, color, s->Bits().data() + (size_t(y) * d.Width + x) * bpp);
  }
  return kOk;
}

int32_t RecordingDevice::GetBackBuffer(std::shared_ptr<Surface>& out) {
  out = FBackBuffer;
  return kOk;
}

int32_t RecordingDevice::GetDepthStencilSurface(std::shared_ptr<Surface>& out) {
  // This is the depth buffer made with the device, not the one last given to SetRenderTarget.
  // Without one, out becomes null and the result is kNotFound.
  out = FAutoDepth;
  return FAutoDepth ? kOk : d3dres::kNotFound;
}

int32_t RecordingDevice::SetRenderTarget(const std::shared_ptr<Surface>& color,
                                         const std::shared_ptr<Surface>& depth) {
  // The log tells the back buffer, 0, from any other colour argument, 1; a null colour also logs 1
  // before it is refused.
  Record(Call::SetRenderTarget, color == FBackBuffer ? 0 : 1, depth ? 1 : 0);
  if (!color) return kInvalidCall;
  FTarget = color;
  FDepth = depth;
  const SurfaceDesc d = color->GetDesc();
  // Written directly rather than through SetViewport, so a change of target adds one entry to the
  // log, not two.
  FViewport = {0, 0, d.Width, d.Height, 0, 1};
  return kOk;
}

int32_t RecordingDevice::SetViewport(const Viewport& vp) {
  Record(Call::SetViewport, vp.Width, vp.Height);
  // Stored as given; Clear does the clipping.
  FViewport = vp;
  return kOk;
}

int32_t RecordingDevice::SetTransform(TransformKind kind, const d3dx::Matrix& m) {
  Record(Call::SetTransform, static_cast<uint32_t>(kind));
  switch (kind) {
    case TransformKind::World:
      FWorld = m;
      break;
    case TransformKind::View:
      FView = m;
      break;
    case TransformKind::Projection:
      FProjection = m;
      break;
  }
  return kOk;
}

int32_t RecordingDevice::GetTransform(TransformKind kind, d3dx::Matrix& out) const {
  out = kind == TransformKind::World ? FWorld : kind == TransformKind::View ? FView : FProjection;
  return kOk;
}

// Setting a value that is already set is logged like any other call, which makes redundant state
// changes visible in the counts.
int32_t RecordingDevice::SetRenderState(RS state, uint32_t value) {
  const auto i = static_cast<uint32_t>(state);
  Record(Call::SetRenderState, i, value);
  if (i >= kRenderStateCount) return kInvalidCall;
  FRenderStates[i] = value;
  return kOk;
}

uint32_t RecordingDevice::GetRenderState(RS state) const {
  const auto i = static_cast<uint32_t>(state);
  // An index out of range reads as 0, whereas GetTextureStageState throws for one.
  return i < kRenderStateCount ? FRenderStates[i] : 0;
}

int32_t RecordingDevice::SetTextureStageState(uint32_t stage, TSS type, uint32_t value) {
  const auto t = static_cast<uint32_t>(type);
  Record(Call::SetTextureStageState, stage, t, value);
  if (stage >= kMaxStages || t >= kStageStateCount) return kInvalidCall;
  FStageStates[stage][t] = value;
  return kOk;
}

uint32_t RecordingDevice::GetTextureStageState(uint32_t stage, TSS type) const {
  return FStageStates.at(stage).at(static_cast<uint32_t>(type));
}

int32_t RecordingDevice::SetTexture(uint32_t stage, const std::shared_ptr<Texture>& tex) {
  Record(Call::SetTexture, stage, tex ? 1 : 0);
  if (stage >= kMaxStages) return kInvalidCall;
  // A null texture empties the stage. A bound texture is kept alive until it is replaced or Reset
  // is called.
  FTextures[stage] = tex;
  return kOk;
}

// Storing a light does not switch it on; LightEnable keeps that flag separately.
int32_t RecordingDevice::SetLight(uint32_t index, const Light& light) {
  Record(Call::SetLight, index, light.Type);
  if (index >= FLights.size()) return kInvalidCall;
  FLights[index] = light;
  return kOk;
}

int32_t RecordingDevice::LightEnable(uint32_t index, bool enable) {
  Record(Call::LightEnable, index, enable ? 1 : 0);
  if (index >= FLightOn.size()) return kInvalidCall;
  FLightOn[index] = enable;
  return kOk;
}

int32_t RecordingDevice::SetMaterial(const Material& m) {
  Record(Call::SetMaterial);
  FMaterial = m;
  return kOk;
}

int32_t RecordingDevice::SetClipPlane(uint32_t index, const d3dx::Plane& plane) {
  Record(Call::SetClipPlane, index);
  // The adapter may claim fewer planes than the array holds, or more, so both limits apply.
  if (index >= FAdapter.DeviceCaps.MaxUserClipPlanes || index >= FClipPlanes.size()) return kInvalidCall;
  FClipPlanes[index] = plane;
  return kOk;
}

// Copies the state at the moment of the draw, since later calls overwrite it. Only light 0, clip
// plane 0 and stage 0 are kept. The draw methods fill in the vertices, the stage 0 texture and the
// world matrix themselves.
void RecordingDevice::KeepState(DrawnPrimitive& d) const {
  d.Mat = FMaterial;
  d.States = FRenderStates;
  d.Light0 = FLights[0];
  d.Light0On = FLightOn[0];
  d.ClipPlane0 = FClipPlanes[0];
  d.Vp = FViewport;
  d.View = FView;
  d.Projection = FProjection;
  d.Target = FTarget;
  d.Fvf = FFvf;
  d.Stage0 = FStageStates[0];
}

int32_t RecordingDevice::SetStreamSource(const std::shared_ptr<VertexBuffer>& vb, uint32_t stride) {
  Record(Call::SetStreamSource, stride);
  // A null buffer is accepted here and makes the next DrawPrimitive fail.
  FStream = vb;
  FStride = stride;
  return kOk;
}

int32_t RecordingDevice::SetVertexShader(uint32_t fvf) {
  Record(Call::SetVertexShader, fvf);
  FFvf = fvf;
  return kOk;
}

namespace {

// Twelve triangles need 36 vertices as a list but 14 as a strip or fan, where each one after the
// first adds a single vertex. Five lines need 10 as a list and 6 as a strip. Points use one each.
uint32_t VertexCountOf(Primitive type, uint32_t primCount) {
  switch (type) {
    case Primitive::TriangleStrip:
    case Primitive::TriangleFan:
      return primCount + 2;
    case Primitive::TriangleList:
      return primCount * 3;
    case Primitive::LineList:
      return primCount * 2;
    case Primitive::LineStrip:
      return primCount + 1;
    case Primitive::PointList:
      break;
  }
  return primCount;
}

}  // namespace

// The draw is kept before the scene is tested, so one made outside a scene returns kInvalidCall
// yet still appears in Drawn.
int32_t RecordingDevice::DrawPrimitive(Primitive type, uint32_t startVertex, uint32_t primCount) {
  Record(Call::DrawPrimitive, static_cast<uint32_t>(type), startVertex, primCount);
  if (KeepVertices && FStream && FStride > 0) {
    const uint32_t count = VertexCountOf(type, primCount);
    DrawnPrimitive d{type, FStride, std::vector<uint8_t>(size_t(count) * FStride), FTextures[0], FWorld};
    void* p = nullptr;
    // Offsets are in bytes: start vertex 4 with stride 32 and two listed triangles locks 192 bytes
    // from byte 128. If the lock fails, the kept vertices stay zero.
    if (FStream->Lock(startVertex * FStride, count * FStride, p, kLockReadOnly) == kOk) {
      std::memcpy(d.Vertices.data(), p, d.Vertices.size());
      FStream->Unlock();
    }
    KeepState(d);
    Drawn.push_back(std::move(d));
  }
  return FStream && FInScene ? kOk : kInvalidCall;
}

// Resolves the indices while copying, so the kept draw has the same unindexed form as one from
// DrawPrimitive. Indices 0 1 2 2 1 3 become six vertices, with 1 and 2 stored twice. The index
// range is checked only while vertices are being kept, and a bad index discards the whole draw.
int32_t RecordingDevice::DrawIndexedPrimitiveUP(Primitive type, uint32_t minIndex, uint32_t numVertices,
                                                uint32_t primCount, const uint16_t* indices,
                                                const void* vertices, uint32_t stride) {
  Record(Call::DrawIndexedPrimitive, static_cast<uint32_t>(type), primCount);
  if (!indices || !vertices) return kInvalidCall;
  if (KeepVertices && stride > 0) {
    const uint32_t count = VertexCountOf(type, primCount);
    DrawnPrimitive d{type, stride, std::vector<uint8_t>(size_t(count) * stride), FTextures[0], FWorld};
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    for (uint32_t i = 0; i < count; ++i) {
      // An index outside the range the caller declared is not drawn from.
      if (indices[i] < minIndex || indices[i] >= minIndex + numVertices) return kInvalidCall;
      // Indices count from the start of vertices, not from minIndex.
      std::memcpy(d.Vertices.data() + size_t(i) * stride, bytes + size_t(indices[i]) * stride, stride);
    }
    KeepState(d);
    Drawn.push_back(std::move(d));
  }
  return FInScene ? kOk : kInvalidCall;
}

int32_t RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       Format fmt, Pool pool, std::shared_ptr<Texture>& out) {
  Record(Call::CreateTexture, width, height, static_cast<uint32_t>(fmt));
  if (width == 0 || height == 0 || width > FAdapter.DeviceCaps.MaxTextureWidth ||
      height > FAdapter.DeviceCaps.MaxTextureHeight || BytesPerPixel(fmt) == 0 || IsDepthFormat(fmt))
    return kInvalidCall;
  // Render targets must be in the default pool, so a live one makes Reset fail.
  if ((usage & kUsageRenderTarget) && (pool != Pool::Default || !Has(FAdapter.RenderTargetFormats, fmt)))
    return kInvalidCall;
  auto t = std::make_shared<MemTexture>(width, height, levels, usage, fmt, pool);
  Track(t, pool);
  out = t;
  return kOk;
}

int32_t RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                                            std::shared_ptr<VertexBuffer>& out) {
  Record(Call::CreateVertexBuffer, length, fvf);
  if (length == 0) return kInvalidCall;
  auto vb = std::make_shared<MemoryVertexBuffer>(length, fvf, pool);
  Track(vb, pool);
  out = vb;
  return kOk;
}

int32_t RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format fmt,
                                                   uint32_t multiSample, std::shared_ptr<Surface>& out) {
  Record(Call::CreateDepthStencilSurface, width, height, static_cast<uint32_t>(fmt));
  if (!IsDepthFormat(fmt) || !Has(FAdapter.DepthFormats, fmt) || width == 0 || height == 0)
    return kInvalidCall;
  auto s = std::make_shared<MemSurface>(
      SurfaceDesc{fmt, kUsageDepthStencil, Pool::Default, multiSample, width, height});
  // Depth surfaces have no pool argument and are always tracked, so callers must release them
  // before a reset.
  Track(s, Pool::Default);
  out = s;
  return kOk;
}

// Copies raw bytes row by row through locks on both surfaces, without converting formats. It fails
// if either surface is already locked.
int32_t RecordingDevice::CopyRects(const std::shared_ptr<Surface>& src, const Rect* rects, uint32_t count,
                                   const std::shared_ptr<Surface>& dst, const Point* points) {
  // Null rects stands for the whole surface and is logged as one piece.
  Record(Call::CopyRects, rects ? count : 1);
  std::vector<CopyPiece> pieces;
  if (!src || !dst || src == dst || !CopyPieces(src->GetDesc(), rects, count, dst->GetDesc(), points, pieces))
    return kInvalidCall;
  LockedRect from, to;
  if (src->LockRect(from, nullptr, kLockReadOnly) != kOk) return kInvalidCall;
  if (dst->LockRect(to, nullptr, 0) != kOk) {
    // Without this the source would stay locked and refuse later locks.
    src->UnlockRect();
    return kInvalidCall;
  }
  const int32_t bpp = BytesPerPixel(src->GetDesc().Fmt);
  for (const CopyPiece& p : pieces) {
    // The row length covers only the piece, while each side steps by its own pitch. Sixteen pixels
    // of R5G6B5 copy 32 bytes a row, however wide the two surfaces are.
    const size_t row = size_t(p.From.Right - p.From.Left) * bpp;
    for (int32_t y = 0; y < p.From.Bottom - p.From.Top; ++y)
      std::memcpy(static_cast<uint8_t*>(to.Bits) + size_t(p.To.Y + y) * to.Pitch + size_t(p.To.X) * bpp,
                  static_cast<const uint8_t*>(from.Bits) + size_t(p.From.Top + y) * from.Pitch +
                      size_t(p.From.Left) * bpp,
                  row);
  }
  dst->UnlockRect();
  src->UnlockRect();
  return kOk;
}

// ------------------------------------------------------------ adapter

int32_t RecordingApi::GetAdapterDisplayMode(DisplayMode& out) {
  out = Adapter.Desktop;
  return kOk;
}

uint32_t RecordingApi::GetAdapterModeCount() {
  return uint32_t(Adapter.Modes.size());
}

int32_t RecordingApi::EnumAdapterModes(uint32_t index, DisplayMode& out) {
  if (index >= Adapter.Modes.size()) return kInvalidCall;
  out = Adapter.Modes[index];
  return kOk;
}

int32_t RecordingApi::CheckDeviceType(Format adapterFmt, Format backFmt, bool windowed) {
  // In a window the back buffer has to match the desktop format; full screen, any listed format
  // will do as long as both arguments agree.
  if (windowed)
    return adapterFmt == Adapter.Desktop.Fmt && backFmt == adapterFmt ? kOk : d3dres::kNotAvailable;
  return Has(Adapter.FullScreenFormats, backFmt) && adapterFmt == backFmt ? kOk : d3dres::kNotAvailable;
}

// Depth usage is tested first and decides alone. The render target list applies to textures only;
// other resources merely need a format with a known pixel size.
int32_t RecordingApi::CheckDeviceFormat(Format, uint32_t usage, ResourceType type, Format fmt) {
  if (usage & kUsageDepthStencil) return Has(Adapter.DepthFormats, fmt) ? kOk : d3dres::kNotAvailable;
  if ((usage & kUsageRenderTarget) && type == ResourceType::Texture)
    return Has(Adapter.RenderTargetFormats, fmt) ? kOk : d3dres::kNotAvailable;
  return BytesPerPixel(fmt) ? kOk : d3dres::kNotAvailable;
}

int32_t RecordingApi::CheckDepthStencilMatch(Format, Format, Format depthFmt) {
  return Has(Adapter.DepthFormats, depthFmt) ? kOk : d3dres::kNotAvailable;
}

int32_t RecordingApi::CheckDeviceMultiSampleType(Format, bool windowed, uint32_t samples) {
  // The sample count must be listed exactly; a count between two listed ones is not rounded.
  const auto& v = windowed ? Adapter.WindowedSamples : Adapter.FullScreenSamples;
  return std::find(v.begin(), v.end(), samples) != v.end() ? kOk : d3dres::kNotAvailable;
}

int32_t RecordingApi::CreateDevice(SDL_Window*, uint32_t flags, const PresentParams& params,
                                   std::shared_ptr<Device>& out) {
  // The two results are set separately, so a caller can make hardware vertex processing fail and
  // see whether software is tried next.
  const int32_t hr =
      (flags & kCreateHardwareVertexProcessing) ? Adapter.HardwareCreateResult : Adapter.SoftwareCreateResult;
  if (hr != kOk) return hr;
  auto dev = std::make_shared<RecordingDevice>(Adapter, params);
  // A plain pointer that does not own the device: it is valid only while someone holds the one
  // returned in out. A failed creation leaves it and LastCreateFlags as they were.
  LastDevice = dev.get();
  LastCreateFlags = flags;
  out = dev;
  return kOk;
}

}  // namespace rdev
