// Visuals: the drawable pieces of a widget style (frames, rectangles,
// labels, images, small animotions). A style owns one visual per "Visual"
// element and shares it with every widget of the style; a widget looks its
// visuals up by name and draws them into its own rectangle. Some widgets
// first write their own values (sequence, frame, caption, colour) into the
// shared visual, immediately before they measure or draw it. Visual classes
// are registered under their type name and chosen by the "Type" attribute.
//
// Styles are built at start-up before any resource set is active, so no
// visual looks up a sequence or font when it is made: every look-up happens
// when it draws or is sized, and a name the resources lack raises then.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UGAnimotion.h"
#include "UGUtils.h"
#include "UGXML.h"

class TGFont;
class TGGraphicsDevice;
class TGResManager;
class TGSprite;
class TGTimer;
class TGVisual;

// What every visual and style is created with: the interface timer, the
// resource manager, the graphics device and the configuration root.
struct TGVisualContextRec {
  TGTimer* InterfaceTimer = nullptr;
  TGResManager* Resources = nullptr;
  TGGraphicsDevice* Device = nullptr;
  IGXMLNodePtr Config;
};

// A visual class: its type name and its constructor from XML. Each visual
// class has one as its static Class.
struct TGVisualClass {
  const char* TypeName;
  std::unique_ptr<TGVisual> (*CreateFromXML)(const TGVisualContextRec& Context, const IGXMLNodePtr& Node);
};

// The constructor from XML of visual class T, for its TGVisualClass.
template <class T>
std::unique_ptr<TGVisual> CreateVisualFromXML(const TGVisualContextRec& Context, const IGXMLNodePtr& Node) {
  return std::make_unique<T>(Context, Node);
}

class TGVisual {
 public:
  // Keeps Context and reads "Name" (default empty), "MinWidth" and
  // "MinHeight" (default 0).
  TGVisual(const TGVisualContextRec& Context, const IGXMLNodePtr& Node);
  virtual ~TGVisual();
  TGVisual(const TGVisual&) = delete;
  TGVisual& operator=(const TGVisual&) = delete;

  // Draws into the screen rectangle (X, Y, W, H).
  virtual void Draw(double X, double Y, double W, double H) = 0;
  // The smallest sensible size; the base answers (MinWidth, MinHeight).
  virtual void GetMinSize(float& W, float& H);
  // Inner margins; the base answers none.
  virtual TGRect GetMargins();

  // Appends C to the process-wide registry (called from start-up code).
  static void RegisterVisualClass(const TGVisualClass& C);
  // The first registered class named TypeName exactly; else raises
  // "Unknown class "<name>"".
  static const TGVisualClass& LookupClass(const std::string& TypeName);
  // The visual of Node by its required "Type".
  static std::unique_ptr<TGVisual> CreateFromXML(const TGVisualContextRec& Context, const IGXMLNodePtr& Node);

  TGVisualContextRec Context;
  std::string Name;
  float MinWidth = 0;
  float MinHeight = 0;
};

// A nine-slice frame: frame Frame of sequence SeqId cut by the margins into
// corners, edges and a centre. The corners are drawn once, unscaled; edges
// and centre repeat at the sprite's own size to fill the rectangle, the last
// repeat cut to what remains. XML: "SeqId", "Frame", "Left", "Top",
// "Right", "Bottom".
class TGVisRect : public TGVisual {
 public:
  static const TGVisualClass Class;
  TGVisRect(const TGVisualContextRec& Context, const IGXMLNodePtr& Node);

  void Draw(double X, double Y, double W, double H) override;
  // (MinWidth, MinHeight) when both are set, else the sprite's size.
  void GetMinSize(float& W, float& H) override;
  // The margins as (Top, Left, Right, Bottom).
  TGRect GetMargins() override;

  std::string SeqId;
  int32_t Frame = 0;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A plain rectangle of one colour. XML: "Color".
class TGVisSolidRect : public TGVisual {
 public:
  static const TGVisualClass Class;
  TGVisSolidRect(const TGVisualContextRec& Context, const IGXMLNodePtr& Node);

  void Draw(double X, double Y, double W, double H) override;

