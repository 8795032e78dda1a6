// Widget styles: the look and sound of a kind of widget, described once in
// the configuration ("WidgetStyle" elements) and shared by every widget that
// names it. A style owns its visuals, names the sounds played on click, mouse
// enter and mouse leave, gives the styles of the inner widgets compound
// widgets make for themselves, and may be the default style of a widget type.
// The manager reads every style at start-up and answers look-ups by name and
// by widget type; names compare exactly and the first match wins.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UGVisual.h"

class TGWidgetStyleManager;

// Sound names; empty means silent.
struct TGStyleSound {
  std::string OnClick;
  std::string OnMouseEnter;
  std::string OnMouseLeave;
};

class TGWidgetStyle {
 public:
  // Reads Node: "DefaultWidget", the required "Name", the "InnerStyle"
  // entries (each style looked up in Manager now, so it must be defined
  // earlier in the document), the first "Sound" and the "Visual" elements.
  TGWidgetStyle(const TGVisualContextRec& Context, const IGXMLNodePtr& Node, TGWidgetStyleManager& Manager);
  TGWidgetStyle(const TGWidgetStyle&) = delete;
  TGWidgetStyle& operator=(const TGWidgetStyle&) = delete;

  // The first visual called Name; else raises.
  TGVisual& GetVisual(const std::string& Name) const;
  bool HasVisual(const std::string& Name) const;
  // The style of the first inner-style entry for InnerWidget; else raises.
  TGWidgetStyle& GetInnerStyle(const std::string& InnerWidget) const;
  TGStyleSound GetSound() const { return Sound; }

  std::vector<std::unique_ptr<TGVisual>> Visuals;
  TGStyleSound Sound;
  std::vector<std::pair<std::string, TGWidgetStyle*>> InnerStyles;  // styles owned by the manager
  std::string DefaultWidget;
  std::string Name;

 private:
  TGVisual* FindVisual(const std::string& Name) const;
};

class TGWidgetStyleManager {
 public:
  // One style for each "WidgetStyle" child of Context.Config, in document order.
  explicit TGWidgetStyleManager(const TGVisualContextRec& Context);
  TGWidgetStyleManager(const TGWidgetStyleManager&) = delete;
  TGWidgetStyleManager& operator=(const TGWidgetStyleManager&) = delete;

  // The first style called Name (among those built so far while the manager
  // is being built); else raises.
  TGWidgetStyle& GetWidgetStyle(const std::string& Name) const;
  // The first style whose DefaultWidget is TypeName; else raises.
  TGWidgetStyle& GetDefaultWidgetStyle(const std::string& TypeName) const;

  int32_t Count() const { return static_cast<int32_t>(FStyles.size()); }
  TGWidgetStyle& GetStyle(int32_t I) const { return *FStyles.at(static_cast<size_t>(I)); }

 private:
  std::vector<std::unique_ptr<TGWidgetStyle>> FStyles;
};
