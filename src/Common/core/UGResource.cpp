/*
 * Gives resources their run-time types and finds the class for a configuration's Type text. Class
 * records are linked to their parents, so an is-a test walks up that chain, while ResolveClass
 * searches the registered records by exact name; a class must therefore be registered before a
 * configuration naming it is read.
 */
#include "UGResource.h"

#include "UGUtils.h"

const TGResourceClass TGResource::Class{"Resource", nullptr, &CreateResourceFromXML<TGResource>};

bool TGResourceClass::InheritsFrom(const TGResourceClass& Other) const {
  for (const TGResourceClass* c = this; c; c = c->Parent)
    if (c == &Other) return true;
  return false;
}

bool TGResourceClass::InheritsFrom(const std::string& Name) const {
  for (const TGResourceClass* c = this; c; c = c->Parent)
    if (Name == c->TypeName) return true;
  return false;
}

TGResource::TGResource(const TGResContextRec& Context, const IGXMLNodePtr& Node) : Context(Context) {
  Id = Node->GetString("Id");
}

TGResource::TGResource(const TGResContextRec& Context) : Context(Context) {}

TGResource::~TGResource() = default;

const TGResourceClass& TGResource::ResolveClass(const std::string& TypeName) {
  for (const TGResourceClass* c : UGResource::ResourceClasses())
    if (TypeName == c->TypeName) return *c;
  UGUtils::RaiseError("TGResource.ResolveClass", "Resource type \"" + TypeName + "\" not registered");
}

namespace UGResource {

std::vector<const TGResourceClass*>& ResourceClasses() {
  // Created on the first call, so registrations during static initialization find it ready in
  // whatever order source files are initialized.
  static std::vector<const TGResourceClass*> registry;
  return registry;
}

void RegisterResourceClass(const TGResourceClass& C) {
  ResourceClasses().push_back(&C);
}

void CheckAbort(const TGResContextRec& Context) {
  if (Context.Abort) throw TResCreateAbortException();
}

}  // namespace UGResource
