#include "UGFont.h"

#include <algorithm>
#include <cmath>

#include "UGGraphicsDevice.h"
#include "UGUtils.h"

using UGUtils::RaiseError;

namespace {

// A font element names a kind of font; "Font" alone is no font that draws.
std::unique_ptr<TGResource> CreateAbstractFont(const TGResContextRec&, const IGXMLNodePtr&) {
  RaiseError("TGFont.CreateFromXML", "\"Font\" is not a font kind: use \"ImageFont\" or \"SysFont\"");
}

// The layout of the device's dynamic buffer: XYZ | DIFFUSE | TEX1.
struct TGlyphVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

}  // namespace

const TGResourceClass TGFont::Class{"Font", &TGResource::Class, &CreateAbstractFont};
const TGResourceClass TGSysFont::Class{"SysFont", &TGFont::Class, &CreateResourceFromXML<TGSysFont>};

namespace UGFont {

bool ImageFontFiltering = false;

}  // namespace UGFont

// ------------------------------------------------------------ TGFont

uint32_t TGFont::ColorOf(const TGColorArray& Colors, size_t I) {
  if (Colors.empty()) return 0xFFFFFFFFu;
  return Colors[std::min(I, Colors.size() - 1)];
}

void TGFont::DrawText(const std::string& Text, uint32_t Color, double X, double Y) {
  DrawAligned(Text, TGColorArray{Color}, X, Y, 0, 0, 1);
}

void TGFont::DrawCentered(const std::string& Text, uint32_t Color, double X, double Y, bool Round) {
  double w = 0, h = 0;
  TextExtent(Text, w, h);
  double x = X - w / 2, y = Y - h / 2;
  if (Round) {
    x = double(UGUtils::Round(x));
    y = double(UGUtils::Round(y));
  }
  Draw(Text, TGColorArray{Color}, x, y, 1);
}

void TGFont::DrawAligned(const std::string& Text, const TGColorArray& Colors, double X, double Y,
                         double BoxWidth, int32_t Align, double Scale) {
  double x = X;
  if (Align == 1 || Align == 2) {
    double w = 0, h = 0;
    TextExtent(Text, w, h);
    w *= Scale;
    x = Align == 1 ? X + double(UGUtils::Round((BoxWidth - w) / 2)) : X + BoxWidth - w;
  }
  Draw(Text, Colors, x, Y, Scale);
}

// ------------------------------------------------------------ TGSysFont

TGSysFont::TGSysFont(const TGResContextRec& Context, const IGXMLNodePtr& Node) : TGFont(Context, Node) {
  const uint32_t flags = (Node->GetBoolDef("Bold", false) ? uint32_t(kBold) : 0u) |
                         (Node->GetBoolDef("Italic", false) ? uint32_t(kItalic) : 0u);
  Init(flags, Node->GetInt("Size"), Node->GetString("Face"));
}

TGSysFont::TGSysFont(const TGResContextRec& Context, uint32_t Flags, int32_t Size, const std::string& Face,
                     const std::string& FontId)
    : TGFont(Context) {
  Id = FontId;
  Init(Flags, Size, Face);
}

void TGSysFont::Init(uint32_t Flags, int32_t Size, const std::string& Face) {
  uint32_t style = sysfont::kStyleRegular;
  if (Flags & kBold) style |= sysfont::kStyleBold;
  if (Flags & kItalic) style |= sysfont::kStyleItalic;
  try {
    FFont = std::make_unique<sysfont::SystemFont>(Face, double(Size), style);
  } catch (const std::exception& e) {
    RaiseError("TGSysFont.Create", "Font \"" + Id + "\" (" + Face + "): " + e.what());
  }
  ZV_ASSERT(Context.Device != nullptr);
  RestoreDeviceObjects();
  TGDeviceObjectRec rec;
  rec.Owner = this;
  rec.OnLost = [this](TGGraphicsDevice&) { InvalidateDeviceObjects(); };
  rec.OnReset = [this](TGGraphicsDevice&) { RestoreDeviceObjects(); };
  Context.Device->RegisterDeviceObject(rec);
}

TGSysFont::~TGSysFont() {
  if (Context.Device && FFont) Context.Device->UnregisterDeviceObject(this);
}

