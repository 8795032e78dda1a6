// The game's trophies by name, in the order of the game configuration's
// "Trophies". The match awards them by these names and the art generator
// draws a medal for each, so the list lives here, below both.
#pragma once
#include <array>

namespace trophies {

inline constexpr std::array<const char*, 15> kNames = {
    "3Strikes", "King",   "Rookie", "10Strikes", "Experienced", "StrikeMaster", "Box", "Jaws",
    "Sneaky",   "Mighty", "Morale", "Agility",   "Fair",        "Kicker",       "Dust"};

}  // namespace trophies
