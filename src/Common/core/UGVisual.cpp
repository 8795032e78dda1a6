/*
 * Builds the drawable pieces of the interface from XML nodes and paints them into whatever box
 * each Draw call passes. CreateFromXML takes the node's Type, finds the class record of that name
 * in one shared registry and lets the record's function construct the object, so RegisterClasses
 * has to run before the built-in types can be found. Constructors read their settings from the
 * node, mostly with defaults. Rects, labels and images keep only the names of their sprites and
 * fonts and ask Context.Resources for them at each use, while an animotion is built once and kept.
 */
#include "UGVisual.h"

#include <algorithm>

#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTimer.h"

// Both minimums default to 0, which MinOrSpriteSize reads as "not set".
TGVisual::TGVisual(const TGVisualContextRec& AContext, const IGXMLNodePtr& Node)
    : Context(AContext),
      Name(Node->GetStringDef("Name", "")),
      MinWidth(static_cast<float>(Node->GetFloatDef("MinWidth", 0))),
      MinHeight(static_cast<float>(Node->GetFloatDef("MinHeight", 0))) {}

TGVisual::~TGVisual() = default;

void TGVisual::GetMinSize(float& W, float& H) {
  W = MinWidth;
  H = MinHeight;
}

TGRect TGVisual::GetMargins() {
  return TGRect{0, 0, 0, 0};
}

// Only the address is stored, so C must live as long as the registry. Duplicates are not checked
// here; RegisterClasses does that for the built-in classes.
void TGVisual::RegisterVisualClass(const TGVisualClass& C) {
  UGVisual::VisualClasses().push_back(&C);
}

// Names are compared exactly, case included, and the earliest registered match wins. An unknown
// name raises, so the caller always gets a valid reference.
const TGVisualClass& TGVisual::LookupClass(const std::string& TypeName) {
  for (const TGVisualClass* c : UGVisual::VisualClasses())
    if (TypeName == c->TypeName) return *c;
  UGUtils::RaiseError("TGVisual.LookupClass", "Unknown class \"" + TypeName + "\"");
}

std::unique_ptr<TGVisual> TGVisual::CreateFromXML(const TGVisualContextRec& Context,
                                                  const IGXMLNodePtr& Node) {
  return LookupClass(Node->GetString("Type")).CreateFromXML(Context, Node);
}

// ------------------------------------------------------------ TGVisRect

const TGVisualClass TGVisRect::Class{"Rect", &CreateVisualFromXML<TGVisRect>};

TGVisRect::TGVisRect(const TGVisualContextRec& AContext, const IGXMLNodePtr& Node)
    : TGVisual(AContext, Node),
      SeqId(Node->GetStringDef("SeqId", "")),
      Frame(Node->GetIntDef("Frame", 0)),
      Left(Node->GetIntDef("Left", 0)),
      Top(Node->GetIntDef("Top", 0)),
      Right(Node->GetIntDef("Right", 0)),
      Bottom(Node->GetIntDef("Bottom", 0)) {}

namespace {

// (MinWidth, MinHeight) of V when both are set, else the size of the
// sprite Get finds (looked up only then).
template <class F>
void MinOrSpriteSize(const TGVisual& V, F&& Get, float& W, float& H) {
  // One minimum alone is not enough: MinWidth 40 with MinHeight 0 gives the sprite's size on both
  // axes.
  if (V.MinWidth != 0 && V.MinHeight != 0) {
    W = V.MinWidth;
    H = V.MinHeight;
    return;
  }
  const TGSprite& s = Get();
  W = float(s.GetWidth());
  H = float(s.GetHeight());
}

// Calls Piece(offset, length) for the tiles covering Area with tiles of
// Tile: full tiles, the last one cut to what remains. A tile of no size
// covers nothing (the sprite has no inner part along that axis).
template <class F>
void ForEachTile(double Area, double Tile, F&& Piece) {
  // A step of zero or less would never carry the loop below to the end of a positive Area.
  if (Tile <= 0) return;
  // Area 25 with Tile 10 gives (0, 10), (10, 10) and (20, 5); Area 20 gives two full tiles and no
  // empty third. An Area of zero or less gives none.
  for (double at = 0; at < Area; at += Tile) Piece(at, at + Tile >= Area ? Area - at : Tile);
}

}  // namespace

