// The graphics device: the one owner of the device of the device layer. It
// chooses the display and depth formats, creates the device windowed or full
// screen with optional multisampling and vertical sync, switches between
// window and full screen, rebuilds every registered device object around a
// reset, brackets each frame, keeps the frame statistics, saves screenshots,
// and owns the render-state stack, the common and dynamic vertex buffers and
// the texture factories.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLink.h"
#include "RenderDevice.h"
#include "UGDeviceState.h"
#include "UGTexture.h"
#include "UGUtils.h"
#include "UGXML.h"

class TGGraphicsDevice;

struct TGDeviceParamsRec {
  int32_t Width = 800, Height = 600;
  SDL_Window* Window = nullptr;
  double ViewportScale = 1.0;
  bool Fullscreen32Bit = false;
  int32_t DepthBits = 16;
  int32_t StencilBits = 0;
  bool VSync = false;
  int32_t MultiSampling = 0;
  bool MultiSamplingOn = false;
};

// One entry of the device's registry, made and removed by its DeviceLink.
struct TGDeviceObjectRec {
  DeviceLink* Owner = nullptr;
  TGDeviceEvent OnLost;
  TGDeviceEvent OnReset;
};

// Makes the adapter object for the window (the stand-in for creating the
// Direct3D object); nullptr, with the reason in Error, when there is none.
using TGDeviceApiFactory =
    std::function<std::shared_ptr<rdev::Api>(const TGDeviceParamsRec& Params, std::string& Error)>;

class TGGraphicsDevice {
 public:
  // ApiFactory empty: the GL back end on Params.Window. Without any, the
  // "Unable to run the game" box (platform::ShowMessageBox) is shown and the
  // process ends with exit code 1.
  TGGraphicsDevice(const IGXMLNodePtr& Config, bool FramedWindow, TGDeviceApiFactory ApiFactory = {});
  ~TGGraphicsDevice();
  TGGraphicsDevice(const TGGraphicsDevice&) = delete;
  TGGraphicsDevice& operator=(const TGGraphicsDevice&) = delete;

  // --- fields other units read or write
  int32_t Width = 0, Height = 0;
  double ViewportScale = 1.0;
  bool FullScreen = false;
  int32_t FPS = 0;
  int32_t TotalPolys = 0, ModelPolys = 0, ShadowPolys = 0, DrawCalls = 0;
  TGDeviceStateRec State;
  std::shared_ptr<rdev::Api> D3D;
  std::shared_ptr<rdev::Device> D3DDevice;
  int32_t MaxTextureStages = 0;

  // --- creation and frames
  void Initialize(const TGDeviceParamsRec& Params);
  bool BeginFrame();
  void EndFrame();
  void Present();
  void Clear(uint32_t Color, float Z, uint32_t Stencil);
  void ClearDepth(float Z, uint32_t Stencil);
  void Reset();
  void SetFullScreen(bool Value);
  void SetMultisampling(bool Value);
  void RequestScreenShot() { FScreenShotRequested = true; }

  // --- device objects (entered and removed through DeviceLink)
  size_t DeviceObjectCount() const;
  TGPoint GetMaxTextureSize() const { return UGUtils::MakePoint(1024, 1024); }
  TGPoint GetDefaultTextureSize() const { return UGUtils::MakePoint(256, 256); }

  // --- 2D drawing
  void DrawRect(const TGVector2& A, const TGVector2& B, uint32_t Color, uint8_t Blend);
  void DrawTexturedRect(const TGVector2& A, const TGVector2& B, const TGVector2& UVA, const TGVector2& UVB,
                        uint32_t Color, uint8_t Blend);

  // --- render-state stack
  void PushState();
  void PopState();
  void ApplyState(bool Force);
  void SetDefaults();

  // --- textures, buffers, surfaces and draw calls
  IGTexturePtr CreateTexture(int32_t Width, int32_t Height, TGPixelFormat Format, bool Mips);
  IGTexturePtr CreateRenderTargetTexture(int32_t Width, int32_t Height, bool WantAlpha, bool Want32Bit);
  IGDSSurfacePtr CreateDepthStencilSurface(int32_t Width, int32_t Height);
  IGVertexBufferPtr CreateVertexBuffer(uint32_t VertexFormat, int32_t Capacity, int32_t Stride);
  IGVertexBufferPtr CommonVertexBuffer(uint32_t VertexFormat, int32_t Count, int32_t Stride);
  IGVertexBufferPtr CreateDynamicVertexBuffer(uint32_t VertexFormat, int32_t Capacity, int32_t Stride);
  IGVertexBufferPtr DynamicVertexBuffer() const { return FDynamicBuffer; }
  void DrawTriangleStrip(int32_t PrimCount, int32_t Start);
  void DrawTriangleList(int32_t PrimCount, int32_t Start);

  // --- used by the device objects
  // The render-target format for the wishes in the current mode; false when none.
  bool ChooseRenderTargetFormat(bool WantAlpha, bool Want32Bit, TGPixelFormat& Format) const;
  rdev::Format CurrentDepthFormat() const {
    return FullScreen ? FFullScreenDepthFormat : FWindowedDepthFormat;
  }

