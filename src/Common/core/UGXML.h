// The one interface through which all configuration is read: an immutable
// cache of a parsed XML tree with typed attribute getters and child
// collections by element name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "UGUtils.h"

class IGXMLNode;
class IGXMLCollection;
using IGXMLNodePtr = std::shared_ptr<IGXMLNode>;
using IGXMLCollectionPtr = std::shared_ptr<IGXMLCollection>;

class IGXMLNode {
 public:
  virtual ~IGXMLNode() = default;
  virtual bool HasAttribute(const std::string& Name) const = 0;
  virtual IGXMLCollectionPtr GetCollection(const std::string& Name) const = 0;
  virtual std::string GetString(const std::string& Name) const = 0;
  virtual bool GetBool(const std::string& Name) const = 0;
  virtual double GetFloat(const std::string& Name) const = 0;
  virtual int32_t GetInt(const std::string& Name) const = 0;
  virtual uint32_t GetUInt(const std::string& Name) const = 0;
  virtual TGVector2 GetPoint(const std::string& Name) const = 0;
  virtual TGVector3 GetVector(const std::string& Name) const = 0;
  virtual TGVector3 GetVectorSwapped(const std::string& Name) const = 0;
  // The design's variant holding the text: the text itself.
  virtual std::string GetVariant(const std::string& Name) const = 0;
  virtual std::string GetStringDef(const std::string& Name, const std::string& Default) const = 0;
  virtual bool GetBoolDef(const std::string& Name, bool Default) const = 0;
  virtual double GetFloatDef(const std::string& Name, double Default) const = 0;
  virtual int32_t GetIntDef(const std::string& Name, int32_t Default) const = 0;
  virtual uint32_t GetUIntDef(const std::string& Name, uint32_t Default) const = 0;
  virtual TGVector2 GetPointDef(const std::string& Name, const TGVector2& Default) const = 0;
  virtual TGVector3 GetVectorDef(const std::string& Name, const TGVector3& Default) const = 0;
  virtual TGVector3 GetVectorSwappedDef(const std::string& Name, const TGVector3& Default) const = 0;
  virtual std::string GetText() const = 0;
  virtual std::string GetName() const = 0;
  virtual void SetString(const std::string& Name, const std::string& Value) = 0;
};

class IGXMLCollection {
 public:
  virtual ~IGXMLCollection() = default;
  virtual std::string GetName() const = 0;
  virtual int32_t Count() const = 0;
  virtual void Add(const IGXMLNodePtr& Node) = 0;
  // Node I (0-based); outside 0..Count-1 raises std::out_of_range.
  virtual IGXMLNodePtr Item(int32_t I) const = 0;
};

namespace pugi {
class xml_node;
class xml_document;
}  // namespace pugi

// One attribute with every typed form the getters hand out, converted once.
struct TGXMLAttrRec {
  std::string Name;
  std::string Value;
  int32_t AsInt = 0;
  double AsFloat = 0;
  uint32_t AsUInt = 0;
  TGVector3 AsVec{0, 0, 0};
};

// The child nodes of one element name.
class TGXMLCollection : public IGXMLCollection {
 public:
  explicit TGXMLCollection(std::string Name) : FName(std::move(Name)) {}
  std::string GetName() const override { return FName; }
  int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
  void Add(const IGXMLNodePtr& Node) override;
  IGXMLNodePtr Item(int32_t I) const override;

 private:
  std::string FName;
  std::vector<IGXMLNodePtr> FItems;
};

// A cached element: its text, its converted attributes and its children by
// element name. Built once; only SetString changes it afterwards.
class TGXMLNode : public IGXMLNode {
 public:
  // Copies Element and its whole subtree. UTF-8 text from the parser is
  // converted to the program's single-byte text here. A "$"-number of 2^32
  // or more in any attribute raises std::out_of_range.
  static IGXMLNodePtr Create(const pugi::xml_node& Element);

  bool HasAttribute(const std::string& Name) const override;
  IGXMLCollectionPtr GetCollection(const std::string& Name) const override;
  std::string GetString(const std::string& Name) const override;
  bool GetBool(const std::string& Name) const override;
  double GetFloat(const std::string& Name) const override;
  int32_t GetInt(const std::string& Name) const override;
  uint32_t GetUInt(const std::string& Name) const override;
  TGVector2 GetPoint(const std::string& Name) const override;
  TGVector3 GetVector(const std::string& Name) const override;
  TGVector3 GetVectorSwapped(const std::string& Name) const override;
  std::string GetVariant(const std::string& Name) const override;
  std::string GetStringDef(const std::string& Name, const std::string& Default) const override;
  bool GetBoolDef(const std::string& Name, bool Default) const override;
  double GetFloatDef(const std::string& Name, double Default) const override;
  int32_t GetIntDef(const std::string& Name, int32_t Default) const override;
  uint32_t GetUIntDef(const std::string& Name, uint32_t Default) const override;
  TGVector2 GetPointDef(const std::string& Name, const TGVector2& Default) const override;
  TGVector3 GetVectorDef(const std::string& Name, const TGVector3& Default) const override;
  TGVector3 GetVectorSwappedDef(const std::string& Name, const TGVector3& Default) const override;
  std::string GetText() const override { return FText; }
  std::string GetName() const override { return std::string(); }
  void SetString(const std::string& Name, const std::string& Value) override;

 private:
  TGXMLNode() = default;
  void Build(const pugi::xml_node& Element);
  // Index of the attribute, or -1.
  int32_t FindAttribute(const std::string& Name) const;
  // The attribute, raising the missing-attribute error when absent.
  const TGXMLAttrRec& Required(const std::string& Name) const;

  std::string FText;
  std::vector<TGXMLAttrRec> FAttributes;
  std::unordered_map<std::string, int32_t> FIndex;  // only with more than 4 attributes
  std::vector<std::shared_ptr<TGXMLCollection>> FCollections;
};

namespace UGXML {

// The collection GetCollection hands out for a name without children: empty,
// with an empty name, one for the whole run. Adding to it is refused.
IGXMLCollectionPtr EmptyCollection();

// The attribute conversions, as the node applies them to every attribute.
// Integer: leading spaces, a sign, decimal digits or hexadecimal ones after
// "$", "x" or "0x"; a text that is not a whole number gives the magnitude of
// the digits read before the first one that does not fit.
int32_t AttrToInt(std::string_view S);
// The "," float of S, 0 when S is no number.
double AttrToFloat(std::string_view S);
// S as a 64-bit integer made non-negative; 2^32 or more raises std::out_of_range.
uint32_t AttrToUInt(std::string_view S);
// Up to three numbers separated by spaces; missing or unreadable ones are 0.
TGVector3 AttrToVec(std::string_view S);

// Parses a whole XML document (UTF-8 or with a byte-order mark) and returns
// its root element as a node tree. Malformed XML raises TMyException with
// location "UGXML.LoadXML" and the parser's description and offset.
IGXMLNodePtr LoadXML(std::string_view Text);
// The node tree of a parsed document's one root element; a document without
// exactly one root element raises TMyException.
IGXMLNodePtr RootNode(const pugi::xml_document& Doc);

}  // namespace UGXML
