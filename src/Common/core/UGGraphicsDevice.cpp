/*
 * Owns the render device and turns the desired drawing state into device calls. Drawing code edits
 * State, usually between PushState and PopState; each draw or clear runs ApplyState, which
 * compares State with FCache, the values last sent, and sends the differences. Initialize picks
 * display, depth and sample formats, then creates the device; BuildPresentParams turns those
 * choices into parameters for creation and for Reset. A frame runs BeginFrame, drawing, EndFrame,
 * Present. When the device is lost, BeginFrame resets it, and registered objects release and
 * remake their resources around that reset.
 */
#include "UGGraphicsDevice.h"

#include <SDL.h>

#include <cmath>
#include <filesystem>

#include "Clock.h"
#include "FileIO.h"
#include "ImageFile.h"
#include "MessageBox.h"
#include "RenderDeviceGL.h"

using rdev::Format;
using rdev::RS;
using rdev::TSS;
using UGUtils::D3DCheck;
using UGUtils::DegToRad;
using UGUtils::IntToStr;
using UGUtils::RaiseError;

namespace {

// Deepest nesting of PushState. The constructor allocates one entry more, because the depth is
// raised before storing: entries 1 to 1000 are used and entry 0 stays empty.
constexpr int32_t kStackSize = 1000;
constexpr uint32_t kFvfRect = rdev::kFvfXyz | rdev::kFvfDiffuse;                           // 0x042
constexpr uint32_t kFvfTexturedRect = rdev::kFvfXyz | rdev::kFvfDiffuse | rdev::kFvfTex1;  // 0x142

// The member order is the one the vertex format prescribes: position, then diffuse colour. Three
// floats and a colour make 16 bytes, the stride DrawRect passes, so a change here must be made in
// the format and the stride too.
struct TRectVertex {
  float X, Y, Z;
  uint32_t Color;
};
// Position, colour and one texture coordinate pair, 12 + 4 + 8 = 24 bytes. DrawTexturedRect and
// the shared dynamic buffer both pass that 24 as their stride.
struct TTexturedRectVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

// Tolerance for the state comparisons. The cached side is the value last sent, not the one last
// compared, so slow drift still gets through: steps of 0.0004 are skipped twice and sent at the
// third, when the sum is 0.0012.
bool Near(float A, float B) {
  return std::fabs(A - B) <= 0.001f;
}
bool NearVec(const TGVector3& A, const TGVector3& B) {
  return Near(A.X, B.X) && Near(A.Y, B.Y) && Near(A.Z, B.Z);
}

// Splits a colour with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7 into fractions:
// 0xFF8000 gives 1, 0.502 and 0. The top byte is ignored; the caller supplies Alpha.
rdev::ColorValue ColorOf(uint32_t C, float Alpha) {
  return {((C >> 16) & 255) / 255.0f, ((C >> 8) & 255) / 255.0f, (C & 255) / 255.0f, Alpha};
}

std::shared_ptr<rdev::Api> DefaultApi(const TGDeviceParamsRec& Params, std::string& Error) {
  return rdev::CreateGLApi(Params.Window, uint32_t(Params.Width), uint32_t(Params.Height), Error);
}

// Gives null both for an empty pointer and for an object of another type, so callers can test a
// render target's user object in one step.
template <class T>
std::shared_ptr<T> PrivateOf(const std::shared_ptr<IGInterface>& Obj) {
  return std::dynamic_pointer_cast<T>(Obj);
}

}  // namespace

namespace UGGraphicsDevice {

// The table follows the numeric order of TGPixelFormat. The cast to unsigned turns a negative
// value into a large one, so the single test catches both ends and gives an empty string.
std::string PixelFormatName(TGPixelFormat Format) {
  static const char* const names[] = {"pfA8R8G8B8", "pfA4R4G4B4", "pfA1R5G5B5",
                                      "pfX8R8G8B8", "pfX1R5G5B5", "pfR5G6B5"};
  const auto i = static_cast<uint32_t>(Format);
  return i < 6 ? names[i] : "";
}

}  // namespace UGGraphicsDevice

// ------------------------------------------------------------ creation

TGGraphicsDevice::TGGraphicsDevice(const IGXMLNodePtr& Config, bool FramedWindow,
                                   TGDeviceApiFactory ApiFactory)
    : FConfig(Config),
      FFramedWindow(FramedWindow),
      FApiFactory(ApiFactory ? std::move(ApiFactory) : TGDeviceApiFactory(DefaultApi)),
      FStack(kStackSize + 1) {}

TGGraphicsDevice::~TGGraphicsDevice() {
  // Objects that outlive the device must not reach it from their links.
  for (TGDeviceObjectRec& e : FDeviceObjects)
    if (e.Owner) e.Owner->FDevice = nullptr;
  FDeviceObjects.clear();
  // The state records hold device objects: drop them before the device.
  State = TGDeviceStateRec{};
  FCache = TGDeviceStateRec{};
  FStack.clear();
  FCommonBuffers.clear();
  FDynamicBuffer.reset();
  FDepthSurface.reset();
  // The device goes before the interface that created it, and after everything above that may
  // still hold its resources.
  D3DDevice.reset();
  D3D.reset();
}

void TGGraphicsDevice::NoDevice(const std::string& Reason) {
  const std::string text =
      std::string(
          "Sorry, your system configuration does not meet the minimum system requirements.\n"
          "Description of the problem: the graphics driver does not offer ") +
      rdev::kGLRequirement + " (" + Reason +
      ").\n"
      "To be able to play the game you need " +
      rdev::kGLRequirement +
      " or later.\n"
      "\n"
      "Troubleshooting: install the latest graphics driver for your system "
      "(on Debian the Mesa packages libgl1-mesa-dri and libegl-mesa0 provide it).";
  // Raised like every other start-up failure: the form shows it once and the
  // game ends with a failure code, its settings and profiles untouched.
  RaiseError("TGGraphicsDevice.Initialize", text);
}

