// A silent sound engine that logs the settings it is given (mute and the
// two volumes), for tests of code that passes the user's settings on
// (header-only: the platform tests do not link the core).
#pragma once
#include <string>
#include <vector>

#include "UGBassEngine.h"
#include "UGUtils.h"

namespace testsupport {

class RecordingSoundEngine : public TGSilentBassEngine {
 public:
  // "SetMuted(1)", "SetMusicVolume(40)", "SetSoundVolume(70)", "Pause(1)",
  // "PlaySound(Name)" in call order.
  std::vector<std::string> Calls;

  void SetMuted(bool On) override { Calls.push_back("SetMuted(" + UGUtils::IntToStr(On) + ")"); }
  void SetMusicVolume(int32_t V) override { Calls.push_back("SetMusicVolume(" + UGUtils::IntToStr(V) + ")"); }
  void SetSoundVolume(int32_t V) override { Calls.push_back("SetSoundVolume(" + UGUtils::IntToStr(V) + ")"); }
  void Pause(bool On) override { Calls.push_back("Pause(" + UGUtils::IntToStr(On) + ")"); }
  uint32_t PlaySound(const std::string& Name) override {
    Calls.push_back("PlaySound(" + Name + ")");
    return 0;
  }
};

}  // namespace testsupport
