// The recording back end of the device layer: CPU only. A configurable fake
// adapter answers the format, mode and multisample checks; textures, surfaces
// and buffers live in memory; every state change and draw call is recorded
// and counted; device loss can be injected. Used by the logic tests.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "RenderDevice.h"

namespace rdev {

struct FakeAdapter {
  DisplayMode Desktop{1024, 768, 60, Format::X8R8G8B8};
  std::vector<DisplayMode> Modes;           // the full-screen modes listed
  std::vector<Format> FullScreenFormats;    // back-buffer formats CheckDeviceType accepts in full screen
  std::vector<Format> DepthFormats;         // depth formats usable with every adapter format
  std::vector<Format> RenderTargetFormats;  // texture formats usable as render targets
  std::vector<uint32_t> WindowedSamples;    // sample counts of a windowed back buffer
  std::vector<uint32_t> FullScreenSamples;  // sample counts of a full-screen back buffer
  Caps DeviceCaps{1024, 1024, 8, 8, 8, 8};
  int32_t HardwareCreateResult = d3dres::kOk;  // CreateDevice with hardware vertex processing
  int32_t SoftwareCreateResult = d3dres::kOk;  // CreateDevice with software vertex processing

  // A desktop in X8R8G8B8 with 640x480, 800x600 and 1024x768 in the four
  // back-buffer formats, every depth and render-target format, 2 and 4 samples.
  static FakeAdapter Typical();
};

enum class Call : uint8_t {
  SetRenderState,
  SetTextureStageState,
  SetTexture,
  SetLight,
  LightEnable,
  SetMaterial,
  SetTransform,
  SetViewport,
  SetRenderTarget,
  SetStreamSource,
  SetVertexShader,
  SetClipPlane,
  DrawPrimitive,
  DrawIndexedPrimitive,
  Clear,
  BeginScene,
  EndScene,
  Present,
  Reset,
  TestCooperativeLevel,
  CreateTexture,
  CreateVertexBuffer,
  CreateDepthStencilSurface,
  CopyRects,
  Count_
};

struct RecordedCall {
  Call Kind;
  uint32_t A = 0, B = 0, C = 0;  // the call's main arguments (state and value, stage, type and value...)
};

class RecordingDevice : public Device {
 public:
  RecordingDevice(const FakeAdapter& adapter, const PresentParams& params);

  // ---- what the tests look at
  std::vector<RecordedCall> Calls;
  uint32_t Count(Call kind) const { return FCounts[static_cast<size_t>(kind)]; }
  // Every Set... call (render and stage states, textures, lights, material,
  // transforms, viewport, target, stream, vertex shader, clip planes).
  uint32_t StateCalls() const;
  void ClearLog();
  const PresentParams& Params() const { return FParams; }
  // The device reports loss at the next Present; TestCooperativeLevel then
  // gives DeviceLost while the loss is held, DeviceNotReset afterwards.
  void InjectLoss(bool held = false);
  void ReleaseLoss() { FLossHeld = false; }
  // The next n Reset calls fail.
  void FailResets(int32_t n) { FResetFailures = n; }
  const std::shared_ptr<Texture>& BoundTexture(uint32_t stage) const { return FTextures[stage]; }
  const Light& LightAt(uint32_t i) const { return FLights[i]; }
  bool LightEnabled(uint32_t i) const { return FLightOn[i]; }
  const Material& CurrentMaterial() const { return FMaterial; }
  const d3dx::Plane& ClipPlaneAt(uint32_t i) const { return FClipPlanes[i]; }
  // The user clip planes the device reports from now on.
  void SetUserClipPlanes(uint32_t n) { FAdapter.DeviceCaps.MaxUserClipPlanes = n; }
  const Viewport& CurrentViewport() const { return FViewport; }
  const std::shared_ptr<Surface>& CurrentTarget() const { return FTarget; }
  const std::shared_ptr<Surface>& CurrentDepth() const { return FDepth; }
  bool InScene() const { return FInScene; }
  // Default-pool objects still alive (a reset refuses while there are any).
  int32_t LiveDefaultPoolObjects() const;
  // With KeepVertices set, every draw also keeps the vertices it drew (from
  // the stream source; an indexed draw's in index order), the texture bound
  // to stage 0 and the world matrix in force (where and how large it drew).
  struct DrawnPrimitive {
    Primitive Type;
    uint32_t Stride;
    std::vector<uint8_t> Vertices;
    std::shared_ptr<Texture> Texture0;
    d3dx::Matrix World;
    // The material, render states, light 0 and clip plane 0 in force.
    Material Mat{};
    std::array<uint32_t, kRenderStateCount> States{};
    Light Light0{};
    bool Light0On = false;
    d3dx::Plane ClipPlane0{};
    // The viewport (with its depth range), the view and projection, the
    // render target, the vertex format and stage 0's states in force.
    Viewport Vp{};
    d3dx::Matrix View{}, Projection{};
    std::shared_ptr<Surface> Target{};
    uint32_t Fvf = 0;
    std::array<uint32_t, kStageStateCount> Stage0{};
  };
  bool KeepVertices = false;
  std::vector<DrawnPrimitive> Drawn;