// The steps depend on each other: the size must be stored before modes are searched, the formats
// found before sample counts are asked for, and FullScreen and the multisampling flag settled
// before BuildPresentParams reads them.
void TGGraphicsDevice::Initialize(const TGDeviceParamsRec& Params) {
  Width = Params.Width;
  Height = Params.Height;
  ViewportScale = Params.ViewportScale;
  FVSync = Params.VSync;
  FWindow = Params.Window;
  // The window is always framed here; the unframed tool-window style has no
  // counterpart on this platform.
  (void)FFramedWindow;

  std::string error;
  // The factory is the one given to the constructor, or DefaultApi when that was empty. An empty
  // result means no usable driver, and error then goes into the message.
  D3D = FApiFactory(Params, error);
  if (!D3D) NoDevice(error);

  FWindowedPossible = true;
  ZV_ASSERT_D3D(D3D->GetAdapterDisplayMode(FDesktopMode));

  const bool fullScreenPossible =
      FindFullScreenFormat(Params.Fullscreen32Bit, Params.DepthBits, Params.StencilBits);

  FHasDepth = FHasStencil = false;
  FWindowedDepthFormat = Format::Unknown;
  if (Params.DepthBits > 0 || Params.StencilBits > 0) {
    FHasDepth = true;
    FHasStencil = Params.StencilBits > 0;
    // Windowed drawing uses the desktop's own pixel format, so the depth format has to match that
    // one. If none does, windowed mode is ruled out rather than run without the depth buffer asked
    // for.
    FWindowedDepthFormat = FindDepthFormat(FDesktopMode.Fmt, Params.DepthBits, Params.StencilBits);
    if (FWindowedDepthFormat == Format::Unknown) FWindowedPossible = false;
  }
  // Without a full-screen mode of the game's size the game still runs in a
  // window; only when neither exists can it not start.
  if (!fullScreenPossible && !FWindowedPossible)
    RaiseError("TGGraphicsDevice.FindFullScreenFormat", "No acceptable fullscreen format!");

  // Render-target support depends on the display format, so it is recorded separately for full
  // screen and window. ChooseRenderTargetFormat later reads the table of the current mode. In a
  // mode that is not possible every entry is false, and the device is not asked.
  for (int32_t i = 0; i < kPixelFormatCount; ++i) {
    const Format f = PixelFormatToD3D(static_cast<TGPixelFormat>(i));
    FRTSupportedFull[i] =
        fullScreenPossible && D3D->CheckDeviceFormat(FFullScreenFormat, rdev::kUsageRenderTarget,
                                                     rdev::ResourceType::Texture, f) == d3dres::kOk;
    FRTSupportedWindow[i] =
        FWindowedPossible && D3D->CheckDeviceFormat(FDesktopMode.Fmt, rdev::kUsageRenderTarget,
                                                    rdev::ResourceType::Texture, f) == d3dres::kOk;
  }

  // The game starts in a window whenever one is possible; full screen is the start mode only as
  // the fallback.
  FullScreen = !FWindowedPossible;

  FFullScreenMultiSample = fullScreenPossible ? MultiSampleType(false, Params.MultiSampling) : 0;
  FWindowedMultiSample = FWindowedPossible ? MultiSampleType(true, Params.MultiSampling) : 0;
  // Multisampling needs a sample count in both modes, so that switching between window and full
  // screen leaves the setting valid. SetMultisampling keeps the same condition.
  FMultisamplingOn = Params.MultiSamplingOn && FFullScreenMultiSample > 0 && FWindowedMultiSample > 0;

  const rdev::PresentParams pp = BuildPresentParams();
  if (FWindow) SDL_GetWindowPosition(FWindow, &FWindowX, &FWindowY);

  // Hardware vertex processing is tried first; any failure leads to a second try with software
  // processing, and only the second result is reported.
  int32_t hr = D3D->CreateDevice(FWindow, rdev::kCreateHardwareVertexProcessing, pp, D3DDevice);
  if (hr != d3dres::kOk)
    hr = D3D->CreateDevice(FWindow, rdev::kCreateSoftwareVertexProcessing, pp, D3DDevice);
  if (hr != d3dres::kOk)
    RaiseError("TGGraphicsDevice.Initialize",
               "Failed to create D3D device (" + UGUtils::D3DErrorName(hr) + ")");

  // The stage count and the depth surface must be known before SetDefaults, whose forced
  // ApplyState loops over the stages and binds the depth surface with the back buffer.
  MaxTextureStages = int32_t(D3DDevice->GetCaps().MaxTextureBlendStages);
  if (FHasDepth) ZV_ASSERT_D3D(D3DDevice->GetDepthStencilSurface(FDepthSurface));
  FFPSStart = platform::TimeGetTime();
  SetDefaults();
  // One large buffer in the textured-rectangle format: 65536 vertices of 24 bytes, 1.5 MB.
  FDynamicBuffer = CreateDynamicVertexBuffer(kFvfTexturedRect, 65536, 24);
}

// Tries formats in order of preference and stops at the first that works. Without Prefer32Bit the
// two 16-bit formats come first, but the 32- and 24-bit ones still follow. With Prefer32Bit the
// 16-bit ones are not tried at all. On failure both formats become Unknown, which ToggleFullScreen
// reads as no full-screen mode.
bool TGGraphicsDevice::FindFullScreenFormat(bool Prefer32Bit, int32_t DepthBits, int32_t StencilBits) {
  if (!Prefer32Bit) {
    if (TryFullScreenFormat(Format::R5G6B5, DepthBits, StencilBits)) return true;
    if (TryFullScreenFormat(Format::X1R5G5B5, DepthBits, StencilBits)) return true;
  }
  if (TryFullScreenFormat(Format::X8R8G8B8, DepthBits, StencilBits)) return true;
  if (TryFullScreenFormat(Format::R8G8B8, DepthBits, StencilBits)) return true;
  FFullScreenFormat = FFullScreenDepthFormat = Format::Unknown;
  return false;
}

// Accepts F only if the adapter can display it, a fitting depth format exists when one is asked
// for, and a mode has exactly Width by Height in that format. The members are written only on
// success, so a failed try leaves no half-set pair.
bool TGGraphicsDevice::TryFullScreenFormat(Format F, int32_t DepthBits, int32_t StencilBits) {
  if (D3D->CheckDeviceType(F, F, false) != d3dres::kOk) return false;
  Format depth = Format::Unknown;
  if (DepthBits > 0 || StencilBits > 0) {
    depth = FindDepthFormat(F, DepthBits, StencilBits);
    if (depth == Format::Unknown) return false;
  }
  const uint32_t n = D3D->GetAdapterModeCount();
  for (uint32_t i = 0; i < n; ++i) {
    rdev::DisplayMode m;
    // A mode that cannot be read is skipped, and the search goes on with the next one.
    if (D3D->EnumAdapterModes(i, m) != d3dres::kOk) continue;
    if (m.Fmt == F && int32_t(m.Width) == Width && int32_t(m.Height) == Height) {
      FFullScreenFormat = F;
      FFullScreenDepthFormat = depth;
      return true;
    }
  }
  return false;
}

// Returns the first row that is large enough and that the adapter accepts together with the colour
// format, or Unknown. For 16 depth bits and no stencil, D16 is tried first, then D24X8, D24S8,
// D24X4S4 and D32. For 24 and 8 only D24S8 fits; for 32 with any stencil nothing does.
Format TGGraphicsDevice::FindDepthFormat(Format AdapterFormat, int32_t DepthBits, int32_t StencilBits) {
  struct Row {
    bool Fits;
    Format F;
  };
  const Row rows[] = {
      {DepthBits <= 16 && StencilBits == 0, Format::D16},
      {DepthBits <= 15 && StencilBits == 1, Format::D15S1},
      {DepthBits <= 24 && StencilBits == 0, Format::D24X8},
      {DepthBits <= 24 && StencilBits <= 8, Format::D24S8},
      {DepthBits <= 24 && StencilBits <= 4, Format::D24X4S4},
      {DepthBits <= 32 && StencilBits == 0, Format::D32},
  };
  for (const Row& r : rows) {
    if (!r.Fits) continue;
    // Two separate questions: whether the format exists as a depth surface on this adapter, and
    // whether it can be used with a colour target of the adapter's format.
    if (D3D->CheckDeviceFormat(AdapterFormat, rdev::kUsageDepthStencil, rdev::ResourceType::Surface, r.F) ==
            d3dres::kOk &&
        D3D->CheckDepthStencilMatch(AdapterFormat, AdapterFormat, r.F) == d3dres::kOk)
      return r.F;
  }
  return Format::Unknown;
}

