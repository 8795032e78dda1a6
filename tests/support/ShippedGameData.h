// The shipped game data on the recording back end: a private copy of the
// build's data folder as the current folder (so nothing a test does reaches
// the build's own), the game data created from its "GameConfig.xml" and
// "CoreConfig.xml", and the first resource set ("MenuScreen") chosen.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "DeviceRigs.h"
#include "TestSupport.h"
#include "UGameData.h"

namespace testsupport {

struct ShippedGameData {
  InFolder In;
  std::unique_ptr<TGameData> Game;

  explicit ShippedGameData(const std::string& Tag)
      : In(CopyOfShippedData(Tag)),
        Game(TGameData::Create(
            "GameConfig.xml", nullptr, "CoreConfig.xml",
            RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical())))) {
    Game->Resources->SetResourceSet("MenuScreen");
  }
};

}  // namespace testsupport
