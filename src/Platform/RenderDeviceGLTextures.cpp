// The GL device's textures and surfaces: textures with a CPU copy of each
// level, renderbuffers for the back buffer and depth, and the framebuffers
// that draw into them.
#include <algorithm>

#include "RenderDeviceGLDevice.h"

namespace rdev::gl {

// Each entry gives the internal format plus the transfer layout and type, and the same layout and
// type serve uploads and glReadPixels, so pixels keep one packing in both directions. The packed
// _REV types with GL_BGRA put alpha in the top bits of the integer, as in A8R8G8B8, and no
// swizzling is needed. An unlisted format returns false and leaves out untouched; callers use that
// as their test for support.
bool TextureFormatGL(Format f, GLFormat& out) {
  switch (f) {
    case Format::A8R8G8B8:
      out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      return true;
    case Format::X8R8G8B8:
      // The internal format has no alpha, so the X byte is dropped on upload and sampling gives
      // alpha 1.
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

// Zero means the format cannot be a depth buffer, which CreateDepthStencilSurface relies on. D24S8
// alone brings stencil bits; FramebufferFor picks its attachment point by the same distinction, so
// a new stencil format has to be added in both places.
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

// Finds or builds the framebuffer for a colour and depth pair. A cached one is returned without
// being bound, while a new one is left bound for both reading and drawing. Callers therefore have
// to bind the result themselves and save both bindings if they want them back.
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
    // A packed depth and stencil buffer goes on the combined attachment point; the other depth
    // formats have no stencil to attach.
    const GLenum at = depth->FDesc.Fmt == Format::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, at, GL_RENDERBUFFER, depth->FRenderbuffer);
  }
  sh.Fbos[key] = fbo;
  return fbo;
}