// Finds the largest supported sample count not above the request, from at most 16 down to 2. A
// request for 6 on an adapter that offers 2 and 4 gives 4. Zero means no multisampling, also for
// requests of 1 or less.
uint32_t TGGraphicsDevice::MultiSampleType(bool Windowed, int32_t Samples) {
  if (Samples <= 1) return 0;
  const Format f = Windowed ? FDesktopMode.Fmt : FFullScreenFormat;
  for (int32_t n = std::min(Samples, 16); n >= 2; --n)
    if (D3D->CheckDeviceMultiSampleType(f, Windowed, uint32_t(n)) == d3dres::kOk) return uint32_t(n);
  return 0;
}

// Builds the parameters from the current FullScreen and FMultisamplingOn, so a caller changes
// those flags first and then calls Reset. MakeScreenShot also uses it to learn the back buffer's
// format and sample count.
rdev::PresentParams TGGraphicsDevice::BuildPresentParams() const {
  rdev::PresentParams p;
  p.BackBufferWidth = uint32_t(Width);
  p.BackBufferHeight = uint32_t(Height);
  p.BackBufferCount = 1;
  // MakeScreenShot reads the picture by locking the back buffer, which Direct3D permits only when
  // this flag was given at creation.
  p.Flags = rdev::kPresentFlagLockableBackBuffer;
  if (FullScreen) {
    p.BackBufferFormat = FFullScreenFormat;
    p.MultiSampleType = FMultisamplingOn && FFullScreenMultiSample > 0 ? FFullScreenMultiSample : 0;
    // Direct3D accepts multisampling only with the Discard swap effect, so Flip and Copy are left
    // for the plain case.
    p.Swap = p.MultiSampleType ? rdev::SwapEffect::Discard : rdev::SwapEffect::Flip;
    p.DeviceWindow = FWindow;
    p.Windowed = false;
    p.EnableAutoDepthStencil = FFullScreenDepthFormat != Format::Unknown;
    p.AutoDepthStencilFormat = FFullScreenDepthFormat;
    // VSync takes effect only here, in full screen; the windowed branch keeps the default
    // interval.
    p.FullScreenPresentationInterval = FVSync ? rdev::kPresentIntervalOne : rdev::kPresentIntervalImmediate;
  } else {
    p.BackBufferFormat = FDesktopMode.Fmt;
    p.MultiSampleType = FMultisamplingOn && FWindowedMultiSample > 0 ? FWindowedMultiSample : 0;
    p.Swap = p.MultiSampleType ? rdev::SwapEffect::Discard : rdev::SwapEffect::Copy;
    p.DeviceWindow = nullptr;
    p.Windowed = true;
    p.EnableAutoDepthStencil = FWindowedDepthFormat != Format::Unknown;
    p.AutoDepthStencilFormat = FWindowedDepthFormat;
    p.FullScreenPresentationInterval = rdev::kPresentIntervalDefault;
  }
  return p;
}

// ------------------------------------------------------------ frames

bool TGGraphicsDevice::BeginFrame() {
  if (FInScene) return true;
  if (FDeviceLost) {
    const int32_t hr = D3DDevice->TestCooperativeLevel();
    if (hr == d3dres::kDeviceNotReset) {
      Reset();
      return false;
    }
    if (hr != d3dres::kOk) return false;
    FDeviceLost = false;
  }
  const uint32_t now = platform::TimeGetTime();
  // Unsigned subtraction, so the difference stays right when the millisecond counter wraps past
  // zero.
  const uint32_t elapsed = now - FFPSStart;
  if (elapsed > 1000) {
    // The rate is taken over the time really elapsed, not an assumed second: 61 frames in 1016 ms
    // give 60.04, stored as 60. The current frame is counted below and so belongs to the new
    // interval.
    FPS = int32_t(UGUtils::Round(double(FFrameCount) / elapsed * 1000.0));
    FFPSStart = now;
    FFrameCount = 0;
  }
  ++FFrameCount;
  ZV_ASSERT_D3D(D3DDevice->BeginScene());
  FInScene = true;
  // Forgetting the cached buffer makes the first draw of the frame bind its vertex buffer again,
  // even when it is the one used last.
  FCache.VertexBuffer.reset();
  TotalPolys = ModelPolys = ShadowPolys = DrawCalls = 0;
  return true;
}

// Does nothing without an open scene, so it may follow a BeginFrame that returned false.
void TGGraphicsDevice::EndFrame() {
  if (!FInScene) return;
  FInScene = false;
  D3DCheck(D3DDevice->EndScene());
}

void TGGraphicsDevice::Present() {
  const int32_t hr = D3DDevice->Present();
  // A lost device is an expected event: it is only noted here, and BeginFrame waits for the device
  // to come back. Any other failure goes to the assertion.
  if (hr == d3dres::kDeviceLost)
    FDeviceLost = true;
  else
    ZV_ASSERT_D3D(hr);
  if (FScreenShotRequested) {
    MakeScreenShot();
    FScreenShotRequested = false;
  }
}

void TGGraphicsDevice::Clear(uint32_t Color, float Z, uint32_t Stencil) {
  // State is applied first because a clear acts on the bound target and viewport; without this it
  // would hit those of the previous draw.
  ApplyState(false);
  uint32_t flags = rdev::kClearTarget;
  bool depth = !State.RenderTarget;
  // A texture target has a depth buffer only if a depth surface is attached as its user object.
  // Asking to clear depth without one would make the call fail, so the flags are left out then.
  if (State.RenderTarget) depth = PrivateOf<IGDSSurface>(State.RenderTarget->GetUserObject()) != nullptr;
  if (depth && FHasDepth) flags |= rdev::kClearZBuffer | (FHasStencil ? rdev::kClearStencil : 0);
  ZV_ASSERT_D3D(D3DDevice->Clear(flags, Color, Z, Stencil));
}

void TGGraphicsDevice::ClearDepth(float Z, uint32_t Stencil) {
  ApplyState(false);
  uint32_t flags = 0;
  if (FHasDepth) flags |= rdev::kClearZBuffer;
  if (FHasStencil) flags |= rdev::kClearStencil;
  // With neither depth nor stencil there is nothing to clear, and the device is not called.
  if (flags) ZV_ASSERT_D3D(D3DDevice->Clear(flags, 0, Z, Stencil));
}

// ------------------------------------------------------------ reset and modes

void TGGraphicsDevice::Reset() {
  // A device that is still lost cannot be reset, so this returns before any object is told to
  // release its resources.
  if (D3DDevice->TestCooperativeLevel() == d3dres::kDeviceLost) return;
  // Direct3D refuses a reset while resources in video memory still exist. That is why the
  // registered objects release theirs first, and why the device's own depth surface is dropped
  // before the call.
  NotifyDeviceObjects(&TGDeviceObjectRec::OnLost);
  rdev::PresentParams pp = BuildPresentParams();
  FDepthSurface.reset();
  int32_t hr = D3DDevice->Reset(pp);
  if (hr != d3dres::kOk) {
    if (FullScreen) RaiseError("TGGraphicsDevice.Reset", "");
    ZV_ASSERT_D3D(D3D->GetAdapterDisplayMode(FDesktopMode));
    hr = D3DDevice->Reset(pp);
    ZV_ASSERT_D3D(hr);
  }
  FDeviceLost = false;
  FInScene = false;
  if (FHasDepth) ZV_ASSERT_D3D(D3DDevice->GetDepthStencilSurface(FDepthSurface));
  // Objects remake their resources on the working device before the defaults are sent. SetDefaults
  // then replaces State, so settings made before a reset are gone, while entries saved on the
  // stack stay as they were.
  NotifyDeviceObjects(&TGDeviceObjectRec::OnReset);
  SetDefaults();
}

