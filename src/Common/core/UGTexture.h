// The device objects of the engine: textures (managed or render targets),
// vertex buffers (static and the dynamic ring buffer) and depth-stencil
// surfaces, each behind an engine interface and made by a factory of
// TGGraphicsDevice; each also answers a private interface that hands the
// device layer's object to ApplyState.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLink.h"
#include "RenderDevice.h"
#include "UGUtils.h"

class TGGraphicsDevice;

enum class TGPixelFormat : uint8_t { pfA8R8G8B8, pfA4R4G4B4, pfA1R5G5B5, pfX8R8G8B8, pfX1R5G5B5, pfR5G6B5 };
// Must equal the number of enumerators above; change both together, along with the switch in
// PixelFormatToD3D.
constexpr int32_t kPixelFormatCount = 6;

rdev::Format PixelFormatToD3D(TGPixelFormat Format);
// Bytes per texel, for stepping along a row of a locked level.
int32_t PixelFormatBytes(TGPixelFormat Format);

// The root of the engine's counted interfaces (what a user object may be).
class IGInterface {
 public:
  virtual ~IGInterface() = default;
};
using IGInterfacePtr = std::shared_ptr<IGInterface>;

// Where locked texels lie. Texel (x, y) is at Bits + y * Pitch + x * bytes per texel: with Pitch
// 256 and 4 bytes, texel (3, 2) is at byte 524. Step rows by Pitch and not by width, since rows
// may be padded. Bits is valid only until Unlock.
struct TGLockedRect {
  int32_t Pitch = 0;
  void* Bits = nullptr;
};

class IGTexture : public IGInterface {
 public:
  virtual TGPixelFormat Format() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual int32_t LevelCount() const = 0;
  virtual int32_t GetMipWidth(int32_t Level) const = 0;
  virtual int32_t GetMipHeight(int32_t Level) const = 0;
  // Rect nullptr locks the whole level.
  virtual void Lock(const TGRect* Rect, bool Write, int32_t Level, TGLockedRect& Locked) = 0;
  // Must follow each Lock before the next one; a second Lock or an unmatched Unlock raises.
  virtual void Unlock() = 0;
  // The texture shares ownership of the object. Setting another one, or null, releases its hold on
  // the previous one.
  virtual void SetUserObject(const IGInterfacePtr& Obj) = 0;
  virtual IGInterfacePtr GetUserObject() const = 0;
  // Replaces the device texture when the format differs, which loses the pixels; raises for a
  // render target.
  virtual void ChangeFormat(TGPixelFormat Format) = 0;
  virtual void GenerateMips() = 0;
};
using IGTexturePtr = std::shared_ptr<IGTexture>;

// Positions and counts are in vertices, not bytes. The order of use is Lock, write up to Count
// times Stride bytes, Unlock, then draw with BaseIndex as the offset of the first vertex.
class IGVertexBuffer : public IGInterface {
 public:
  virtual void* Lock(int32_t Count, bool Write, int32_t Start = 0) = 0;
  virtual void Unlock() = 0;
  virtual int32_t LockedCount() const = 0;
  virtual uint32_t VertexFormat() const = 0;
  virtual int32_t Capacity() const = 0;
  virtual int32_t Stride() const = 0;
  // Where the vertices of the latest Lock begin. Read it after that Lock and before the next,
  // which may move it.
  virtual int32_t BaseIndex() const = 0;
};
using IGVertexBufferPtr = std::shared_ptr<IGVertexBuffer>;

class IGDSSurface : public IGInterface {
 public:
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
};
using IGDSSurfacePtr = std::shared_ptr<IGDSSurface>;

// The private interfaces, reached by casting the public ones.
class IGD3DTexture {
 public:
  // Shares no base with IGTexture; the two meet only in the concrete class, so getting from one to
  // the other takes a dynamic cast, which needs a virtual function here.
  virtual ~IGD3DTexture() = default;
  // Fetch it anew for each use. ChangeFormat and a device reset can replace the object, and a
  // render target has none between the two reset callbacks.
  virtual std::shared_ptr<rdev::Texture> GetD3DTexture() const = 0;
};
class IGD3DVertexBuffer {
 public:
  virtual ~IGD3DVertexBuffer() = default;
  virtual std::shared_ptr<rdev::VertexBuffer> GetD3DVertexBuffer() const = 0;
};
class IGD3DSurface {
 public:
  virtual ~IGD3DSurface() = default;
  virtual std::shared_ptr<rdev::Surface> GetD3DSurface() const = 0;
};

class TGTexture : public IGTexture, public IGD3DTexture {
 public:
  // A managed texture in Format, or (RenderTarget) a render target whose
  // format is chosen from WantAlpha and Want32Bit. Registers with Device.
  TGTexture(TGGraphicsDevice& Device, int32_t Width, int32_t Height, TGPixelFormat Format, bool Mips,
            bool RenderTarget, bool WantAlpha, bool Want32Bit);
  // The link's callbacks capture this, so a copy would be left with callbacks that act on the
  // original.
  TGTexture(const TGTexture&) = delete;
  TGTexture& operator=(const TGTexture&) = delete;