// Reads the whole surface into FRead even when r names a part, so the pitch is that of a full row.
// For a 64 pixel wide A8R8G8B8 surface and a rectangle at left 8, top 2, the pitch is 256 and Bits
// points 2 * 256 + 8 * 4 = 544 bytes in. Nothing written there goes to GL from here; for textures
// GLTexture::UnlockRect does the upload.
int32_t GLSurface::LockRect(LockedRect& out, const Rect* r, uint32_t) {
  // glReadPixels cannot read a multisampled framebuffer, and a depth surface has no colour to
  // read, so both are refused along with a second lock.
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

// The key is forgotten while the renderbuffer name is still taken. GL may hand a deleted name out
// again, and a framebuffer cached under it would then be found for the wrong surface. Texture
// level surfaces have no renderbuffer and leave this work to the texture.
GLSurface::~GLSurface() {
  if (FRenderbuffer) {
    FShared->Forget(Key());
    glDeleteRenderbuffers(1, &FRenderbuffer);
  }
}

GLTexture::GLTexture(std::shared_ptr<GLShared> sh, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                     Format f, Pool pool)
    : FShared(std::move(sh)), FFormat(f), FUsage(usage), FPool(pool) {
  // Zero levels asks for the full mip chain.
  if (levels == 0) levels = FullMipLevels(w, h);
  TextureFormatGL(f, FGL);
  const int32_t bpp = BytesPerPixel(f);
  glGenTextures(1, &FId);
  glBindTexture(GL_TEXTURE_2D, FId);
  for (uint32_t i = 0; i < levels; ++i) {
    // The shorter side stops at 1 while the longer one goes on halving: level 5 of a 64x16 texture
    // is 2x1, as 16 >> 5 is 0.
    const uint32_t lw = std::max(1u, w >> i), lh = std::max(1u, h >> i);
    FSizes.push_back({lw, lh});
    glTexImage2D(GL_TEXTURE_2D, GLint(i), FGL.Internal, GLsizei(lw), GLsizei(lh), 0, FGL.Fmt, FGL.Type,
                 nullptr);
    // A render target gets no CPU copy, so FLevels stays empty for it and must not be indexed.
    // Other textures have one tightly packed buffer for each level.
    if (!IsRenderTarget()) FLevels.emplace_back(size_t(lw) * lh * bpp, 0);
  }
  // GL's default maximum level is far above what is allocated here, and with a mipmapping filter
  // the texture would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Clearing level 0 is enough, since CreateTexture allows a render target one level only.
  if (IsRenderTarget()) {
    // A new render target starts black, as memory would.
    std::vector<uint8_t> zero(size_t(w) * h * bpp, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(w), GLsizei(h), FGL.Fmt, FGL.Type, zero.data());
  }
  // The texture was bound behind the back of the device's binding bookkeeping, so that has to be
  // marked stale. The same holds wherever else this flag is set.
  FShared->BindingsDirty = true;
  FLockedLevel.assign(levels, false);
}

GLTexture::~GLTexture() {
  // A key holds the texture name above the low eight bits and the level within them: name 5, level
  // 2 gives 1282. Each level may have its own framebuffers, so each key is forgotten before the
  // name is freed.
  for (uint32_t i = 0; i < FSizes.size(); ++i) FShared->Forget(uint64_t(FId) << 8 | i);
  glDeleteTextures(1, &FId);
  FShared->BindingsDirty = true;
}

// An ordinary texture hands out a pointer into its CPU copy without touching GL. A render target
// goes through a temporary surface, whose read-back becomes the buffer.
int32_t GLTexture::LockRect(uint32_t level, LockedRect& out, const Rect* r, uint32_t flags) {
  if (level >= FSizes.size() || FLockedLevel[level] ||
      !LockRectFits(r, FSizes[level].first, FSizes[level].second))
    return kInvalidCall;
  if (IsRenderTarget()) {
    // Render targets read their picture back; what is written goes up at unlock.
    std::shared_ptr<Surface> s;
    GetSurfaceLevel(level, s);
    // The member keeps the read-back buffer alive until the unlock, because out.Bits points into
    // it.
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
  // A null rectangle is stored as the full level, so the unlock needs no special case.
  FLockRect = r ? *r : Rect{0, 0, int32_t(FSizes[level].first), int32_t(FSizes[level].second)};
  FLockReadOnly = (flags & kLockReadOnly) != 0;
  return kOk;
}

// Uploads just the locked rectangle, and nothing at all after a read-only lock.
int32_t GLTexture::UnlockRect(uint32_t level) {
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
  // Source rows are a full level wide even if the rectangle is narrower; without this GL would
  // take each row from directly behind the previous one. It goes back to 0 below because CopyRects
  // uploads tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(w));
  const uint8_t* src = base + (size_t(r.Top) * w + r.Left) * BytesPerPixel(FFormat);
  glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, FGL.Fmt,
                  FGL.Type, src);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  FShared->BindingsDirty = true;
  return kOk;
}

int32_t GLTexture::GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>& out) {
  if (level >= FSizes.size()) return kInvalidCall;
  SurfaceDesc d;
  GetLevelDesc(level, d);
  auto s = std::make_shared<GLSurface>(FShared, GLSurface::Kind::TextureLevel, d);
  s->FTexture = FId;
  s->FLevel = level;
  // CopyRects reaches the texture's CPU copy through this plain pointer.
  s->FOwner = this;
  // The surface keeps its texture alive, as a Direct3D surface does.
  if (auto self = weak_from_this().lock()) s->FOwnerRef = self;
  out = s;
  return kOk;
}

// Checks both surfaces before changing anything, so a refused call leaves the old target in place.
// A null depth is allowed and means drawing without one, but a non-null depth of the wrong kind is
// an error.
int32_t GLDevice::SetRenderTarget(const std::shared_ptr<Surface>& color,
                                  const std::shared_ptr<Surface>& depth) {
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

int32_t GLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format fmt,
                                Pool pool, std::shared_ptr<Texture>& out) {
  // Filled in only to test that the format is supported; the texture looks it up again for itself.
  GLFormat gf;
  if (width == 0 || height == 0 || width > FCaps.MaxTextureWidth || height > FCaps.MaxTextureHeight ||
      !TextureFormatGL(fmt, gf))
    return kInvalidCall;
  // Zero levels is refused here too, as it would ask for a full chain.
  if ((usage & kUsageRenderTarget) && (pool != Pool::Default || levels != 1)) return kInvalidCall;
  auto t = std::make_shared<GLTexture>(FShared, width, height, levels, usage, fmt, pool);
  if (pool == Pool::Default) FDefaultPool.push_back(t);
  out = t;
  return kOk;
}

