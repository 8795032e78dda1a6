/*
 * Maps a play time to a place in a model's long animation set. The constructor does the checking:
 * it turns frame numbers into seconds and settles whether a sequence is a single pose, a run that
 * ends or one that cycles. The queries lean on those settled values and reach them through Find,
 * which raises on an unknown name. No method alters the list after construction, so an index stays
 * good.
 */
#include "UAnimSequences.h"

#include <algorithm>
#include <cmath>

#include "UGUtils.h"

namespace {

// Flag names are Latin; letter case does not tell them apart.
std::string Lower(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return S;
}

}  // namespace

TAnimSequenceManager::TAnimSequenceManager(const IGXMLNode& Node) {
  const double fps = Node.GetFloat("Fps");
  // A frame rate of zero or below turns every frame number into nonsense.
  if (!(fps > 0)) UGUtils::RaiseError("TAnimSequenceManager.Create", "Fps must be greater than 0");
  const double f = 1.0 / fps;
  const IGXMLCollectionPtr items = Node.GetCollection("Sequence");
  FSequences.reserve(size_t(items->Count()));
  for (int32_t i = 0; i < items->Count(); ++i) {
    const IGXMLNode& e = *items->Item(i);
    TAnimSequence s;
    const IGXMLCollectionPtr attrs = e.GetCollection("Attr");
    if (attrs->Count() > 0) {
      s.HasAttrs = true;
      s.Attrs.reserve(size_t(attrs->Count()));
      for (int32_t a = 0; a < attrs->Count(); ++a) {
        std::string name = Lower(attrs->Item(a)->GetString("Name"));
        // Inserting at the lower bound keeps the list sorted and drops a repeated flag;
        // CheckFlag's binary search needs that order.
        auto at = std::lower_bound(s.Attrs.begin(), s.Attrs.end(), name);
        if (at == s.Attrs.end() || *at != name) s.Attrs.insert(at, std::move(name));
      }
    }
    s.Name = e.GetString("Name");
    s.Start = float(e.GetFloat("Start") * f);
    if (e.HasAttribute("End")) {
      s.End = float(e.GetFloat("End") * f);
      const bool reversed = !(s.End >= s.Start);
      if (s.End == s.Start) {
        // A single pose keeps Static true and has its End cleared, so readers must test Static
        // before they use End.
        s.End = 0;
      } else {
        s.Static = false;
        if (e.HasAttribute("Loop")) {
          s.Loop = float(e.GetFloat("Loop") * f);
          if (!reversed && s.Loop > s.End)
            UGUtils::RaiseError("TAnimSequenceManager.Create",
                                "In Sequence " + s.Name + " LoopTime > EndTime");
          if (reversed && s.Loop < s.End)
            UGUtils::RaiseError("TAnimSequenceManager.Create",
                                "In Sequence (rev) " + s.Name + " LoopTime < EndTime");
          // A loop point on the end leaves no tail to cycle over and would give GetAnimTime a zero
          // divisor, so the sequence holds its last pose instead.
          if (s.Loop == s.End)
            s.Loop = 0;
          else
            s.Looped = true;
        }
      }
    }
    FSequences.push_back(std::move(s));
  }
}

int32_t TAnimSequenceManager::IndexOf(const std::string& Name) const {
  for (size_t i = 0; i < FSequences.size(); ++i)
    if (FSequences[i].Name == Name) return int32_t(i);
  return -1;
}

const TAnimSequence& TAnimSequenceManager::Find(const std::string& Name, const char* Where) const {
  const int32_t i = IndexOf(Name);
  if (i < 0) UGUtils::RaiseError(Where, "Sequence " + Name + " not found");
  return FSequences[size_t(i)];
}

float TAnimSequenceManager::GetAnimTime(const std::string& Name, float T) const {
  const TAnimSequence& s = Find(Name, "TAnimSequenceManager.GetAnimTime");
  if (s.Static || T <= 0) return s.Start;
  // r is the time past the first run. With Start 1, End 3, Loop 2 and T 3.5, r is 1.5, the tail is
  // 1 long, and the answer is 2 + 0.5 = 2.5.
  const float r = T - std::fabs(s.End - s.Start);
  const bool forward = s.End > s.Start;
  if (r <= 0) return forward ? s.Start + T : s.Start - T;
  if (!s.Looped) return s.End;
  return forward ? s.Loop + UGUtils::FloatMod(r, s.End - s.Loop)
                 : s.Loop - UGUtils::FloatMod(r, s.Loop - s.End);
}

bool TAnimSequenceManager::Finished(const std::string& Name, float T) const {
  const TAnimSequence& s = Find(Name, "TAnimSequenceManager.GetAnimTime");
  if (s.Static) return true;
  if (s.Looped) return false;
  // At T equal to the length the last pose is just reached, but the sequence does not yet count as
  // finished.
  return T > std::fabs(s.End - s.Start);
}

bool TAnimSequenceManager::CheckFlag(const std::string& Name, const std::string& Flag) const {
  const TAnimSequence& s = Find(Name, "TAnimSequenceManager.CheckFlag");
  if (!s.HasAttrs) return false;
  return std::binary_search(s.Attrs.begin(), s.Attrs.end(), Lower(Flag));
}

bool TAnimSequenceManager::SequenceLooped(const std::string& Name) const {
  return Find(Name, "TAnimSequenceManager.SequenceLooped").Looped;
}
