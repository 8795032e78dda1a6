#include "UGVisual.h"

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

void TGVisual::RegisterVisualClass(const TGVisualClass& C) {
  UGVisual::VisualClasses().push_back(&C);
}

const TGVisualClass& TGVisual::LookupClass(const std::string& TypeName) {
  for (const TGVisualClass* c : UGVisual::VisualClasses())
    if (TypeName == c->TypeName) return *c;
  UGUtils::RaiseError("TGVisual.LookupClass", "Unknown class \"" + TypeName + "\"");
}

std::unique_ptr<TGVisual> TGVisual::CreateFromXML(const TGVisualContextRec& Context,
                                                  const IGXMLNodePtr& Node) {
  return LookupClass(Node->GetString("Type")).CreateFromXML(Context, Node);
}

namespace UGVisual {

std::vector<const TGVisualClass*>& VisualClasses() {
  static std::vector<const TGVisualClass*> classes;
  return classes;
}

}  // namespace UGVisual
