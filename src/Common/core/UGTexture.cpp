/*
 * Wraps the device layer's textures, vertex buffers and depth-stencil surfaces and carries them
 * through a device reset. Objects in the default pool register a pair of callbacks through their
 * link: the first drops the device object, the second builds it again with the same creation
 * method the constructor used. Their contents do not come back, so owners must redraw or refill
 * them. Pixels and vertices are written between Lock and Unlock, and the dynamic buffer hands out
 * successive stretches of one ring, whose start the draw call has to add.
 */
#include "UGTexture.h"

#include "UGGraphicsDevice.h"

using UGUtils::D3DCheck;
using UGUtils::IntToStr;
using UGUtils::RaiseError;

// A value outside the enumeration falls through to Unknown, which CreateD3DTexture turns into an
// error before it calls the device.
rdev::Format PixelFormatToD3D(TGPixelFormat Format) {
  switch (Format) {
    case TGPixelFormat::pfA8R8G8B8:
      return rdev::Format::A8R8G8B8;
    case TGPixelFormat::pfA4R4G4B4:
      return rdev::Format::A4R4G4B4;
    case TGPixelFormat::pfA1R5G5B5:
      return rdev::Format::A1R5G5B5;
    case TGPixelFormat::pfX8R8G8B8:
      return rdev::Format::X8R8G8B8;
    case TGPixelFormat::pfX1R5G5B5:
      return rdev::Format::X1R5G5B5;
    case TGPixelFormat::pfR5G6B5:
      return rdev::Format::R5G6B5;
  }
  return rdev::Format::Unknown;
}

int32_t PixelFormatBytes(TGPixelFormat Format) {
  return rdev::BytesPerPixel(PixelFormatToD3D(Format));
}

// ------------------------------------------------------------ TGTexture

TGTexture::TGTexture(TGGraphicsDevice& Device, int32_t Width, int32_t Height, TGPixelFormat Format, bool Mips,
                     bool RenderTarget, bool WantAlpha, bool Want32Bit)
    : FDevice(Device),
      FRenderTarget(RenderTarget),
      FWantAlpha(WantAlpha),
      FWant32Bit(Want32Bit),
      FFormat(Format),
      FWidth(Width),
      FHeight(Height),
      FMips(Mips) {
  // Created before the link is made, so a constructor that raises here leaves no callback holding
  // a dead this pointer.
  CreateD3DTexture();
  // Managed textures survive a reset; render targets are dropped and made again.
  FLink.Link(
      FDevice,
      [this](TGGraphicsDevice&) {
        // The link is made for both kinds of texture, so each callback tests the kind itself;
        // without the test a managed texture would lose its pixels on every reset.
        if (FRenderTarget) FTexture.reset();
      },
      [this](TGGraphicsDevice&) {
        if (FRenderTarget) CreateD3DTexture();
      });
}

void TGTexture::CreateD3DTexture() {
  if (FRenderTarget) {
    // Runs before the format is translated because it settles FFormat. The choice is made again on
    // each creation, so a render target may report another format after a reset.
    if (!FDevice.ChooseRenderTargetFormat(FWantAlpha, FWant32Bit, FFormat))
      RaiseError("TGTexture.CreateD3DTexture", "No avaiable rendertarget formats");
    if (FMips) RaiseError("TGTexture.CreateD3DTexture", "RenderTarget cannot have miplevels");
  }
  const rdev::Format f = PixelFormatToD3D(FFormat);
  if (f == rdev::Format::Unknown) RaiseError("TGTexture.CreateD3DTexture", "Invalid pixel format");
  // Lets go of the old texture before asking for the new one, so the two need not exist together
  // unless a caller still holds the pointer from GetD3DTexture.
  FTexture.reset();
  // Every format exists: the texture is made in the format asked for (it
  // never falls back to another one and keeps reporting the one it has).
  const int32_t hr = FDevice.D3DDevice->CreateTexture(
      uint32_t(FWidth), uint32_t(FHeight), FMips ? 0 : 1, FRenderTarget ? rdev::kUsageRenderTarget : 0, f,
      FRenderTarget ? rdev::Pool::Default : rdev::Pool::Managed, FTexture);
  if (!D3DCheck(hr))
    RaiseError("TGTexture.CreateD3DTexture",
               std::string("cannot create a ") + IntToStr(FWidth) + "x" + IntToStr(FHeight) + " texture in " +
                   UGGraphicsDevice::PixelFormatName(FFormat) + " (" + UGUtils::D3DErrorName(hr) + ")");
  // Read back from the device because a request for 0 levels means a full chain, whose length the
  // device works out: 64x64 gives 7 levels, 64 down to 1.
  FLevelCount = int32_t(FTexture->GetLevelCount());
  FLockedLevel = -1;
}