int32_t GLDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format fmt, uint32_t multiSample,
                                            std::shared_ptr<Surface>& out) {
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

// Pixels come from the source's CPU copy if it has one, otherwise from a framebuffer read. They
// then go to the target's CPU copy, if any, and to GL, so a later lock of the target sees them.
int32_t GLDevice::CopyRects(const std::shared_ptr<Surface>& src, const Rect* rects, uint32_t count,
                            const std::shared_ptr<Surface>& dst, const Point* points) {
  auto from = std::dynamic_pointer_cast<GLSurface>(src);
  auto to = std::dynamic_pointer_cast<GLSurface>(dst);
  std::vector<CopyPiece> pieces;
  // Only a texture level takes the pixels; a managed one keeps its copy in step.
  if (!from || !to || from == to || from->FKind == GLSurface::Kind::Depth ||
      to->FKind != GLSurface::Kind::TextureLevel || !to->FOwner ||
      !CopyPieces(from->FDesc, rects, count, to->FDesc, points, pieces))
    return kInvalidCall;
  GLFormat gf;
  if (!TextureFormatGL(from->FDesc.Fmt, gf)) return kInvalidCall;
  const int32_t bpp = BytesPerPixel(from->FDesc.Fmt);
  GLTexture& target = *to->FOwner;
  const bool managedSource =
      from->FKind == GLSurface::Kind::TextureLevel && from->FOwner && !from->FOwner->IsRenderTarget();
  GLint drawFbo = 0, readFbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
  if (!managedSource) glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferFor(*FShared, *from, nullptr));
  glBindTexture(GL_TEXTURE_2D, target.FId);
  std::vector<uint8_t> rows;
  for (const CopyPiece& p : pieces) {
    const int32_t w = p.From.Right - p.From.Left, h = p.From.Bottom - p.From.Top;
    // Whole rows of a managed level are read straight into its copy.
    if (!managedSource && !target.IsRenderTarget() && p.To.X == 0 && uint32_t(w) == to->FDesc.Width) {
      // Full-width rows lie back to back in the copy, so one read fills them without the rows
      // buffer. With y 3, width 64 and 4 bytes a pixel they start at byte 768.
      uint8_t* level = target.FLevels[to->FLevel].data() + size_t(p.To.Y) * w * bpp;
      glReadPixels(p.From.Left, p.From.Top, w, h, gf.Fmt, gf.Type, level);
      glTexSubImage2D(GL_TEXTURE_2D, GLint(to->FLevel), 0, p.To.Y, w, h, gf.Fmt, gf.Type, level);
      continue;
    }
    rows.resize(size_t(w) * h * bpp);
    if (managedSource) {
      const std::vector<uint8_t>& level = from->FOwner->FLevels[from->FLevel];
      for (int32_t y = 0; y < h; ++y)
        std::copy_n(level.data() + (size_t(p.From.Top + y) * from->FDesc.Width + p.From.Left) * bpp,
                    size_t(w) * bpp, rows.data() + size_t(y) * w * bpp);
    } else {
      glReadPixels(p.From.Left, p.From.Top, w, h, gf.Fmt, gf.Type, rows.data());
    }
    // A render target has no CPU copy to update.
    if (!target.IsRenderTarget()) {
      std::vector<uint8_t>& level = target.FLevels[to->FLevel];
      for (int32_t y = 0; y < h; ++y)
        std::copy_n(rows.data() + size_t(y) * w * bpp, size_t(w) * bpp,
                    level.data() + (size_t(p.To.Y + y) * to->FDesc.Width + p.To.X) * bpp);
    }
    glTexSubImage2D(GL_TEXTURE_2D, GLint(to->FLevel), p.To.X, p.To.Y, w, h, gf.Fmt, gf.Type, rows.data());
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
  FShared->BindingsDirty = true;
  return kOk;
}

// The size comes from FParams, which must already hold the new parameters. Zero samples selects
// plain storage.
std::shared_ptr<GLSurface> GLDevice::MakeRenderbuffer(GLSurface::Kind kind, Format fmt, GLenum internal,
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

}  // namespace rdev::gl
