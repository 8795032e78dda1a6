// The GL device's state: render states, transforms, lights, material and
// clip planes, kept as Direct3D holds them and sent to GL at the next draw.
#include <algorithm>

#include "RenderDeviceGLDevice.h"

namespace rdev::gl {

namespace {

// Direct3D numbers its comparisons from 1, so 4 gives GL_LEQUAL; slot 0 and anything past 8 let
// everything pass.
GLenum CmpGL(uint32_t c) {
  static const GLenum t[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                             GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c < 9 ? t[c] : GL_ALWAYS;
}

// Indexed by Direct3D's blend factor: 5 and 6 give the usual source alpha and one minus source
// alpha. Slot 0 and values past the table become GL_ONE.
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

// The names cross over: Direct3D's saturating increment, 4, is GL_INCR, and its wrapping one, 7,
// is GL_INCR_WRAP. Values outside the table keep the stencil.
GLenum StencilOpGL(uint32_t o) {
  static const GLenum t[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                             GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return o < 9 ? t[o] : GL_KEEP;
}

// Any nonzero value switches on, so a masked bit can be passed as it is.
void EnableGL(GLenum Cap, uint32_t On) {
  On ? glEnable(Cap) : glDisable(Cap);
}

// No transpose is needed: Direct3D's rows with row vectors have the same memory layout as GL's
// columns with column vectors. It replaces the matrix of the current mode, which the caller must
// have chosen.
void LoadMatrix(const d3dx::Matrix& m) {
  glLoadMatrixf(&m.m[0][0]);
}

}  // namespace

int32_t GLDevice::SetViewport(const Viewport& vp) {
  FViewport = vp;
  glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
  glDepthRange(vp.MinZ, vp.MaxZ);
  // The half-pixel shift in GLProjection depends on the viewport's size.
  FDirty |= kDirtyProjection;
  return kOk;
}

int32_t GLDevice::SetTransform(TransformKind kind, const d3dx::Matrix& m) {
  switch (kind) {
    case TransformKind::World:
      FWorld = m;
      FDirty |= kDirtyModelView;
      break;
    case TransformKind::View:
      FView = m;
      // GL turns lights and clip planes into eye space when they are specified, so a new view
      // makes those already sent stale. A new world matrix does not, as they are given in world
      // space.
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

int32_t GLDevice::SetRenderState(RS state, uint32_t value) {
  const auto i = static_cast<uint32_t>(state);
  if (i >= kRenderStateCount) return kInvalidCall;
  // Stored before it is applied, because states that GL takes together are read back from FRS, not
  // from the argument.
  FRS[i] = value;
  ApplyRenderState(state, value);
  return kOk;
}

int32_t GLDevice::SetLight(uint32_t index, const Light& light) {
  if (index >= FLights.size()) return kInvalidCall;
  FLights[index] = light;
  // Only marked here: the light must be sent with the view matrix loaded, which Flush arranges.
  FDirty |= kDirtyLights;
  return kOk;
}

int32_t GLDevice::LightEnable(uint32_t index, bool enable) {
  if (index >= FLightOn.size()) return kInvalidCall;
  FLightOn[index] = enable;
  enable ? glEnable(GL_LIGHT0 + index) : glDisable(GL_LIGHT0 + index);
  // SendLights skips lights that are off, so one that was changed while off has still to be sent
  // when it is turned on.
  FDirty |= kDirtyLights;
  return kOk;
}

int32_t GLDevice::SetMaterial(const Material& m) {
  FMaterial = m;
  FDirty |= kDirtyMaterial;
  return kOk;
}

int32_t GLDevice::SetClipPlane(uint32_t index, const d3dx::Plane& plane) {
  // Bounded both by what the device reports and by the array. This only stores the equation;
  // RS::ClipPlaneEnable decides which planes cut.
  if (index >= FCaps.MaxUserClipPlanes || index >= FClipPlanes.size()) return kInvalidCall;
  FClipPlanes[index] = plane;
  FDirty |= kDirtyClip;
  return kOk;
}

// The groups are asked in turn and the first to know the state ends the search. What none claims
// goes to the lighting group, which ignores a state it does not know.
void GLDevice::ApplyRenderState(RS state, uint32_t v) {
  if (ApplyDepthAndAlphaTest(state, v) || ApplyBlending(state, v) || ApplyRasterState(state, v) ||
      ApplyStencilState(state, v))
    return;
  ApplyLightingState(state, v);
}

bool GLDevice::ApplyDepthAndAlphaTest(RS state, uint32_t v) {
  switch (state) {
    case RS::ZEnable:
      EnableGL(GL_DEPTH_TEST, v);
      return true;
    case RS::ZWriteEnable:
      glDepthMask(v ? GL_TRUE : GL_FALSE);
      return true;
    case RS::ZFunc:
      glDepthFunc(CmpGL(v));
      return true;
    case RS::AlphaTestEnable:
      EnableGL(GL_ALPHA_TEST, v);
      return true;
    case RS::AlphaRef:
    case RS::AlphaFunc:
      // GL takes function and reference in one call, so a change of either sends both. The
      // reference is scaled from a byte: 128 becomes about 0.5.
      glAlphaFunc(CmpGL(FRS[uint32_t(RS::AlphaFunc)]), (FRS[uint32_t(RS::AlphaRef)] & 255) / 255.0f);
      return true;
    default:
      return false;
  }
}

bool GLDevice::ApplyBlending(RS state, uint32_t v) {
  switch (state) {
    case RS::SrcBlend:
    case RS::DestBlend:
      // Both factors go in one call, so the one not being changed comes from FRS.
      glBlendFunc(BlendGL(FRS[uint32_t(RS::SrcBlend)]), BlendGL(FRS[uint32_t(RS::DestBlend)]));
      return true;
    case RS::AlphaBlendEnable:
      EnableGL(GL_BLEND, v);
      return true;
    default:
      return false;
  }
}

// How triangles become pixels: fill, shading, culling, dither and the user
// clip planes.
bool GLDevice::ApplyRasterState(RS state, uint32_t v) {
  switch (state) {
    case RS::FillMode:
      glPolygonMode(GL_FRONT_AND_BACK, v == kFillPoint ? GL_POINT : v == kFillWireframe ? GL_LINE : GL_FILL);
      return true;
    case RS::ShadeMode:
      glShadeModel(v == kShadeFlat ? GL_FLAT : GL_SMOOTH);
      return true;
    case RS::CullMode:
      // Rows run top-down in every target, so Direct3D's screen winding is
      // GL's reversed: Direct3D clockwise is GL counter-clockwise.
      if (v == kCullNone) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        // With that winding GL's front faces are Direct3D's clockwise ones, so culling
        // counter-clockwise removes the back. Every other value that is not kCullNone removes the
        // front.
        glCullFace(v == kCullCCW ? GL_BACK : GL_FRONT);
      }
      return true;
    case RS::DitherEnable:
      EnableGL(GL_DITHER, v);
      return true;
    case RS::ClipPlaneEnable:
      // One bit for each plane: 5 turns on planes 0 and 2 and turns the others off.
      for (uint32_t i = 0; i < FCaps.MaxUserClipPlanes && i < 8; ++i)
        EnableGL(GL_CLIP_PLANE0 + i, v & (1u << i));
      return true;
    default:
      return false;
  }
}

bool GLDevice::ApplyStencilState(RS state, uint32_t v) {
  switch (state) {
    case RS::StencilEnable:
      EnableGL(GL_STENCIL_TEST, v);
      return true;
    case RS::StencilFail:
    case RS::StencilZFail:
    case RS::StencilPass:
      // One GL call covers the three outcomes, so each change sends all of them again from FRS.
      glStencilOp(StencilOpGL(FRS[uint32_t(RS::StencilFail)]), StencilOpGL(FRS[uint32_t(RS::StencilZFail)]),
                  StencilOpGL(FRS[uint32_t(RS::StencilPass)]));
      return true;
    case RS::StencilFunc:
    case RS::StencilRef:
    case RS::StencilMask:
      glStencilFunc(CmpGL(FRS[uint32_t(RS::StencilFunc)]), GLint(FRS[uint32_t(RS::StencilRef)]),
                    FRS[uint32_t(RS::StencilMask)]);
      return true;
    case RS::StencilWriteMask:
      glStencilMask(v);
      return true;
    default:
      return false;
  }
}

// Lighting and what the next draw reads from the states: the material and
// its sources, specular and the texture factor are sent with the draw.
void GLDevice::ApplyLightingState(RS state, uint32_t v) {
  switch (state) {
    case RS::Lighting:
      EnableGL(GL_LIGHTING, v);
      // Vertex colours feed the material only while lighting is on, so SendMaterial has to decide
      // again.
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
      EnableGL(GL_NORMALIZE, v);
      break;
    case RS::SpecularEnable:
    case RS::ColorVertex:
    case RS::DiffuseMaterialSource:
    case RS::SpecularMaterialSource:
    case RS::AmbientMaterialSource:
    case RS::EmissiveMaterialSource:
      FDirty |= kDirtyMaterial;
      break;
    case RS::TextureFactor:
      FDirty |= kDirtyStages;
      break;
    default:
      break;
  }
}

// Points are row vectors, so fix acts after the projection, and its last row is multiplied by w.
d3dx::Matrix GLDevice::GLProjection() const {
  d3dx::Matrix fix{};
  fix.m[0][0] = 1;
  fix.m[1][1] = -1;
  fix.m[2][2] = 2;
  // With the 2 above this makes depth 2z - w: after the divide, 0 becomes -1, 0.5 becomes 0 and 1
  // stays 1.
  fix.m[3][2] = -1;
  fix.m[3][3] = 1;
  // The clip range is 2 wide, so 1 / Width is half a pixel: 1/640 across 640 pixels. An empty
  // viewport gets no shift, which avoids dividing by zero.
  fix.m[3][0] = FViewport.Width ? 1.0f / float(FViewport.Width) : 0;
  fix.m[3][1] = FViewport.Height ? 1.0f / float(FViewport.Height) : 0;
  return d3dx::MatrixMultiply(FProjection, fix);
}

// Called by each draw before its arrays are used; it sends what the setters only marked. FDirty
// starts with every bit set, so the first draw sends it all.
void GLDevice::Flush() {
  // Something outside the stage code has changed a binding, so the record of the units no longer
  // holds and must be dropped before SendStages compares against it.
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
          // GL transforms the equation by the modelview matrix of this moment, which is why the
          // view is loaded first. Both APIs keep the side where the equation is not negative.
          const GLdouble eq[4] = {FClipPlanes[i].A, FClipPlanes[i].B, FClipPlanes[i].C, FClipPlanes[i].D};
          glClipPlane(GL_CLIP_PLANE0 + i, eq);
        }
    }
    // Loaded even when only lights or planes changed, because sending them left the bare view
    // matrix in place.
    LoadMatrix(d3dx::MatrixMultiply(FWorld, FView));
  }
  if (FDirty & kDirtyMaterial) SendMaterial();
  if (FDirty & kDirtyStages) SendStages();
  FDirty = 0;
}

// Expects the view matrix alone as modelview, since GL transforms positions and spot directions as
// they are given.
void GLDevice::SendLights() {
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
      // With w = 0 GL reads the position as the direction towards the light, the reverse of
      // Direct3D's: light shining along (0, -1, 0) is sent as (0, 1, 0, 0).
      const GLfloat p[4] = {-l.Direction.X, -l.Direction.Y, -l.Direction.Z, 0};
      glLightfv(id, GL_POSITION, p);
      // 180 means no cone. It is sent each time because this slot may have held a spot light
      // before, as may the attenuation below.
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
        // Phi is the whole cone in radians, while GL wants half of it in degrees, at most 90 for a
        // cone: a Phi of pi / 2 gives 45.
        glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 180.0f / d3dx::kPi, 0.0f, 90.0f));
        // GL has no inner cone. A Theta smaller than Phi is rendered as a mild fade towards the
        // edge, otherwise the cone is evenly lit.
        glLightf(id, GL_SPOT_EXPONENT, l.Phi > l.Theta ? 1.0f : 0.0f);
      } else {
        glLightf(id, GL_SPOT_CUTOFF, 180);
      }
    }
  }
}