// Does nothing when the other mode is not possible. The window's position is read before full
// screen is entered, since that can move the window, and put back once the windowed reset is done.
void TGGraphicsDevice::ToggleFullScreen() {
  if (FullScreen) {
    if (!FWindowedPossible) return;
    FullScreen = false;
    Reset();
    if (FWindow) SDL_SetWindowPosition(FWindow, FWindowX, FWindowY);
  } else {
    if (FFullScreenFormat == Format::Unknown) return;
    if (FWindow) SDL_GetWindowPosition(FWindow, &FWindowX, &FWindowY);
    FullScreen = true;
    Reset();
  }
}

void TGGraphicsDevice::SetFullScreen(bool Value) {
  if (Value != FullScreen) ToggleFullScreen();
}

void TGGraphicsDevice::SetMultisampling(bool Value) {
  // Resets only on a real change, as a reset costs every device object its resources, and only
  // when both modes have a sample count.
  if (Value != FMultisamplingOn && FFullScreenMultiSample > 0 && FWindowedMultiSample > 0) {
    FMultisamplingOn = Value;
    Reset();
  }
}

// ------------------------------------------------------------ screenshots

void TGGraphicsDevice::MakeScreenShot() {
  const rdev::PresentParams pp = BuildPresentParams();
  // A multisampled back buffer cannot be locked, so no picture is made. The same goes for formats
  // other than the three below; the method then returns without a file.
  if (pp.MultiSampleType > 0) return;
  const Format f = pp.BackBufferFormat;
  if (f != Format::R5G6B5 && f != Format::X8R8G8B8 && f != Format::R8G8B8) return;

  std::string name;
  // Takes the first free name from screenshot00.jpg to screenshot99.jpg. The error-code form of
  // exists does not throw; it returns false on an error, and the name then counts as free.
  for (int32_t i = 0; i < 100; ++i) {
    name = "screenshot" + UGUtils::TwoDigits(i) + ".jpg";
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) break;
  }

  std::shared_ptr<rdev::Surface> back;
  ZV_ASSERT_D3D(D3DDevice->GetBackBuffer(back));
  rdev::LockedRect lr;
  ZV_ASSERT_D3D(back->LockRect(lr, nullptr, rdev::kLockReadOnly));
  const int32_t bpp = rdev::BytesPerPixel(f);
  imagefile::Bitmap picture(Width, Height);
  for (int32_t y = 0; y < Height; ++y) {
    // Rows are found through Pitch, because a locked surface may pad each row beyond Width times
    // the pixel size.
    const uint8_t* row = static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch;
    uint8_t* out = picture.Row(y);
    for (int32_t x = 0; x < Width; ++x) {
      const uint32_t c = rdev::DecodePixel(f, row + size_t(x) * bpp);
      uint8_t* o = out + size_t(x) * 3;
      // DecodePixel's result has red in bits 16 to 23, whatever the surface format; the bitmap
      // takes three bytes in the order red, green, blue.
      o[0] = uint8_t(c >> 16), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c);
    }
  }
  back->UnlockRect();

  // Encoded in memory and written with checked I/O, so a full disk is an
  // error the game reports, never a silent exit inside the JPEG library.
  try {
    const std::vector<uint8_t> jpeg = imagefile::EncodeJpeg(picture, 100);
    fileio::AtomicWriteFile(name, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
  } catch (const std::exception& E) {
    RaiseError("TGGraphicsDevice.MakeScreenShot", "cannot write " + name + ": " + E.what());
  }
}

// ------------------------------------------------------------ registry

void TGGraphicsDevice::RegisterDeviceObject(TGDeviceObjectRec Entry) {
  FDeviceObjects.push_back(std::move(Entry));
}

void TGGraphicsDevice::NotifyDeviceObjects(TGDeviceEvent TGDeviceObjectRec::*Event) {
  // The pass covers the entries there when it starts. Each event is copied
  // before it runs: a handler may register new objects (the registry grows
  // and moves) or unregister its own owner (its entry is emptied, and the
  // empty entries leave when the last pass ends).
  ++FNotifying;
  const size_t count = FDeviceObjects.size();
  for (size_t i = 0; i < count; ++i) {
    // A pointer to member picks OnLost or OnReset, so one loop serves both events. An entry with
    // no handler, or one emptied during the pass, is skipped.
    const TGDeviceEvent event = FDeviceObjects[i].*Event;
    if (event) event(*this);
  }
  if (--FNotifying == 0)
    std::erase_if(FDeviceObjects, [](const TGDeviceObjectRec& e) { return e.Owner == nullptr; });
}

// While a notification runs, entries are emptied instead of erased, so the indices and the count
// that loop relies on stay valid. Outside a pass they are erased at once. An Owner with several
// entries loses all of them.
void TGGraphicsDevice::UnregisterDeviceObject(const DeviceLink* Owner) {
  if (FNotifying > 0) {
    for (auto& e : FDeviceObjects)
      if (e.Owner == Owner) e = TGDeviceObjectRec{};
    return;
  }
  std::erase_if(FDeviceObjects, [Owner](const TGDeviceObjectRec& e) { return e.Owner == Owner; });
}

// Leaves out entries that were emptied during a running notification and not yet erased.
size_t TGGraphicsDevice::DeviceObjectCount() const {
  size_t n = 0;
  for (const TGDeviceObjectRec& e : FDeviceObjects) n += e.Owner != nullptr;
  return n;
}

// ------------------------------------------------------------ 2D drawing

void TGGraphicsDevice::DrawRect(const TGVector2& A, const TGVector2& B, uint32_t Color, uint8_t Blend) {
  PushState();
  State.VertexBuffer = CommonVertexBuffer(kFvfRect, 4, 16);
  auto* v = static_cast<TRectVertex*>(State.VertexBuffer->Lock(4, true, 0));
  // The strip order is bottom left, bottom right, top left, top right, which gives two triangles.
  // Half a unit is subtracted because Direct3D of this generation puts pixel centres at whole
  // coordinates: a rectangle from (10, 20) to (30, 40) runs from 9.5 to 29.5 across and covers
  // pixels 10 to 29 at scale 1.
  v[0] = {A.X - 0.5f, B.Y - 0.5f, 0, Color};
  v[1] = {B.X - 0.5f, B.Y - 0.5f, 0, Color};
  v[2] = {A.X - 0.5f, A.Y - 0.5f, 0, Color};
  v[3] = {B.X - 0.5f, A.Y - 0.5f, 0, Color};
  // The buffer must be unlocked before the draw call reads it.
  State.VertexBuffer->Unlock();
  State.BlendMode = Blend;
  DrawTriangleStrip(2, 0);
  PopState();
}

