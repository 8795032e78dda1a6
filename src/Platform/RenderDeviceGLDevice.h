// The GL back end's own objects, shared by its files and seen by nothing
// outside it: the context and framebuffer cache every object holds, the
// surfaces, the textures and the device. The device's work is split by
// what it does: frames, resets and clears (RenderDeviceGL.cpp, beside the
// adapter), state (RenderDeviceGLState.cpp), buffers and drawing
// (RenderDeviceGLDraw.cpp), textures and surfaces
// (RenderDeviceGLTextures.cpp) and the fixed-function texture stages
// (RenderDeviceGLStages.cpp).
#pragma once
#include <epoxy/gl.h>
// epoxy first: it must come before any other GL header.
#include <SDL.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "GLCallCounting.h"
#include "RenderDevice.h"

namespace rdev::gl {

using d3dres::kInvalidCall;
using d3dres::kNotAvailable;
using d3dres::kOk;

struct GLFormat {
  GLint Internal;
  GLenum Fmt, Type;
};

// The GL form of a colour format; false for a format GL cannot hold.
bool TextureFormatGL(Format f, GLFormat& out);
// The GL renderbuffer format of a depth format; 0 when there is none.
GLenum DepthFormatGL(Format f);

// What the context, the framebuffer cache and every GL object share: objects
// hold it so that the context outlives them.
struct GLShared {
  SDL_Window* Window = nullptr;
  SDL_GLContext Context = nullptr;
  std::map<std::pair<uint64_t, uint64_t>, GLuint> Fbos;  // (colour, depth) -> framebuffer
  bool BindingsDirty = true;                             // a texture upload rebound unit 0
  GLuint ScratchFbo = 0;

  ~GLShared() {
    if (!Context) return;
    for (auto& [k, fbo] : Fbos) glDeleteFramebuffers(1, &fbo);
    if (ScratchFbo) glDeleteFramebuffers(1, &ScratchFbo);
    SDL_GL_DeleteContext(Context);
  }
  // Colour keys: 1 << 40 | renderbuffer for renderbuffers, texture << 8 | level for textures.
  void Forget(uint64_t key) {
    for (auto it = Fbos.begin(); it != Fbos.end();) {
      if (it->first.first == key || it->first.second == key) {
        glDeleteFramebuffers(1, &it->second);
        it = Fbos.erase(it);
      } else {
        ++it;
      }
    }
  }
};

constexpr uint64_t kRenderbufferKey = uint64_t(1) << 40;

class GLSurface : public Surface {
 public:
  enum class Kind { Color, Depth, TextureLevel };
  GLSurface(std::shared_ptr<GLShared> sh, Kind k, const SurfaceDesc& d)
      : FShared(std::move(sh)), FKind(k), FDesc(d) {}
  ~GLSurface() override;
  SurfaceDesc GetDesc() const override { return FDesc; }
  uint64_t Key() const {
    return FKind == Kind::TextureLevel ? (uint64_t(FTexture) << 8 | FLevel)
                                       : (kRenderbufferKey | FRenderbuffer);
  }
  int32_t LockRect(LockedRect& out, const Rect* r, uint32_t flags) override;
  int32_t UnlockRect() override {
    if (!FLocked) return kInvalidCall;
    FLocked = false;
    return kOk;
  }

  std::shared_ptr<GLShared> FShared;
  Kind FKind;
  SurfaceDesc FDesc;
  GLuint FRenderbuffer = 0;
  GLuint FTexture = 0;  // TextureLevel
  uint32_t FLevel = 0;
  class GLTexture* FOwner = nullptr;  // TextureLevel: the texture (kept alive by FOwnerRef)
  std::shared_ptr<Texture> FOwnerRef;
  bool FLocked = false;
  std::vector<uint8_t> FRead;
};

// The framebuffer that draws into color (and depth), made once per pair.
GLuint FramebufferFor(GLShared& sh, const GLSurface& color, const GLSurface* depth);

class GLTexture : public Texture, public std::enable_shared_from_this<GLTexture> {
 public:
  GLTexture(std::shared_ptr<GLShared> sh, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format f,
            Pool pool);
  ~GLTexture() override;
  bool IsRenderTarget() const { return (FUsage & kUsageRenderTarget) != 0; }
  uint32_t GetLevelCount() const override { return uint32_t(FSizes.size()); }
  int32_t GetLevelDesc(uint32_t level, SurfaceDesc& out) const override {
    if (level >= FSizes.size()) return kInvalidCall;
    out = {FFormat, FUsage, FPool, 0, FSizes[level].first, FSizes[level].second};
    return kOk;
  }
  int32_t LockRect(uint32_t level, LockedRect& out, const Rect* r, uint32_t flags) override;
  int32_t UnlockRect(uint32_t level) override;
  int32_t GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>& out) override;

