/*
 * Puts the Direct3D-style device and its adapter object on an OpenGL context. CreateGLApi makes
 * the context, checks the driver and hands the window and context in a GLShared to GLApi, which
 * answers capability questions and builds the GLDevice. Creation and later resets share one path,
 * since Init does the one-time GL setup and then calls Reset, which rebuilds the buffers and puts
 * all state back to defaults. Clear works on the bound target, and Present moves the back buffer
 * to the window. All of it needs the context to be current, even the GLApi constructor.
 */
#include "RenderDeviceGL.h"

#include <algorithm>

#include "RenderDeviceGLDevice.h"

namespace rdev {

namespace gl {

GLDevice::~GLDevice() {
  FTarget.reset();
  FDepth.reset();
  FBackBuffer.reset();
  FAutoDepth.reset();
  FResolve.reset();
  for (auto& t : FTextures) t.reset();
  if (FWhite) glDeleteTextures(1, &FWhite);
}

// Sets only what Reset does not repeat, then lets Reset build the rest; its result is the result
// of the creation.
int32_t GLDevice::Init(const PresentParams& p) {
  // Rows in client memory are packed without padding. With GL's default alignment of 4, a 5-pixel
  // R8G8B8 row of 15 bytes would be read as 16 and the picture would skew.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGenTextures(1, &FWhite);
  glBindTexture(GL_TEXTURE_2D, FWhite);
  const uint32_t white = 0xFFFFFFFFu;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  // GL's default minifying filter wants mipmaps, and a texture with only level 0 would count as
  // incomplete and not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Adds the specular colour after texturing, as Direct3D does; by default GL adds it before, and
  // the texture would darken the highlights.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  // Direct3D takes a flat-shaded triangle's colour from its first vertex, GL by default from its
  // last. The call is core only from 3.2, hence the test.
  if (epoxy_gl_version() >= 32) glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  return Reset(p);
}

int32_t GLDevice::Reset(const PresentParams& p) {
  // The device's own bindings do not keep objects alive across a reset.
  for (auto& t : FTextures) t.reset();
  FStream.reset();
  FTarget.reset();
  FDepth.reset();
  // The list holds weak references, so it can tell whether an object still has an owner without
  // being one itself. One live object refuses the reset before the window or FParams change.
  for (const auto& w : FDefaultPool)
    if (!w.expired()) return kInvalidCall;
  FDefaultPool.clear();
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return kInvalidCall;
  if (p.MultiSampleType > 0 && p.MultiSampleType > FCaps_MaxSamples()) return kInvalidCall;
  FParams = p;
  SDL_Window* win = FShared->Window;
  if (p.Windowed) {
    // Full screen is left first, because a size set on a full-screen window does not show while it
    // stays so.
    SDL_SetWindowFullscreen(win, 0);
    SDL_SetWindowSize(win, int(p.BackBufferWidth), int(p.BackBufferHeight));
  } else {
    SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  // Waits for the vertical sync only in full screen with the interval set to One; the Default
  // interval and windowed mode both give 0.
  SDL_GL_SetSwapInterval(!p.Windowed && p.FullScreenPresentationInterval == kPresentIntervalOne ? 1 : 0);

  FTarget.reset();
  FDepth.reset();
  FBackBuffer = MakeRenderbuffer(GLSurface::Kind::Color, Format::X8R8G8B8, GL_RGBA8, p.MultiSampleType);
  FAutoDepth.reset();
  if (p.EnableAutoDepthStencil) {
    const GLenum df = DepthFormatGL(p.AutoDepthStencilFormat);
    if (!df) return kInvalidCall;
    // Uses the sample count of the colour buffer, since the attachments of one framebuffer must
    // agree on it.
    FAutoDepth = MakeRenderbuffer(GLSurface::Kind::Depth, p.AutoDepthStencilFormat, df, p.MultiSampleType);
  }
  // A multisampled buffer cannot be scaled while it is blitted, so Present first resolves it into
  // this single-sample copy of the same size.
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
  // Must come before the Clear below: FDepth was emptied above, and Clear refuses depth and
  // stencil flags while it is null.
  SetRenderTarget(FBackBuffer, FAutoDepth);
  // The new back buffer starts black.
  const Viewport vp = FViewport;
  Clear(kClearTarget | (FAutoDepth ? kClearZBuffer | kClearStencil : 0), 0, 1, 0);
  FViewport = vp;
  FDirty = ~0u;
  // FFvf is now 0, so 0 could pass for a match; all bits set stands for no vertex format.
  FArraysFvf = ~0u;
  ForgetUnits();
  return kOk;
}

int32_t GLDevice::Present() {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(FShared->Window, &dw, &dh);
  const GLint w = GLint(FParams.BackBufferWidth), h = GLint(FParams.BackBufferHeight);
  // Blits obey the scissor test, so one left on would crop the picture.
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
  // Cross-multiplying compares the aspects without division, in 64 bits so the products cannot
  // overflow. An 800 x 600 picture in a 1920 x 1080 window: 1920 * 600 > 1080 * 800, so the height
  // stays 1080, the width becomes 1080 * 800 / 600 = 1440, and ox is 240.
  if (int64_t(dw) * h > int64_t(dh) * w)
    ow = GLint(int64_t(dh) * w / h);
  else
    oh = GLint(int64_t(dw) * h / w);
  const GLint ox = (dw - ow) / 2, oy = (dh - oh) / 2;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The window's buffer has no defined content after a swap, so the bars beside the picture are
  // blackened on each present.
  if (ow != dw || oh != dh) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
  // The target's y runs from oy + oh down to oy, which flips the picture: GL counts window rows
  // from the bottom. Filtering is used only when the size changes.
  glBlitFramebuffer(0, 0, w, h, ox, oy + oh, ox + ow, oy, GL_COLOR_BUFFER_BIT,
                    (ow == w && oh == h) ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(FShared->Window);
  // The blits left the window bound for drawing; later draws must go to the device's target again.
  BindTarget();
  return kOk;
}

// A depth or stencil flag without a depth surface fails before anything is cleared. glClear obeys
// the write masks while Direct3D's Clear does not, so each mask is opened for its buffer first.
int32_t GLDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
  if ((flags & (kClearZBuffer | kClearStencil)) && !FDepth) return kInvalidCall;
  GLbitfield bits = 0;
  glEnable(GL_SCISSOR_TEST);
  glScissor(GLint(FViewport.X), GLint(FViewport.Y), GLsizei(FViewport.Width), GLsizei(FViewport.Height));
  if (flags & kClearTarget) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The colour is packed as ARGB: 0xFF336699 gives red 0.2, green 0.4, blue 0.6 and alpha 1.
    glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
                 (color >> 24) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearZBuffer) {
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  // For depth formats other than D24S8 the stencil flag is skipped without an error, so Reset can
  // pass it with any depth buffer.
  if ((flags & kClearStencil) && FDepth && FDepth->FDesc.Fmt == Format::D24S8) {
    glStencilMask(0xFF);
    glClearStencil(GLint(stencil & 0xFF));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  glClear(bits);
  glDisable(GL_SCISSOR_TEST);
  // Puts the depth and stencil masks back to what the render states say, as draws rely on them.
  glDepthMask(FRS[uint32_t(RS::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
  glStencilMask(FRS[uint32_t(RS::StencilWriteMask)]);
  return kOk;
}

}  // namespace gl

namespace {

using namespace gl;

class GLApi : public Api {
 public:
  GLApi(std::shared_ptr<GLShared> sh, uint32_t gw, uint32_t gh) : FShared(std::move(sh)) {
    // SDL gives a negative index on failure; the first display is used then.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(FShared->Window));
    SDL_DisplayMode dm{};
    if (SDL_GetDesktopDisplayMode(display, &dm) == 0)
      FDesktop = {uint32_t(dm.w), uint32_t(dm.h), uint32_t(dm.refresh_rate), Format::X8R8G8B8};
    else
      FDesktop = {gw, gh, 60, Format::X8R8G8B8};
    // Two modes are the same only if size and refresh rate all match, so one size can be listed at
    // several rates. The game's size is added first and gets index 0.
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
    // Capped at kMaxStages because the device keeps stage states for that many stages only.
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
    // Only textures need the framebuffer probe. It comes after TextureFormatGL has accepted the
    // format, which RenderableFormat relies on.
    if ((usage & kUsageRenderTarget) && type == ResourceType::Texture)
      return RenderableFormat(fmt) ? kOk : kNotAvailable;
    return kOk;
  }
  int32_t CheckDepthStencilMatch(Format, Format, Format depthFmt) override {
    return DepthFormatGL(depthFmt) ? kOk : kNotAvailable;
  }
  int32_t CheckDeviceMultiSampleType(Format, bool, uint32_t samples) override {
    // A power of two shares no bit with the number below it: 4 & 3 is 0 and passes, 6 & 5 is 4 and
    // fails. Counts of 0 and 1 are refused too.
    const bool pow2 = samples >= 2 && (samples & (samples - 1)) == 0;
    return pow2 && samples <= FMaxSamples ? kOk : kNotAvailable;
  }
  int32_t CreateDevice(SDL_Window* focus, uint32_t, const PresentParams& params,
                       std::shared_ptr<Device>& out) override {
    // FDevice is a weak reference, so the adapter does not keep the device alive, and a new one
    // can be made once the last owner lets go.
    if (auto existing = FDevice.lock()) return kInvalidCall;  // one device per context
    if (focus && focus != FShared->Window) return kInvalidCall;
    auto dev = std::make_shared<GLDevice>(FShared, FCaps);
    dev->MaxSamples = FMaxSamples;
    // On failure the half-built device is dropped, and out and FDevice stay as they were, so the
    // caller may try again with other parameters.
    if (const int32_t hr = dev->Init(params)) return hr;
    FDevice = dev;
    out = dev;
    return kOk;
  }

 private:
  // Finds out by trial: attaches a 4 x 4 texture of the format to a framebuffer and asks the
  // driver whether it is complete. The answer is kept per format, so each is tried once.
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
    // The old bindings return before the deletes, since deleting a bound object would reset its
    // binding to 0.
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
  // SDL reads these attributes when it creates the context, so they must be set before that.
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
  // libepoxy gives the version as major * 10 + minor, so 21 is 2.1. Framebuffer objects are core
  // from 3.0; an older driver passes only with the extension. Both queries need the context made
  // current above.
  if (epoxy_gl_version() < 21 ||
      (epoxy_gl_version() < 30 && !epoxy_has_gl_extension("GL_ARB_framebuffer_object"))) {
    Error = std::string("the OpenGL driver offers only version ") +
            reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return nullptr;
  }
  return std::make_shared<GLApi>(sh, GameWidth, GameHeight);
}

}  // namespace rdev