  uint32_t Color = 0;
};

// A caption in a font, split into lines (at CR and LF, and with WordWrap
// also where the next word would pass the box), aligned in the box, each
// line shortened from its end to fit the width. A line is drawn only when
// it lies wholly inside the box vertically. XML: "Font", "HAlign" ("Left",
// "Center", "Right"), "VAlign" ("Top", "Middle", "Bottom"), "Color",
// "Caption"; Spacing and WordWrap are set by the owning widget.
class TGVisLabel : public TGVisual {
 public:
  static const TGVisualClass Class;
  enum : int32_t { haLeft = 0, haCenter = 1, haRight = 2 };
  enum : int32_t { vaTop = 0, vaMiddle = 1, vaBottom = 2 };

  TGVisLabel(const TGVisualContextRec& Context, const IGXMLNodePtr& Node);

  void Draw(double X, double Y, double W, double H) override;
  // The caption's size laid out for MaxWidth: the widest line and the sum
  // of the line heights plus (lines - 1) * Spacing; (0, 0) for no caption.
  void MeasureText(double MaxWidth, double& Width, double& Height);
  // Text cut into the lines it is drawn in for a box MaxWidth wide. Always
  // at least one line. With WordWrap a character starts a new line when the
  // line plus the rest of its word (and the blank after it; CR and LF count
  // as blanks here) would be wider than MaxWidth, so a word wider than the
  // box breaks before each of its characters; otherwise CR and LF each end
  // a line and are dropped (CR LF leaves an empty line between).
  std::vector<std::string> SplitLines(const std::string& Text, double MaxWidth);

  // "Left" 0, "Center" 1, "Right" 2; anything else raises.
  static int32_t HAlignFromString(const std::string& S);
  // "Top" 0, "Middle" 1, "Bottom" 2; anything else raises.
  static int32_t VAlignFromString(const std::string& S);

  std::string Font;
  int32_t HAlign = haLeft;
  int32_t VAlign = vaTop;
  uint32_t Color = 0xFFFFFFFFu;
  std::string Caption;
  double Spacing = 1.0;
  bool WordWrap = false;

 private:
  TGFont& GetFont() const;
  // The lines of Text into Lines[0 .. result); strings beyond the result are
  // kept for their storage.
  size_t SplitInto(const std::string& Text, double MaxWidth, TGFont& F, std::vector<std::string>& Lines);

  // Reused from drawing to drawing, so a steady frame allocates nothing.
  std::vector<std::string> FLines;
  std::string FCandidate;
};

// A picture: frame Frame of sequence SeqId at the box's top-left corner,
// scaled, faded by Alpha and clipped to the box. With FPS of 1 or more the
// frame follows the visual's own clock, which runs on the interface timer
// while the visual is drawn; the clock belongs to the shared visual, so
// every widget of the style that draws it moves it on. Nothing is drawn
// without a SeqId. XML: "SeqId", "Frame", "FPS", "Alpha", "ScaleX",
// "ScaleY"; the image widget writes them before it draws.
class TGVisImage : public TGVisual {
 public:
  static const TGVisualClass Class;
  TGVisImage(const TGVisualContextRec& Context, const IGXMLNodePtr& Node);

  void Draw(double X, double Y, double W, double H) override;
  // Without SeqId (MinWidth, MinHeight); else as the rectangle, with the
  // current frame.
  void GetMinSize(float& W, float& H) override;
  void SetSeqId(const std::string& Name) { SeqId = Name; }

  std::string SeqId;
  int32_t Frame = 0;
  int32_t FPS = 0;
  double Alpha = 1.0;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  double Time = 0;         // the clock, seconds
  int32_t FrameCount = 0;  // of the sequence drawn last

 protected:
  // Frame Frame of the sequence SeqId.
  TGSprite& GetSprite() const;
};

// A small animotion on the interface timer, imported from the element's
// "Channel" children. Channel 0 is moved to the box's corner before each
// drawing, and the drawing advances the animotion first; the box's size is
// not used. Clips of a style's animotion cannot give an FPS, because the
// sequences are not loaded yet when styles are built.
class TGVisAnimotion : public TGVisual {
 public:
  static const TGVisualClass Class;
  TGVisAnimotion(const TGVisualContextRec& Context, const IGXMLNodePtr& Node);

  void Draw(double X, double Y, double W, double H) override;

  IGAnimotionPtr Animotion;
};

namespace UGVisual {

// The registry itself, in registration order (start-up code checks it, tests
// add their own visuals).
std::vector<const TGVisualClass*>& VisualClasses();

// Registers "Rect", "SolidRect", "Label", "Image" and "Animotion" in that
// order; a class registered already is not added again.
void RegisterClasses();

}  // namespace UGVisual