void TGGraphicsDevice::DrawTexturedRect(const TGVector2& A, const TGVector2& B, const TGVector2& UVA,
                                        const TGVector2& UVB, uint32_t Color, uint8_t Blend) {
  PushState();
  State.VertexBuffer = CommonVertexBuffer(kFvfTexturedRect, 4, 24);
  auto* v = static_cast<TTexturedRectVertex*>(State.VertexBuffer->Lock(4, true, 0));
  // Same corner order and half-unit shift as DrawRect. UVA belongs to corner A and UVB to corner
  // B, so swapping the U or V values of the two mirrors the image.
  v[0] = {A.X - 0.5f, B.Y - 0.5f, 0, Color, UVA.X, UVB.Y};
  v[1] = {B.X - 0.5f, B.Y - 0.5f, 0, Color, UVB.X, UVB.Y};
  v[2] = {A.X - 0.5f, A.Y - 0.5f, 0, Color, UVA.X, UVA.Y};
  v[3] = {B.X - 0.5f, A.Y - 0.5f, 0, Color, UVB.X, UVA.Y};
  State.VertexBuffer->Unlock();
  State.BlendMode = Blend;
  DrawTriangleStrip(2, 0);
  PopState();
}

// ------------------------------------------------------------ state stack

void TGGraphicsDevice::PushState() {
  // Checked before anything changes, so a failed push leaves the stack whole.
  if (FStackDepth >= kStackSize) RaiseError("TGGraphicsDevice.PushState", "Stack overflow");
  ++FStackDepth;
  FStack[size_t(FStackDepth)] = State;
}

// Puts back State only; nothing is sent here. The next draw or clear compares it with FCache, so a
// push and pop with no draw between them costs no device calls.
void TGGraphicsDevice::PopState() {
  if (FStackDepth <= 0) RaiseError("TGGraphicsDevice.PopState", "Empty stack");
  State = FStack[size_t(FStackDepth)];
  // Release the entry's references now rather than at the next push.
  FStack[size_t(FStackDepth)] = TGDeviceStateRec{};
  --FStackDepth;
}

void TGGraphicsDevice::SetRS(RS S, uint32_t Value) {
  D3DDevice->SetRenderState(S, Value);
}
void TGGraphicsDevice::SetTSS(uint32_t Stage, TSS Type, uint32_t Value) {
  D3DDevice->SetTextureStageState(Stage, Type, Value);
}

// Sends the settings that the state record does not cover, then rebuilds State and sends all of
// it. It is needed after creation and after every reset, since a reset returns the device to its
// own defaults and FCache would no longer be true.
void TGGraphicsDevice::SetDefaults() {
  SetRS(RS::ShadeMode, rdev::kShadeGouraud);
  SetRS(RS::AlphaTestEnable, 1);
  SetRS(RS::AlphaRef, 0);
  // With reference 0 this test drops pixels whose alpha is exactly 0, so they change neither
  // colour nor depth.
  SetRS(RS::AlphaFunc, rdev::kCmpNotEqual);
  SetRS(RS::NormalizeNormals, 1);
  SetRS(RS::DitherEnable, 1);
  SetRS(RS::EmissiveMaterialSource, rdev::kMcsMaterial);
  SetTSS(0, TSS::MipFilter, rdev::kTexfPoint);
  FCache = TGDeviceStateRec{};
  State = UGDeviceState::DefaultState(Width, Height);
  ApplyState(true);
}

// Maps units with the origin at the top left and Y downwards to the viewport. At ViewportScale 2 a
// 1024-pixel viewport is 512 units wide: x = 0 gives -1, and x = 512 gives 2 / 512 * 512 - 1 = 1.
void TGGraphicsDevice::Set2DProjection(const TGRect& Viewport, const TGVector2& Offset, double Zoom) {
  const int32_t w = Viewport.Right - Viewport.Left, h = Viewport.Bottom - Viewport.Top;
  D3DDevice->SetViewport({uint32_t(Viewport.Left), uint32_t(Viewport.Top), uint32_t(w), uint32_t(h), 0, 0});
  D3DDevice->SetTransform(rdev::TransformKind::View, d3dx::MatrixTranslation(Offset.X, Offset.Y, 0));
  TGMatrix p{};
  p.m[0][0] = float(2.0 / (w / ViewportScale));
  p.m[1][1] = float(-2.0 / (h / ViewportScale));
  p.m[2][2] = 1;
  p.m[3][0] = -1;
  p.m[3][1] = 1;
  // This element becomes the divisor w, so the picture is scaled about the centre of the viewport
  // by 1 / (1 + Zoom): 0 leaves it alone, 1 halves it. A Zoom of -1 would make the divisor zero.
  p.m[3][3] = float(1 + Zoom);
  D3DDevice->SetTransform(rdev::TransformKind::Projection, p);
}

void TGGraphicsDevice::Set3DProjection(const TGRect& Viewport, const TGVector3& CameraPos,
                                       const TGVector3& CameraAngles, float Fov, float FarPlane, float MinZ,
                                       float MaxZ) {
  const int32_t w = Viewport.Right - Viewport.Left, h = Viewport.Bottom - Viewport.Top;
  D3DDevice->SetViewport(
      {uint32_t(Viewport.Left), uint32_t(Viewport.Top), uint32_t(w), uint32_t(h), MinZ, MaxZ});
  // At zero angles the camera looks along +X with +Z up. The rotations are multiplied on
  // afterwards, so they act in camera space: first the turn about the vertical axis, then the
  // tilt, then the roll. Changing their order changes the view for combined angles. Angles are in
  // degrees.
  TGMatrix view = d3dx::MatrixLookAtRH(CameraPos, {CameraPos.X + 100, CameraPos.Y, CameraPos.Z}, {0, 0, 1});
  view = d3dx::MatrixMultiply(view, d3dx::MatrixRotationY(DegToRad(CameraAngles.Y)));
  view = d3dx::MatrixMultiply(view, d3dx::MatrixRotationX(DegToRad(-CameraAngles.X)));
  view = d3dx::MatrixMultiply(view, d3dx::MatrixRotationZ(DegToRad(CameraAngles.Z)));
  D3DDevice->SetTransform(rdev::TransformKind::View, view);
  // Width of the view at the near plane, which lies at distance 4, so Fov is the horizontal angle.
  // For 90 degrees it is 8, and an 800 by 600 viewport then gets a height of 6.
  const float pw = 2 * 4 * std::tan(DegToRad(Fov) / 2);
  D3DDevice->SetTransform(rdev::TransformKind::Projection,
                          d3dx::MatrixPerspectiveRH(pw, pw * float(h) / float(w), 4, FarPlane));
}

// Brings the device in line with State. Each part compares its fields with FCache, sends what
// differs and records it there; Force sends without comparing. A setting changed on the device
// behind this cache would go unnoticed until the next forced pass.
void TGGraphicsDevice::ApplyState(bool Force) {
  ApplyRenderTarget(Force);
  ApplyProjection(Force);
  ApplyVertexBuffer(Force);
  ApplyBlend(Force);
  ApplyDepthAndCulling(Force);
  ApplyLights(Force);
  ApplyMaterial(Force);
  ApplyStencil(Force);
  ApplyStages(Force);
}

