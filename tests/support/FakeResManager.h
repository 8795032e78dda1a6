// A resource manager that only holds what a test or benchmark puts into it,
// in that order (header-only: benchmarks reach it through an include path).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UGResource.h"

namespace testsupport {

class FakeResManager : public TGAbstractResManager {
 public:
  std::vector<std::unique_ptr<TGResource>> Items;
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  TGResource* GetResource(int32_t I) const override { return Items.at(static_cast<size_t>(I)).get(); }
  TGResource* GetItem(const TGResourceClass&, const std::string&) const override { return nullptr; }
  bool NeedMips(const std::string&) const override { return false; }
  TGPixelFormat AdjustFormat(TGPixelFormat F) const override { return F; }
  bool Is32Bit() const override { return true; }
  void Set32Bit(bool) override {}
};

}  // namespace testsupport
