// The GL device's texture stages: Direct3D's stage states as GL's
// fixed-function texture environment, sent only where they changed.
#include <algorithm>

#include "RenderDeviceGLDevice.h"

namespace rdev::gl {

namespace {

// Only the low four bits choose the source; modifier bits above them are dropped.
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

}  // namespace

int32_t GLDevice::SetTextureStageState(uint32_t stage, TSS type, uint32_t value) {
  const auto t = static_cast<uint32_t>(type);
  if (stage >= kMaxStages || t >= kStageStateCount) return kInvalidCall;
  // Setting the same value again leaves the stages unmarked, so the next draw need not walk them.
  if (FTSS[stage][t] == value) return kOk;
  FTSS[stage][t] = value;
  FDirty |= kDirtyStages;
  return kOk;
}

// Null empties the stage, while a texture of another class is refused and the old one stays. The
// device shares ownership, so a texture stays alive while it is set.
int32_t GLDevice::SetTexture(uint32_t stage, const std::shared_ptr<Texture>& tex) {
  if (stage >= kMaxStages) return kInvalidCall;
  auto t = std::dynamic_pointer_cast<GLTexture>(tex);
  if (tex && !t) return kInvalidCall;
  if (FTextures[stage] == t) return kOk;
  FTextures[stage] = std::move(t);
  FDirty |= kDirtyStages;
  return kOk;
}

// Works on whatever texture is bound to the active unit, so the caller must select that unit
// first; cached has to be that same texture's field.
void GLDevice::SetTexParam(GLenum name, GLint value, GLint& cached) {
  if (cached != value) {
    glTexParameteri(GL_TEXTURE_2D, name, value);
    cached = value;
  }
}

// On the first unit GL_PREVIOUS is the vertex colour. With opaque white there, texture times
// colour is the texture itself, so the select can share the combiner that coloured sprites use.
// Colour and alpha are replaced independently.
GLDevice::CombinerGL GLDevice::FirstStageCombiner(uint32_t Op, uint32_t A1, uint32_t A2) const {
  if (FWhiteDiffuse && Op == kTopSelectArg1 && A1 == kTaTexture)
    return CombinerFor(kTopModulate, kTaTexture, kTaCurrent);
  return CombinerFor(Op, A1, A2);
}

// Walks the units in order and compares each with its record in FUnits. The "not known" values
// there match no wanted state, so after ForgetUnits the tests below send everything.
void GLDevice::SendStages() {
  const uint32_t units = std::min<uint32_t>(FCaps.MaxTextureBlendStages, kMaxStages);
  bool on = true;
  const uint32_t f = FRS[uint32_t(RS::TextureFactor)];
  // The factor is 0xAARRGGBB and GL wants R, G, B, A: 0x80FF4000 becomes about 1.0, 0.25, 0.0,
  // 0.5.
  const std::array<GLfloat, 4> factor = {((f >> 16) & 255) / 255.0f, ((f >> 8) & 255) / 255.0f,
                                         (f & 255) / 255.0f, (f >> 24) / 255.0f};
  for (uint32_t i = 0; i < units; ++i) {
    const auto& s = FTSS[i];
    UnitGL& u = FUnits[i];
    // The first disabled stage ends the chain: once false, this stays false for all later units.
    on = on && s[uint32_t(TSS::ColorOp)] != kTopDisable;
    // An untextured stage that modulates white into the current colour
    // changes nothing: leave its unit off (GL passes the colour through).
    const bool identity =
        !FTextures[i] && s[uint32_t(TSS::ColorOp)] == kTopModulate &&
        s[uint32_t(TSS::ColorArg1)] == kTaTexture && s[uint32_t(TSS::ColorArg2)] == kTaCurrent &&
        (s[uint32_t(TSS::AlphaOp)] == kTopDisable ||
         (s[uint32_t(TSS::AlphaOp)] == kTopModulate && s[uint32_t(TSS::AlphaArg1)] == kTaTexture &&
          s[uint32_t(TSS::AlphaArg2)] == kTaCurrent));
    // The unit's environment record is left alone here, since nothing is sent for it; when the
    // unit comes back on, only the differences go out.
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
      // A texture with one level ignores MipFilter, because a mipmap filter in GL asks for a
      // complete chain of levels.
      const uint32_t mip = t->GetLevelCount() > 1 ? s[uint32_t(TSS::MipFilter)] : kTexfNone;
      GLint minf = linMin ? GL_LINEAR : GL_NEAREST;
      // In GL's names the first word is the filter within a level and the last the choice between
      // levels: linear with point mips is GL_LINEAR_MIPMAP_NEAREST.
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
        // When the texture was already bound, nothing above has made this unit active, and the
        // parameters would land on another texture.
        SelectUnit(i);
        SetTexParam(GL_TEXTURE_MIN_FILTER, minf, t->FMin);
        SetTexParam(GL_TEXTURE_MAG_FILTER, magf, t->FMag);
        SetTexParam(GL_TEXTURE_WRAP_S, wrapS, t->FWrapS);
        SetTexParam(GL_TEXTURE_WRAP_T, wrapT, t->FWrapT);
      }
    }
    if (!u.EnvKnown) SelectUnit(i), glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Direct3D has one factor for the device, GL one per unit, so each unit in use gets its own
    // copy.
    if (!u.EnvKnown || u.Factor != factor) {
      SelectUnit(i);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor.data());
      u.Factor = factor;
    }
    // Only the first stage may trade its select for a modulate; on later units GL_PREVIOUS is the
    // result of the stage before, not the vertex colour.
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
    // Set only after both combiners are sent: set earlier, it would make the alpha half skip its
    // operands and trust a record never sent.
    u.EnvKnown = true;
  }
  // Unit 0 is left active, so a bind made elsewhere without selecting a unit lands there.
  SelectUnit(0);
}