// The colour and depth surfaces drawn into: the back buffer with the
// device's depth surface, or a render-target texture with the depth surface
// kept as its user object.
inline void TGGraphicsDevice::ApplyRenderTarget(bool Force) {
  TGDeviceStateRec& s = State;
  TGDeviceStateRec& c = FCache;
  if (Force || s.RenderTarget != c.RenderTarget) {
    std::shared_ptr<rdev::Surface> color, depth;
    if (!s.RenderTarget) {
      ZV_ASSERT_D3D(D3DDevice->GetBackBuffer(color));
      depth = FDepthSurface;
    } else {
      auto tex = std::dynamic_pointer_cast<IGD3DTexture>(s.RenderTarget);
      ZV_ASSERT(tex && tex->GetD3DTexture());
      ZV_ASSERT_D3D(tex->GetD3DTexture()->GetSurfaceLevel(0, color));
      // Without a depth surface as user object depth stays null, and the texture is drawn into
      // without a depth buffer.
      if (auto ds = PrivateOf<IGD3DSurface>(s.RenderTarget->GetUserObject())) depth = ds->GetD3DSurface();
    }
    ZV_ASSERT_D3D(D3DDevice->SetRenderTarget(color, depth));
    c.RenderTarget = s.RenderTarget;
  }
}

// The viewport and projection, compared and sent as a whole.
inline void TGGraphicsDevice::ApplyProjection(bool Force) {
  TGDeviceStateRec& s = State;
  TGDeviceStateRec& c = FCache;
  // Positions, angles and planes are compared with the tolerance of Near, but the 2D offset and
  // zoom exactly, so even a tiny scroll step is sent. The fields of both projections take part
  // whichever is active, at the cost of a resend that is sometimes unneeded.
  if (Force || s.Viewport != c.Viewport || s.Zoom2D != c.Zoom2D || s.Offset2D.X != c.Offset2D.X ||
      s.Offset2D.Y != c.Offset2D.Y || !NearVec(s.CameraPos, c.CameraPos) ||
      !NearVec(s.CameraAngles, c.CameraAngles) || !Near(s.Fov, c.Fov) || !Near(s.MinZ, c.MinZ) ||
      !Near(s.MaxZ, c.MaxZ) || !Near(s.FarPlane, c.FarPlane) || s.Is3D != c.Is3D) {
    if (s.Is3D)
      Set3DProjection(s.Viewport, s.CameraPos, s.CameraAngles, s.Fov, s.FarPlane, s.MinZ, s.MaxZ);
    else
      Set2DProjection(s.Viewport, s.Offset2D, s.Zoom2D);
    c.Viewport = s.Viewport;
    c.Zoom2D = s.Zoom2D;
    c.Offset2D = s.Offset2D;
    c.CameraPos = s.CameraPos;
    c.CameraAngles = s.CameraAngles;
    c.Fov = s.Fov;
    c.MinZ = s.MinZ;
    c.MaxZ = s.MaxZ;
    c.FarPlane = s.FarPlane;
    c.Is3D = s.Is3D;
  }
}

inline void TGGraphicsDevice::ApplyVertexBuffer(bool Force) {
  TGDeviceStateRec& s = State;
  TGDeviceStateRec& c = FCache;
  if (Force || s.VertexBuffer != c.VertexBuffer) {
    // An empty buffer is only recorded; the device keeps the stream it had. Sending the vertex
    // format along with the stream keeps the two in agreement.
    if (s.VertexBuffer) {
      auto vb = std::dynamic_pointer_cast<IGD3DVertexBuffer>(s.VertexBuffer);
      ZV_ASSERT(vb);
      ZV_ASSERT_D3D(D3DDevice->SetStreamSource(vb->GetD3DVertexBuffer(), uint32_t(s.VertexBuffer->Stride())));
      ZV_ASSERT_D3D(D3DDevice->SetVertexShader(s.VertexBuffer->VertexFormat()));
    }
    c.VertexBuffer = s.VertexBuffer;
  }
}

inline void TGGraphicsDevice::ApplyBlend(bool Force) {
  TGDeviceStateRec& s = State;
  TGDeviceStateRec& c = FCache;
  if (Force || s.BlendMode != c.BlendMode) {
    struct B {
      uint32_t Src, Dest;
    };
    // Indexed by BlendMode; row 0 only holds the place of bmNone, which turns blending off. The
    // others are, in order, alpha blending, addition, multiplying the target by the source colour,
    // addition weighted by alpha, and leaving the target's colour as it is. A new mode needs a row
    // here and the limit below raised.
    static const B modes[] = {{0, 0},
                              {rdev::kBlendSrcAlpha, rdev::kBlendInvSrcAlpha},
                              {rdev::kBlendOne, rdev::kBlendOne},
                              {rdev::kBlendZero, rdev::kBlendSrcColor},
                              {rdev::kBlendSrcAlpha, rdev::kBlendOne},
                              {rdev::kBlendZero, rdev::kBlendOne}};
    if (s.BlendMode == bmNone) {
      SetRS(RS::AlphaBlendEnable, 0);
    } else if (s.BlendMode <= bmKeep) {
      SetRS(RS::AlphaBlendEnable, 1);
      SetRS(RS::SrcBlend, modes[s.BlendMode].Src);
      SetRS(RS::DestBlend, modes[s.BlendMode].Dest);
    }
    c.BlendMode = s.BlendMode;
  }
}

// Depth test and write, the culled side and lighting on or off.
inline void TGGraphicsDevice::ApplyDepthAndCulling(bool Force) {
  TGDeviceStateRec& s = State;
  TGDeviceStateRec& c = FCache;
  if (Force || s.ZEnable != c.ZEnable) SetRS(RS::ZEnable, s.ZEnable), c.ZEnable = s.ZEnable;
  if (Force || s.ZWrite != c.ZWrite) SetRS(RS::ZWriteEnable, s.ZWrite), c.ZWrite = s.ZWrite;
  if (Force || s.CullMode != c.CullMode) {
    SetRS(RS::CullMode, s.CullMode == 1 ? rdev::kCullCCW : s.CullMode == 2 ? rdev::kCullCW : rdev::kCullNone);
    c.CullMode = s.CullMode;
  }
  if (Force || s.Lighting != c.Lighting) SetRS(RS::Lighting, s.Lighting), c.Lighting = s.Lighting;
}

