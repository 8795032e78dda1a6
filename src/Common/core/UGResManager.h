// The resource manager: activates one resource set at a time (frees what the
// new set lacks, creates what is missing) and answers lookups by class and Id.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UGResource.h"

class TGFont;
class TGModel;
class TGSeqPool;
class TGSequence;

// One resource a set asks for.
struct TGResourceSetItemRec {
  std::string Id;
  IGXMLNodePtr Node;  // the "Resource" element
  const TGResourceClass* Class = nullptr;
};

class TGResManager : public TGAbstractResManager {
 public:
  // Copies Context (Manager := this, Abort := false) and reads the
  // "IgnoreMips" elements of the configuration.
  explicit TGResManager(const TGResContextRec& Context);
  ~TGResManager() override;
  TGResManager(const TGResManager&) = delete;
  TGResManager& operator=(const TGResManager&) = delete;

  int32_t Count() const override;
  TGResource* GetResource(int32_t Index) const override;
  TGResource* GetItem(const TGResourceClass& C, const std::string& Id) const override;
  bool NeedMips(const std::string& TextureName) const override;
  TGPixelFormat AdjustFormat(TGPixelFormat Format) const override;
  bool Is32Bit() const override { return FIs32Bit; }
  // Switches the texture depth: frees every sequence pool but "Photos" and
  // reloads them through the active set.
  void Set32Bit(bool Flag) override;

  // GetItem with the font, sequence-pool or model class (a model resource
  // gives its model).
  TGFont& GetFont(const std::string& Id) const;
  TGSeqPool& GetSeqPool(const std::string& Id) const;
  TGModel& GetModel(const std::string& Id) const;
  // The sequence Name of the first loaded pool that has it.
  TGSequence& GetSeq(const std::string& Name) const;

  const std::string& GetResourceSet() const { return FActiveSet; }
  // Activates the set Name unless it is already the active one.
  void SetResourceSet(const std::string& Name);
  // The Abort flag given to resources created from now on.
  void SetAbort(bool Flag) { FContext.Abort = Flag; }
  const TGResContextRec& Context() const { return FContext; }
  // Changes whenever loaded resources may have been freed (every Activate
  // and every Set32Bit): whoever keeps a sprite or font found here compares
  // it to know the find still holds.
  uint32_t Generation() const { return FGeneration; }

  // The resources the set Name asks for, in the order first added.
  std::vector<TGResourceSetItemRec> UpdateResources(const std::string& Name) const;
  // Frees what the active set lacks and creates what it misses (also what
  // an earlier activation with Abort set gave up).
  void Activate();

 private:
  TGResContextRec FContext;
  std::vector<std::unique_ptr<TGResource>> FResources;  // in load order
  std::string FActiveSet;
  std::set<std::string> FIgnoreMips;
  bool FIs32Bit = false;
  uint32_t FGeneration = 0;
};
