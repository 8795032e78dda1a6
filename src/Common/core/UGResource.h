// Resources: every loadable asset (sequence pools, fonts, models, merged
// meshes) is a TGResource with an Id, created from a "Resource" element of the
// core configuration by the class registered for its "Type".
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UGXML.h"

class TGGraphicsDevice;
class TGAbstractResManager;
class TGResource;

// A texture format of the engine; the device unit defines the values.
enum class TGPixelFormat : uint8_t;

// The context every resource is created with; each resource keeps a copy.
struct TGResContextRec {
  TGAbstractResManager* Manager = nullptr;
  TGGraphicsDevice* Device = nullptr;
  IGXMLNodePtr Config;  // the CoreConfig root
  // Progress of a long load (Text, Percent); may be empty.
  std::function<void(const std::string& Text, int32_t Percent)> OnProgress;
  // When set, resources that their cache can satisfy give up loading.
  bool Abort = false;
};

// The way a resource constructor gives up when the context's Abort flag is
// set. Deliberately not a TMyException: it is no error.
class TResCreateAbortException : public std::exception {
 public:
  const char* what() const noexcept override { return ""; }
};

// A resource class: its type name, its parent class for the "is-a" walk and
// its constructor from XML. Each resource class has one as its static Class.
struct TGResourceClass {
  const char* TypeName;
  const TGResourceClass* Parent;
  std::unique_ptr<TGResource> (*CreateFromXML)(const TGResContextRec& Context, const IGXMLNodePtr& Node);

  // True when this class is Other or derives from it.
  bool InheritsFrom(const TGResourceClass& Other) const;
  // True when this class or one of its ancestors has the type name Name.
  bool InheritsFrom(const std::string& Name) const;
};

// The constructor from XML of resource class T, for its TGResourceClass.
template <class T>
std::unique_ptr<TGResource> CreateResourceFromXML(const TGResContextRec& Context, const IGXMLNodePtr& Node) {
  return std::make_unique<T>(Context, Node);
}

class TGResource {
 public:
  static const TGResourceClass Class;

  // The virtual constructor: keeps a copy of Context and reads "Id".
  TGResource(const TGResContextRec& Context, const IGXMLNodePtr& Node);
  // A resource made in code: no element, empty Id.
  explicit TGResource(const TGResContextRec& Context);
  virtual ~TGResource();
  TGResource(const TGResource&) = delete;
  TGResource& operator=(const TGResource&) = delete;

  // The class of this object; every resource class overrides it.
  virtual const TGResourceClass& ClassType() const { return Class; }
  // The "Type" text of the object's class.
  std::string TypeName() const { return ClassType().TypeName; }
  bool IsA(const TGResourceClass& C) const { return ClassType().InheritsFrom(C); }

  // The first registered class whose type name is TypeName exactly.
  static const TGResourceClass& ResolveClass(const std::string& TypeName);

  std::string Id;
  TGResContextRec Context;
};

namespace UGResource {

// Appends C to the process-wide type registry (called from start-up code).
void RegisterResourceClass(const TGResourceClass& C);
// The registry itself, in registration order. Tests swap its contents to run
// against resource types of their own.
std::vector<const TGResourceClass*>& ResourceClasses();
// Raises TResCreateAbortException when Context's Abort flag is set.
void CheckAbort(const TGResContextRec& Context);

}  // namespace UGResource

// What resources see of the resource manager (virtual operations in the
// manager's slot order).
class TGAbstractResManager {
 public:
  virtual ~TGAbstractResManager() = default;
  virtual int32_t Count() const = 0;
  // By index; outside 0..Count-1 raises std::out_of_range.
  virtual TGResource* GetResource(int32_t Index) const = 0;
  // The first loaded resource of class C (or derived) with the Id Id.
  virtual TGResource* GetItem(const TGResourceClass& C, const std::string& Id) const = 0;
  virtual bool NeedMips(const std::string& TextureName) const = 0;
  virtual TGPixelFormat AdjustFormat(TGPixelFormat Format) const = 0;
  virtual bool Is32Bit() const = 0;
  virtual void Set32Bit(bool Flag) = 0;

  // GetItem typed by the resource class T.
  template <class T>
  T& Get(const std::string& Id) const {
    return static_cast<T&>(*GetItem(T::Class, Id));
  }
};
