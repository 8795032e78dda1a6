// A silent sound engine that logs the settings it is given (mute and the
// two volumes) and the voice channels it stops, and answers scripted channel
// levels, for tests of code that passes the user's settings on
// (header-only: the platform tests do not link the core).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "UGBassEngine.h"
#include "UGUtils.h"

namespace testsupport {

class RecordingSoundEngine : public TGSilentBassEngine {
 public:
  // "SetMuted(1)", "SetMusicVolume(40)", "SetSoundVolume(70)", "Pause(1)",
  // "SetTempo(25)", "PlaySound(Name)", "StopSound(Name)", "RestartMusic",
  // "PlayMusic(Name,Loop,FadeTime,FadeIn,Position)", "StopAllSamples" in call order.
  std::vector<std::string> Calls;

  void SetMuted(bool On) override { Calls.push_back("SetMuted(" + UGUtils::IntToStr(On) + ")"); }
  void SetMusicVolume(int32_t V) override { Calls.push_back("SetMusicVolume(" + UGUtils::IntToStr(V) + ")"); }
  void SetSoundVolume(int32_t V) override { Calls.push_back("SetSoundVolume(" + UGUtils::IntToStr(V) + ")"); }
  void Pause(bool On) override { Calls.push_back("Pause(" + UGUtils::IntToStr(On) + ")"); }
  void RestartMusic() override { Calls.push_back("RestartMusic"); }
  void PlayMusic(const std::string& Name, bool Loop, double FadeTime, bool FadeIn,
                 int64_t Position) override {
    Calls.push_back("PlayMusic(" + Name + "," + UGUtils::IntToStr(Loop) + "," +
                    UGUtils::FloatToText(FadeTime) + "," + UGUtils::IntToStr(FadeIn) + "," +
                    UGUtils::IntToStr(Position) + ")");
  }
  void SetTempo(float Percent) override {
    Calls.push_back("SetTempo(" + UGUtils::FloatToText(Percent) + ")");
  }

  // Channels stopped, in call order; the level each channel reports (0 for
  // one not scripted; -1 is the sound library's error).
  std::vector<uint32_t> Stopped;
  std::map<uint32_t, int32_t> Levels;
  void StopChannel(uint32_t Channel) override { Stopped.push_back(Channel); }
  int32_t GetChannelLevel(uint32_t Channel) const override {
    const auto it = Levels.find(Channel);
    return it == Levels.end() ? 0 : it->second;
  }
  // Channels handed out by PlaySound: 0 (none) unless a test sets a first
  // one, which then counts up with each sound.
  uint32_t NextChannel = 0;
  uint32_t PlaySound(const std::string& Name) override {
    Calls.push_back("PlaySound(" + Name + ")");
    return NextChannel ? NextChannel++ : 0;
  }
  void StopSound(const std::string& Name) override { Calls.push_back("StopSound(" + Name + ")"); }
  void StopAllSamples() override { Calls.push_back("StopAllSamples"); }

  // Forgets what was logged so far: a rig that plays match after match
  // clears it at each start, so the log holds one match and does not grow.
  void ClearLog() {
    Calls.clear();
    Calls.shrink_to_fit();
    Stopped.clear();
    Stopped.shrink_to_fit();
  }
};

}  // namespace testsupport