void TGSysFont::RestoreDeviceObjects() {
  const sysfont::CoverageImage& atlas = FFont->Atlas();
  FTexture = Context.Device->CreateTexture(atlas.width, atlas.height, TGPixelFormat::pfA8R8G8B8, false);
  ZV_ASSERT(FTexture != nullptr);
  const std::vector<uint32_t> texels = FFont->AtlasArgb();
  TGLockedRect locked;
  FTexture->Lock(nullptr, true, 0, locked);
  ZV_ASSERT(locked.Bits != nullptr);
  for (int32_t y = 0; y < atlas.height; ++y)
    std::copy_n(
        texels.data() + size_t(y) * size_t(atlas.width), size_t(atlas.width),
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.Bits) + size_t(y) * size_t(locked.Pitch)));
  FTexture->Unlock();
}

void TGSysFont::TextExtent(const std::string& Text, double& Width, double& Height) {
  const sysfont::TextSize size = FFont->TextExtent(Text);
  Width = size.width;
  Height = size.height;
}

double TGSysFont::MaxCharWidth() {
  double w = 0, h = 0;
  TextExtent("W", w, h);
  return w;
}

double TGSysFont::Height() {
  double w = 0, h = 0;
  TextExtent("j", w, h);
  return h;
}

void TGSysFont::Draw(const std::string& Text, const TGColorArray& Colors, double X, double Y, double) {
  TGGraphicsDevice& dev = *Context.Device;
  const std::vector<sysfont::GlyphQuad> quads = FFont->Layout(Text, 0, 0);
  if (quads.empty() || !FTexture) return;
  const uint32_t color = ColorOf(Colors, 0);
  // Whole pixels of the render target: the half-pixel shift puts texel
  // centres on pixel centres, the division undoes the 2D projection's scale.
  const double scale = dev.ViewportScale > 0 ? dev.ViewportScale : 1.0;
  const float tw = float(FTexture->Width()), th = float(FTexture->Height());
  dev.PushState();
  dev.State.BlendMode = bmDefault;
  dev.State.Stages[0].Texture = FTexture;
  dev.State.Stages[0].Filter = sfPoint;
  dev.State.Stages[0].Op = soModulate;
  dev.State.VertexBuffer = dev.DynamicVertexBuffer();
  const int32_t perBatch = dev.State.VertexBuffer->Capacity() / 6;
  for (size_t first = 0; first < quads.size(); first += size_t(perBatch)) {
    const size_t n = std::min(quads.size() - first, size_t(perBatch));
    auto* v = static_cast<TGlyphVertex*>(dev.State.VertexBuffer->Lock(int32_t(n * 6), true));
    for (size_t i = 0; i < n; ++i) {
      const sysfont::GlyphQuad& q = quads[first + i];
      const float x0 = float((X + q.x0 - 0.5) / scale), x1 = float((X + q.x1 - 0.5) / scale);
      const float y0 = float((Y + q.y0 - 0.5) / scale), y1 = float((Y + q.y1 - 0.5) / scale);
      const float s0 = float(q.atlasX0) / tw, s1 = float(q.atlasX1) / tw;
      const float t0 = float(q.atlasY0) / th, t1 = float(q.atlasY1) / th;
      const TGlyphVertex a{x0, y0, 0, color, s0, t0}, b{x1, y0, 0, color, s1, t0};
      const TGlyphVertex c{x0, y1, 0, color, s0, t1}, d{x1, y1, 0, color, s1, t1};
      TGlyphVertex* o = v + i * 6;
      // The two triangles of the strip (c, d, a, b) in its winding.
      o[0] = c, o[1] = d, o[2] = a, o[3] = a, o[4] = d, o[5] = b;
    }
    dev.State.VertexBuffer->Unlock();
    dev.DrawTriangleList(int32_t(n * 2), 0);
  }
  dev.PopState();
  dev.ApplyState(true);
}

// ------------------------------------------------------------ registration

void UGFont::RegisterClasses() {
  auto& classes = UGResource::ResourceClasses();
  for (const TGResourceClass* c : {&TGFont::Class, &TGSysFont::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) UGResource::RegisterResourceClass(*c);
}