// Draws a frame whose border keeps its size in any box: the four corners are drawn once, the edges
// are tiled along their own direction and the centre along both. Left, Top, Right and Bottom are
// the border widths in sprite pixels.
void TGVisRect::Draw(double X, double Y, double W, double H) {
  TGSprite& s = Context.Resources->GetSeq(SeqId).GetFrame(Frame);
  const float sw = float(s.GetWidth()), sh = float(s.GetHeight());
  const float l = float(Left), t = float(Top), r = float(Right), b = float(Bottom);
  // xr and yb are where the right and bottom borders start: X 10, W 100 and Right 8 put xr at 102.
  const float x = float(X), y = float(Y), xr = float(X + W - Right), yb = float(Y + H - Bottom);
  auto piece = [&s](float L, float T, float R, float B, float AtX, float AtY) {
    s.DrawClipped(TGFloatRect{L, T, R, B}, AtX, AtY, 0xFFFFFFFFu, 1);
  };
  // Corners.
  piece(0, 0, l, t, x, y);
  piece(sw - r, 0, sw, t, xr, y);
  piece(sw - r, sh - b, sw, sh, xr, yb);
  piece(0, sh - b, l, sh, x, yb);

  // The inner area to fill, from the box size rounded to whole pixels. A sprite 32 wide with
  // borders of 8 has a tile 16 wide; a box 100 wide leaves 84 to fill, which takes five full tiles
  // and one cut to 4. A box smaller than its borders gives a negative area, so only the corners
  // are drawn.
  const double aw = double(UGUtils::Round(W) - (Left + Right));
  const double ah = double(UGUtils::Round(H) - (Top + Bottom));
  const double tileW = double(sw) - (Left + Right), tileH = double(sh) - (Top + Bottom);
  // Centre, row by row.
  ForEachTile(ah, tileH, [&](double ty, double th) {
    ForEachTile(aw, tileW, [&](double tx, double tw) {
      piece(l, t, l + float(tw), t + float(th), float(X + Left + tx), float(Y + Top + ty));
    });
  });
  // Top and bottom edges.
  ForEachTile(aw, tileW, [&](double tx, double tw) {
    piece(l, 0, l + float(tw), t, float(X + Left + tx), y);
    piece(l, sh - b, l + float(tw), sh, float(X + Left + tx), yb);
  });
  // Left and right edges.
  ForEachTile(ah, tileH, [&](double ty, double th) {
    piece(0, t, l, t + float(th), x, float(Y + Top + ty));
    piece(sw - r, t, sw, t + float(th), xr, float(Y + Top + ty));
  });
}

void TGVisRect::GetMinSize(float& W, float& H) {
  MinOrSpriteSize(
      *this, [this]() -> TGSprite& { return Context.Resources->GetSeq(SeqId).GetFrame(Frame); }, W, H);
}

// The margins are the border widths. The values follow TGRect's stored order, Top first, unlike
// the arguments of MakeRect.
TGRect TGVisRect::GetMargins() {
  return TGRect{Top, Left, Right, Bottom};
}

// ------------------------------------------------------------ TGVisSolidRect

const TGVisualClass TGVisSolidRect::Class{"SolidRect", &CreateVisualFromXML<TGVisSolidRect>};

TGVisSolidRect::TGVisSolidRect(const TGVisualContextRec& AContext, const IGXMLNodePtr& Node)
    : TGVisual(AContext, Node), Color(Node->GetUIntDef("Color", 0)) {}