// The lights and the ambient colour, looked at only while lighting is on.
inline void TGGraphicsDevice::ApplyLights(bool Force) {
  TGDeviceStateRec& s = State;
  TGDeviceStateRec& c = FCache;
  // While lighting is off, changes to lights stay unsent and uncached, so they are still seen as
  // differences when it is turned on.
  if (Force || s.Lighting) {
    for (int32_t i = 0; i < kStateLights; ++i) {
      TGLightRec& l = s.Lights[size_t(i)];
      TGLightRec& cl = c.Lights[size_t(i)];
      if (Force || l.Enabled != cl.Enabled) {
        if (!D3DCheck(D3DDevice->LightEnable(uint32_t(i), l.Enabled)))
          RaiseError("TGGraphicsDevice.ApplyState", "LightEnable failed");
        cl.Enabled = l.Enabled;
      }
      const bool differs = l.LightType != cl.LightType || l.Color != cl.Color ||
                           !NearVec(l.Position, cl.Position) || !Near(l.Range, cl.Range) ||
                           !Near(l.Attenuation0, cl.Attenuation0) || !Near(l.Attenuation1, cl.Attenuation1) ||
                           !Near(l.Attenuation2, cl.Attenuation2) || !NearVec(l.Direction, cl.Direction) ||
                           !Near(l.Theta, cl.Theta) || !Near(l.Phi, cl.Phi);
      // A disabled light's changes are not sent, and its cache entry keeps the old values; once it
      // is enabled the difference shows and is sent. A forced pass sends every light, so even
      // disabled ones need a type from 1 to 3.
      if (Force || (l.Enabled && differs)) {
        if (l.LightType < 1 || l.LightType > 3)
          RaiseError("TGGraphicsDevice.ApplyState", "Invalid light type (" + IntToStr(l.LightType) + ")");
        rdev::Light d;
        d.Type = l.LightType;
        d.Diffuse = d.Specular = ColorOf(l.Color, 1.0f);
        d.Ambient = {0, 0, 0, 0};
        d.Position = l.Position;
        d.Direction = l.Direction;
        d.Range = l.Range;
        d.Falloff = 1.0f;
        d.Attenuation0 = l.Attenuation0;
        d.Attenuation1 = l.Attenuation1;
        d.Attenuation2 = l.Attenuation2;
        d.Theta = DegToRad(l.Theta);
        d.Phi = DegToRad(l.Phi);
        if (!D3DCheck(D3DDevice->SetLight(uint32_t(i), d)))
          RaiseError("TGGraphicsDevice.ApplyState", "SetLight failed");
        cl = l;
      }
    }
    if (Force || s.Ambient != c.Ambient) SetRS(RS::Ambient, s.Ambient), c.Ambient = s.Ambient;
  }
}

// Where the colours come from (material or vertex), then the material.
inline void TGGraphicsDevice::ApplyMaterial(bool Force) {
  TGDeviceStateRec& s = State;
  TGDeviceStateRec& c = FCache;
  bool sourceSent = false;
  if (Force || s.DiffuseSource != c.DiffuseSource) {
    SetRS(RS::DiffuseMaterialSource, s.DiffuseSource);
    SetRS(RS::AmbientMaterialSource, s.DiffuseSource);
    c.DiffuseSource = s.DiffuseSource;
    sourceSent = true;
  }
  if (Force || s.SpecularSource != c.SpecularSource) {
    SetRS(RS::SpecularMaterialSource, s.SpecularSource);
    c.SpecularSource = s.SpecularSource;
    sourceSent = true;
  }
  // Vertex colours are switched on if either source reads them. The flag depends on both fields,
  // so it is worked out after both have been compared.
  if (sourceSent) SetRS(RS::ColorVertex, (s.DiffuseSource != 0 || s.SpecularSource != 0) ? 1 : 0);

  // A material colour that comes from the vertices has no effect, so a change to it alone is not
  // sent. The cache keeps the old value, and the change goes out once the source is 0 again, as
  // the sources were handled above.
  if (Force || (s.MaterialDiffuse != c.MaterialDiffuse && s.DiffuseSource == 0) ||
      (s.MaterialSpecular != c.MaterialSpecular && s.SpecularSource == 0) ||
      s.MaterialPower != c.MaterialPower) {
    rdev::Material m;
    m.Diffuse = m.Ambient = ColorOf(s.MaterialDiffuse, (s.MaterialDiffuse >> 24) / 255.0f);
    m.Specular = ColorOf(s.MaterialSpecular, 1.0f);
    m.Emissive = {0, 0, 0, 0};
    m.Power = s.MaterialPower;
    if (!D3DCheck(D3DDevice->SetMaterial(m))) RaiseError("TGGraphicsDevice.ApplyState", "SetMaterial failed");
    // Highlights cost time per vertex and need both a colour and a power, so they are off when
    // either is zero.
    SetRS(RS::SpecularEnable, (s.MaterialSpecular != 0 && s.MaterialPower != 0) ? 1 : 0);
    c.MaterialDiffuse = s.MaterialDiffuse;
    c.MaterialSpecular = s.MaterialSpecular;
    c.MaterialPower = s.MaterialPower;
  }
}

// Each setting has its own comparison, so changing only the reference value costs one call. The
// values are compared in the form State uses and translated to device constants only when sent.
inline void TGGraphicsDevice::ApplyStencil(bool Force) {
  TGDeviceStateRec& s = State;
  TGDeviceStateRec& c = FCache;
  if (Force || s.StencilEnable != c.StencilEnable)
    SetRS(RS::StencilEnable, s.StencilEnable), c.StencilEnable = s.StencilEnable;
  if (Force || s.StencilFunc != c.StencilFunc) {
    SetRS(RS::StencilFunc, UGDeviceState::StencilFuncToD3D(s.StencilFunc));
    c.StencilFunc = s.StencilFunc;
  }
  if (Force || s.StencilRef != c.StencilRef)
    SetRS(RS::StencilRef, uint32_t(s.StencilRef)), c.StencilRef = s.StencilRef;
  if (Force || s.StencilPass != c.StencilPass) {
    SetRS(RS::StencilPass, UGDeviceState::StencilOpToD3D(s.StencilPass));
    c.StencilPass = s.StencilPass;
  }
  if (Force || s.StencilFail != c.StencilFail) {
    SetRS(RS::StencilFail, UGDeviceState::StencilOpToD3D(s.StencilFail));
    c.StencilFail = s.StencilFail;
  }
  if (Force || s.StencilZFail != c.StencilZFail) {
    SetRS(RS::StencilZFail, UGDeviceState::StencilOpToD3D(s.StencilZFail));
    c.StencilZFail = s.StencilZFail;
  }
}
void TGGraphicsDevice::ApplyStages(bool Force) {
  // Stages beyond what the device offers are left out, so a texture set there has no effect.
  const int32_t stages = std::min(kStateStages, MaxTextureStages);
  int32_t highest = -1;
  for (int32_t i = 0; i < stages; ++i) {
    TGTextureStageRec& st = State.Stages[size_t(i)];
    TGTextureStageRec& ct = FCache.Stages[size_t(i)];
    const auto u = uint32_t(i);
    bool textureSet = false;
    if (Force || st.Texture != ct.Texture) {
      std::shared_ptr<rdev::Texture> t;
      if (st.Texture) {
        auto d = std::dynamic_pointer_cast<IGD3DTexture>(st.Texture);
        ZV_ASSERT(d);
        t = d->GetD3DTexture();
      }
      D3DDevice->SetTexture(u, t);
      textureSet = st.Texture != nullptr;
      ct.Texture = st.Texture;
    }
    // A newly set texture sends the operation again even if it looks unchanged: the end of this
    // method may have disabled the stage without noting that in the cache, and the texture would
    // otherwise stay invisible.
    if (Force || textureSet || st.Op != ct.Op) {
      switch (st.Op) {
        case soTexture:
        case soDiffuse: {
          const uint32_t arg = st.Op == soTexture ? rdev::kTaTexture : rdev::kTaDiffuse;
          SetTSS(u, TSS::ColorOp, rdev::kTopSelectArg1);
          SetTSS(u, TSS::ColorArg1, arg);
          SetTSS(u, TSS::AlphaOp, rdev::kTopSelectArg1);
          SetTSS(u, TSS::AlphaArg1, arg);
          break;
        }
        // Multiplies the texture by the result of the previous stage, which at stage 0 is the
        // vertex or lit colour. The 2x and 4x forms brighten the colour only; alpha is multiplied
        // plainly in all three.
        case soModulate:
        case soModulate2x:
        case soModulate4x:
          SetTSS(u, TSS::ColorOp,
                 st.Op == soModulate     ? rdev::kTopModulate
                 : st.Op == soModulate2x ? rdev::kTopModulate2x
                                         : rdev::kTopModulate4x);
          SetTSS(u, TSS::ColorArg1, rdev::kTaTexture);
          SetTSS(u, TSS::ColorArg2, rdev::kTaCurrent);
          SetTSS(u, TSS::AlphaOp, rdev::kTopModulate);
          SetTSS(u, TSS::AlphaArg1, rdev::kTaTexture);
          SetTSS(u, TSS::AlphaArg2, rdev::kTaCurrent);
          break;
        default:
          break;
      }
      ct.Op = st.Op;
    }
    if (Force || st.Filter != ct.Filter) {
      if (st.Filter == sfLinear) {
        SetTSS(u, TSS::MinFilter, rdev::kTexfLinear);
        SetTSS(u, TSS::MagFilter, rdev::kTexfLinear);
      } else if (st.Filter == sfPoint) {
        SetTSS(u, TSS::MinFilter, rdev::kTexfPoint);
        SetTSS(u, TSS::MagFilter, rdev::kTexfPoint);
      }
      ct.Filter = st.Filter;
    }
    if (st.Texture) highest = i;
  }
  // Texturing stops at the first disabled stage, so closing the one after the highest texture is
  // enough: with textures in stages 0 and 1, stage 2 is disabled. This is sent on every pass, past
  // the cache.
  if (highest >= 0 && highest + 1 < MaxTextureStages) {
    SetTSS(uint32_t(highest + 1), TSS::ColorOp, rdev::kTopDisable);
    SetTSS(uint32_t(highest + 1), TSS::AlphaOp, rdev::kTopDisable);
  }
}

