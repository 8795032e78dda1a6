// The computer opponent's check points kept in order along the lane, and
// the lookup of its settings block.
#include "UMatchOpponent.h"

#include <utility>

void TMatchOpponent::AddCheckPoint(const TGVector2& Point) {
  FAICheckPoints.push_back(Point);
  for (size_t i = FAICheckPoints.size() - 1; i > 0 && FAICheckPoints[i - 1].Y > FAICheckPoints[i].Y; --i)
    std::swap(FAICheckPoints[i - 1], FAICheckPoints[i]);
}

void TMatchOpponent::FindSettingsBlock(const IGXMLNode& Config, int32_t Skill, const char* Where) const {
  const IGXMLCollectionPtr blocks = Config.GetCollection("AISettings");
  if (Skill < 0 || Skill >= blocks->Count())
    UGUtils::RaiseError(Where, "no AISettings block for skill " + UGUtils::IntToStr(Skill));
  FAISettingsBlock = blocks->Item(Skill);
  FAISettingsSkill = Skill;
}
