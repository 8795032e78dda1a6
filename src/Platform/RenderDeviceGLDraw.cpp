// The GL device's vertex buffers and draw calls: vertex arrays over the
// buffer's memory, one GL draw per Direct3D draw.
#include <algorithm>
#include <cstring>

#include "RenderDeviceGLDevice.h"

namespace rdev::gl {

namespace {

// Turns a primitive count into the vertex count GL wants: 10 triangles take 30 vertices as a list
// but 12 as a strip or fan, where each one after the first adds a single vertex. An unlisted type
// gives a count of 0, so nothing is drawn.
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

}  // namespace

// A null buffer is accepted and clears the stream, after which DrawPrimitive refuses to draw. A
// buffer of another class is refused and the old stream stays.
int32_t GLDevice::SetStreamSource(const std::shared_ptr<VertexBuffer>& vb, uint32_t stride) {
  auto b = std::dynamic_pointer_cast<MemoryVertexBuffer>(vb);
  if (vb && !b) return kInvalidCall;
  FStream = b;
  FStride = stride;
  // DrawPrimitive compares only format and address, so a new stride over the same memory has to
  // force the pointers to be set again.
  FArraysFvf = ~0u;
  return kOk;
}

int32_t GLDevice::SetVertexShader(uint32_t fvf) {
  if (FvfStride(fvf) == 0) return kInvalidCall;
  FFvf = fvf;
  // SendMaterial looks in the format for a diffuse colour when it decides whether vertex colours
  // feed the material.
  FDirty |= kDirtyMaterial;
  return kOk;
}

int32_t GLDevice::DrawPrimitive(Primitive type, uint32_t startVertex, uint32_t primCount) {
  if (!FStream || !FInScene || FFvf == 0) return kInvalidCall;
  GLsizei count = 0;
  const GLenum mode = PrimitiveGL(type, primCount, count);
  // Checked before WhiteDiffuse reads the vertices: start 4 with 6 vertices of 24 bytes needs a
  // buffer of at least 240 bytes.
  if (size_t(startVertex + count) * FStride > FStream->GetLength()) return kInvalidCall;
  // Has to precede Flush, since a change here marks the stages that Flush then sends.
  NoteDiffuse(WhiteDiffuse(FStream->Data(), startVertex, count));
  Flush();
  if (FArraysFvf != FFvf || FArraysBase != FStream->Data()) SetArrays(FStream->Data(), FStride);
  glDrawArrays(mode, GLint(startVertex), count);
  return kOk;
}

int32_t GLDevice::DrawIndexedPrimitiveUP(Primitive type, uint32_t, uint32_t, uint32_t primCount,
                                         const uint16_t* indices, const void* vertices, uint32_t stride) {
  if (!indices || !vertices || !FInScene || FFvf == 0) return kInvalidCall;
  GLsizei count = 0;
  const GLenum mode = PrimitiveGL(type, primCount, count);
  // Here count is a number of indices, not of consecutive vertices, so the scan for white does not
  // apply.
  NoteDiffuse(false);
  Flush();
  SetArrays(static_cast<const uint8_t*>(vertices), stride);
  glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
  FArraysFvf = ~0u;  // the pointers name the caller's memory
  return kOk;
}

int32_t GLDevice::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                                     std::shared_ptr<VertexBuffer>& out) {
  if (length == 0) return kInvalidCall;
  auto vb = std::make_shared<MemoryVertexBuffer>(length, fvf, pool);
  if (pool == Pool::Default) FDefaultPool.push_back(vb);
  out = vb;
  return kOk;
}

bool GLDevice::WhiteDiffuse(const uint8_t* base, uint32_t first, GLsizei count) const {
  if (!(FFvf & kFvfDiffuse) || FRS[uint32_t(RS::Lighting)]) return false;
  // The colour follows the position at byte 12, or sits at byte 24 when a normal lies between.
  const uint32_t offset = 12 + ((FFvf & kFvfNormal) ? 12 : 0);
  for (GLsizei v = 0; v < count; ++v) {
    uint32_t c;
    std::memcpy(&c, base + size_t(first + uint32_t(v)) * FStride + offset, 4);
    if (c != 0xFFFFFFFFu) return false;
  }
  return true;
}

void GLDevice::SetArrays(const uint8_t* base, uint32_t stride) {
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
    // A colour 0xAARRGGBB lies in little-endian memory as B, G, R, A, the order GL_BGRA reads.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, st, p);
    p += 4;
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
  }
  // Specular is not handed to GL, but its 4 bytes must be stepped over to reach the texture
  // coordinates.
  if (fvf & kFvfSpecular) p += 4;
  const uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
  const uint32_t units = std::min<uint32_t>(FCaps.MaxTextureBlendStages, kMaxStages);
  for (uint32_t i = 0; i < units; ++i) {
    glClientActiveTexture(GL_TEXTURE0 + i);
    // The low half picks the coordinate set. Sets are pairs of floats, so set 1 starts 8 bytes
    // after set 0.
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

}  // namespace rdev::gl