// Starts from a plain modulate with scale 1 and changes only what the operation needs. Modulate2x
// of 0.5 and 0.8 gives 0.8, so a half-bright argument is neutral.
GLDevice::CombinerGL GLDevice::CombinerFor(uint32_t op, uint32_t a1, uint32_t a2) {
  CombinerGL c{GL_MODULATE, ArgGL(a1), ArgGL(a2), 1};
  switch (op) {
    case kTopSelectArg1:
      c.Mode = GL_REPLACE;
      break;
    case kTopSelectArg2:
      // GL_REPLACE reads only the first source, so the second argument is moved into its place.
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
      // Any operation not listed above also ends here and hands on the previous result.
      c.Mode = GL_REPLACE, c.First = GL_PREVIOUS;
      break;  // alpha disabled under a colour op: pass on
  }
  return c;
}

// Sends one half of the active unit's combiner, colour or alpha; the caller selects the unit and
// then updates its record, because the comparison needs the old one.
void GLDevice::SendCombiner(const CombinerGL& c, const CombinerGL& Was, bool Known, bool alpha) {
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum src0 = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, src1 = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
  const GLenum opnd0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB,
               opnd1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
  const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  const GLint operand = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
  if (!Known || c.Mode != Was.Mode) glTexEnvi(GL_TEXTURE_ENV, combine, c.Mode);
  if (!Known || c.First != Was.First) glTexEnvi(GL_TEXTURE_ENV, src0, GLint(c.First));
  if (!Known || c.Second != Was.Second) glTexEnvi(GL_TEXTURE_ENV, src1, GLint(c.Second));
  // The operands depend only on which half this is, so once sent they never differ and need no
  // field in CombinerGL.
  if (!Known) {
    glTexEnvi(GL_TEXTURE_ENV, opnd0, operand);
    glTexEnvi(GL_TEXTURE_ENV, opnd1, operand);
  }
  if (!Known || c.Scale != Was.Scale) glTexEnvf(GL_TEXTURE_ENV, scale, c.Scale);
}

}  // namespace rdev::gl
