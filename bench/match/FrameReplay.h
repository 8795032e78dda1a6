// A frame's draw calls captured on the recording back end (vertices,
// textures, matrices, viewport and states) and replayed by raw GL, sending
// only the state that changes from one draw to the next: the raw side of
// the match's drawing benchmarks.
#pragma once
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "D3DXMath.h"
#include "RenderDeviceRecording.h"
#include "SoftwareBlit.h"
#include "UGGraphicsDevice.h"

namespace benchreplay {

using Drawn = rdev::RecordingDevice::DrawnPrimitive;

// One draw of the pass as raw GL replays it.
struct RawDraw {
  GLenum Mode;
  // Vertices in this draw, not primitives, since glDrawArrays counts vertices.
  GLsizei Count;
  uint32_t Fvf, Stride;
  // Where this draw's bytes begin in CapturedFrame::Vertices, which holds every draw's vertices
  // end to end.
  size_t Offset;
  int32_t Texture;  // into the texture table; -1 none
  // ModelView is already World times View. View is kept beside it because the light is placed in
  // view space. Projection is already in GL's form, so the replay loads it as it is.
  d3dx::Matrix ModelView, View, Projection;
  rdev::Viewport Vp;
  // Raw render state values, indexed by rdev::RS.
  std::array<uint32_t, rdev::kRenderStateCount> States;
  rdev::Material Mat;
  rdev::Light Light0;
  bool Light0On;
  uint32_t ColorOp, ColorArg1;
};

// Everything the replay needs from one frame, held without reference to the device that recorded
// it. The draws find their data by position, through Offset into Vertices and Texture into
// Pictures, so neither vector may be reordered or trimmed once the draws are filled in.
struct CapturedFrame {
  std::vector<uint8_t> Vertices;
  std::vector<RawDraw> Draws;
  // Each texture drawn with, as 32-bit ARGB rows.
  struct Picture {
    uint32_t W, H;
    // W * H values with no padding between rows, so pixel (x, y) is at y * W + x.
    std::vector<uint32_t> Pixels;
  };
  std::vector<Picture> Pictures;
  // What the recorder counted during the captured Draw alone.
  double DrawCalls = 0, StateCalls = 0;
};

// The layout decides how many bytes a pixel takes when CaptureFrame reads the texture. A format
// without a case of its own is read as A8R8G8B8, 4 bytes a pixel.
inline softblit::PixelLayout LayoutOf(rdev::Format F) {
  switch (F) {
    case rdev::Format::A4R4G4B4:
      return softblit::PixelLayout::A4R4G4B4;
    case rdev::Format::A1R5G5B5:
      return softblit::PixelLayout::A1R5G5B5;
    case rdev::Format::X8R8G8B8:
      return softblit::PixelLayout::X8R8G8B8;
    case rdev::Format::X1R5G5B5:
      return softblit::PixelLayout::X1R5G5B5;
    case rdev::Format::R5G6B5:
      return softblit::PixelLayout::R5G6B5;
    default:
      return softblit::PixelLayout::A8R8G8B8;
  }
}

// Anything not listed, triangle lists included, is drawn as GL_TRIANGLES.
inline GLenum ModeOf(rdev::Primitive P) {
  switch (P) {
    case rdev::Primitive::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case rdev::Primitive::TriangleFan:
      return GL_TRIANGLE_FAN;
    case rdev::Primitive::LineList:
      return GL_LINES;
    case rdev::Primitive::LineStrip:
      return GL_LINE_STRIP;
    case rdev::Primitive::PointList:
      return GL_POINTS;
    default:
      return GL_TRIANGLES;
  }
}

// Draw's calls on the recording back end Rec under Dev, for one frame as
// Draw draws it (drawn once before, to warm buffers and states).
inline CapturedFrame CaptureFrame(rdev::RecordingDevice& rec, TGGraphicsDevice& dev,
                                  const std::function<void()>& Draw) {
  CapturedFrame out;
  // The warming frame. Draw runs twice in all, so it must draw the same thing each time for the
  // capture to stand for a steady frame.
  dev.BeginFrame();
  Draw();
  dev.EndFrame();
  dev.BeginFrame();
  // Cleared after BeginFrame so that the calls BeginFrame makes are left out. KeepVertices has to
  // be on before Draw runs, because the vertex bytes are copied from the recorded draws below.
  rec.ClearLog();
  rec.KeepVertices = true;
  rec.Drawn.clear();
  Draw();
  // Counted before EndFrame, so what EndFrame sends is left out too.
  out.DrawCalls = double(rec.Count(rdev::Call::DrawPrimitive) + rec.Count(rdev::Call::DrawIndexedPrimitive));
  out.StateCalls = double(rec.StateCalls());
  std::map<const rdev::Texture*, int32_t> index;
  for (const Drawn& d : rec.Drawn) {
    RawDraw r{};
    r.Mode = ModeOf(d.Type);
    r.Stride = d.Stride;
    // The recorded bytes divided by the size of one vertex: 144 bytes at a stride of 36 make 4
    // vertices. The replay uses no index buffer, so the vertices are taken to be in drawing order.
    r.Count = GLsizei(d.Vertices.size() / d.Stride);
    r.Fvf = d.Fvf;
    r.Offset = out.Vertices.size();
    out.Vertices.insert(out.Vertices.end(), d.Vertices.begin(), d.Vertices.end());
    r.Texture = -1;
    if (d.Texture0) {
      // The next free picture number is offered for the texture. If the texture was seen before,
      // emplace keeps the old number and fresh is false, so each texture is converted once however
      // many draws share it. The pixels are read after Draw has finished, so they show the texture
      // as the frame left it.
      auto [it, fresh] = index.emplace(d.Texture0.get(), int32_t(out.Pictures.size()));
      if (fresh) {
        rdev::SurfaceDesc desc;
        d.Texture0->GetLevelDesc(0, desc);
        rdev::LockedRect lr;
        d.Texture0->LockRect(0, lr, nullptr, 0);
        const softblit::PixelLayout layout = LayoutOf(desc.Fmt);
        const softblit::ChannelMasks masks = softblit::MasksOf(layout);
        const int32_t bytes = softblit::BitsPerPixel(layout) / 8;
        CapturedFrame::Picture pic{desc.Width, desc.Height, {}};
        pic.Pixels.resize(size_t(desc.Width) * desc.Height);
        for (uint32_t y = 0; y < desc.Height; ++y)
          for (uint32_t x = 0; x < desc.Width; ++x) {
            // Rows are stepped by Pitch, which may be larger than the width times the pixel size.
            const uint8_t* p =
                static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch + size_t(x) * bytes;
            uint32_t v = 0;
            // Only the pixel's own bytes are copied over a zeroed value, so a 16-bit pixel fills
            // the low half on a little-endian machine and the masks find its channels there.
            std::memcpy(&v, p, size_t(bytes));
            pic.Pixels[size_t(y) * desc.Width + x] = softblit::ToArgb(masks, v);
          }
        d.Texture0->UnlockRect(0);
        out.Pictures.push_back(std::move(pic));
      }
      r.Texture = it->second;
    }
    // Direct3D multiplies row vectors, so World comes first. Stored row by row, such a matrix has
    // the same memory order as GL's column-vector matrix, and glLoadMatrixf takes it without a
    // transpose.
    r.ModelView = d3dx::MatrixMultiply(d.World, d.View);
    r.View = d.View;
    // Direct3D's projection made GL's, as the GL back end does: y down,
    // depth -1..1, half a pixel of shift.
    d3dx::Matrix fix{};
    // With row vectors this gives x' = x + w / Width, y' = -y + w / Height and z' = 2z - w. Depth
    // 0 becomes -w and depth w stays w. Clip space is 2 units wide, so 1 / Width is half a pixel:
    // 0.00125 for a width of 800. A viewport without size gets no shift, which avoids dividing by
    // zero.
    fix.m[0][0] = 1;
    fix.m[1][1] = -1;
    fix.m[2][2] = 2;
    fix.m[3][2] = -1;
    fix.m[3][3] = 1;
    fix.m[3][0] = d.Vp.Width ? 1.0f / float(d.Vp.Width) : 0;
    fix.m[3][1] = d.Vp.Height ? 1.0f / float(d.Vp.Height) : 0;
    // The correction is multiplied on the right so that it acts after the projection.
    r.Projection = d3dx::MatrixMultiply(d.Projection, fix);
    r.Vp = d.Vp;
    r.States = d.States;
    r.Mat = d.Mat;
    r.Light0 = d.Light0;
    r.Light0On = d.Light0On;
    r.ColorOp = d.Stage0[size_t(rdev::TSS::ColorOp)];
    r.ColorArg1 = d.Stage0[size_t(rdev::TSS::ColorArg1)];
    out.Draws.push_back(r);
  }
  dev.EndFrame();
  return out;
}

// The table is indexed by Direct3D's blend numbers, which start at 1; entry 0 only fills the gap.
// The usual alpha blend, 5 and 6, becomes GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA. Numbers from 11
// up give GL_ONE.
inline GLenum BlendFactor(uint32_t B) {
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
  return B < 11 ? t[B] : GL_ONE;
}

// The replay: every draw's vertices from client memory with its texture,
// matrices, viewport and states, each state sent only when it differs from
// the draw before.
struct RawReplay {
  // A reference, so the captured frame must outlive the replay. The constructor, Frame and the
  // destructor all need the GL context current.
  const CapturedFrame& C;
  std::vector<GLuint> Textures;
  explicit RawReplay(const CapturedFrame& F) : C(F) {
    Textures.resize(C.Pictures.size());
    glGenTextures(GLsizei(Textures.size()), Textures.data());
    for (size_t i = 0; i < Textures.size(); ++i) {
      glBindTexture(GL_TEXTURE_2D, Textures[i]);
      // Only level 0 is uploaded. GL's default minifying filter wants mipmaps, and without them
      // the texture would be incomplete and not sampled.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // GL_BGRA with the reversed packed type reads each pixel as one 32-bit value with alpha in
      // the top byte, which is the ARGB order of Pixels on either byte order.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(C.Pictures[i].W), GLsizei(C.Pictures[i].H), 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, C.Pictures[i].Pixels.data());
    }
  }
  ~RawReplay() { glDeleteTextures(GLsizei(Textures.size()), Textures.data()); }