  // --- what tests and the developer overlay look at
  bool WindowedPossible() const { return FWindowedPossible; }
  bool MultisamplingOn() const { return FMultisamplingOn; }
  rdev::Format FullScreenFormat() const { return FFullScreenFormat; }
  rdev::Format FullScreenDepthFormat() const { return FFullScreenDepthFormat; }
  rdev::Format WindowedDepthFormat() const { return FWindowedDepthFormat; }
  uint32_t FullScreenMultiSampleType() const { return FFullScreenMultiSample; }
  uint32_t WindowedMultiSampleType() const { return FWindowedMultiSample; }
  int32_t StackDepth() const { return FStackDepth; }
  bool InScene() const { return FInScene; }
  const IGXMLNodePtr& Config() const { return FConfig; }

 private:
  friend class DeviceLink;
  void RegisterDeviceObject(TGDeviceObjectRec Entry);
  void UnregisterDeviceObject(const DeviceLink* Owner);
  bool FindFullScreenFormat(bool Prefer32Bit, int32_t DepthBits, int32_t StencilBits);
  bool TryFullScreenFormat(rdev::Format Format, int32_t DepthBits, int32_t StencilBits);
  rdev::Format FindDepthFormat(rdev::Format AdapterFormat, int32_t DepthBits, int32_t StencilBits);
  uint32_t MultiSampleType(bool Windowed, int32_t Samples);
  rdev::PresentParams BuildPresentParams() const;
  void ToggleFullScreen();
  void NotifyDeviceObjects(TGDeviceEvent TGDeviceObjectRec::*Event);
  void MakeScreenShot();
  // Raises the players' explanation of a driver without the GL the game
  // needs, with the driver's own Reason.
  [[noreturn]] void NoDevice(const std::string& Reason);
  void Set2DProjection(const TGRect& Viewport, const TGVector2& Offset, double Zoom);
  void Set3DProjection(const TGRect& Viewport, const TGVector3& CameraPos, const TGVector3& CameraAngles,
                       float Fov, float FarPlane, float MinZ, float MaxZ);
  // The stages of ApplyState, in its order; always inlined, so a frame's many
  // applications of unchanged state cost no calls.
  [[gnu::always_inline]] inline void ApplyRenderTarget(bool Force);
  [[gnu::always_inline]] inline void ApplyProjection(bool Force);
  [[gnu::always_inline]] inline void ApplyVertexBuffer(bool Force);
  [[gnu::always_inline]] inline void ApplyBlend(bool Force);
  [[gnu::always_inline]] inline void ApplyDepthAndCulling(bool Force);
  [[gnu::always_inline]] inline void ApplyLights(bool Force);
  [[gnu::always_inline]] inline void ApplyMaterial(bool Force);
  [[gnu::always_inline]] inline void ApplyStencil(bool Force);
  void ApplyStages(bool Force);
  void DrawPrimitive(rdev::Primitive Type, int32_t PrimCount, int32_t Start);
  void SetRS(rdev::RS State, uint32_t Value);
  void SetTSS(uint32_t Stage, rdev::TSS Type, uint32_t Value);

  IGXMLNodePtr FConfig;
  bool FFramedWindow;
  TGDeviceApiFactory FApiFactory;

  SDL_Window* FWindow = nullptr;
  int32_t FWindowX = 0, FWindowY = 0;  // the window's place, taken at Initialize
  rdev::DisplayMode FDesktopMode;
  rdev::Format FFullScreenFormat = rdev::Format::Unknown, FFullScreenDepthFormat = rdev::Format::Unknown;
  rdev::Format FWindowedDepthFormat = rdev::Format::Unknown;
  bool FWindowedPossible = false, FHasDepth = false, FHasStencil = false;
  uint32_t FFullScreenMultiSample = 0, FWindowedMultiSample = 0;
  bool FMultisamplingOn = false;
  bool FVSync = false;
  bool FInScene = false, FDeviceLost = false, FScreenShotRequested = false;
  int32_t FFrameCount = 0;
  uint32_t FFPSStart = 0;
  std::shared_ptr<rdev::Surface> FDepthSurface;
  bool FRTSupportedFull[kPixelFormatCount] = {}, FRTSupportedWindow[kPixelFormatCount] = {};
  std::vector<TGDeviceObjectRec> FDeviceObjects;
  int32_t FNotifying = 0;  // reset passes under way: leaving entries are only emptied
  TGDeviceStateRec FCache;
  std::vector<TGDeviceStateRec> FStack;
  int32_t FStackDepth = 0;
  std::vector<std::pair<uint32_t, IGVertexBufferPtr>> FCommonBuffers;
  IGVertexBufferPtr FDynamicBuffer;
};

namespace UGGraphicsDevice {
std::string PixelFormatName(TGPixelFormat Format);
}  // namespace UGGraphicsDevice
