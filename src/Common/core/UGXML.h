// The one interface through which all configuration is read: an immutable
// cache of a parsed XML tree with typed attribute getters and child
// collections by element name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
  // The value untyped, as a caller that picks its type later takes it: the text GetString gives.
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
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

class TGXMLTree;
class TGXMLNode;

// Only the tree makes its nodes.
class TGXMLTreeKey {
  friend class TGXMLTree;
  TGXMLTreeKey() = default;
};

// The child nodes of one element name: those of the file, held by the tree
// the collection belongs to, then any added later.
class TGXMLCollection final : public IGXMLCollection {
 public:
  // A collection of its own, outside any tree.
  explicit TGXMLCollection(std::string Name) : FName(std::move(Name)) {}
  std::string GetName() const override { return FName; }
  int32_t Count() const override { return static_cast<int32_t>(FNodes.size() + FAdded.size()); }
  void Add(const IGXMLNodePtr& Node) override;
  IGXMLNodePtr Item(int32_t I) const override;

 private:
  friend class TGXMLNode;

  std::string FName;
  TGXMLTree* FTree = nullptr;
  std::vector<TGXMLNode*> FNodes;  // the file's, held by the tree
  std::vector<IGXMLNodePtr> FAdded;
};

// A cached element: its text, its attributes and its children by element
// name. Every node of one file lives in one tree, which also keeps the
// parsed document: names and texts are read from it and turned into the
// program's single-byte text as a getter hands them out, typed forms are
// converted as asked, and a collection (with its nodes) is gathered the
// first time its name is asked for, then kept. What a caller sees is fixed
// when the tree is built: the unsigned range error of any attribute is
// raised then, and SetString freezes the typed forms at the file's text
// before it replaces the text. A handed-out node or collection keeps the
// whole tree alive.
class TGXMLNode final : public IGXMLNode {
 public:
  // Copies Element and its whole subtree; the subtree is checked without
  // recursion, so a file's nesting cannot exhaust the stack. A "$"-number of 2^32 or more in any
  // attribute raises std::out_of_range. Elements nested deeper than
  // UGXML::kMaxElementDepth raise TMyException.
  static IGXMLNodePtr Create(const pugi::xml_node& Element);
  TGXMLNode(TGXMLTreeKey, TGXMLTree* Tree, pugi::xml_node_struct* Element) : FTree(Tree), FElement(Element) {}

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
  std::string GetText() const override;
  std::string GetName() const override { return std::string(); }
  void SetString(const std::string& Name, const std::string& Value) override;

 private:
  friend class TGXMLTree;
  struct TTyped;

  // The attribute of that name (first of equals), or null.
  pugi::xml_attribute_struct* FindAttribute(const std::string& Name) const;
  // The attribute, raising the missing-attribute error when absent.
  pugi::xml_attribute_struct* Required(const std::string& Name) const;
  // The typed forms of an attribute: frozen ones after SetString, else
  // converted from the file's text.
  TTyped Typed(pugi::xml_attribute_struct* A) const;
  std::string ValueOf(pugi::xml_attribute_struct* A) const;

  TGXMLTree* FTree = nullptr;
  pugi::xml_node_struct* FElement = nullptr;
  // The collections asked for so far; one outside the tree stands for a
  // name without children.
  mutable std::unique_ptr<std::vector<std::unique_ptr<TGXMLCollection>>> FCollections;
};

namespace UGXML {

// Elements nested deeper than this are refused: no configuration comes near
// it, and everything that walks a widget or resource tree may recurse.
constexpr int32_t kMaxElementDepth = 1000;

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
// Where the byte at Offset of a parsed text stands, as "<file>, line <n>"
// ("" when that is not known): a text put together from several files.
using TGXMLLocator = std::function<std::string(size_t Offset)>;

// The node tree of a parsed document's one root element, which keeps the
// document; a document without exactly one root element, or nested too
// deep, raises TMyException, whose text starts with FileName when one is
// given. With Locate the too-deep element is named by its file and line,
// else by its offset in the text.
IGXMLNodePtr RootNode(std::unique_ptr<pugi::xml_document> Doc, const std::string& FileName = std::string(),
                      const TGXMLLocator& Locate = {});
// The same over a copy of a document the caller keeps.
IGXMLNodePtr RootNode(const pugi::xml_document& Doc, const std::string& FileName = std::string());

}  // namespace UGXML
