/*
 * Builds the widget styles from the configuration and finds them again by scanning lists in
 * document order. The manager's constructor hands itself to each style it makes, and that style
 * calls back into GetWidgetStyle to resolve its inner styles while the manager's list is still
 * growing. A look-up that must succeed raises on a miss, so one bad inner style reference ends the
 * construction of the whole manager.
 */
#include "UGWidgetStyleManager.h"

#include "UGUtils.h"

TGWidgetStyle::TGWidgetStyle(const TGVisualContextRec& Context, const IGXMLNodePtr& Node,
                             TGWidgetStyleManager& Manager) {
  if (Node->HasAttribute("DefaultWidget")) DefaultWidget = Node->GetString("DefaultWidget");
  Name = Node->GetString("Name");

  const IGXMLCollectionPtr inner = Node->GetCollection("InnerStyle");
  for (int32_t i = 0; i < inner->Count(); ++i) {
    const IGXMLNodePtr e = inner->Item(i);
    std::string widget = e->GetString("InnerWidget");
    // The stored pointer stays good as the manager's list grows, because the list holds
    // unique_ptrs and the styles themselves never move. With styles A then B, B can use A, but A
    // naming B raises, and so does A naming itself unless an earlier style has the same name.
    InnerStyles.emplace_back(std::move(widget), &Manager.GetWidgetStyle(e->GetString("Style")));
  }

  // Only the first "Sound" element counts.
  const IGXMLCollectionPtr sounds = Node->GetCollection("Sound");
  if (sounds->Count() > 0) {
    const IGXMLNodePtr s = sounds->Item(0);
    Sound.OnClick = s->GetStringDef("OnClick", "");
    Sound.OnMouseEnter = s->GetStringDef("OnMouseEnter", "");
    Sound.OnMouseLeave = s->GetStringDef("OnMouseLeave", "");
  }

  const IGXMLCollectionPtr visuals = Node->GetCollection("Visual");
  for (int32_t i = 0; i < visuals->Count(); ++i)
    Visuals.push_back(TGVisual::CreateFromXML(Context, visuals->Item(i)));
}

// A miss gives nullptr, which lets HasVisual ask without raising while GetVisual turns it into an
// error.
TGVisual* TGWidgetStyle::FindVisual(const std::string& VisualName) const {
  for (const auto& v : Visuals)
    if (v->Name == VisualName) return v.get();
  return nullptr;
}

TGVisual& TGWidgetStyle::GetVisual(const std::string& VisualName) const {
  TGVisual* v = FindVisual(VisualName);
  if (!v)
    UGUtils::RaiseError("TGWidgetStyle.GetVisual",
                        "Unknown visual \"" + VisualName + "\" for style \"" + Name + "\"");
  return *v;
}

bool TGWidgetStyle::HasVisual(const std::string& VisualName) const {
  return FindVisual(VisualName) != nullptr;
}

TGWidgetStyle& TGWidgetStyle::GetInnerStyle(const std::string& InnerWidget) const {
  for (const auto& [widget, style] : InnerStyles)
    if (widget == InnerWidget) return *style;
  // RaiseError throws and never comes back, so no return is needed after the loop.
  UGUtils::RaiseError("TGWidgetStyle.GetInnerStyle",
                      "Unknown inner widget name \"" + InnerWidget + "\" in style \"" + Name + "\"");
}

TGWidgetStyleManager::TGWidgetStyleManager(const TGVisualContextRec& Context) {
  const IGXMLCollectionPtr styles = Context.Config->GetCollection("WidgetStyle");
  // Each style is added once it is complete, so that its inner styles can
  // only name styles defined before it.
  for (int32_t i = 0; i < styles->Count(); ++i)
    FStyles.push_back(std::make_unique<TGWidgetStyle>(Context, styles->Item(i), *this));
}

TGWidgetStyle& TGWidgetStyleManager::GetWidgetStyle(const std::string& Name) const {
  for (const auto& s : FStyles)
    if (s->Name == Name) return *s;
  UGUtils::RaiseError("TGWidgetStyleManager.GetWidgetStyle", "Unknown widget style name: \"" + Name + "\"");
}

TGWidgetStyle& TGWidgetStyleManager::GetDefaultWidgetStyle(const std::string& TypeName) const {
  for (const auto& s : FStyles)
    if (s->DefaultWidget == TypeName) return *s;
  UGUtils::RaiseError("TGWidgetStyleManager.GetDefaultWidgetStyle",
                      "Unknown default style for widget: \"" + TypeName + "\"");
}
