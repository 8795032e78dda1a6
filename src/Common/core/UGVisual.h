// Visuals: the drawable pieces of a widget style (frames, rectangles,
// labels, images, small animotions). A style owns one visual per "Visual"
// element and shares it with every widget of the style; a widget looks its
// visuals up by name and draws them into its own rectangle. Visual classes
// are registered under their type name and chosen by the "Type" attribute.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UGUtils.h"
#include "UGXML.h"

class TGGraphicsDevice;
class TGResManager;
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

namespace UGVisual {

// The registry itself, in registration order (start-up code checks it, tests
// add their own visuals).
std::vector<const TGVisualClass*>& VisualClasses();

}  // namespace UGVisual