void TGVisSolidRect::Draw(double X, double Y, double W, double H) {
  // The second vector is the opposite corner of the box, not its size.
  Context.Device->DrawRect(TGVector2{float(X), float(Y)}, TGVector2{float(X + W), float(Y + H)}, Color, 1);
}

// ------------------------------------------------------------ TGVisLabel

const TGVisualClass TGVisLabel::Class{"Label", &CreateVisualFromXML<TGVisLabel>};

TGVisLabel::TGVisLabel(const TGVisualContextRec& AContext, const IGXMLNodePtr& Node)
    : TGVisual(AContext, Node),
      Font(Node->GetStringDef("Font", "")),
      HAlign(HAlignFromString(Node->GetStringDef("HAlign", "Left"))),
      VAlign(VAlignFromString(Node->GetStringDef("VAlign", "Top"))),
      Color(Node->GetUIntDef("Color", 0xFFFFFFFFu)),
      Caption(Node->GetStringDef("Caption", "")) {}

// Matching is exact, and any other text raises, so a misspelt attribute makes the label's
// constructor fail.
int32_t TGVisLabel::HAlignFromString(const std::string& S) {
  if (S == "Left") return haLeft;
  if (S == "Center") return haCenter;
  if (S == "Right") return haRight;
  UGUtils::RaiseError("TGVisLabel.HAlignFromString", "Invalid HAlign: \"" + S + "\"");
}

int32_t TGVisLabel::VAlignFromString(const std::string& S) {
  if (S == "Top") return vaTop;
  if (S == "Middle") return vaMiddle;
  if (S == "Bottom") return vaBottom;
  UGUtils::RaiseError("TGVisLabel.VAlignFromString", "Invalid VAlign: \"" + S + "\"");
}

TGFont& TGVisLabel::GetFont() const {
  return Context.Resources->GetFont(Font);
}

namespace {

bool IsLineBreak(char C) {
  return C == '\r' || C == '\n';
}

double TextWidth(TGFont& F, const std::string& Text) {
  double w = 0, h = 0;
  F.TextExtent(Text, w, h);
  return w;
}

}  // namespace

// Splits Text into Lines and returns how many entries are in use. Strings already in Lines are
// reused to save allocations, so entries past the returned count may hold text from an earlier
// call and must be ignored. There is always at least one line, even for an empty Text. MaxWidth
// matters only when WordWrap is set.
size_t TGVisLabel::SplitInto(const std::string& Text, double MaxWidth, TGFont& F,
                             std::vector<std::string>& Lines) {
  size_t n = 0;
  auto open = [&]() -> std::string& {
    // Growing Lines can move its strings, which kills pointers taken earlier; every call of open
    // therefore replaces the line pointer with the new one.
    if (n == Lines.size()) Lines.emplace_back();
    std::string& line = Lines[n++];
    line.clear();
    return line;
  };
  std::string* line = &open();
  // Within a word the candidate stays the same string (the line grows by
  // the characters the rest loses) until a line opens, so it is measured
  // once per word and line: wrapping a long text costs a measurement per
  // word, not per character.
  size_t wordEnd = std::string::npos, measuredLine = 0;
  bool tooWide = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (WordWrap) {
      // j is the end of the word that holds character i. Inside a word already scanned it is
      // reused; on a blank or a break it is i itself. The blank right after a word thus matches
      // wordEnd and shares that word's measurement, which already counted it.
      size_t j = i;
      if (wordEnd != std::string::npos && i < wordEnd)
        j = wordEnd;
      else
        while (j < Text.size() && Text[j] != ' ' && !IsLineBreak(Text[j])) ++j;
      // Opening a line changes n, which forces a new measurement, because the candidate then
      // starts from a different line.
      if (j != wordEnd || n != measuredLine) {
        // The line with the rest of this word and the blank after it.
        FCandidate = *line;
        FCandidate.append(Text, i, j - i);
        if (j < Text.size()) FCandidate += ' ';
        tooWide = TextWidth(F, FCandidate) > MaxWidth;
        wordEnd = j;
        measuredLine = n;
      }
      // With every character 1 wide and MaxWidth 8, "one two three" becomes "one two " and
      // "three": "one two " measures exactly 8 and stays, while adding "three" makes 13. The blank
      // remains at the end of the first line.
      if (tooWide) {
        line = &open();
        *line += c;
        continue;
      }
    }
    // Each break character opens a line of its own, so "\r\n" leaves an empty line between its
    // neighbours.
    if (IsLineBreak(c))
      line = &open();
    else
      *line += c;
  }
  return n;
}

