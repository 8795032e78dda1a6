#include <epoxy/gl.h>
// epoxy first: it must come before any other GL header.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "GLCallCounting.h"
#include "RenderDeviceGL.h"

namespace rdev {

namespace {

using d3dres::kInvalidCall;
using d3dres::kNotAvailable;
using d3dres::kOk;

struct GLFormat {
  GLint Internal;
  GLenum Fmt, Type;
};

bool TextureFormatGL(Format f, GLFormat& out) {
  switch (f) {
    case Format::A8R8G8B8:
      out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      return true;
    case Format::X8R8G8B8:
      out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      return true;
    case Format::A4R4G4B4:
      out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      return true;
    case Format::A1R5G5B5:
      out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      return true;
    case Format::X1R5G5B5:
      out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      return true;
    case Format::R5G6B5:
      out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
      return true;
    default:
      return false;
  }
}

GLenum DepthFormatGL(Format f) {
  switch (f) {
    case Format::D16:
      return GL_DEPTH_COMPONENT16;
    case Format::D24X8:
      return GL_DEPTH_COMPONENT24;
    case Format::D24S8:
      return GL_DEPTH24_STENCIL8;
    case Format::D32:
      return GL_DEPTH_COMPONENT32;
    default:
      return 0;
  }
}

GLenum CmpGL(uint32_t c) {
  static const GLenum t[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                             GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c < 9 ? t[c] : GL_ALWAYS;
}

GLenum BlendGL(uint32_t b) {
  static const GLenum t[] = {GL_ONE,
                             GL_ZERO,
                             GL_ONE,
                             GL_SRC_COLOR,
                             GL_ONE_MINUS_SRC_COLOR,
                             GL_SRC_ALPHA,
                             GL_ONE_MINUS_SRC_ALPHA,
                             GL_DST_ALPHA,
                             GL_ONE_MINUS_DST_ALPHA,
                             GL_DST_COLOR,
                             GL_ONE_MINUS_DST_COLOR};
  return b < 11 ? t[b] : GL_ONE;
}

GLenum StencilOpGL(uint32_t o) {
  static const GLenum t[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                             GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return o < 9 ? t[o] : GL_KEEP;
}

GLenum ArgGL(uint32_t a) {
  switch (a & 0xF) {
    case kTaTexture:
      return GL_TEXTURE;
    case kTaCurrent:
      return GL_PREVIOUS;
    case kTaTFactor:
      return GL_CONSTANT;
    default:
      return GL_PRIMARY_COLOR;  // diffuse (and specular, which the combiners cannot reach)
  }
}

GLenum PrimitiveGL(Primitive p, uint32_t prims, GLsizei& count) {
  const auto n = static_cast<GLsizei>(prims);
  switch (p) {
    case Primitive::PointList:
      count = n;
      return GL_POINTS;
    case Primitive::LineList:
      count = 2 * n;
      return GL_LINES;
    case Primitive::LineStrip:
      count = n + 1;
      return GL_LINE_STRIP;
    case Primitive::TriangleList:
      count = 3 * n;
      return GL_TRIANGLES;
    case Primitive::TriangleStrip:
      count = n + 2;
      return GL_TRIANGLE_STRIP;
    case Primitive::TriangleFan:
      count = n + 2;
      return GL_TRIANGLE_FAN;
  }
  count = 0;
  return GL_POINTS;
}

void LoadMatrix(const d3dx::Matrix& m) {
  glLoadMatrixf(&m.m[0][0]);
}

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

// ------------------------------------------------------------ surfaces

class GLSurface : public Surface {
 public:
  enum class Kind { Color, Depth, TextureLevel };
  GLSurface(std::shared_ptr<GLShared> sh, Kind k, const SurfaceDesc& d)
      : FShared(std::move(sh)), FKind(k), FDesc(d) {}
  ~GLSurface() override {
    if (FRenderbuffer) {
      FShared->Forget(Key());
      glDeleteRenderbuffers(1, &FRenderbuffer);
    }
  }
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

GLuint FramebufferFor(GLShared& sh, const GLSurface& color, const GLSurface* depth) {
  const auto key = std::make_pair(color.Key(), depth ? depth->Key() : 0);
  auto it = sh.Fbos.find(key);
  if (it != sh.Fbos.end()) return it->second;
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (color.FKind == GLSurface::Kind::TextureLevel)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.FTexture,
                           GLint(color.FLevel));
  else
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.FRenderbuffer);
  if (depth) {
    const GLenum at = depth->FDesc.Fmt == Format::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, at, GL_RENDERBUFFER, depth->FRenderbuffer);
  }
  sh.Fbos[key] = fbo;
  return fbo;
}

int32_t GLSurface::LockRect(LockedRect& out, const Rect* r, uint32_t) {
  if (FLocked || FKind == Kind::Depth || FDesc.MultiSampleType > 0 ||
      !LockRectFits(r, FDesc.Width, FDesc.Height))
    return kInvalidCall;
  GLFormat gf;
  if (!TextureFormatGL(FDesc.Fmt, gf)) return kInvalidCall;
  const int32_t bpp = BytesPerPixel(FDesc.Fmt);
  FRead.assign(size_t(FDesc.Width) * FDesc.Height * bpp, 0);
  // Reading goes through a framebuffer; restore the caller's afterwards.
  GLint drawFbo = 0, readFbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferFor(*FShared, *this, nullptr));
  glReadPixels(0, 0, GLsizei(FDesc.Width), GLsizei(FDesc.Height), gf.Fmt, gf.Type, FRead.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
  out.Pitch = int32_t(FDesc.Width) * bpp;
  out.Bits = FRead.data() + (r ? size_t(r->Top) * out.Pitch + size_t(r->Left) * bpp : 0);
  FLocked = true;
  return kOk;
}

// ------------------------------------------------------------ textures

class GLTexture : public Texture, public std::enable_shared_from_this<GLTexture> {
 public:
  GLTexture(std::shared_ptr<GLShared> sh, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format f,
            Pool pool)
      : FShared(std::move(sh)), FFormat(f), FUsage(usage), FPool(pool) {
    if (levels == 0) levels = FullMipLevels(w, h);
    TextureFormatGL(f, FGL);
    const int32_t bpp = BytesPerPixel(f);
    glGenTextures(1, &FId);
    glBindTexture(GL_TEXTURE_2D, FId);
    for (uint32_t i = 0; i < levels; ++i) {
      const uint32_t lw = std::max(1u, w >> i), lh = std::max(1u, h >> i);
      FSizes.push_back({lw, lh});
      glTexImage2D(GL_TEXTURE_2D, GLint(i), FGL.Internal, GLsizei(lw), GLsizei(lh), 0, FGL.Fmt, FGL.Type,
                   nullptr);
      if (!IsRenderTarget()) FLevels.emplace_back(size_t(lw) * lh * bpp, 0);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (IsRenderTarget()) {
      // A new render target starts black, as memory would.
      std::vector<uint8_t> zero(size_t(w) * h * bpp, 0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(w), GLsizei(h), FGL.Fmt, FGL.Type, zero.data());
    }
    FShared->BindingsDirty = true;
    FLockedLevel.assign(levels, false);
  }
  ~GLTexture() override {
    for (uint32_t i = 0; i < FSizes.size(); ++i) FShared->Forget(uint64_t(FId) << 8 | i);
    glDeleteTextures(1, &FId);
    FShared->BindingsDirty = true;
  }
  bool IsRenderTarget() const { return (FUsage & kUsageRenderTarget) != 0; }
  uint32_t GetLevelCount() const override { return uint32_t(FSizes.size()); }
  int32_t GetLevelDesc(uint32_t level, SurfaceDesc& out) const override {
    if (level >= FSizes.size()) return kInvalidCall;
    out = {FFormat, FUsage, FPool, 0, FSizes[level].first, FSizes[level].second};
    return kOk;
  }
  int32_t LockRect(uint32_t level, LockedRect& out, const Rect* r, uint32_t flags) override {
    if (level >= FSizes.size() || FLockedLevel[level] ||
        !LockRectFits(r, FSizes[level].first, FSizes[level].second))
      return kInvalidCall;
    if (IsRenderTarget()) {
      // Render targets read their picture back; what is written goes up at unlock.
      std::shared_ptr<Surface> s;
      GetSurfaceLevel(level, s);
      FReadSurface = std::static_pointer_cast<GLSurface>(s);
      if (const int32_t hr = FReadSurface->LockRect(out, r, kLockReadOnly)) {
        FReadSurface.reset();
        return hr;
      }
    } else {
      const int32_t bpp = BytesPerPixel(FFormat);
      out.Pitch = int32_t(FSizes[level].first) * bpp;
      out.Bits = FLevels[level].data() + (r ? size_t(r->Top) * out.Pitch + size_t(r->Left) * bpp : 0);
    }
    FLockedLevel[level] = true;
    FLockRect = r ? *r : Rect{0, 0, int32_t(FSizes[level].first), int32_t(FSizes[level].second)};
    FLockReadOnly = (flags & kLockReadOnly) != 0;
    return kOk;
  }
  int32_t UnlockRect(uint32_t level) override {
    if (level >= FSizes.size() || !FLockedLevel[level]) return kInvalidCall;
    FLockedLevel[level] = false;
    // The whole level as it was locked: the render target's read-back or the managed copy.
    std::shared_ptr<GLSurface> read = std::move(FReadSurface);
    if (read) read->UnlockRect();
    if (FLockReadOnly) return kOk;
    const uint32_t w = FSizes[level].first;
    const Rect& r = FLockRect;
    const uint8_t* base = read ? read->FRead.data() : FLevels[level].data();
    glBindTexture(GL_TEXTURE_2D, FId);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(w));
    const uint8_t* src = base + (size_t(r.Top) * w + r.Left) * BytesPerPixel(FFormat);
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, FGL.Fmt,
                    FGL.Type, src);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    FShared->BindingsDirty = true;
    return kOk;
  }
  int32_t GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>& out) override {
    if (level >= FSizes.size()) return kInvalidCall;
    SurfaceDesc d;
    GetLevelDesc(level, d);
    auto s = std::make_shared<GLSurface>(FShared, GLSurface::Kind::TextureLevel, d);
    s->FTexture = FId;
    s->FLevel = level;
    s->FOwner = this;
    // The surface keeps its texture alive, as a Direct3D surface does.
    if (auto self = weak_from_this().lock()) s->FOwnerRef = self;
    out = s;
    return kOk;
  }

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

// ------------------------------------------------------------ device

class GLDevice : public Device {
 public:
  GLDevice(std::shared_ptr<GLShared> sh, const Caps& caps) : FShared(std::move(sh)), FCaps(caps) {}
  ~GLDevice() override {
    FTarget.reset();
    FDepth.reset();
    FBackBuffer.reset();
    FAutoDepth.reset();
    FResolve.reset();
    for (auto& t : FTextures) t.reset();
    if (FWhite) glDeleteTextures(1, &FWhite);
  }