// Serves both mip size getters. The size comes from the device's own description of the level, and
// a level outside 0 to FLevelCount - 1 raises.
rdev::SurfaceDesc TGTexture::LevelDesc(int32_t Level) const {
  if (Level < 0 || Level >= FLevelCount)
    RaiseError("TGTexture.GetMipWidth",
               "no level " + IntToStr(Level) + ", texture has only" + IntToStr(FLevelCount) + " levels");
  rdev::SurfaceDesc d;
  ZV_ASSERT(FTexture);
  ZV_ASSERT_D3D(FTexture->GetLevelDesc(uint32_t(Level), d));
  return d;
}

int32_t TGTexture::GetMipWidth(int32_t Level) const {
  return int32_t(LevelDesc(Level).Width);
}
int32_t TGTexture::GetMipHeight(int32_t Level) const {
  return int32_t(LevelDesc(Level).Height);
}

// One lock at a time for the whole texture, whatever the level. With a Rect, Bits points at the
// rectangle's top-left texel, while Pitch still steps a full row of the level.
void TGTexture::Lock(const TGRect* Rect, bool Write, int32_t Level, TGLockedRect& Locked) {
  if (FLockedLevel >= 0) RaiseError("TGTexture.Lock", "already locked");
  rdev::Rect r{};
  if (Rect) r = {Rect->Left, Rect->Top, Rect->Right, Rect->Bottom};
  rdev::LockedRect lr;
  ZV_ASSERT(FTexture && Level >= 0 && Level < FLevelCount);
  ZV_ASSERT_D3D(
      FTexture->LockRect(uint32_t(Level), lr, Rect ? &r : nullptr, Write ? 0 : rdev::kLockReadOnly));
  Locked.Pitch = lr.Pitch;
  Locked.Bits = lr.Bits;
  // Remembered because Unlock takes no level and must release the one locked here.
  FLockedLevel = Level;
}

void TGTexture::Unlock() {
  if (FLockedLevel < 0) RaiseError("TGTexture.Unlock", "not locked");
  ZV_ASSERT_D3D(FTexture->UnlockRect(uint32_t(FLockedLevel)));
  FLockedLevel = -1;
}

void TGTexture::ChangeFormat(TGPixelFormat Format) {
  if (FRenderTarget) RaiseError("TGTexture.ChangeFormat", "cannot change format of RenderTarget");
  // Returning early keeps the pixels when the format is unchanged. Any real change makes a new
  // texture, so the caller has to write the contents again.
  if (Format == FFormat) return;
  FFormat = Format;
  CreateD3DTexture();
}

void TGTexture::GenerateMips() {
  // Filters the smaller levels from the larger ones, so call it after level 0 is written and
  // unlocked. A texture with a single level is left as it is.
  if (FLevelCount > 1) ZV_ASSERT_D3D(rdev::FilterTextureBox(*FTexture));
}

// ------------------------------------------------------------ TGVertexBuffer

TGVertexBuffer::TGVertexBuffer(TGGraphicsDevice& Device, uint32_t VertexFormat, int32_t Capacity,
                               int32_t Stride)
    : FVertexFormat(VertexFormat), FCapacity(Capacity), FStride(Stride) {
  ZV_ASSERT(Capacity > 0 && Stride > 0);
  // System memory is not lost in a device reset, so this buffer needs no link and keeps no
  // reference to the device.
  ZV_ASSERT_D3D(Device.D3DDevice->CreateVertexBuffer(uint32_t(Capacity) * uint32_t(Stride), 0, VertexFormat,
                                                     rdev::Pool::SystemMem, FBuffer));
}

