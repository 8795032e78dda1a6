// Scripted draws of the program's one random generator (UGUtils::Random),
// so tests decide the dice: the next calls of Random return the given
// values in order, then the generator takes over again. Kept apart from
// UGUtils.h, which nearly every file includes.
#pragma once
#include <cstddef>
#include <vector>

namespace UGUtils {

// Values each in [0, 1); an empty list ends a script.
void ScriptRandom(const std::vector<double>& Values);
// How many scripted draws are still to come.
size_t ScriptedDrawsLeft();

}  // namespace UGUtils