  int32_t Init(const PresentParams& p) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGenTextures(1, &FWhite);
    glBindTexture(GL_TEXTURE_2D, FWhite);
    const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    if (epoxy_gl_version() >= 32) glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    return Reset(p);
  }

  Caps GetCaps() const override { return FCaps; }
  int32_t TestCooperativeLevel() override { return kOk; }

  int32_t Reset(const PresentParams& p) override {
    // The device's own bindings do not keep objects alive across a reset.
    for (auto& t : FTextures) t.reset();
    FStream.reset();
    FTarget.reset();
    FDepth.reset();
    for (const auto& w : FDefaultPool)
      if (!w.expired()) return kInvalidCall;
    FDefaultPool.clear();
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return kInvalidCall;
    if (p.MultiSampleType > 0 && p.MultiSampleType > FCaps_MaxSamples()) return kInvalidCall;
    FParams = p;
    SDL_Window* win = FShared->Window;
    if (p.Windowed) {
      SDL_SetWindowFullscreen(win, 0);
      SDL_SetWindowSize(win, int(p.BackBufferWidth), int(p.BackBufferHeight));
    } else {
      SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_GL_SetSwapInterval(!p.Windowed && p.FullScreenPresentationInterval == kPresentIntervalOne ? 1 : 0);

    FTarget.reset();
    FDepth.reset();
    FBackBuffer = MakeRenderbuffer(GLSurface::Kind::Color, Format::X8R8G8B8, GL_RGBA8, p.MultiSampleType);
    FAutoDepth.reset();
    if (p.EnableAutoDepthStencil) {
      const GLenum df = DepthFormatGL(p.AutoDepthStencilFormat);
      if (!df) return kInvalidCall;
      FAutoDepth = MakeRenderbuffer(GLSurface::Kind::Depth, p.AutoDepthStencilFormat, df, p.MultiSampleType);
    }
    FResolve.reset();
    if (p.MultiSampleType > 0)
      FResolve = MakeRenderbuffer(GLSurface::Kind::Color, Format::X8R8G8B8, GL_RGBA8, 0);

    DefaultRenderStates(FRS.data(), p.EnableAutoDepthStencil);
    for (uint32_t i = 0; i < kMaxStages; ++i) DefaultStageStates(i, FTSS[i].data());
    for (auto& t : FTextures) t.reset();
    FLights = {};
    FLightOn = {};
    for (uint32_t i = 0; i < FCaps.MaxActiveLights; ++i) glDisable(GL_LIGHT0 + i);
    FMaterial = Material{};
    FWorld = FView = FProjection = d3dx::MatrixIdentity();
    FStream.reset();
    FFvf = 0;
    FClipPlanes = {};
    FInScene = false;

    // Send every state once so GL matches the Direct3D defaults.
    for (uint32_t i = 0; i < kRenderStateCount; ++i) ApplyRenderState(static_cast<RS>(i), FRS[i]);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    SetRenderTarget(FBackBuffer, FAutoDepth);
    // The new back buffer starts black.
    const Viewport vp = FViewport;
    Clear(kClearTarget | (FAutoDepth ? kClearZBuffer | kClearStencil : 0), 0, 1, 0);
    FViewport = vp;
    FDirty = ~0u;
    FArraysFvf = ~0u;
    ForgetUnits();
    return kOk;
  }

  // Also inside an open scene: the picture drawn so far goes to the window
  // (a loading picture shown while a resource set loads) and the scene goes
  // on, still drawing into the back buffer.
  int32_t Present() override {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(FShared->Window, &dw, &dh);
    const GLint w = GLint(FParams.BackBufferWidth), h = GLint(FParams.BackBufferHeight);
    glDisable(GL_SCISSOR_TEST);
    GLuint src = FramebufferFor(*FShared, *FBackBuffer, nullptr);
    if (FResolve) {
      const GLuint res = FramebufferFor(*FShared, *FResolve, nullptr);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, res);
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      src = res;
    }
    // Fit the picture into the window keeping its aspect; row 0 goes to the top.
    GLint ow = dw, oh = dh;
    if (int64_t(dw) * h > int64_t(dh) * w)
      ow = GLint(int64_t(dh) * w / h);
    else
      oh = GLint(int64_t(dw) * h / w);
    const GLint ox = (dw - ow) / 2, oy = (dh - oh) / 2;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (ow != dw || oh != dh) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBlitFramebuffer(0, 0, w, h, ox, oy + oh, ox + ow, oy, GL_COLOR_BUFFER_BIT,
                      (ow == w && oh == h) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(FShared->Window);
    BindTarget();
    return kOk;
  }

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

  int32_t Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override {
    if ((flags & (kClearZBuffer | kClearStencil)) && !FDepth) return kInvalidCall;
    GLbitfield bits = 0;
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(FViewport.X), GLint(FViewport.Y), GLsizei(FViewport.Width), GLsizei(FViewport.Height));
    if (flags & kClearTarget) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
                   (color >> 24) / 255.0f);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer) {
      glDepthMask(GL_TRUE);
      glClearDepth(z);
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kClearStencil) && FDepth && FDepth->FDesc.Fmt == Format::D24S8) {
      glStencilMask(0xFF);
      glClearStencil(GLint(stencil & 0xFF));
      bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(FRS[uint32_t(RS::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
    glStencilMask(FRS[uint32_t(RS::StencilWriteMask)]);
    return kOk;
  }

  int32_t GetBackBuffer(std::shared_ptr<Surface>& out) override {
    out = FBackBuffer;
    return kOk;
  }
  int32_t GetDepthStencilSurface(std::shared_ptr<Surface>& out) override {
    out = FAutoDepth;
    return FAutoDepth ? kOk : d3dres::kNotFound;
  }

  int32_t SetRenderTarget(const std::shared_ptr<Surface>& color,
                          const std::shared_ptr<Surface>& depth) override {
    auto c = std::dynamic_pointer_cast<GLSurface>(color);
    auto d = std::dynamic_pointer_cast<GLSurface>(depth);
    if (!c || c->FKind == GLSurface::Kind::Depth || (depth && (!d || d->FKind != GLSurface::Kind::Depth)))
      return kInvalidCall;
    FTarget = c;
    FDepth = d;
    BindTarget();
    // Direct3D: a new target gets the whole-surface viewport.
    return SetViewport({0, 0, c->FDesc.Width, c->FDesc.Height, 0, 1});
  }

  int32_t SetViewport(const Viewport& vp) override {
    FViewport = vp;
    glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    FDirty |= kDirtyProjection;
    return kOk;
  }

  int32_t SetTransform(TransformKind kind, const d3dx::Matrix& m) override {
    switch (kind) {
      case TransformKind::World:
        FWorld = m;
        FDirty |= kDirtyModelView;
        break;
      case TransformKind::View:
        FView = m;
        FDirty |= kDirtyModelView | kDirtyLights | kDirtyClip;
        break;
      case TransformKind::Projection:
        FProjection = m;
        FDirty |= kDirtyProjection;
        break;
      default:
        return kInvalidCall;
    }
    return kOk;
  }
  int32_t GetTransform(TransformKind kind, d3dx::Matrix& out) const override {
    out = kind == TransformKind::World ? FWorld : kind == TransformKind::View ? FView : FProjection;
    return kOk;
  }

  int32_t SetRenderState(RS state, uint32_t value) override {
    const auto i = static_cast<uint32_t>(state);
    if (i >= kRenderStateCount) return kInvalidCall;
    FRS[i] = value;
    ApplyRenderState(state, value);
    return kOk;
  }
  uint32_t GetRenderState(RS state) const override {
    const auto i = static_cast<uint32_t>(state);
    return i < kRenderStateCount ? FRS[i] : 0;
  }
  int32_t SetTextureStageState(uint32_t stage, TSS type, uint32_t value) override {
    const auto t = static_cast<uint32_t>(type);
    if (stage >= kMaxStages || t >= kStageStateCount) return kInvalidCall;
    if (FTSS[stage][t] == value) return kOk;
    FTSS[stage][t] = value;
    FDirty |= kDirtyStages;
    return kOk;
  }
  int32_t SetTexture(uint32_t stage, const std::shared_ptr<Texture>& tex) override {
    if (stage >= kMaxStages) return kInvalidCall;
    auto t = std::dynamic_pointer_cast<GLTexture>(tex);
    if (tex && !t) return kInvalidCall;
    if (FTextures[stage] == t) return kOk;
    FTextures[stage] = std::move(t);
    FDirty |= kDirtyStages;
    return kOk;
  }
  int32_t SetLight(uint32_t index, const Light& light) override {
    if (index >= FLights.size()) return kInvalidCall;
    FLights[index] = light;
    FDirty |= kDirtyLights;
    return kOk;
  }
  int32_t LightEnable(uint32_t index, bool enable) override {
    if (index >= FLightOn.size()) return kInvalidCall;
    FLightOn[index] = enable;
    enable ? glEnable(GL_LIGHT0 + index) : glDisable(GL_LIGHT0 + index);
    FDirty |= kDirtyLights;
    return kOk;
  }
  int32_t SetMaterial(const Material& m) override {
    FMaterial = m;
    FDirty |= kDirtyMaterial;
    return kOk;
  }
  int32_t SetClipPlane(uint32_t index, const d3dx::Plane& plane) override {
    if (index >= FCaps.MaxUserClipPlanes || index >= FClipPlanes.size()) return kInvalidCall;
    FClipPlanes[index] = plane;
    FDirty |= kDirtyClip;
    return kOk;
  }
  int32_t SetStreamSource(const std::shared_ptr<VertexBuffer>& vb, uint32_t stride) override {
    auto b = std::dynamic_pointer_cast<MemoryVertexBuffer>(vb);
    if (vb && !b) return kInvalidCall;
    FStream = b;
    FStride = stride;
    FArraysFvf = ~0u;
    return kOk;
  }
  int32_t SetVertexShader(uint32_t fvf) override {
    if (FvfStride(fvf) == 0) return kInvalidCall;
    FFvf = fvf;
    FDirty |= kDirtyMaterial;
    return kOk;
  }

  int32_t DrawPrimitive(Primitive type, uint32_t startVertex, uint32_t primCount) override {
    if (!FStream || !FInScene || FFvf == 0) return kInvalidCall;
    GLsizei count = 0;
    const GLenum mode = PrimitiveGL(type, primCount, count);
    if (size_t(startVertex + count) * FStride > FStream->GetLength()) return kInvalidCall;
    NoteDiffuse(WhiteDiffuse(FStream->Data(), startVertex, count));
    Flush();
    if (FArraysFvf != FFvf || FArraysBase != FStream->Data()) SetArrays(FStream->Data(), FStride);
    glDrawArrays(mode, GLint(startVertex), count);
    return kOk;
  }

  int32_t DrawIndexedPrimitiveUP(Primitive type, uint32_t, uint32_t, uint32_t primCount,
                                 const uint16_t* indices, const void* vertices, uint32_t stride) override {
    if (!indices || !vertices || !FInScene || FFvf == 0) return kInvalidCall;
    GLsizei count = 0;
    const GLenum mode = PrimitiveGL(type, primCount, count);
    NoteDiffuse(false);
    Flush();
    SetArrays(static_cast<const uint8_t*>(vertices), stride);
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
    FArraysFvf = ~0u;  // the pointers name the caller's memory
    return kOk;
  }

  int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format fmt,
                        Pool pool, std::shared_ptr<Texture>& out) override {
    GLFormat gf;
    if (width == 0 || height == 0 || width > FCaps.MaxTextureWidth || height > FCaps.MaxTextureHeight ||
        !TextureFormatGL(fmt, gf))
      return kInvalidCall;
    if ((usage & kUsageRenderTarget) && (pool != Pool::Default || levels != 1)) return kInvalidCall;
    auto t = std::make_shared<GLTexture>(FShared, width, height, levels, usage, fmt, pool);
    if (pool == Pool::Default) FDefaultPool.push_back(t);
    out = t;
    return kOk;
  }
  int32_t CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                             std::shared_ptr<VertexBuffer>& out) override {
    if (length == 0) return kInvalidCall;
    auto vb = std::make_shared<MemoryVertexBuffer>(length, fvf, pool);
    if (pool == Pool::Default) FDefaultPool.push_back(vb);
    out = vb;
    return kOk;
  }
  int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, Format fmt, uint32_t multiSample,
                                    std::shared_ptr<Surface>& out) override {
    const GLenum df = DepthFormatGL(fmt);
    if (!df || width == 0 || height == 0) return kInvalidCall;
    auto s = std::make_shared<GLSurface>(
        FShared, GLSurface::Kind::Depth,
        SurfaceDesc{fmt, kUsageDepthStencil, Pool::Default, multiSample, width, height});
    glGenRenderbuffers(1, &s->FRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->FRenderbuffer);
    if (multiSample > 0)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(multiSample), df, GLsizei(width),
                                       GLsizei(height));
    else
      glRenderbufferStorage(GL_RENDERBUFFER, df, GLsizei(width), GLsizei(height));
    FDefaultPool.push_back(s);
    out = s;
    return kOk;
  }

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
                                              uint32_t samples) {
    auto s = std::make_shared<GLSurface>(
        FShared, kind,
        SurfaceDesc{
            fmt, kind == GLSurface::Kind::Depth ? uint32_t(kUsageDepthStencil) : uint32_t(kUsageRenderTarget),
            Pool::Default, samples, FParams.BackBufferWidth, FParams.BackBufferHeight});
    glGenRenderbuffers(1, &s->FRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->FRenderbuffer);
    if (samples > 0)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), internal,
                                       GLsizei(FParams.BackBufferWidth), GLsizei(FParams.BackBufferHeight));
    else
      glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(FParams.BackBufferWidth),
                            GLsizei(FParams.BackBufferHeight));
    return s;
  }

  void BindTarget() {
    if (FTarget) glBindFramebuffer(GL_FRAMEBUFFER, FramebufferFor(*FShared, *FTarget, FDepth.get()));
  }

  void ApplyRenderState(RS state, uint32_t v) {
    auto enable = [](GLenum cap, uint32_t on) { on ? glEnable(cap) : glDisable(cap); };
    switch (state) {
      case RS::ZEnable:
        enable(GL_DEPTH_TEST, v);
        break;
      case RS::FillMode:
        glPolygonMode(GL_FRONT_AND_BACK, v == kFillPoint       ? GL_POINT
                                         : v == kFillWireframe ? GL_LINE
                                                               : GL_FILL);
        break;
      case RS::ShadeMode:
        glShadeModel(v == kShadeFlat ? GL_FLAT : GL_SMOOTH);
        break;
      case RS::ZWriteEnable:
        glDepthMask(v ? GL_TRUE : GL_FALSE);
        break;
      case RS::AlphaTestEnable:
        enable(GL_ALPHA_TEST, v);
        break;
      case RS::AlphaRef:
      case RS::AlphaFunc:
        glAlphaFunc(CmpGL(FRS[uint32_t(RS::AlphaFunc)]), (FRS[uint32_t(RS::AlphaRef)] & 255) / 255.0f);
        break;
      case RS::SrcBlend:
      case RS::DestBlend:
        glBlendFunc(BlendGL(FRS[uint32_t(RS::SrcBlend)]), BlendGL(FRS[uint32_t(RS::DestBlend)]));
        break;
      case RS::AlphaBlendEnable:
        enable(GL_BLEND, v);
        break;
      case RS::CullMode:
        // Rows run top-down in every target, so Direct3D's screen winding is
        // GL's reversed: Direct3D clockwise is GL counter-clockwise.
        if (v == kCullNone) {
          glDisable(GL_CULL_FACE);
        } else {
          glEnable(GL_CULL_FACE);
          glFrontFace(GL_CCW);
          glCullFace(v == kCullCCW ? GL_BACK : GL_FRONT);
        }
        break;
      case RS::ZFunc:
        glDepthFunc(CmpGL(v));
        break;
      case RS::DitherEnable:
        enable(GL_DITHER, v);
        break;
      case RS::SpecularEnable:
        FDirty |= kDirtyMaterial;
        break;
      case RS::StencilEnable:
        enable(GL_STENCIL_TEST, v);
        break;
      case RS::StencilFail:
      case RS::StencilZFail:
      case RS::StencilPass:
        glStencilOp(StencilOpGL(FRS[uint32_t(RS::StencilFail)]), StencilOpGL(FRS[uint32_t(RS::StencilZFail)]),
                    StencilOpGL(FRS[uint32_t(RS::StencilPass)]));
        break;
      case RS::StencilFunc:
      case RS::StencilRef:
      case RS::StencilMask:
        glStencilFunc(CmpGL(FRS[uint32_t(RS::StencilFunc)]), GLint(FRS[uint32_t(RS::StencilRef)]),
                      FRS[uint32_t(RS::StencilMask)]);
        break;
      case RS::StencilWriteMask:
        glStencilMask(v);
        break;
      case RS::TextureFactor:
        FDirty |= kDirtyStages;
        break;
      case RS::Lighting:
        enable(GL_LIGHTING, v);
        FDirty |= kDirtyMaterial;
        break;
      case RS::Ambient: {
        const GLfloat a[4] = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f,
                              (v >> 24) / 255.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, a);
        break;
      }
      case RS::LocalViewer:
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v ? 1 : 0);
        break;
      case RS::NormalizeNormals:
        enable(GL_NORMALIZE, v);
        break;
      case RS::ColorVertex:
      case RS::DiffuseMaterialSource:
      case RS::SpecularMaterialSource:
      case RS::AmbientMaterialSource:
      case RS::EmissiveMaterialSource:
        FDirty |= kDirtyMaterial;
        break;
      case RS::ClipPlaneEnable:
        for (uint32_t i = 0; i < FCaps.MaxUserClipPlanes && i < 8; ++i)
          enable(GL_CLIP_PLANE0 + i, v & (1u << i));
        break;
      default:
        break;
    }
  }

  // The GL projection: Direct3D's, then y negated (row 0 at the top), clip
  // depth 0..1 moved to -1..1, and half a pixel of shift (pixel centres on
  // integer coordinates).
  d3dx::Matrix GLProjection() const {
    d3dx::Matrix fix{};
    fix.m[0][0] = 1;
    fix.m[1][1] = -1;
    fix.m[2][2] = 2;
    fix.m[3][2] = -1;
    fix.m[3][3] = 1;
    fix.m[3][0] = FViewport.Width ? 1.0f / float(FViewport.Width) : 0;
    fix.m[3][1] = FViewport.Height ? 1.0f / float(FViewport.Height) : 0;
    return d3dx::MatrixMultiply(FProjection, fix);
  }

  static void ColorGL(const ColorValue& c, GLfloat* out) {
    out[0] = c.R, out[1] = c.G, out[2] = c.B, out[3] = c.A;
  }

  void Flush() {
    if (FShared->BindingsDirty) {
      FDirty |= kDirtyStages;
      ForgetUnits();
      FShared->BindingsDirty = false;
    }
    if (FDirty & kDirtyProjection) {
      glMatrixMode(GL_PROJECTION);
      LoadMatrix(GLProjection());
    }
    if (FDirty & (kDirtyLights | kDirtyClip | kDirtyModelView)) {
      glMatrixMode(GL_MODELVIEW);
      if (FDirty & (kDirtyLights | kDirtyClip)) {
        // Lights and clip planes are given in world space: specify them
        // under the view matrix alone.
        LoadMatrix(FView);
        if (FDirty & kDirtyLights) SendLights();
        if (FDirty & kDirtyClip)
          for (uint32_t i = 0; i < FCaps.MaxUserClipPlanes && i < FClipPlanes.size(); ++i) {
            const GLdouble eq[4] = {FClipPlanes[i].A, FClipPlanes[i].B, FClipPlanes[i].C, FClipPlanes[i].D};
            glClipPlane(GL_CLIP_PLANE0 + i, eq);
          }
      }
      LoadMatrix(d3dx::MatrixMultiply(FWorld, FView));
    }
    if (FDirty & kDirtyMaterial) SendMaterial();
    if (FDirty & kDirtyStages) SendStages();
    FDirty = 0;
  }

  void SendLights() {
    for (uint32_t i = 0; i < FLights.size(); ++i) {
      if (!FLightOn[i]) continue;
      const Light& l = FLights[i];
      const GLenum id = GL_LIGHT0 + i;
      GLfloat c[4];
      ColorGL(l.Diffuse, c);
      glLightfv(id, GL_DIFFUSE, c);
      ColorGL(l.Specular, c);
      glLightfv(id, GL_SPECULAR, c);
      ColorGL(l.Ambient, c);
      glLightfv(id, GL_AMBIENT, c);
      if (l.Type == kLightDirectional) {
        const GLfloat p[4] = {-l.Direction.X, -l.Direction.Y, -l.Direction.Z, 0};
        glLightfv(id, GL_POSITION, p);
        glLightf(id, GL_SPOT_CUTOFF, 180);
        glLightf(id, GL_CONSTANT_ATTENUATION, 1);
        glLightf(id, GL_LINEAR_ATTENUATION, 0);
        glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
      } else {
        const GLfloat p[4] = {l.Position.X, l.Position.Y, l.Position.Z, 1};
        glLightfv(id, GL_POSITION, p);
        glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
        glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
        glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
        if (l.Type == kLightSpot) {
          const GLfloat d[3] = {l.Direction.X, l.Direction.Y, l.Direction.Z};
          glLightfv(id, GL_SPOT_DIRECTION, d);
          glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 180.0f / d3dx::kPi, 0.0f, 90.0f));
          glLightf(id, GL_SPOT_EXPONENT, l.Phi > l.Theta ? 1.0f : 0.0f);
        } else {
          glLightf(id, GL_SPOT_CUTOFF, 180);
        }
      }
    }
  }

  void SendMaterial() {
    GLfloat c[4];
    ColorGL(FMaterial.Diffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    ColorGL(FMaterial.Ambient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    ColorGL(FMaterial.Emissive, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    const bool specOn = FRS[uint32_t(RS::SpecularEnable)] != 0;
    ColorGL(specOn ? FMaterial.Specular : ColorValue{0, 0, 0, 0}, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(FMaterial.Power, 0.0f, 128.0f));
    // Vertex colours as material sources (only one can track in GL).
    const bool vertexColor =
        FRS[uint32_t(RS::Lighting)] && FRS[uint32_t(RS::ColorVertex)] && (FFvf & kFvfDiffuse);
    const bool diff = FRS[uint32_t(RS::DiffuseMaterialSource)] == kMcsColor1;
    const bool amb = FRS[uint32_t(RS::AmbientMaterialSource)] == kMcsColor1;
    if (vertexColor && (diff || amb)) {
      glColorMaterial(GL_FRONT_AND_BACK, diff && amb ? GL_AMBIENT_AND_DIFFUSE
                                         : diff      ? GL_DIFFUSE
                                                     : GL_AMBIENT);
      glEnable(GL_COLOR_MATERIAL);
    } else {
      glDisable(GL_COLOR_MATERIAL);
    }
  }

  static void SetTexParam(GLenum name, GLint value, GLint& cached) {
    if (cached != value) {
      glTexParameteri(GL_TEXTURE_2D, name, value);
      cached = value;
    }
  }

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
  bool WhiteDiffuse(const uint8_t* base, uint32_t first, GLsizei count) const {
    if (!(FFvf & kFvfDiffuse) || FRS[uint32_t(RS::Lighting)]) return false;
    const uint32_t offset = 12 + ((FFvf & kFvfNormal) ? 12 : 0);
    for (GLsizei v = 0; v < count; ++v) {
      uint32_t c;
      std::memcpy(&c, base + size_t(first + uint32_t(v)) * FStride + offset, 4);
      if (c != 0xFFFFFFFFu) return false;
    }
    return true;
  }
  void NoteDiffuse(bool White) {
    if (White == FWhiteDiffuse) return;
    FWhiteDiffuse = White;
    FDirty |= kDirtyStages;
  }
  // The first stage's combiner for Op over (A1, A2) as drawn now.
  CombinerGL FirstStageCombiner(uint32_t Op, uint32_t A1, uint32_t A2) const {
    if (FWhiteDiffuse && Op == kTopSelectArg1 && A1 == kTaTexture)
      return CombinerFor(kTopModulate, kTaTexture, kTaCurrent);
    return CombinerFor(Op, A1, A2);
  }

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
  void SendStages() {
    const uint32_t units = std::min<uint32_t>(FCaps.MaxTextureBlendStages, kMaxStages);
    bool on = true;
    const uint32_t f = FRS[uint32_t(RS::TextureFactor)];
    const std::array<GLfloat, 4> factor = {((f >> 16) & 255) / 255.0f, ((f >> 8) & 255) / 255.0f,
                                           (f & 255) / 255.0f, (f >> 24) / 255.0f};
    for (uint32_t i = 0; i < units; ++i) {
      const auto& s = FTSS[i];
      UnitGL& u = FUnits[i];
      on = on && s[uint32_t(TSS::ColorOp)] != kTopDisable;
      // An untextured stage that modulates white into the current colour
      // changes nothing: leave its unit off (GL passes the colour through).
      const bool identity =
          !FTextures[i] && s[uint32_t(TSS::ColorOp)] == kTopModulate &&
          s[uint32_t(TSS::ColorArg1)] == kTaTexture && s[uint32_t(TSS::ColorArg2)] == kTaCurrent &&
          (s[uint32_t(TSS::AlphaOp)] == kTopDisable ||
           (s[uint32_t(TSS::AlphaOp)] == kTopModulate && s[uint32_t(TSS::AlphaArg1)] == kTaTexture &&
            s[uint32_t(TSS::AlphaArg2)] == kTaCurrent));
      if (!on || identity) {
        if (u.Enabled != 0) SelectUnit(i), glDisable(GL_TEXTURE_2D), u.Enabled = 0;
        if (u.Bound != 0) SelectUnit(i), glBindTexture(GL_TEXTURE_2D, 0), u.Bound = 0;
        continue;
      }
      if (u.Enabled != 1) SelectUnit(i), glEnable(GL_TEXTURE_2D), u.Enabled = 1;
      GLTexture* t = FTextures[i].get();
      // A stage without a texture reads white, so its colour passes through.
      const GLuint id = t ? t->FId : FWhite;
      if (u.Bound != id) SelectUnit(i), glBindTexture(GL_TEXTURE_2D, id), u.Bound = id;
      if (t) {
        const bool linMin = s[uint32_t(TSS::MinFilter)] >= kTexfLinear,
                   linMag = s[uint32_t(TSS::MagFilter)] >= kTexfLinear;
        const uint32_t mip = t->GetLevelCount() > 1 ? s[uint32_t(TSS::MipFilter)] : kTexfNone;
        GLint minf = linMin ? GL_LINEAR : GL_NEAREST;
        if (mip == kTexfPoint) minf = linMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip >= kTexfLinear) minf = linMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        auto wrap = [](uint32_t a) {
          return GLint(a == kTaddressClamp    ? GL_CLAMP_TO_EDGE
                       : a == kTaddressMirror ? GL_MIRRORED_REPEAT
                                              : GL_REPEAT);
        };
        const GLint magf = linMag ? GL_LINEAR : GL_NEAREST;
        const GLint wrapS = wrap(s[uint32_t(TSS::AddressU)]), wrapT = wrap(s[uint32_t(TSS::AddressV)]);
        // The parameters belong to the texture, bound on this unit.
        if (t->FMin != minf || t->FMag != magf || t->FWrapS != wrapS || t->FWrapT != wrapT) {
          SelectUnit(i);
          SetTexParam(GL_TEXTURE_MIN_FILTER, minf, t->FMin);
          SetTexParam(GL_TEXTURE_MAG_FILTER, magf, t->FMag);
          SetTexParam(GL_TEXTURE_WRAP_S, wrapS, t->FWrapS);
          SetTexParam(GL_TEXTURE_WRAP_T, wrapT, t->FWrapT);
        }
      }
      if (!u.EnvKnown) SelectUnit(i), glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      if (!u.EnvKnown || u.Factor != factor) {
        SelectUnit(i);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor.data());
        u.Factor = factor;
      }
      const auto combiner = [&](uint32_t op, uint32_t a1, uint32_t a2) {
        return i == 0 ? FirstStageCombiner(op, a1, a2) : CombinerFor(op, a1, a2);
      };
      const CombinerGL rgb =
          combiner(s[uint32_t(TSS::ColorOp)], s[uint32_t(TSS::ColorArg1)], s[uint32_t(TSS::ColorArg2)]);
      const CombinerGL alpha =
          combiner(s[uint32_t(TSS::AlphaOp)], s[uint32_t(TSS::AlphaArg1)], s[uint32_t(TSS::AlphaArg2)]);
      if (!u.EnvKnown || !(u.Rgb == rgb))
        SelectUnit(i), SendCombiner(rgb, u.Rgb, u.EnvKnown, false), u.Rgb = rgb;
      if (!u.EnvKnown || !(u.Alpha == alpha))
        SelectUnit(i), SendCombiner(alpha, u.Alpha, u.EnvKnown, true), u.Alpha = alpha;
      u.EnvKnown = true;
    }
    SelectUnit(0);
  }

  static CombinerGL CombinerFor(uint32_t op, uint32_t a1, uint32_t a2) {
    CombinerGL c{GL_MODULATE, ArgGL(a1), ArgGL(a2), 1};
    switch (op) {
      case kTopSelectArg1:
        c.Mode = GL_REPLACE;
        break;
      case kTopSelectArg2:
        c.Mode = GL_REPLACE, c.First = c.Second;
        break;
      case kTopModulate2x:
        c.Scale = 2;
        break;
      case kTopModulate4x:
        c.Scale = 4;
        break;
      case kTopAdd:
        c.Mode = GL_ADD;
        break;
      case kTopModulate:
        break;
      default:
        c.Mode = GL_REPLACE, c.First = GL_PREVIOUS;
        break;  // alpha disabled under a colour op: pass on
    }
    return c;
  }

  // Sends the fields of c that differ from Was (all of them when Known is false).
  static void SendCombiner(const CombinerGL& c, const CombinerGL& Was, bool Known, bool alpha) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src0 = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, src1 = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
    const GLenum opnd0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB,
                 opnd1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLint operand = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
    if (!Known || c.Mode != Was.Mode) glTexEnvi(GL_TEXTURE_ENV, combine, c.Mode);
    if (!Known || c.First != Was.First) glTexEnvi(GL_TEXTURE_ENV, src0, GLint(c.First));
    if (!Known || c.Second != Was.Second) glTexEnvi(GL_TEXTURE_ENV, src1, GLint(c.Second));
    if (!Known) {
      glTexEnvi(GL_TEXTURE_ENV, opnd0, operand);
      glTexEnvi(GL_TEXTURE_ENV, opnd1, operand);
    }
    if (!Known || c.Scale != Was.Scale) glTexEnvf(GL_TEXTURE_ENV, scale, c.Scale);
  }

  void SetArrays(const uint8_t* base, uint32_t stride) {
    const uint32_t fvf = FFvf;
    const auto st = GLsizei(stride);
    const uint8_t* p = base;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, st, p);
    p += 12;
    if (fvf & kFvfNormal) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, st, p);
      p += 12;
    } else {
      glDisableClientState(GL_NORMAL_ARRAY);
      glNormal3f(0, 0, 0);
    }
    if (fvf & kFvfDiffuse) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, st, p);
      p += 4;
    } else {
      glDisableClientState(GL_COLOR_ARRAY);
      glColor4f(1, 1, 1, 1);
    }
    if (fvf & kFvfSpecular) p += 4;
    const uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    const uint32_t units = std::min<uint32_t>(FCaps.MaxTextureBlendStages, kMaxStages);
    for (uint32_t i = 0; i < units; ++i) {
      glClientActiveTexture(GL_TEXTURE0 + i);
      const uint32_t set = FTSS[i][uint32_t(TSS::TexCoordIndex)] & 0xFFFF;
      if (set < sets) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, st, p + 8 * set);
      } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glMultiTexCoord2f(GL_TEXTURE0 + i, 0, 0);
      }
    }
    glClientActiveTexture(GL_TEXTURE0);
    FArraysFvf = fvf;
    FArraysBase = base;
  }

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

