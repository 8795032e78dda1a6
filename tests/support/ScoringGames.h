// Whole games of bare pin counts with what the sheet shows after each roll,
// for the rules' own tests and for the match's scoring of the same games;
// and a scorer of its own that whole played matches are checked against.
// Header-only and free of GoogleTest.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "UScoring.h"

namespace testsupport::rolls {

inline std::vector<int> Cat(std::initializer_list<std::vector<int>> Parts) {
  std::vector<int> out;
  for (const auto& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::vector<int> Rep(int N, std::initializer_list<int> Values) {
  std::vector<int> out;
  for (int i = 0; i < N; ++i) out.insert(out.end(), Values);
  return out;
}

inline std::string RepS(int N, const std::string& S) {
  std::string out;
  for (int i = 0; i < N; ++i) out += S;
  return out;
}

// A frame's three marks as "a|b|c".
inline std::string Marks(const TFrameScoreRec& F) {
  return F.ThrowPrint[0] + "|" + F.ThrowPrint[1] + "|" + F.ThrowPrint[2];
}

// Mark number Throw of "a|b|c".
inline std::string MarkOf(const std::string& Marks, int32_t Throw) {
  size_t from = 0;
  for (int32_t i = 0; i < Throw; ++i) from = Marks.find('|', from) + 1;
  return Marks.substr(from, Marks.find('|', from) - from);
}

// One game of rolls and what the sheet shows after each: Lasts has one
// letter per roll ('.' the rack goes on, 'R' a fresh rack, 'F' the frame is
// over), Totals the running total, Scored the frames final so far; Prints
// and Scores are the finished sheet's marks and FrameScores.
struct Game {
  const char* Name;
  std::vector<int> Rolls;
  std::string Lasts;
  std::vector<int> Totals;
  std::vector<int> Scored;
  std::vector<std::string> Prints;
  std::vector<int> Scores;
  bool Over;
};

inline std::vector<Game> Games() {
  // Nine gutter frames before a tenth: each second roll makes a frame final.
  const std::vector<int> gutter9 = Rep(18, {0});
  std::vector<int> gutter9Scored;
  for (int k = 1; k <= 18; ++k) gutter9Scored.push_back(k / 2);
  auto withTenth = [](std::string Tenth) {
    std::vector<std::string> p(9, "0|0|");
    p.push_back(std::move(Tenth));
    return p;
  };
  std::vector<int> spareTotals, spareScored;
  for (int k = 0; k < 10; ++k) {
    spareTotals.insert(spareTotals.end(), {15 * k + 5, 15 * k + 10});
    spareScored.insert(spareScored.end(), {k, k});
  }
  spareTotals.push_back(150);
  spareScored.push_back(10);
  std::vector<int> gutterScored;
  for (int k = 1; k <= 20; ++k) gutterScored.push_back(k / 2);
  return {
      {"perfect game",
       Rep(12, {10}),
       "FFFFFFFFFRRF",
       {10, 20, 50, 80, 110, 140, 170, 200, 230, 260, 290, 300},
       {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {"X||", "X||", "X||", "X||", "X||", "X||", "X||", "X||", "X||", "X|X|X"},
       {30, 60, 90, 120, 150, 180, 210, 240, 270, 300},
       true},
      {"spares, last 5",
       Cat({Rep(10, {5, 5}), {5}}),
       RepS(9, ".F") + ".RF",
       spareTotals,
       spareScored,
       {"5|/|", "5|/|", "5|/|", "5|/|", "5|/|", "5|/|", "5|/|", "5|/|", "5|/|", "5|/|5"},
       {15, 30, 45, 60, 75, 90, 105, 120, 135, 150},
       true},
      {"gutter game", Rep(20, {0}), RepS(10, ".F"), Rep(20, {0}), gutterScored,
       std::vector<std::string>(10, "0|0|"), std::vector<int>(10, 0), true},
      {"X then 3 7",
       {10, 3, 7},
       "F.F",
       {10, 13, 30},
       {0, 0, 1},
       {"X||", "3|/|", "||", "||", "||", "||", "||", "||", "||", "||"},
       {20, -1, -1, -1, -1, -1, -1, -1, -1, -1},
       false},
      {"tenth 10 3 7", Cat({gutter9, {10, 3, 7}}), RepS(9, ".F") + "R.F", Cat({gutter9, {10, 13, 20}}),
       Cat({gutter9Scored, {9, 9, 10}}), withTenth("X|3|7"), Cat({Rep(9, {0}), {20}}), true},
      {"tenth 5 5 10", Cat({gutter9, {5, 5, 10}}), RepS(9, ".F") + ".RF", Cat({gutter9, {5, 10, 20}}),
       Cat({gutter9Scored, {9, 9, 10}}), withTenth("5|/|X"), Cat({Rep(9, {0}), {20}}), true},
      {"tenth 4 3", Cat({gutter9, {4, 3}}), RepS(9, ".F") + ".F", Cat({gutter9, {4, 7}}),
       Cat({gutter9Scored, {9, 10}}), withTenth("4|3|"), Cat({Rep(9, {0}), {7}}), true},
      {"X X 4 3",
       {10, 10, 4, 3},
       "FF.F",
       {10, 20, 38, 48},
       {0, 0, 1, 3},
       {"X||", "X||", "4|3|", "||", "||", "||", "||", "||", "||", "||"},
       {24, 41, 48, -1, -1, -1, -1, -1, -1, -1},
       false},
  };
}

// The rolls of a finished sheet: each frame's throws as far as they went.
inline std::vector<int32_t> SheetRolls(const TPlayerRec& P) {
  std::vector<int32_t> out;
  for (int32_t f = 0; f < 9; ++f) {
    const auto& t = P.Frames[size_t(f)].Throws;
    out.push_back(t[0]);
    if (t[0] < 10) out.push_back(t[1]);
  }
  const auto& t = P.Frames[9].Throws;
  out.push_back(t[0]);
  out.push_back(t[1]);
  if (t[0] == 10 || t[0] + t[1] == 10) out.push_back(t[2]);
  return out;
}

// Ten-pin scoring, counted afresh: a strike adds the next two rolls, a
// spare the next one.
inline int32_t IndependentScore(const std::vector<int32_t>& R) {
  int32_t total = 0;
  size_t i = 0;
  for (int32_t frame = 0; frame < 10 && i < R.size(); ++frame) {
    const auto at = [&](size_t k) { return k < R.size() ? R[k] : 0; };
    if (at(i) == 10) {
      total += 10 + at(i + 1) + at(i + 2);
      i += 1;
    } else if (at(i) + at(i + 1) == 10) {
      total += 10 + at(i + 2);
      i += 2;
    } else {
      total += at(i) + at(i + 1);
      i += 2;
    }
  }
  return total;
}

}  // namespace testsupport::rolls
