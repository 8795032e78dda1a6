// The one interface through which all configuration is read: an immutable
// cache of a parsed XML tree with typed attribute getters and child
// collections by element name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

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
