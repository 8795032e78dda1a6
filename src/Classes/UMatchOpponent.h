// The computer opponent's state in the match: the script it chooses its
// good bonus by, the check points its coming throw is planned along (in
// lane coordinates, X across from the throw's spot and Y along the lane,
// always sorted by Y) and the "AISettings" block of the skill in play,
// kept so the lane objects that read a value every step do not look it up
// again. The match plans and throws; this part keeps what the plan and the
// throw share, so the states read the check points but never change them.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "UGUtils.h"
#include "UGXML.h"

class TMatchOpponent {
 public:
  // ---- the bonus script
  // The script the computer chooses its good bonus by, checked by the match
  // before it is handed over (tests hand over scripts of their own).
  void UseBonusScript(IGXMLNodePtr Script) { FAIChoosesGoodBonus = std::move(Script); }
  const IGXMLNode& BonusScript() const { return *FAIChoosesGoodBonus; }

  // ---- the check points
  void ClearCheckPoints() { FAICheckPoints.clear(); }
  // Goes in by its Y; equal Y stay in the order added.
  void AddCheckPoint(const TGVector2& Point);
  const std::vector<TGVector2>& CheckPoints() const { return FAICheckPoints; }

  // ---- the settings block
  // The "AISettings" block number Skill of the configuration Config (blocks
  // in document order), looked up again only when the skill changes; a
  // missing block raises "no AISettings block for skill <n>" at Where.
  const IGXMLNode& SettingsBlock(const IGXMLNode& Config, int32_t Skill, const char* Where) const {
    if (!FAISettingsBlock || Skill != FAISettingsSkill) FindSettingsBlock(Config, Skill, Where);
    return *FAISettingsBlock;
  }

 private:
  void FindSettingsBlock(const IGXMLNode& Config, int32_t Skill, const char* Where) const;

  IGXMLNodePtr FAIChoosesGoodBonus;
  std::vector<TGVector2> FAICheckPoints;
  mutable IGXMLNodePtr FAISettingsBlock;
  mutable int32_t FAISettingsSkill = -1;
};