  // ---- Device
  Caps GetCaps() const override { return FAdapter.DeviceCaps; }
  int32_t TestCooperativeLevel() override;
  int32_t Reset(const PresentParams& params) override;
  int32_t Present() override;
  int32_t BeginScene() override;
  int32_t EndScene() override;
  int32_t Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
  int32_t GetBackBuffer(std::shared_ptr<Surface>& out) override;
  int32_t GetDepthStencilSurface(std::shared_ptr<Surface>& out) override;
  int32_t SetRenderTarget(const std::shared_ptr<Surface>& color,
                          const std::shared_ptr<Surface>& depth) override;
  int32_t SetViewport(const Viewport& vp) override;
  int32_t SetTransform(TransformKind kind, const d3dx::Matrix& m) override;
  int32_t GetTransform(TransformKind kind, d3dx::Matrix& out) const override;
  int32_t SetRenderState(RS state, uint32_t value) override;
  uint32_t GetRenderState(RS state) const override;
  int32_t SetTextureStageState(uint32_t stage, TSS type, uint32_t value) override;
  uint32_t GetTextureStageState(uint32_t stage, TSS type) const;
  int32_t SetTexture(uint32_t stage, const std::shared_ptr<Texture>& tex) override;
  int32_t SetLight(uint32_t index, const Light& light) override;
  int32_t LightEnable(uint32_t index, bool enable) override;
  int32_t SetMaterial(const Material& m) override;
  int32_t SetClipPlane(uint32_t index, const d3dx::Plane& plane) override;
  int32_t SetStreamSource(const std::shared_ptr<VertexBuffer>& vb, uint32_t stride) override;
  int32_t SetVertexShader(uint32_t fvf) override;
  int32_t DrawPrimitive(Primitive type, uint32_t startVertex, uint32_t primCount) override;
  int32_t DrawIndexedPrimitiveUP(Primitive type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                 const uint16_t* indices, const void* vertices, uint32_t stride) override;
  int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format fmt,
                        Pool pool, std::shared_ptr<Texture>& out) override;
  int32_t CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                             std::shared_ptr<VertexBuffer>& out) override;
  int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, Format fmt, uint32_t multiSample,
                                    std::shared_ptr<Surface>& out) override;
  // Copies the bytes of memory surfaces; recorded with the number of
  // rectangles asked for.
  int32_t CopyRects(const std::shared_ptr<Surface>& src, const Rect* rects, uint32_t count,
                    const std::shared_ptr<Surface>& dst, const Point* points) override;

 private:
  void Record(Call kind, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0);
  void MakeBackBuffer();
  void Track(const std::shared_ptr<void>& obj, Pool pool);
  void KeepState(DrawnPrimitive& d) const;

  FakeAdapter FAdapter;
  PresentParams FParams;
  std::array<uint32_t, static_cast<size_t>(Call::Count_)> FCounts{};
  bool FLost = false, FLossHeld = false, FInScene = false;
  int32_t FResetFailures = 0;
  std::shared_ptr<Surface> FBackBuffer, FAutoDepth, FTarget, FDepth;
  std::vector<std::weak_ptr<void>> FDefaultPool;
  std::array<uint32_t, kRenderStateCount> FRenderStates{};
  std::array<std::array<uint32_t, kStageStateCount>, kMaxStages> FStageStates{};
  std::array<std::shared_ptr<Texture>, kMaxStages> FTextures;
  std::array<Light, 8> FLights{};
  std::array<bool, 8> FLightOn{};
  Material FMaterial{};
  std::array<d3dx::Plane, 8> FClipPlanes{};
  Viewport FViewport{};
  d3dx::Matrix FWorld, FView, FProjection;
  std::shared_ptr<VertexBuffer> FStream;
  uint32_t FStride = 0, FFvf = 0;
};

class RecordingApi : public Api {
 public:
  explicit RecordingApi(FakeAdapter adapter) : Adapter(std::move(adapter)) {}
  FakeAdapter Adapter;
  // The device the last successful CreateDevice made (owned by the caller).
  RecordingDevice* LastDevice = nullptr;
  uint32_t LastCreateFlags = 0;

  int32_t GetAdapterDisplayMode(DisplayMode& out) override;
  uint32_t GetAdapterModeCount() override;
  int32_t EnumAdapterModes(uint32_t index, DisplayMode& out) override;
  int32_t CheckDeviceType(Format adapterFmt, Format backFmt, bool windowed) override;
  int32_t CheckDeviceFormat(Format adapterFmt, uint32_t usage, ResourceType type, Format fmt) override;
  int32_t CheckDepthStencilMatch(Format adapterFmt, Format targetFmt, Format depthFmt) override;
  int32_t CheckDeviceMultiSampleType(Format fmt, bool windowed, uint32_t samples) override;
  int32_t CreateDevice(SDL_Window* focus, uint32_t flags, const PresentParams& params,
                       std::shared_ptr<Device>& out) override;
};

}  // namespace rdev
