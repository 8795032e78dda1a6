// Small configuration trees for the resource tests, parsed from XML text.
#pragma once
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "UGXML.h"

namespace restest {

// Holds a parsed tree in plain strings and maps behind the engine's XML interfaces. Parse reads
// the text and builds a Node from the root element, which builds its child Nodes in turn and
// groups them by tag name into Collections. Values stay text until a typed getter converts them at
// the call. Nodes and Collections are held by shared pointers, so a caller may keep a part after
// dropping the root.
class Collection : public IGXMLCollection {
 public:
  explicit Collection(std::string Name) : FName(std::move(Name)) {}
  std::string GetName() const override { return FName; }
  int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
  void Add(const IGXMLNodePtr& Node) override { FItems.push_back(Node); }
  // Throws std::out_of_range past the end; a negative index becomes a huge size_t and throws too.
  IGXMLNodePtr Item(int32_t I) const override { return FItems.at(static_cast<size_t>(I)); }

 private:
  std::string FName;
  std::vector<IGXMLNodePtr> FItems;
};

// Text attributes and child collections only: what resource sets read.
class Node : public IGXMLNode {
 public:
  // Copies names and values out of pugi, so the tree doesn't need the document once built. Order
  // is kept among children of one name, but not between different names.
  explicit Node(const pugi::xml_node& N) : FName(N.name()) {
    for (const auto& a : N.attributes()) FAttrs[a.name()] = a.value();
    for (const auto& c : N.children()) {
      // Text between the tags is skipped here, as only elements become Nodes.
      if (c.type() != pugi::node_element) continue;
      auto& col = FChildren[c.name()];
      // The map gives a null pointer for a name met for the first time; later children of that
      // name join the same Collection.
      if (!col) col = std::make_shared<Collection>(c.name());
      col->Add(std::make_shared<Node>(c));
    }
  }
  bool HasAttribute(const std::string& Name) const override { return FAttrs.contains(Name); }
  // An unknown name gives a new empty Collection, never null, so callers can loop at once. It
  // isn't stored: adding to it leaves this Node unchanged.
  IGXMLCollectionPtr GetCollection(const std::string& Name) const override {
    auto it = FChildren.find(Name);
    return it != FChildren.end() ? it->second : std::make_shared<Collection>(Name);
  }
  std::string GetString(const std::string& Name) const override {
    auto it = FAttrs.find(Name);
    if (it == FAttrs.end()) throw std::runtime_error("missing attribute " + Name);
    return it->second;
  }
  // The default stands in for a missing attribute only; one present but empty returns "".
  std::string GetStringDef(const std::string& Name, const std::string& Default) const override {
    auto it = FAttrs.find(Name);
    return it == FAttrs.end() ? Default : it->second;
  }
  std::string GetName() const override { return FName; }
  std::string GetVariant(const std::string& Name) const override { return GetString(Name); }
  std::string GetText() const override { return ""; }
  void SetString(const std::string& Name, const std::string& Value) override { FAttrs[Name] = Value; }
  // The match is exact: "True" and "1" both read as false.
  bool GetBool(const std::string& Name) const override { return GetString(Name) == "true"; }
  bool GetBoolDef(const std::string& Name, bool D) const override { return HasAttribute(Name) ? GetBool(Name) : D; }
  double GetFloat(const std::string& Name) const override { return std::stod(GetString(Name)); }
  double GetFloatDef(const std::string& Name, double D) const override {
    return HasAttribute(Name) ? GetFloat(Name) : D;
  }
  // std::stoi stops at the first character that isn't a digit, so "64px" gives 64, while text with
  // no leading number throws.
  int32_t GetInt(const std::string& Name) const override { return std::stoi(GetString(Name)); }
  // The default doesn't cover bad text: an attribute that is present but not a number still
  // throws.
  int32_t GetIntDef(const std::string& Name, int32_t D) const override { return HasAttribute(Name) ? GetInt(Name) : D; }
  uint32_t GetUInt(const std::string& Name) const override { return static_cast<uint32_t>(std::stoul(GetString(Name))); }
  uint32_t GetUIntDef(const std::string& Name, uint32_t D) const override {
    return HasAttribute(Name) ? GetUInt(Name) : D;
  }
  TGVector2 GetPoint(const std::string&) const override { return {}; }
  TGVector2 GetPointDef(const std::string&, const TGVector2& D) const override { return D; }
  TGVector3 GetVector(const std::string&) const override { return {}; }
  TGVector3 GetVectorDef(const std::string&, const TGVector3& D) const override { return D; }
  TGVector3 GetVectorSwapped(const std::string&) const override { return {}; }
  TGVector3 GetVectorSwappedDef(const std::string&, const TGVector3& D) const override { return D; }

 private:
  std::string FName;
  std::map<std::string, std::string> FAttrs;
  std::map<std::string, IGXMLCollectionPtr> FChildren;
};

// Throws on malformed or empty text, so a returned root is never null.
inline IGXMLNodePtr Parse(const std::string& Xml) {
  pugi::xml_document doc;
  if (!doc.load_string(Xml.c_str())) throw std::runtime_error("bad test XML");
  return std::make_shared<Node>(doc.document_element());
}

}  // namespace restest