// Returns a separate list and leaves FLines, which Draw and MeasureText share, untouched.
std::vector<std::string> TGVisLabel::SplitLines(const std::string& Text, double MaxWidth) {
  std::vector<std::string> lines;
  lines.resize(SplitInto(Text, MaxWidth, GetFont(), lines));
  return lines;
}

void TGVisLabel::Draw(double X, double Y, double W, double H) {
  TGFont& font = GetFont();
  // FLines is refilled at each call and kept only to reuse its strings, so cutting a line below
  // harms nothing. Only the first n entries belong to this caption.
  const size_t n = SplitInto(Caption, W, font, FLines);
  for (size_t i = 0; i < n; ++i) {
    std::string& line = FLines[i];
    double tw = 0, th = 0;
    font.TextExtent(line, tw, th);
    // A box narrower than nothing (a check box's caption with no room
    // beside the box) cuts the line to nothing, never past it.
    while (tw > W && !line.empty()) {
      // The width is measured again after each character removed, because the loop condition
      // depends on it.
      line.pop_back();
      font.TextExtent(line, tw, th);
    }
    double x = X;
    if (HAlign == haCenter)
      x = X + double(UGUtils::Round((W - tw) / 2));
    else if (HAlign == haRight)
      x = X + (W - tw);
    const double step = double(i) * th * Spacing;
    double y = Y + step;
    if (VAlign == vaMiddle)
      y = Y + double(UGUtils::Round((H - double(n) * th) / 2)) + step;
    else if (VAlign == vaBottom)
      y = Y + (H - double(n) * th) + step;
    if (Y <= y && y + th <= Y + H)
      font.DrawText(line, Color, double(UGUtils::Round(x)), double(UGUtils::Round(y)));
  }
}

// Measures the caption as SplitInto breaks it for MaxWidth: the widest line and the summed
// heights. An empty caption gives 0 by 0 without looking up the font.
void TGVisLabel::MeasureText(double MaxWidth, double& Width, double& Height) {
  Width = 0;
  Height = 0;
  if (Caption.empty()) return;
  TGFont& font = GetFont();
  const size_t n = SplitInto(Caption, MaxWidth, font, FLines);
  for (size_t i = 0; i < n; ++i) {
    double w = 0, h = 0;
    font.TextExtent(FLines[i], w, h);
    Width = std::max(Width, w);
    Height += h;
  }
  // SplitInto always returns at least 1, so the unsigned n - 1 cannot wrap around, and a single
  // line adds nothing.
  Height += double(n - 1) * Spacing;
}

// ------------------------------------------------------------ TGVisImage

const TGVisualClass TGVisImage::Class{"Image", &CreateVisualFromXML<TGVisImage>};

TGVisImage::TGVisImage(const TGVisualContextRec& AContext, const IGXMLNodePtr& Node)
    : TGVisual(AContext, Node),
      SeqId(Node->GetStringDef("SeqId", "")),
      Frame(Node->GetIntDef("Frame", 0)),
      FPS(Node->GetIntDef("FPS", 0)),
      Alpha(Node->GetFloatDef("Alpha", 1.0)),
      ScaleX(Node->GetFloatDef("ScaleX", 1.0)),
      ScaleY(Node->GetFloatDef("ScaleY", 1.0)) {}

TGSprite& TGVisImage::GetSprite() const {
  return Context.Resources->GetSeq(SeqId).GetFrame(Frame);
}