  std::shared_ptr<GLShared> FShared;
  GLuint FId = 0;
  Format FFormat;
  GLFormat FGL{};
  uint32_t FUsage;
  Pool FPool;
  std::vector<std::pair<uint32_t, uint32_t>> FSizes;
  std::vector<std::vector<uint8_t>> FLevels;
  std::vector<bool> FLockedLevel;
  Rect FLockRect{};
  bool FLockReadOnly = false;
  std::shared_ptr<GLSurface> FReadSurface;
  // Sampler state last given to GL (Direct3D keeps it per stage, GL per texture).
  GLint FMin = GL_NEAREST, FMag = GL_NEAREST, FWrapS = GL_REPEAT, FWrapT = GL_REPEAT;
};

class GLDevice : public Device {
 public:
  GLDevice(std::shared_ptr<GLShared> sh, const Caps& caps) : FShared(std::move(sh)), FCaps(caps) {}
  ~GLDevice() override;

  int32_t Init(const PresentParams& p);

  Caps GetCaps() const override { return FCaps; }
  int32_t TestCooperativeLevel() override { return kOk; }

  int32_t Reset(const PresentParams& p) override;

  // Also inside an open scene: the picture drawn so far goes to the window
  // (a loading picture shown while a resource set loads) and the scene goes
  // on, still drawing into the back buffer.
  int32_t Present() override;

  int32_t BeginScene() override {
    if (FInScene) return kInvalidCall;
    FInScene = true;
    return kOk;
  }
  int32_t EndScene() override {
    if (!FInScene) return kInvalidCall;
    FInScene = false;
    glFlush();
    return kOk;
  }

  int32_t Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;

  int32_t GetBackBuffer(std::shared_ptr<Surface>& out) override {
    out = FBackBuffer;
    return kOk;
  }
  int32_t GetDepthStencilSurface(std::shared_ptr<Surface>& out) override {
    out = FAutoDepth;
    return FAutoDepth ? kOk : d3dres::kNotFound;
  }

  int32_t SetRenderTarget(const std::shared_ptr<Surface>& color,
                          const std::shared_ptr<Surface>& depth) override;

  int32_t SetViewport(const Viewport& vp) override;

  int32_t SetTransform(TransformKind kind, const d3dx::Matrix& m) override;
  int32_t GetTransform(TransformKind kind, d3dx::Matrix& out) const override {
    out = kind == TransformKind::World ? FWorld : kind == TransformKind::View ? FView : FProjection;
    return kOk;
  }

  int32_t SetRenderState(RS state, uint32_t value) override;
  uint32_t GetRenderState(RS state) const override {
    const auto i = static_cast<uint32_t>(state);
    return i < kRenderStateCount ? FRS[i] : 0;
  }
  int32_t SetTextureStageState(uint32_t stage, TSS type, uint32_t value) override;
  int32_t SetTexture(uint32_t stage, const std::shared_ptr<Texture>& tex) override;
  int32_t SetLight(uint32_t index, const Light& light) override;
  int32_t LightEnable(uint32_t index, bool enable) override;
  int32_t SetMaterial(const Material& m) override;
  int32_t SetClipPlane(uint32_t index, const d3dx::Plane& plane) override;
  int32_t SetStreamSource(const std::shared_ptr<VertexBuffer>& vb, uint32_t stride) override;
  int32_t SetVertexShader(uint32_t fvf) override;

  int32_t DrawPrimitive(Primitive type, uint32_t startVertex, uint32_t primCount) override;

  int32_t DrawIndexedPrimitiveUP(Primitive type, uint32_t, uint32_t, uint32_t primCount,
                                 const uint16_t* indices, const void* vertices, uint32_t stride) override;

