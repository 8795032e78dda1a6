// Named stretches of a skinned model's one long animation set. The
// "AnimationSequences" element gives each sequence its frame range (divided
// by the element's Fps into seconds): a single pose when End is absent or
// equals Start, a run forwards or backwards otherwise, which either holds
// its last pose or cycles over the tail from Loop to End. A sequence may
// carry flags ("DrawShield", "DrawFlag") in its "Attr" children.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UGXML.h"

struct TAnimSequence {
  std::string Name;
  bool Static = true;
  bool Looped = false;
  float Start = 0, End = 0, Loop = 0;  // seconds
  // Sorted, lower-cased flag names; HasAttrs false when the element has none.
  bool HasAttrs = false;
  std::vector<std::string> Attrs;
};

class TAnimSequenceManager {
 public:
  // Reads Node's "Fps" (above 0) and its "Sequence" children; raises on a
  // loop point beyond the end.
  explicit TAnimSequenceManager(const IGXMLNode& Node);

  // The time of the animation set to show for Name at play time T (seconds).
  float GetAnimTime(const std::string& Name, float T) const;
  bool Finished(const std::string& Name, float T) const;
  bool CheckFlag(const std::string& Name, const std::string& Flag) const;
  bool SequenceLooped(const std::string& Name) const;
  // Exact, case-sensitive; the first match or -1.
  int32_t IndexOf(const std::string& Name) const;

  int32_t Count() const { return static_cast<int32_t>(FSequences.size()); }
  const TAnimSequence& Sequence(int32_t Index) const { return FSequences.at(static_cast<size_t>(Index)); }

 private:
  const TAnimSequence& Find(const std::string& Name, const char* Where) const;

  std::vector<TAnimSequence> FSequences;
};