void TGVisImage::Draw(double X, double Y, double W, double H) {
  // An image without a sequence is allowed: it draws nothing and its Time stands still.
  if (SeqId.empty()) return;
  if (Context.InterfaceTimer) Context.InterfaceTimer->IncByDelta(Time);
  // A day is far longer than any screen stays; past it (or after a clock
  // jump backwards) the animation simply starts again.
  if (!(Time >= 0 && Time <= 86400)) Time = 0;
  const TGSequence& seq = Context.Resources->GetSeq(SeqId);
  FrameCount = seq.FrameCount();
  // FPS 10 at Time 1.26 with 8 frames rounds 12.6 to 13 and shows frame 5. With FPS below 1 the
  // current Frame stays, and the FrameCount test prevents a division by zero. The range check on
  // Time also turns a not-a-number into 0 before it gets here.
  if (FPS >= 1 && FrameCount > 0) Frame = int32_t(UGUtils::Round(FPS * Time) % FrameCount);
  TGSprite& s = seq.GetFrame(Frame);
  // Alpha outside 0..1 (or not a number) would spill out of the alpha byte.
  const double alpha = Alpha > 0 ? std::min(Alpha, 1.0) : 0.0;
  // White with the alpha in the top byte: Alpha 0.5 gives 127.5, which rounds to the even 128, so
  // the colour is 0x80FFFFFF.
  const uint32_t color = (uint32_t(UGUtils::Round(alpha * 255)) << 24) | 0xFFFFFFu;
  // On each axis the smaller of box and sprite counts: a sprite 64 wide in a box 40 wide gets a
  // clip 40 wide.
  const TGFloatRect clip{0, 0, float(std::min(W, s.GetWidth())), float(std::min(H, s.GetHeight()))};
  s.Draw(TGVector2{0, 0}, TGVector2{float(ScaleX), float(ScaleY)}, float(X), float(Y), 0, clip, color, 1);
}

void TGVisImage::GetMinSize(float& W, float& H) {
  // With no sequence there is no sprite to measure, so the plain minimums apply, even if just one
  // of them is set.
  if (SeqId.empty()) return TGVisual::GetMinSize(W, H);
  MinOrSpriteSize(
      *this, [this]() -> TGSprite& { return GetSprite(); }, W, H);
}

// ------------------------------------------------------------ TGVisAnimotion

const TGVisualClass TGVisAnimotion::Class{"Animotion", &CreateVisualFromXML<TGVisAnimotion>};

TGVisAnimotion::TGVisAnimotion(const TGVisualContextRec& AContext, const IGXMLNodePtr& Node)
    : TGVisual(AContext, Node),
      Animotion(TGAnimotion::CreateTimed(*AContext.Resources, AContext.InterfaceTimer)) {
  Animotion->Import(*Node);
}

// The box size is ignored; only its corner is used. Channel 0 is moved there before drawing so
// that the animotion follows the box from call to call.
void TGVisAnimotion::Draw(double X, double Y, double, double) {
  const IGActiveChannelPtr& c = Animotion->Channel(0);
  c->SetX(X);
  c->SetY(Y);
  Animotion->Draw(true);
}

// ------------------------------------------------------------ the registry

namespace UGVisual {

// A static inside the function is created at first use, so the list exists even if another unit
// registers a class during static initialisation.
std::vector<const TGVisualClass*>& VisualClasses() {
  static std::vector<const TGVisualClass*> classes;
  return classes;
}

// May be called repeatedly: a record whose address is already listed is skipped.
void RegisterClasses() {
  auto& classes = VisualClasses();
  for (const TGVisualClass* c : {&TGVisRect::Class, &TGVisSolidRect::Class, &TGVisLabel::Class,
                                 &TGVisImage::Class, &TGVisAnimotion::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGVisual::RegisterVisualClass(*c);
}

}  // namespace UGVisual