  TGPixelFormat Format() const override { return FFormat; }
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  int32_t LevelCount() const override { return FLevelCount; }
  int32_t GetMipWidth(int32_t Level) const override;
  int32_t GetMipHeight(int32_t Level) const override;
  void Lock(const TGRect* Rect, bool Write, int32_t Level, TGLockedRect& Locked) override;
  void Unlock() override;
  void SetUserObject(const IGInterfacePtr& Obj) override { FUserObject = Obj; }
  IGInterfacePtr GetUserObject() const override { return FUserObject; }
  void ChangeFormat(TGPixelFormat Format) override;
  void GenerateMips() override;
  std::shared_ptr<rdev::Texture> GetD3DTexture() const override { return FTexture; }

  bool RenderTarget() const { return FRenderTarget; }

 private:
  void CreateD3DTexture();
  rdev::SurfaceDesc LevelDesc(int32_t Level) const;

  // Held by reference and used again on every recreation, so the device must outlive the texture.
  TGGraphicsDevice& FDevice;
  // Fixed at construction. The two wishes matter only for render targets, whose format is chosen
  // from them each time the texture is made.
  bool FRenderTarget, FWantAlpha, FWant32Bit;
  std::shared_ptr<rdev::Texture> FTexture;
  // The format of the present texture; for a render target the choice made at creation replaces
  // the one passed in.
  TGPixelFormat FFormat;
  int32_t FWidth, FHeight;
  bool FMips;
  int32_t FLevelCount = 0;
  // The level now locked, or -1 for none; Lock and Unlock check it to enforce their pairing.
  int32_t FLockedLevel = -1;
  // Belongs to this wrapper and not to the device texture, so it survives a reset and
  // ChangeFormat.
  IGInterfacePtr FUserObject;
  // Declared last, so it is destroyed first, while the members its callbacks touch still exist.
  DeviceLink FLink;
};

// A buffer in system memory that stays valid through a device reset. It can be locked at any
// vertex and keeps what was written, which suits geometry that is filled once and drawn often.
class TGVertexBuffer : public IGVertexBuffer, public IGD3DVertexBuffer {
 public:
  TGVertexBuffer(TGGraphicsDevice& Device, uint32_t VertexFormat, int32_t Capacity, int32_t Stride);
  void* Lock(int32_t Count, bool Write, int32_t Start = 0) override;
  void Unlock() override;
  int32_t LockedCount() const override { return FLockedCount; }
  uint32_t VertexFormat() const override { return FVertexFormat; }
  int32_t Capacity() const override { return FCapacity; }
  int32_t Stride() const override { return FStride; }
  // Vertices stay at the index they were written to, so draws need no offset.
  int32_t BaseIndex() const override { return 0; }
  std::shared_ptr<rdev::VertexBuffer> GetD3DVertexBuffer() const override { return FBuffer; }

 private:
  uint32_t FVertexFormat;
  int32_t FCapacity, FStride;
  int32_t FLockedCount = 0;
  std::shared_ptr<rdev::VertexBuffer> FBuffer;
};

// A ring for vertices that are written, drawn once and forgotten. Each Lock takes the next free
// stretch, and one that does not fit before the end starts again at 0 and discards the rest. Data
// from an earlier Lock must not be relied on after such a wrap or after a reset.
class TGDynamicVertexBuffer : public IGVertexBuffer, public IGD3DVertexBuffer {
 public:
  TGDynamicVertexBuffer(TGGraphicsDevice& Device, uint32_t VertexFormat, int32_t Capacity, int32_t Stride);
  TGDynamicVertexBuffer(const TGDynamicVertexBuffer&) = delete;
  TGDynamicVertexBuffer& operator=(const TGDynamicVertexBuffer&) = delete;
  // Write is ignored: the ring buffer is write-only.
  void* Lock(int32_t Count, bool Write, int32_t Start = 0) override;
  void Unlock() override;
  int32_t LockedCount() const override { return FPosition; }
  uint32_t VertexFormat() const override { return FVertexFormat; }
  int32_t Capacity() const override { return FCapacity; }
  int32_t Stride() const override { return FStride; }
  int32_t BaseIndex() const override { return FBaseIndex; }
  std::shared_ptr<rdev::VertexBuffer> GetD3DVertexBuffer() const override { return FBuffer; }

 private:
  void CreateBuffer();

  TGGraphicsDevice& FDevice;
  uint32_t FVertexFormat;
  int32_t FCapacity, FStride;
  // FPosition is the first free vertex and FBaseIndex the start of the latest stretch, so 0 <=
  // FBaseIndex <= FPosition <= FCapacity. Both are counted in vertices.
  int32_t FPosition = 0, FBaseIndex = 0;
  std::shared_ptr<rdev::VertexBuffer> FBuffer;
  DeviceLink FLink;
};

// A depth-stencil surface of fixed size. It is dropped and made again around a device reset, so
// its depth and stencil values must be cleared or redrawn afterwards.
class TGDSSurface : public IGDSSurface, public IGD3DSurface {
 public:
  TGDSSurface(TGGraphicsDevice& Device, int32_t Width, int32_t Height);
  TGDSSurface(const TGDSSurface&) = delete;
  TGDSSurface& operator=(const TGDSSurface&) = delete;
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  // Null between the two reset callbacks, and a different surface afterwards, so do not keep the
  // pointer: a held reference would also keep the old surface alive through the reset.
  std::shared_ptr<rdev::Surface> GetD3DSurface() const override { return FSurface; }

 private:
  void CreateSurface();

  TGGraphicsDevice& FDevice;
  int32_t FWidth, FHeight;
  std::shared_ptr<rdev::Surface> FSurface;
  DeviceLink FLink;
};
