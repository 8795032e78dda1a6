/*
 * Holds the loaded resources in one list, in load order, and moves that list from one resource set
 * to another. Activate asks UpdateResources to resolve the active set's name against the
 * configuration, frees whatever has an unwanted Id, then creates what is missing. Lookups walk the
 * same list from the front, so the resource loaded first wins. Resources ask the manager for pixel
 * format and depth while they are being constructed, so a change of depth takes effect by freeing
 * sequence pools and activating the set again.
 */
#include "UGResManager.h"

#include <chrono>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "UGFont.h"
#include "UGModel.h"
#include "UGSeqPool.h"
#include "UGTexture.h"
#include "UGUtils.h"

namespace {

// A "Resource" element of the configuration with its class resolved.
struct ConfigResource {
  const TGResourceClass* Class;
  std::string Id;
  IGXMLNodePtr Node;
};

std::vector<ConfigResource> ReadConfigResources(const IGXMLNode& Config) {
  std::vector<ConfigResource> result;
  const IGXMLCollectionPtr all = Config.GetCollection("Resource");
  result.reserve(static_cast<size_t>(all->Count()));
  for (int32_t i = 0; i < all->Count(); ++i) {
    IGXMLNodePtr node = all->Item(i);
    // Resolving every element here means one unregistered Type anywhere in the configuration
    // raises, even when the set being resolved does not name that resource.
    const TGResourceClass& c = TGResource::ResolveClass(node->GetString("Type"));
    result.push_back({&c, node->GetString("Id"), std::move(node)});
  }
  return result;
}

// An item's identity within a set: its class and Id.
using ItemKey = std::pair<const TGResourceClass*, std::string>;

// Frees, in load order, every resource for which Drop is true; the others
// keep their order. Each one leaves the list before it is freed, so that the
// list holds only live resources should a destructor reach the manager.
template <class Pred>
void FreeResources(std::vector<std::unique_ptr<TGResource>>& Resources, Pred Drop) {
  // The index stays put after an erase, because the next resource has slid into position i.
  for (size_t i = 0; i < Resources.size();) {
    if (!Drop(*Resources[i])) {
      ++i;
      continue;
    }
    const std::unique_ptr<TGResource> dropped = std::move(Resources[i]);
    Resources.erase(Resources.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

uint32_t ElapsedMs(std::chrono::steady_clock::time_point Start) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start)
          .count());
}

}  // namespace

TGResManager::TGResManager(const TGResContextRec& Context) : FContext(Context) {
  // Resources copy this context when they are created, so Manager has to point here before the
  // first Activate.
  FContext.Manager = this;
  FContext.Abort = false;
  const IGXMLCollectionPtr ignore = FContext.Config->GetCollection("IgnoreMips");
  for (int32_t i = 0; i < ignore->Count(); ++i) FIgnoreMips.insert(ignore->Item(i)->GetString("Texture"));
}

TGResManager::~TGResManager() {
  FreeResources(FResources, [](const TGResource&) { return true; });
}

int32_t TGResManager::Count() const {
  return static_cast<int32_t>(FResources.size());
}

TGResource* TGResManager::GetResource(int32_t Index) const {
  if (Index < 0 || Index >= Count())
    throw std::out_of_range("List index out of bounds (" + UGUtils::IntToStr(Index) + ")");
  return FResources[static_cast<size_t>(Index)].get();
}

TGResource* TGResManager::GetItem(const TGResourceClass& C, const std::string& Id) const {
  // IsA accepts derived classes, so asking for a base class returns the first resource with that
  // Id of that class or one derived from it.
  for (const auto& r : FResources)
    if (r->Id == Id && r->IsA(C)) return r.get();
  UGUtils::RaiseError("TGResManager.GetItem", std::string(C.TypeName) + " \"" + Id + "\" not found");
}

TGFont& TGResManager::GetFont(const std::string& Id) const {
  return Get<TGFont>(Id);
}

TGSeqPool& TGResManager::GetSeqPool(const std::string& Id) const {
  return Get<TGSeqPool>(Id);
}

TGModel& TGResManager::GetModel(const std::string& Id) const {
  return Get<TGModelRes>(Id).Model();
}

TGSequence& TGResManager::GetSeq(const std::string& Name) const {
  // Several pools may hold a sequence of the same name; the pool loaded first answers. The IsA
  // test is what makes the downcast valid.
  for (const auto& r : FResources)
    if (r->IsA(TGSeqPool::Class))
      if (TGSequence* seq = static_cast<const TGSeqPool&>(*r).FindSeq(Name)) return *seq;
  UGUtils::RaiseError("TGResManager.GetSeq", "Sequence \"" + Name + "\" not found");
}

bool TGResManager::NeedMips(const std::string& TextureName) const {
  return !FIgnoreMips.contains(TextureName);
}

TGPixelFormat TGResManager::AdjustFormat(TGPixelFormat Format) const {
  using enum TGPixelFormat;
  // Per requested format, in the enumeration's order: the 16-bit and the 32-bit choice.
  static constexpr TGPixelFormat kTable[kPixelFormatCount][2] = {
      {pfA4R4G4B4, pfA8R8G8B8},  // pfA8R8G8B8
      {pfA4R4G4B4, pfA8R8G8B8},  // pfA4R4G4B4
      {pfA1R5G5B5, pfA8R8G8B8},  // pfA1R5G5B5
      {pfR5G6B5, pfX8R8G8B8},    // pfX8R8G8B8
      {pfX1R5G5B5, pfX8R8G8B8},  // pfX1R5G5B5
      {pfR5G6B5, pfX8R8G8B8},    // pfR5G6B5
  };
  // The value indexes the table directly, so its rows must follow the enumeration. For example,
  // pfX8R8G8B8 becomes pfR5G6B5 at 16 bits and stays itself at 32.
  const auto f = static_cast<int32_t>(Format);
  if (f < 0 || f >= kPixelFormatCount) UGUtils::RaiseError("TGResManager.AdjustFormat", "");
  return kTable[f][FIs32Bit ? 1 : 0];
}