void GLDevice::SendMaterial() {
  GLfloat c[4];
  ColorGL(FMaterial.Diffuse, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
  ColorGL(FMaterial.Ambient, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  ColorGL(FMaterial.Emissive, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  const bool specOn = FRS[uint32_t(RS::SpecularEnable)] != 0;
  // Specular is switched off by sending black, which makes its term zero whatever the lights hold.
  ColorGL(specOn ? FMaterial.Specular : ColorValue{0, 0, 0, 0}, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
  // GL accepts a shininess from 0 to 128 only and rejects anything else with an error.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(FMaterial.Power, 0.0f, 128.0f));
  // Vertex colours as material sources (only one can track in GL).
  const bool vertexColor =
      FRS[uint32_t(RS::Lighting)] && FRS[uint32_t(RS::ColorVertex)] && (FFvf & kFvfDiffuse);
  const bool diff = FRS[uint32_t(RS::DiffuseMaterialSource)] == kMcsColor1;
  const bool amb = FRS[uint32_t(RS::AmbientMaterialSource)] == kMcsColor1;
  if (vertexColor && (diff || amb)) {
    // The tracked parameter is chosen before tracking is enabled, since enabling at once copies
    // the current colour into whatever is selected then.
    glColorMaterial(GL_FRONT_AND_BACK, diff && amb ? GL_AMBIENT_AND_DIFFUSE : diff ? GL_DIFFUSE : GL_AMBIENT);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisable(GL_COLOR_MATERIAL);
  }
}

}  // namespace rdev::gl