  static void Enable(GLenum Cap, bool On) { On ? glEnable(Cap) : glDisable(Cap); }

  void Frame() const {
    // Null at the start of each frame, so the comparisons below count as changed for the first
    // draw, whatever state the context was left in.
    const RawDraw* last = nullptr;
    // With a buffer bound, GL would take the vertex pointers below as offsets into it instead of
    // addresses in client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_ALPHA_TEST);
    // Fragments whose alpha is 0 are dropped. This is set once for the whole frame and not taken
    // from the captured states.
    glAlphaFunc(GL_NOTEQUAL, 0);
    // Scaling in the model-view matrix also scales the normals; GL brings them back to unit length
    // before lighting.
    glEnable(GL_NORMALIZE);
    for (const RawDraw& d : C.Draws) {
      using rdev::RS;
      const auto st = [&](RS S) { return d.States[size_t(S)]; };
      const auto changed = [&](RS S) { return !last || last->States[size_t(S)] != d.States[size_t(S)]; };
      // Comparing bytes can at worst send an equal value again, such as 0 against -0.
      if (!last || std::memcmp(&last->Vp, &d.Vp, sizeof d.Vp) != 0) {
        glViewport(GLint(d.Vp.X), GLint(d.Vp.Y), GLsizei(d.Vp.Width), GLsizei(d.Vp.Height));
        glDepthRange(d.Vp.MinZ, d.Vp.MaxZ);
      }
      if (!last || std::memcmp(&last->Projection, &d.Projection, sizeof d.Projection) != 0) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&d.Projection.m[0][0]);
        // The matrix loads further down rely on model-view being the current mode.
        glMatrixMode(GL_MODELVIEW);
      }
      const bool lit = st(RS::Lighting) != 0;
      if (changed(RS::Lighting)) Enable(GL_LIGHTING, lit);
      if (lit && (!last || std::memcmp(&last->Light0, &d.Light0, sizeof d.Light0) != 0 ||
                  std::memcmp(&last->View, &d.View, sizeof d.View) != 0 || last->Light0On != d.Light0On)) {
        // GL transforms a light's position by the model-view matrix current at the glLightfv call.
        // The direction is in world space, so View alone must be loaded here, and a changed View
        // means the light has to be sent again.
        glLoadMatrixf(&d.View.m[0][0]);
        Enable(GL_LIGHT0, d.Light0On);
        const GLfloat dif[4] = {d.Light0.Diffuse.R, d.Light0.Diffuse.G, d.Light0.Diffuse.B, 1};
        const GLfloat spe[4] = {d.Light0.Specular.R, d.Light0.Specular.G, d.Light0.Specular.B, 1};
        const GLfloat amb[4] = {d.Light0.Ambient.R, d.Light0.Ambient.G, d.Light0.Ambient.B, 1};
        // Direct3D gives the way the light travels, GL the way towards the light, hence the signs:
        // straight down (0, -1, 0) becomes (0, 1, 0). The final 0 makes the light directional.
        const GLfloat pos[4] = {-d.Light0.Direction.X, -d.Light0.Direction.Y, -d.Light0.Direction.Z, 0};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
        glLightfv(GL_LIGHT0, GL_SPECULAR, spe);
        glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
      }
      if (lit && changed(RS::Ambient)) {
        const uint32_t v = st(RS::Ambient);
        // The colour is packed as ARGB and its alpha is ignored: 0x00804020 gives about 0.50, 0.25
        // and 0.13.
        const GLfloat a[4] = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, a);
      }
      if (lit &&
          (!last || std::memcmp(&last->Mat, &d.Mat, sizeof d.Mat) != 0 || changed(RS::SpecularEnable) ||
           last->Fvf != d.Fvf || changed(RS::ColorVertex) || changed(RS::DiffuseMaterialSource))) {
        const auto put = [](GLenum What, const rdev::ColorValue& C) {
          const GLfloat c[4] = {C.R, C.G, C.B, C.A};
          glMaterialfv(GL_FRONT_AND_BACK, What, c);
        };
        put(GL_DIFFUSE, d.Mat.Diffuse);
        put(GL_AMBIENT, d.Mat.Ambient);
        put(GL_EMISSION, d.Mat.Emissive);
        put(GL_SPECULAR, st(RS::SpecularEnable) ? d.Mat.Specular : rdev::ColorValue{0, 0, 0, 0});
        // GL rejects a shininess outside 0 to 128, so a power of 200 is sent as 128.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(std::max(d.Mat.Power, 0.0f), 128.0f));
        // Vertex colours stand in for the material's ambient and diffuse only if the state allows
        // it, the vertices carry a diffuse colour and the diffuse source is that colour. This is
        // why the vertex format is among the conditions above.
        const bool tracks = st(RS::ColorVertex) && (d.Fvf & rdev::kFvfDiffuse) &&
                            st(RS::DiffuseMaterialSource) == rdev::kMcsColor1;
        if (tracks) glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        Enable(GL_COLOR_MATERIAL, tracks);
      }
      // Sent for every draw without a comparison, because the light setup above may have left View
      // loaded in its place.
      glLoadMatrixf(&d.ModelView.m[0][0]);
      if (changed(RS::ZEnable)) Enable(GL_DEPTH_TEST, st(RS::ZEnable) != 0);
      if (changed(RS::ZWriteEnable)) glDepthMask(st(RS::ZWriteEnable) ? GL_TRUE : GL_FALSE);
      if (changed(RS::AlphaBlendEnable)) Enable(GL_BLEND, st(RS::AlphaBlendEnable) != 0);
      if (changed(RS::SrcBlend) || changed(RS::DestBlend))
        glBlendFunc(BlendFactor(st(RS::SrcBlend)), BlendFactor(st(RS::DestBlend)));
      if (changed(RS::CullMode)) {
        const uint32_t v = st(RS::CullMode);
        Enable(GL_CULL_FACE, v != rdev::kCullNone);
        // Turning y over also reverses the winding seen on screen. Direct3D's counter-clockwise
        // faces arrive clockwise, which are back faces under GL's default front face.
        if (v != rdev::kCullNone) glCullFace(v == rdev::kCullCCW ? GL_BACK : GL_FRONT);
      }
      const bool textured = d.Texture >= 0 && d.ColorOp != rdev::kTopDisable;
      if (!last || (last->Texture >= 0) != textured) Enable(GL_TEXTURE_2D, textured);
      if (textured && (!last || last->Texture != d.Texture))
        glBindTexture(GL_TEXTURE_2D, Textures[size_t(d.Texture)]);
      if (!last || last->ColorOp != d.ColorOp)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
                  d.ColorOp == rdev::kTopSelectArg1 ? GL_REPLACE : GL_MODULATE);

      const uint8_t* v = C.Vertices.data() + d.Offset;
      // Walks the vertex in Direct3D's fixed order: a position of three floats, then normal,
      // diffuse, specular and texture coordinates, each only if the format has it. With normal,
      // diffuse and one coordinate pair, the normal is at 12, the colour at 24 and the coordinates
      // at 28, for a stride of 36.
      size_t at = 12;
      glVertexPointer(3, GL_FLOAT, GLsizei(d.Stride), v);
      const bool normal = d.Fvf & rdev::kFvfNormal;
      EnableArray(GL_NORMAL_ARRAY, normal);
      if (normal) {
        glNormalPointer(GL_FLOAT, GLsizei(d.Stride), v + at);
        at += 12;
      }
      const bool colour = d.Fvf & rdev::kFvfDiffuse;
      colour ? glEnableClientState(GL_COLOR_ARRAY) : glDisableClientState(GL_COLOR_ARRAY);
      if (colour) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(d.Stride), v + at);
        at += 4;
      } else {
        // The current colour is undefined after a draw that used a colour array, so white is set
        // again; it leaves a modulated texture unchanged.
        glColor4f(1, 1, 1, 1);
      }
      // The specular colour is not sent, but its 4 bytes must be stepped over to reach the texture
      // coordinates.
      if (d.Fvf & rdev::kFvfSpecular) at += 4;
      const bool uv = (d.Fvf & rdev::kFvfTexCountMask) != 0;
      uv ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      // Only the first coordinate set is used, as two floats.
      if (uv) glTexCoordPointer(2, GL_FLOAT, GLsizei(d.Stride), v + at);
      glDrawArrays(d.Mode, 0, d.Count);
      last = &d;
    }
    // The optional arrays are switched off so that later drawing does not read through these
    // pointers. The vertex array and the last draw's other states stay as they are.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  static void EnableArray(GLenum Array, bool On) {
    On ? glEnableClientState(Array) : glDisableClientState(Array);
  }
};

}  // namespace benchreplay