void TGResManager::Set32Bit(bool Flag) {
  // Counted even when the depth stays the same, so holders of cached finds look them up again
  // after any call.
  ++FGeneration;
  if (Flag == FIs32Bit) return;
  // The type name is matched along the parent chain, so pools of derived classes go too. The pool
  // "Photos" keeps the format it was created with.
  FreeResources(FResources, [](const TGResource& r) {
    return r.ClassType().InheritsFrom("SeqPool") && r.Id != "Photos";
  });
  // Must be set before Activate, since the new pools read Is32Bit and AdjustFormat in their
  // constructors.
  FIs32Bit = Flag;
  if (!FActiveSet.empty()) Activate();
}

void TGResManager::SetResourceSet(const std::string& Name) {
  if (Name == FActiveSet) return;
  FActiveSet = Name;
  Activate();
}

std::vector<TGResourceSetItemRec> TGResManager::UpdateResources(const std::string& Name) const {
  IGXMLNodePtr set;
  const IGXMLCollectionPtr sets = FContext.Config->GetCollection("ResourceSet");
  for (int32_t i = 0; i < sets->Count(); ++i) {
    IGXMLNodePtr s = sets->Item(i);
    // The search does not stop at a match, so the last set of that name counts.
    if (s->GetString("Name") == Name) set = std::move(s);
  }
  if (!set) UGUtils::RaiseError("TGResManager.UpdateResources", "ResourceSet \"" + Name + "\" not found");

  std::vector<ConfigResource> all;
  bool read = false;
  // Calls Fn for every configured resource an Include or Exclude element
  // names: of its ResType's class or derived from it, the Id beginning with
  // its Path.
  auto forEachNamed = [&](const IGXMLNodePtr& Rule, auto&& Fn) {
    const TGResourceClass& c = TGResource::ResolveClass(Rule->GetString("ResType"));
    // Path is a plain text prefix, not a folder: "ui" also matches "uiold/x", and a missing Path
    // matches every Id.
    const std::string path = Rule->GetStringDef("Path", "");
    if (!read) all = ReadConfigResources(*FContext.Config);
    read = true;
    for (const ConfigResource& r : all)
      if (r.Id.starts_with(path) && r.Class->InheritsFrom(c)) Fn(r);
  };

  std::vector<TGResourceSetItemRec> items;
  std::set<ItemKey> present;
  const IGXMLCollectionPtr includes = set->GetCollection("Include");
  for (int32_t i = 0; i < includes->Count(); ++i)
    forEachNamed(includes->Item(i), [&](const ConfigResource& r) {
      // A resource named by overlapping Include elements is added once, at the place of its first
      // mention.
      if (present.insert({r.Class, r.Id}).second) items.push_back({r.Id, r.Node, r.Class});
    });
  const IGXMLCollectionPtr excludes = set->GetCollection("Exclude");
  // Excludes run after all includes, so where they stand in the set element makes no difference.
  for (int32_t i = 0; i < excludes->Count(); ++i)
    forEachNamed(excludes->Item(i), [&](const ConfigResource& r) { present.erase({r.Class, r.Id}); });
  if (excludes->Count() > 0)
    std::erase_if(items, [&](const TGResourceSetItemRec& it) {
      return !present.contains({it.Class, it.Id});
    });
  return items;
}

void TGResManager::Activate() {
  ++FGeneration;
  // An unknown set raises here, before anything has been freed.
  const std::vector<TGResourceSetItemRec> wanted = UpdateResources(FActiveSet);

  std::unordered_set<std::string> wantedIds;
  wantedIds.reserve(wanted.size());
  for (const auto& it : wanted) wantedIds.insert(it.Id);
  // Only Ids are compared, here and in the loop below. Freeing comes first, so the dropped
  // resources and their replacements are not held together.
  FreeResources(FResources, [&](const TGResource& r) { return !wantedIds.contains(r.Id); });

  std::unordered_set<std::string> loadedIds;
  loadedIds.reserve(FResources.size() + wanted.size());
  for (const auto& r : FResources) loadedIds.insert(r->Id);
  for (const auto& it : wanted) {
    if (loadedIds.contains(it.Id)) continue;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TGResource> r;
    try {
      r = it.Class->CreateFromXML(FContext, it.Node);
    } catch (const TResCreateAbortException&) {
      // The Id is not noted as loaded, so a later Activate tries it again. Any other exception
      // leaves Activate, with the resources created so far still in the list.
      UGUtils::Log("Aborted resource <" + it.Id + "> ");
      continue;
    }
    UGUtils::Log("Loaded resource <" + it.Id + "> (Type: " + r->TypeName() + ") in " +
                 UGUtils::IntToStr(ElapsedMs(start)) + " ms.");
    loadedIds.insert(it.Id);
    FResources.push_back(std::move(r));
  }
}