// ------------------------------------------------------------ factories and draw calls

IGTexturePtr TGGraphicsDevice::CreateTexture(int32_t W, int32_t H, TGPixelFormat Format, bool Mips) {
  const rdev::Caps caps = D3DDevice->GetCaps();
  if (W > int32_t(caps.MaxTextureWidth) || H > int32_t(caps.MaxTextureHeight))
    RaiseError("TGGraphicsDevice.CreateTexture", "");
  return std::make_shared<TGTexture>(*this, W, H, Format, Mips, false, false, false);
}

IGTexturePtr TGGraphicsDevice::CreateRenderTargetTexture(int32_t W, int32_t H, bool WantAlpha,
                                                         bool Want32Bit) {
  const rdev::Caps caps = D3DDevice->GetCaps();
  if (W > int32_t(caps.MaxTextureWidth) || H > int32_t(caps.MaxTextureHeight))
    RaiseError("TGGraphicsDevice.CreateTexture", "");
  return std::make_shared<TGTexture>(*this, W, H, TGPixelFormat::pfA8R8G8B8, false, true, WantAlpha,
                                     Want32Bit);
}

IGDSSurfacePtr TGGraphicsDevice::CreateDepthStencilSurface(int32_t W, int32_t H) {
  return std::make_shared<TGDSSurface>(*this, W, H);
}

IGVertexBufferPtr TGGraphicsDevice::CreateVertexBuffer(uint32_t VertexFormat, int32_t Capacity,
                                                       int32_t Stride) {
  return std::make_shared<TGVertexBuffer>(*this, VertexFormat, Capacity, Stride);
}

// Keeps one buffer per vertex format, shared by everyone who asks for it, so its contents last
// only until the next user fills it: lock, fill and draw without another request in between. A
// buffer that is too small is replaced by a larger one; asking for a known format with another
// stride raises an error.
IGVertexBufferPtr TGGraphicsDevice::CommonVertexBuffer(uint32_t VertexFormat, int32_t Count, int32_t Stride) {
  for (auto& [fvf, buffer] : FCommonBuffers) {
    if (fvf != VertexFormat) continue;
    if (buffer->Stride() != Stride) RaiseError("TGGraphicsDevice.CommonVertexBuffer", "");
    if (buffer->Capacity() < Count) buffer = CreateVertexBuffer(VertexFormat, Count, Stride);
    return buffer;
  }
  FCommonBuffers.emplace_back(VertexFormat, CreateVertexBuffer(VertexFormat, Count, Stride));
  return FCommonBuffers.back().second;
}

IGVertexBufferPtr TGGraphicsDevice::CreateDynamicVertexBuffer(uint32_t VertexFormat, int32_t Capacity,
                                                              int32_t Stride) {
  return std::make_shared<TGDynamicVertexBuffer>(*this, VertexFormat, Capacity, Stride);
}

void TGGraphicsDevice::DrawPrimitive(rdev::Primitive Type, int32_t PrimCount, int32_t Start) {
  ApplyState(false);
  // Start counts from the buffer's current base, where its latest data begins: base 300 and Start
  // 4 draw from vertex 304. Without a buffer the base is 0.
  const int32_t base = State.VertexBuffer ? State.VertexBuffer->BaseIndex() : 0;
  D3DDevice->DrawPrimitive(Type, uint32_t(base + Start), uint32_t(PrimCount));
  TotalPolys += PrimCount;
  DrawCalls += 1;
}

void TGGraphicsDevice::DrawTriangleStrip(int32_t PrimCount, int32_t Start) {
  DrawPrimitive(rdev::Primitive::TriangleStrip, PrimCount, Start);
}

void TGGraphicsDevice::DrawTriangleList(int32_t PrimCount, int32_t Start) {
  DrawPrimitive(rdev::Primitive::TriangleList, PrimCount, Start);
}

// Picks the first supported format in the order of preference for the two wishes, using the table
// of the current display mode, so the answer can change after ToggleFullScreen. The wishes are not
// guarantees: with alpha wanted, a format without it may still come back. If nothing is supported
// it returns false and leaves Format as it was.
bool TGGraphicsDevice::ChooseRenderTargetFormat(bool WantAlpha, bool Want32Bit, TGPixelFormat& Format) const {
  using P = TGPixelFormat;
  static const P orders[4][6] = {
      {P::pfR5G6B5, P::pfX1R5G5B5, P::pfA1R5G5B5, P::pfX8R8G8B8, P::pfA8R8G8B8, P::pfA4R4G4B4},  // neither
      {P::pfX8R8G8B8, P::pfA8R8G8B8, P::pfR5G6B5, P::pfX1R5G5B5, P::pfA1R5G5B5, P::pfA4R4G4B4},  // 32-bit
      {P::pfA4R4G4B4, P::pfA1R5G5B5, P::pfA8R8G8B8, P::pfR5G6B5, P::pfX1R5G5B5, P::pfX8R8G8B8},  // alpha
      {P::pfA8R8G8B8, P::pfA4R4G4B4, P::pfA1R5G5B5, P::pfX8R8G8B8, P::pfR5G6B5, P::pfX1R5G5B5},  // both
  };
  const bool* supported = FullScreen ? FRTSupportedFull : FRTSupportedWindow;
  // The row number is built from the wishes, alpha counting 2 and 32-bit counting 1: alpha alone
  // gives row 2, both give row 3.
  for (P f : orders[(WantAlpha ? 2 : 0) + (Want32Bit ? 1 : 0)])
    if (supported[static_cast<int>(f)]) {
      Format = f;
      return true;
    }
  return false;
}
