/*
 * Measures and draws text with two kinds of font. TGSysFont takes glyphs from a system font's
 * atlas, uploads it as a texture and writes its own triangles; TGImageFont cuts glyphs out of the
 * first frame of a sequence and draws them through that sprite. The base class turns centring and
 * alignment into a start position by calling TextExtent, then hands over to the kind's Draw, so
 * measuring and drawing must agree. An image font looks up its sequence through the resource
 * manager while it is being built, so the sequence pool has to be there first.
 */
#include "UGFont.h"

#include <algorithm>
#include <cmath>

#include "UGGraphicsDevice.h"
#include "UGSeqPool.h"
#include "UGSprite.h"
#include "UGUtils.h"

using UGUtils::RaiseError;

namespace {

// A font element names a kind of font; "Font" alone is no font that draws.
std::unique_ptr<TGResource> CreateAbstractFont(const TGResContextRec&, const IGXMLNodePtr&) {
  RaiseError("TGFont.CreateFromXML", "\"Font\" is not a font kind: use \"ImageFont\" or \"SysFont\"");
}

// The layout of the device's dynamic buffer: XYZ | DIFFUSE | TEX1.
struct TGlyphVertex {
  // Written straight into the locked vertex buffer, so field order and sizes must match the
  // device's vertex layout: 12 bytes of position, 4 of colour and 8 of texture coordinates.
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

// The entries of a delimited list: commas and blanks separate them, double
// quotes enclose an entry that holds either ("" inside quotes is one quote).
std::vector<std::string> SplitDelimited(const std::string& Text) {
  // The text 10, "a b", yields three entries: 10, then a b, then an empty one for the trailing
  // comma. Two commas in a row also give an empty entry between them, while blanks alone never do.
  std::vector<std::string> out;
  size_t i = 0;
  // Any byte up to the space counts as blank, tabs and line breaks included; past the end it
  // answers false, which is what stops the skipping loops.
  const auto blank = [&](size_t k) { return k < Text.size() && uint8_t(Text[k]) <= ' '; };
  while (i < Text.size() && blank(i)) ++i;
  while (i < Text.size()) {
    std::string entry;
    if (Text[i] == '"') {
      ++i;
      while (i < Text.size()) {
        if (Text[i] == '"') {
          // The doubled quote has to be tested before the closing one, or an entry would end at
          // its first inner quote.
          if (i + 1 < Text.size() && Text[i + 1] == '"') {
            entry += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        entry += Text[i++];
      }
      while (i < Text.size() && Text[i] != ',' && !blank(i)) entry += Text[i++];
    } else {
      while (i < Text.size() && Text[i] != ',' && !blank(i)) entry += Text[i++];
    }
    out.push_back(entry);
    while (blank(i)) ++i;
    if (i < Text.size() && Text[i] == ',') {
      ++i;
      while (blank(i)) ++i;
      if (i == Text.size()) out.emplace_back();  // a trailing comma ends with an empty entry
    }
  }
  return out;
}

// The platform's integer conversion: decimal, an optional sign, nothing else.
int32_t StrToInt(const std::string& S) {
  size_t k = (!S.empty() && (S[0] == '-' || S[0] == '+')) ? 1 : 0;
  int64_t v = 0;
  // Ten digits at most keep v far inside 64 bits, so the range check below sees the true value.
  // Leading zeros count towards the ten; an empty string or a lone sign fails here.
  bool ok = k < S.size() && S.size() - k <= 10;
  for (; ok && k < S.size(); ++k) {
    ok = S[k] >= '0' && S[k] <= '9';
    v = v * 10 + (S[k] - '0');
  }
  // Negated before the range check, so that -2147483648 is accepted. S[0] of an empty string is
  // the terminating zero, so the test is valid there too.
  if (S[0] == '-') v = -v;
  if (!ok || v < INT32_MIN || v > INT32_MAX) throw EConvertError("'" + S + "' is not a valid integer value");
  return int32_t(v);
}

}  // namespace

const TGResourceClass TGFont::Class{"Font", &TGResource::Class, &CreateAbstractFont};
const TGResourceClass TGSysFont::Class{"SysFont", &TGFont::Class, &CreateResourceFromXML<TGSysFont>};
const TGResourceClass TGImageFont::Class{"ImageFont", &TGFont::Class, &CreateResourceFromXML<TGImageFont>};

namespace UGFont {

// Read at every image font Draw, so a change takes effect with the next text drawn.
bool ImageFontFiltering = false;

}  // namespace UGFont

// ------------------------------------------------------------ TGFont

uint32_t TGFont::ColorOf(const TGColorArray& Colors, size_t I) {
  // No colours means opaque white, and an index past the end takes the last colour: with two
  // colours and five characters, the first character gets the first colour and the other four the
  // second.
  if (Colors.empty()) return 0xFFFFFFFFu;
  return Colors[std::min(I, Colors.size() - 1)];
}

// Measures the whole longer line again and ignores the width passed in; TGImageFont overrides this
// with a running sum.
double TGFont::AppendedWidth(const std::string& Line, double, char C) {
  double w = 0, h = 0;
  TextExtent(Line + C, w, h);
  return w;
}

void TGFont::DrawText(const std::string& Text, uint32_t Color, double X, double Y) {
  DrawAligned(Text, TGColorArray{Color}, X, Y, 0, 0, 1);
}

void TGFont::DrawCentered(const std::string& Text, uint32_t Color, double X, double Y, bool Round) {
  double w = 0, h = 0;
  TextExtent(Text, w, h);
  double x = X - w / 2, y = Y - h / 2;
  if (Round) {
    // Half of an odd width or height would put the text between whole units; rounding the corner
    // avoids that.
    x = double(UGUtils::Round(x));
    y = double(UGUtils::Round(y));
  }
  Draw(Text, TGColorArray{Color}, x, y, 1);
}

void TGFont::DrawAligned(const std::string& Text, const TGColorArray& Colors, double X, double Y,
                         double BoxWidth, int32_t Align, double Scale) {
  double x = X;
  // Align 1 centres, 2 sets the text against the right edge, and other values start at X without
  // measuring. With X 10, BoxWidth 100 and a scaled width of 40, centring starts at 40 and right
  // alignment at 70. Centring rounds the offset inside the box, not X itself.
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
  // Set before Init, whose error message names the font by Id.
  Id = FontId;
  Init(Flags, Size, Face);
}

void TGSysFont::Init(uint32_t Flags, int32_t Size, const std::string& Face) {
  uint32_t style = sysfont::kStyleRegular;
  if (Flags & kBold) style |= sysfont::kStyleBold;
  if (Flags & kItalic) style |= sysfont::kStyleItalic;
  try {
    // Whatever the font library throws is raised again with the font's Id and face, so the faulty
    // resource can be found.
    FFont = std::make_unique<sysfont::SystemFont>(Face, double(Size), style);
  } catch (const std::exception& e) {
    RaiseError("TGSysFont.Create", "Font \"" + Id + "\" (" + Face + "): " + e.what());
  }
  ZV_ASSERT(Context.Device != nullptr);
  // The first texture is made here; the link registers the same two methods for the device to call
  // later. Its callbacks capture this, so the font must stay at its address while linked.
  RestoreDeviceObjects();
  FLink.Link(
      *Context.Device, [this](TGGraphicsDevice&) { InvalidateDeviceObjects(); },
      [this](TGGraphicsDevice&) { RestoreDeviceObjects(); });
}

// Fills a new texture from FFont's atlas, so the glyphs can be restored without opening the system
// font again.
void TGSysFont::RestoreDeviceObjects() {
  const sysfont::CoverageImage& atlas = FFont->Atlas();
  FTexture = Context.Device->CreateTexture(atlas.width, atlas.height, TGPixelFormat::pfA8R8G8B8, false);
  ZV_ASSERT(FTexture != nullptr);
  const std::vector<uint32_t> texels = FFont->AtlasArgb();
  TGLockedRect locked;
  FTexture->Lock(nullptr, true, 0, locked);
  ZV_ASSERT(locked.Bits != nullptr);
  // Copied row by row because the texture's pitch may exceed the row's own bytes: an atlas 100
  // texels wide has 400 bytes of data per row, but the next row starts Pitch bytes on.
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

// Takes the width of "W" as the measure instead of going through the glyphs.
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

// The scale is not applied and the first colour serves the whole text. Glyphs are laid out from
// the origin, shifted by X and Y, and sent as triangles in batches that fit the dynamic buffer.
void TGSysFont::Draw(const std::string& Text, const TGColorArray& Colors, double X, double Y, double) {
  TGGraphicsDevice& dev = *Context.Device;
  const std::vector<sysfont::GlyphQuad> quads = FFont->Layout(Text, 0, 0);
  // Leaves before PushState, so an empty text or a missing texture needs no matching PopState.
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
  // Each glyph takes six vertices, so a capacity of 1000 gives 166 glyphs a batch, and 400 glyphs
  // go out as 166, 166 and 68. The capacity must be at least 6, or first would never advance.
  const int32_t perBatch = dev.State.VertexBuffer->Capacity() / 6;
  for (size_t first = 0; first < quads.size(); first += size_t(perBatch)) {
    const size_t n = std::min(quads.size() - first, size_t(perBatch));
    auto* v = static_cast<TGlyphVertex*>(dev.State.VertexBuffer->Lock(int32_t(n * 6), true));
    for (size_t i = 0; i < n; ++i) {
      const sysfont::GlyphQuad& q = quads[first + i];
      // With a scale of 2, X 10 and q.x0 1, this gives (10 + 1 - 0.5) / 2 = 5.25, which the
      // projection turns back into pixel 10.5.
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
    // The buffer has to be unlocked before the device draws from it.
    dev.State.VertexBuffer->Unlock();
    dev.DrawTriangleList(int32_t(n * 2), 0);
  }
  dev.PopState();
  dev.ApplyState(true);
}

// ------------------------------------------------------------ TGImageFont

TGImageFont::TGImageFont(const TGResContextRec& Context, const IGXMLNodePtr& Node) : TGFont(Context, Node) {
  // Nothing is read or measured while the resources only fill their caches.
  UGResource::CheckAbort(Context);
  const std::string chars = Node->GetString("Chars");
  // Widths wins when both attributes are present. Widths holds each glyph's own width, Cuts the
  // right edge of each glyph in the picture.
  const bool cuts = !Node->HasAttribute("Widths");
  if (cuts && !Node->HasAttribute("Cuts")) RaiseError("TGImageFont.CreateFromXML", "");
  const std::vector<std::string> list = SplitDelimited(Node->GetString(cuts ? "Cuts" : "Widths"));
  // Chars is counted in bytes, each of which is one glyph and needs one entry.
  if (list.size() != chars.size())
    RaiseError("TGImageFont.CreateFromXML (Chars: " + UGUtils::IntToStr(int64_t(chars.size())) +
                   ", Widths(Cuts): " + UGUtils::IntToStr(int64_t(list.size())) + ")",
               "");
  // The XML's numbers are divided by this to bring them to the units text is drawn in; without a
  // device they stay as they are.
  const double vs = Context.Device && Context.Device->ViewportScale > 0 ? Context.Device->ViewportScale : 1.0;
  std::vector<TGGlyph> glyphs(chars.size());
  double x = 0;
  int32_t previous = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const int32_t entry = StrToInt(list[i]);
    glyphs[i].Char = uint8_t(chars[i]);
    // Cuts of 10, 25, 40 at a scale of 1 give widths 10, 15, 15 and X positions 0, 10, 25.
    // previous keeps the undivided entry, so the difference is taken before scaling.
    glyphs[i].Width = (cuts ? entry - previous : entry) / vs;
    glyphs[i].X = x;
    x += glyphs[i].Width;
    previous = entry;
  }
  const IGXMLCollectionPtr indents = Node->GetCollection("Indent");
  for (int32_t i = 0; i < indents->Count(); ++i) {
    const IGXMLNodePtr ind = indents->Item(i);
    const std::string c = ind->GetString("C");
    const double left = ind->GetFloat("Left") / vs, right = ind->GetFloat("Right") / vs;
    // Applied before Create, so that the copies made for the other letter case and the
    // widest-character measure include the indents. A later Indent for the same character replaces
    // an earlier one.
    for (TGGlyph& g : glyphs)
      if (!c.empty() && g.Char == uint8_t(c[0])) {
        g.LeftIndent = left;
        g.RightIndent = right;
      }
  }
  SeqId = Node->GetString("SeqId");
  // Create measures through Glyphs and SeqId, so both must be set by now.
  Glyphs = std::move(glyphs);
  Create(Node->GetBoolDef("MixedCase", false));
  const IGXMLCollectionPtr pairs = Node->GetCollection("Pair");
  for (int32_t i = 0; i < pairs->Count(); ++i) {
    const IGXMLNodePtr p = pairs->Item(i);
    const std::string c1 = p->GetString("C1"), c2 = p->GetString("C2");
    Pairs.push_back(
        {uint8_t(c1.empty() ? 0 : c1[0]), uint8_t(c2.empty() ? 0 : c2[0]), p->GetFloat("Delta") / vs});
  }
  // Comes after Create, which would otherwise overwrite the explicit value with the measured one.
  if (Node->HasAttribute("MaxCharWidth")) FMaxCharWidth = Node->GetFloat("MaxCharWidth");
}

TGImageFont::TGImageFont(const TGResContextRec& Context, bool MixedCase, std::vector<TGGlyph> AGlyphs,
                         const std::string& ASeqId, const std::string& FontId)
    : TGFont(Context) {
  UGResource::CheckAbort(Context);
  Id = FontId;
  SeqId = ASeqId;
  // Ready-made glyphs are used as given, with no division by the viewport scale.
  Glyphs = std::move(AGlyphs);
  Create(MixedCase);
}

void TGImageFont::Create(bool MixedCase) {
  const auto index = [this] {
    std::fill(std::begin(FGlyphOf), std::end(FGlyphOf), -1);
    // Walks backwards so that the first of several glyphs for one character wins. Indices are
    // stored, not pointers, because Glyphs may still grow.
    for (size_t i = Glyphs.size(); i-- > 0;) FGlyphOf[Glyphs[i].Char] = int32_t(i);
  };
  index();
  if (MixedCase) {
    for (uint8_t cap = 'A'; cap <= 'Z'; ++cap) {
      const uint8_t small = uint8_t(cap - 'A' + 'a');
      // Tries both directions, so a font with only capitals gains small letters and the other way
      // round; a letter present in both cases keeps its own two glyphs.
      for (const auto& [from, to] : {std::pair{cap, small}, std::pair{small, cap}})
        if (GlyphOf(from) && !GlyphOf(to)) {
          // Copied by value first, as push_back may move the vector's storage and leave a
          // reference into it dangling. The copy keeps X and Width, so both cases show the same
          // picture.
          TGGlyph copy = *GlyphOf(from);
          copy.Char = to;
          Glyphs.push_back(copy);
          FGlyphOf[to] = int32_t(Glyphs.size() - 1);
        }
    }
  }
  FMaxCharWidth = FHeight = 0;
  // This is where the sequence is first needed: if no pool has it, building the font raises. A
  // font without glyphs skips the lookup and keeps both measures at 0.
  if (!Glyphs.empty()) TextExtent(std::string(1, char(Glyphs[0].Char)), FMaxCharWidth, FHeight);
  for (const TGGlyph& g : Glyphs)
    FMaxCharWidth = std::max(FMaxCharWidth, g.Width + g.LeftIndent + g.RightIndent);
}

// Searches the manager's resources anew on every call and keeps no pointer to the sprite; the
// first pool that has SeqId wins.
TGSprite& TGImageFont::GetSprite() const {
  if (const TGAbstractResManager* m = Context.Manager)
    for (int32_t i = 0, n = m->Count(); i < n; ++i) {
      TGResource* r = m->GetResource(i);
      // The static_cast below is valid only for pools, so other resources must be skipped first.
      if (!r->IsA(TGSeqPool::Class)) continue;
      if (TGSequence* seq = static_cast<TGSeqPool*>(r)->FindSeq(SeqId)) return seq->GetFrame(0);
    }
  RaiseError("TGImageFont.GetSprite", "Sequence \"" + SeqId + "\" not found");
}

// Raises for a character the font lacks, so measuring or drawing such a text fails as a whole;
// HasChar asks without raising.
const TGGlyph& TGImageFont::FindGlyph(char C) const {
  if (const TGGlyph* g = GlyphOf(uint8_t(C))) return *g;
  RaiseError("TGImageFont.FindGlyph", "Font: \"" + Id + "\", Glyph: \"" + std::string(1, C) +
                                          "\", Code: " + UGUtils::IntToStr(uint8_t(C)));
}

bool TGImageFont::HasChar(char C) {
  return GlyphOf(uint8_t(C)) != nullptr;
}

double TGImageFont::Kerning(char C1, char C2) const {
  // The order of the two characters matters, and the first matching pair counts.
  for (const TGKernPair& p : Pairs)
    if (p.C1 == uint8_t(C1) && p.C2 == uint8_t(C2)) return p.Delta;
  return 0;
}

// Glyphs of width 10 and 12 with indents of 1 on each side and a kerning of -2 measure 12 - 2 + 14
// = 24. Kerning applies only between neighbours, and an empty text is 0 by 0 without touching the
// sprite.
void TGImageFont::TextExtent(const std::string& Text, double& Width, double& Height) {
  Width = Height = 0;
  if (Text.empty()) return;
  for (size_t i = 0; i < Text.size(); ++i) {
    const TGGlyph& g = FindGlyph(Text[i]);
    Width += g.Width + g.LeftIndent + g.RightIndent;
    if (i + 1 < Text.size()) Width += Kerning(Text[i], Text[i + 1]);
  }
  Height = GetSprite().GetHeight();
}

// Width must be what TextExtent gave for Line; for an empty line it is ignored.
double TGImageFont::AppendedWidth(const std::string& Line, double Width, char C) {
  // The same sums in the same order as TextExtent, so the widths are equal.
  if (Line.empty())
    Width = 0;
  else
    Width += Kerning(Line.back(), C);
  const TGGlyph& g = FindGlyph(C);
  Width += g.Width + g.LeftIndent + g.RightIndent;
  return Width;
}

void TGImageFont::Draw(const std::string& Text, const TGColorArray& Colors, double X, double Y,
                       double Scale) {
  TGGraphicsDevice& dev = *Context.Device;
  dev.PushState();
  dev.State.Stages[0].Filter = UGFont::ImageFontFiltering ? sfLinear : sfPoint;
  // A missing glyph or sequence raises in the middle of the text, and the pushed state must be
  // popped even then.
  try {
    TGSprite& sprite = GetSprite();
    const float bottom = float(sprite.GetHeight());
    const TGVector2 scale{float(Scale), float(Scale)};
    double x = X;
    for (size_t i = 0; i < Text.size(); ++i) {
      const TGGlyph& g = FindGlyph(Text[i]);
      const double xd = x + Scale * g.LeftIndent;
      // The source rectangle is the glyph's strip of the frame at full height. Colours go by
      // position in the text, so blanks use one up too.
      sprite.Draw(UGUtils::Vec2Zero(), scale, float(xd), float(Y), 0,
                  TGFloatRect{float(g.X), 0, float(g.X + g.Width), bottom}, ColorOf(Colors, i), bmDefault);
      // Advances by the same sums as TextExtent times Scale, which DrawAligned relies on when it
      // places the text from the measured width.
      x = xd + Scale * (g.Width + g.RightIndent);
      if (i + 1 < Text.size()) x += Scale * Kerning(Text[i], Text[i + 1]);
    }
  } catch (...) {
    dev.PopState();
    throw;
  }
  dev.PopState();
}