void* TGVertexBuffer::Lock(int32_t Count, bool Write, int32_t Start) {
  void* p = nullptr;
  ZV_ASSERT(Count >= 0 && Start >= 0);
  // Start and Count are in vertices, the device wants bytes: Start 10 and Count 4 with a stride of
  // 24 lock 96 bytes from offset 240.
  ZV_ASSERT_D3D(FBuffer->Lock(uint32_t(Start * FStride), uint32_t(Count * FStride), p,
                              Write ? 0 : rdev::kLockReadOnly));
  FLockedCount = Count;
  return p;
}

void TGVertexBuffer::Unlock() {
  ZV_ASSERT_D3D(FBuffer->Unlock());
}

// ------------------------------------------------------------ TGDynamicVertexBuffer

TGDynamicVertexBuffer::TGDynamicVertexBuffer(TGGraphicsDevice& Device, uint32_t VertexFormat,
                                             int32_t Capacity, int32_t Stride)
    : FDevice(Device), FVertexFormat(VertexFormat), FCapacity(Capacity), FStride(Stride) {
  CreateBuffer();
  FLink.Link(
      FDevice, [this](TGGraphicsDevice&) { FBuffer.reset(); }, [this](TGGraphicsDevice&) { CreateBuffer(); });
}

void TGDynamicVertexBuffer::CreateBuffer() {
  // A new buffer holds no vertices, so the ring starts over; a position kept from the old buffer
  // would point at data that is gone.
  FPosition = 0;
  FBaseIndex = 0;
  ZV_ASSERT_D3D(FDevice.D3DDevice->CreateVertexBuffer(uint32_t(FCapacity) * uint32_t(FStride),
                                                      rdev::kUsageDynamic | rdev::kUsageWriteOnly,
                                                      FVertexFormat, rdev::Pool::Default, FBuffer));
}

// Reserves the next Count vertices of the ring; the caller's Start is not used. With capacity 100
// and position 80, a Count of 30 does not fit (110 > 100), so it goes to offset 0 and the position
// becomes 30. A following Count of 20 lands at 30 and leaves the position at 50.
void* TGDynamicVertexBuffer::Lock(int32_t Count, bool, int32_t) {
  if (Count <= 0) RaiseError("TGDynamicVertexBuffer.Lock", "Illegal length: " + IntToStr(Count));
  if (Count > FCapacity) RaiseError("TGDynamicVertexBuffer.Lock", "No space for " + IntToStr(Count));
  void* p = nullptr;
  if (FPosition + Count > FCapacity) {
    // Discard gives up the old contents and lets the driver supply fresh memory, so draws still
    // reading the earlier vertices are not disturbed and there is no wait.
    ZV_ASSERT_D3D(FBuffer->Lock(0, uint32_t(Count * FStride), p, rdev::kLockDiscard));
    FBaseIndex = 0;
    FPosition = Count;
  } else {
    // No-overwrite promises that vertices handed out since the last discard stay untouched. It
    // holds because the position only grows until the next wrap.
    ZV_ASSERT_D3D(
        FBuffer->Lock(uint32_t(FPosition * FStride), uint32_t(Count * FStride), p, rdev::kLockNoOverwrite));
    FBaseIndex = FPosition;
    FPosition += Count;
  }
  return p;
}

void TGDynamicVertexBuffer::Unlock() {
  ZV_ASSERT_D3D(FBuffer->Unlock());
}

// ------------------------------------------------------------ TGDSSurface

TGDSSurface::TGDSSurface(TGGraphicsDevice& Device, int32_t Width, int32_t Height)
    : FDevice(Device), FWidth(Width), FHeight(Height) {
  CreateSurface();
  FLink.Link(
      FDevice, [this](TGGraphicsDevice&) { FSurface.reset(); },
      [this](TGGraphicsDevice&) { CreateSurface(); });
}

// Takes the depth format the device reports at this moment, so a surface made again after a reset
// follows a changed format.
void TGDSSurface::CreateSurface() {
  ZV_ASSERT_D3D(FDevice.D3DDevice->CreateDepthStencilSurface(uint32_t(FWidth), uint32_t(FHeight),
                                                             FDevice.CurrentDepthFormat(), 0, FSurface));
}
