// The shipped art on a GL device, for benchmarks that measure against the
// game's own pools and fonts: the build's data folder (beside the program's
// folder) as the current folder, a private per-user folder so the game's own
// cache is never touched, the engine's and the game's resource types, a
// hidden GL window and a resource manager over the shipped "CoreConfig.xml"
// in 32-bit textures.
// Header-only and free of GoogleTest.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "DeviceRigs.h"
#include "FileIO.h"
#include "ShippedDataFolder.h"
#include "UGConfigProcessor.h"
#include "UGCoreClasses.h"
#include "UGResManager.h"
#include "UGameData.h"

namespace testsupport {

struct ShippedArt : HeadlessVideo {
  std::unique_ptr<GLDeviceRig> Gl;
  TGGraphicsDevice* Dev = nullptr;  // null when the window or the data folder is missing
  IGXMLNodePtr Config;
  std::unique_ptr<TGResManager> Res;
  std::vector<IGXMLNodePtr> Pools;  // the "SeqPool" elements

  explicit ShippedArt(int32_t W = 800, int32_t H = 600) {
    if (!EnterShippedDataFolder()) return;
    UGCoreClasses::RegisterClasses();
    UGameData::RegisterResourceClasses();  // the shipped sets name them
    Gl = std::make_unique<GLDeviceRig>(W, H, "bench");
    if (!Gl->Ok()) return;
    Dev = Gl->Dev.get();
    Config = UGConfigProcessor::ReadConfig("CoreConfig.xml");
    TGResContextRec ctx;
    ctx.Device = Dev;
    ctx.Config = Config;
    Res = std::make_unique<TGResManager>(ctx);
    Res->Set32Bit(true);
    const IGXMLCollectionPtr all = Config->GetCollection("Resource");
    for (int32_t i = 0; i < all->Count(); ++i)
      if (all->Item(i)->GetString("Type") == "SeqPool") Pools.push_back(all->Item(i));
  }
  ~ShippedArt() {
    Res.reset();
    Gl.reset();
  }
  ShippedArt(const ShippedArt&) = delete;
  ShippedArt& operator=(const ShippedArt&) = delete;
  bool Ok() const { return Dev != nullptr; }
};

}  // namespace testsupport