  int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format fmt,
                        Pool pool, std::shared_ptr<Texture>& out) override;
  int32_t CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                             std::shared_ptr<VertexBuffer>& out) override;
  int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, Format fmt, uint32_t multiSample,
                                    std::shared_ptr<Surface>& out) override;
  // The source is read back (row 0 at the top, as it is drawn) and written
  // into the destination texture level: its managed copy and GL's.
  int32_t CopyRects(const std::shared_ptr<Surface>& src, const Rect* rects, uint32_t count,
                    const std::shared_ptr<Surface>& dst, const Point* points) override;

  uint32_t MaxSamples = 0;

 private:
  enum : uint32_t {
    kDirtyProjection = 1,
    kDirtyModelView = 2,
    kDirtyLights = 4,
    kDirtyClip = 8,
    kDirtyMaterial = 16,
    kDirtyStages = 32,
  };
  uint32_t FCaps_MaxSamples() const { return MaxSamples; }

  std::shared_ptr<GLSurface> MakeRenderbuffer(GLSurface::Kind kind, Format fmt, GLenum internal,
                                              uint32_t samples);

  void BindTarget() {
    if (FTarget) glBindFramebuffer(GL_FRAMEBUFFER, FramebufferFor(*FShared, *FTarget, FDepth.get()));
  }

  // Sends one render state to GL, or marks what the next draw sends. Each
  // group answers whether the state was one of its own.
  void ApplyRenderState(RS state, uint32_t v);
  bool ApplyDepthAndAlphaTest(RS state, uint32_t v);
  bool ApplyBlending(RS state, uint32_t v);
  bool ApplyRasterState(RS state, uint32_t v);
  bool ApplyStencilState(RS state, uint32_t v);
  void ApplyLightingState(RS state, uint32_t v);

  // The GL projection: Direct3D's, then y negated (row 0 at the top), clip
  // depth 0..1 moved to -1..1, and half a pixel of shift (pixel centres on
  // integer coordinates).
  d3dx::Matrix GLProjection() const;

  static void ColorGL(const ColorValue& c, GLfloat* out) {
    out[0] = c.R, out[1] = c.G, out[2] = c.B, out[3] = c.A;
  }

  void Flush();

  void SendLights();

  void SendMaterial();

  static void SetTexParam(GLenum name, GLint value, GLint& cached);

  // What one unit of GL's texture environment holds, as last sent; a
  // field that is not known (after a reset or a rebinding elsewhere) is
  // sent again whatever its value.
  struct CombinerGL {
    GLint Mode = -1;
    GLenum First = 0, Second = 0;
    GLfloat Scale = 0;
    bool operator==(const CombinerGL&) const = default;
  };
  struct UnitGL {
    int8_t Enabled = -1;  // -1 not known
    GLuint Bound = ~0u;   // ~0u not known
    bool EnvKnown = false;
    std::array<GLfloat, 4> Factor{};
    CombinerGL Rgb, Alpha;
  };

  // Whether the draw's vertices all carry opaque white (unlit): then the
  // first stage's texture select and a modulate of the texture by the
  // vertex colour give the same pixels, and the draw takes the modulate.
  // Sprites switch between the two with their colour, and every switch of
  // combiner costs the driver a new fragment program setup.
  bool WhiteDiffuse(const uint8_t* base, uint32_t first, GLsizei count) const;
  void NoteDiffuse(bool White) {
    if (White == FWhiteDiffuse) return;
    FWhiteDiffuse = White;
    FDirty |= kDirtyStages;
  }
  // The first stage's combiner for Op over (A1, A2) as drawn now.
  CombinerGL FirstStageCombiner(uint32_t Op, uint32_t A1, uint32_t A2) const;

  // Forgets what the units hold: GL is told everything at the next draw.
  void ForgetUnits() {
    FUnits = {};
    FActiveUnit = -1;
  }

  void SelectUnit(uint32_t i) {
    if (FActiveUnit == int32_t(i)) return;
    glActiveTexture(GL_TEXTURE0 + i);
    FActiveUnit = int32_t(i);
  }

  // Only what differs from the last state sent reaches GL: each state
  // change costs the driver a revalidation at the next draw.
  void SendStages();

  static CombinerGL CombinerFor(uint32_t op, uint32_t a1, uint32_t a2);

  // Sends the fields of c that differ from Was (all of them when Known is false).
  static void SendCombiner(const CombinerGL& c, const CombinerGL& Was, bool Known, bool alpha);

  void SetArrays(const uint8_t* base, uint32_t stride);

  std::shared_ptr<GLShared> FShared;
  Caps FCaps;
  PresentParams FParams;
  bool FInScene = false;
  uint32_t FDirty = ~0u;
  std::shared_ptr<GLSurface> FBackBuffer, FAutoDepth, FResolve, FTarget, FDepth;
  std::vector<std::weak_ptr<void>> FDefaultPool;
  std::array<uint32_t, kRenderStateCount> FRS{};
  std::array<std::array<uint32_t, kStageStateCount>, kMaxStages> FTSS{};
  std::array<std::shared_ptr<GLTexture>, kMaxStages> FTextures;
  std::array<Light, 8> FLights{};
  std::array<bool, 8> FLightOn{};
  std::array<d3dx::Plane, 8> FClipPlanes{};
  Material FMaterial{};
  Viewport FViewport{};
  d3dx::Matrix FWorld = d3dx::MatrixIdentity(), FView = d3dx::MatrixIdentity(),
               FProjection = d3dx::MatrixIdentity();
  std::shared_ptr<MemoryVertexBuffer> FStream;
  uint32_t FStride = 0, FFvf = 0, FArraysFvf = ~0u;
  const uint8_t* FArraysBase = nullptr;
  GLuint FWhite = 0;
  std::array<UnitGL, kMaxStages> FUnits;
  int32_t FActiveUnit = -1;  // -1 not known
  bool FWhiteDiffuse = false;
};

}  // namespace rdev::gl