// ------------------------------------------------------------ adapter

class GLApi : public Api {
 public:
  GLApi(std::shared_ptr<GLShared> sh, uint32_t gw, uint32_t gh) : FShared(std::move(sh)) {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(FShared->Window));
    SDL_DisplayMode dm{};
    if (SDL_GetDesktopDisplayMode(display, &dm) == 0)
      FDesktop = {uint32_t(dm.w), uint32_t(dm.h), uint32_t(dm.refresh_rate), Format::X8R8G8B8};
    else
      FDesktop = {gw, gh, 60, Format::X8R8G8B8};
    auto add = [this](uint32_t w, uint32_t h, uint32_t r) {
      for (const auto& m : FModes)
        if (m.Width == w && m.Height == h && m.RefreshRate == r) return;
      FModes.push_back({w, h, r, Format::X8R8G8B8});
    };
    // Full screen scales the picture into a desktop-sized window: every
    // display mode, and the game's own size, can be shown.
    add(gw, gh, FDesktop.RefreshRate);
    const int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i)
      if (SDL_GetDisplayMode(display, i, &dm) == 0)
        add(uint32_t(dm.w), uint32_t(dm.h), uint32_t(dm.refresh_rate));
    GLint v = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    FCaps.MaxTextureWidth = FCaps.MaxTextureHeight = uint32_t(v);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &v);
    FCaps.MaxTextureBlendStages = FCaps.MaxSimultaneousTextures = std::min<uint32_t>(uint32_t(v), kMaxStages);
    glGetIntegerv(GL_MAX_CLIP_PLANES, &v);
    FCaps.MaxUserClipPlanes = std::min<uint32_t>(uint32_t(v), 8);
    glGetIntegerv(GL_MAX_LIGHTS, &v);
    FCaps.MaxActiveLights = std::min<uint32_t>(uint32_t(v), 8);
    glGetIntegerv(GL_MAX_SAMPLES, &v);
    FMaxSamples = uint32_t(v);
  }

  int32_t GetAdapterDisplayMode(DisplayMode& out) override {
    out = FDesktop;
    return kOk;
  }
  uint32_t GetAdapterModeCount() override { return uint32_t(FModes.size()); }
  int32_t EnumAdapterModes(uint32_t index, DisplayMode& out) override {
    if (index >= FModes.size()) return kInvalidCall;
    out = FModes[index];
    return kOk;
  }
  int32_t CheckDeviceType(Format adapterFmt, Format backFmt, bool) override {
    return adapterFmt == Format::X8R8G8B8 && backFmt == Format::X8R8G8B8 ? kOk : kNotAvailable;
  }
  int32_t CheckDeviceFormat(Format, uint32_t usage, ResourceType type, Format fmt) override {
    if (usage & kUsageDepthStencil) return DepthFormatGL(fmt) ? kOk : kNotAvailable;
    GLFormat gf;
    if (!TextureFormatGL(fmt, gf)) return kNotAvailable;
    if ((usage & kUsageRenderTarget) && type == ResourceType::Texture)
      return RenderableFormat(fmt) ? kOk : kNotAvailable;
    return kOk;
  }
  int32_t CheckDepthStencilMatch(Format, Format, Format depthFmt) override {
    return DepthFormatGL(depthFmt) ? kOk : kNotAvailable;
  }
  int32_t CheckDeviceMultiSampleType(Format, bool, uint32_t samples) override {
    const bool pow2 = samples >= 2 && (samples & (samples - 1)) == 0;
    return pow2 && samples <= FMaxSamples ? kOk : kNotAvailable;
  }
  int32_t CreateDevice(SDL_Window* focus, uint32_t, const PresentParams& params,
                       std::shared_ptr<Device>& out) override {
    if (auto existing = FDevice.lock()) return kInvalidCall;  // one device per context
    if (focus && focus != FShared->Window) return kInvalidCall;
    auto dev = std::make_shared<GLDevice>(FShared, FCaps);
    dev->MaxSamples = FMaxSamples;
    if (const int32_t hr = dev->Init(params)) return hr;
    FDevice = dev;
    out = dev;
    return kOk;
  }

 private:
  bool RenderableFormat(Format f) {
    auto it = FRenderable.find(f);
    if (it != FRenderable.end()) return it->second;
    GLFormat gf;
    TextureFormatGL(f, gf);
    GLint oldFbo = 0, oldTex = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTex);
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, gf.Internal, 4, 4, 0, gf.Fmt, gf.Type, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFbo));
    glDeleteFramebuffers(1, &fbo);
    glBindTexture(GL_TEXTURE_2D, GLuint(oldTex));
    glDeleteTextures(1, &tex);
    FShared->BindingsDirty = true;
    FRenderable[f] = ok;
    return ok;
  }

  std::shared_ptr<GLShared> FShared;
  DisplayMode FDesktop;
  std::vector<DisplayMode> FModes;
  Caps FCaps;
  uint32_t FMaxSamples = 0;
  std::map<Format, bool> FRenderable;
  std::weak_ptr<Device> FDevice;
};

}  // namespace

uint64_t GLCallCount() {
  return GLCallCounting::Calls;
}

std::shared_ptr<Api> CreateGLApi(SDL_Window* Window, uint32_t GameWidth, uint32_t GameHeight,
                                 std::string& Error) {
  Error.clear();
  if (!Window) {
    Error = "no window";
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GLContext ctx = SDL_GL_CreateContext(Window);
  if (!ctx) {
    Error = std::string("cannot create an OpenGL context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(Window, ctx);
  auto sh = std::make_shared<GLShared>();
  sh->Window = Window;
  sh->Context = ctx;
  if (epoxy_gl_version() < 21 ||
      (epoxy_gl_version() < 30 && !epoxy_has_gl_extension("GL_ARB_framebuffer_object"))) {
    Error = std::string("the OpenGL driver offers only version ") +
            reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return nullptr;
  }
  return std::make_shared<GLApi>(sh, GameWidth, GameHeight);
}

}  // namespace rdev
