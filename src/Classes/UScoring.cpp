#include "UScoring.h"

#include <utility>

#include "UGUtils.h"
#include "ValueStream.h"

namespace UScoring {

namespace {

using UGUtils::IntToStr;

// The sheet's marks, one character each. Set as characters, not copied from
// literals: GCC 12 at -O3 takes a literal copied into a string for a
// possible overlap of the two and warns (-Wrestrict) where none can be.
constexpr char kStrikeMark = 'X';
constexpr char kSpareMark = '/';

// How many quibbs stand for throw Throw of the frame whose earlier throws
// are T; -1 when the frame has no such throw.
int32_t StandingFor(const std::array<int32_t, 3>& T, int32_t Frame, int32_t Throw) {
  switch (Throw) {
    case 0:
      return 10;
    case 1:
      // A strike ends frames 0..8; in the tenth it brings a fresh rack.
      if (T[0] == 10) return Frame == 9 ? 10 : -1;
      return 10 - T[0];
    case 2:
      if (Frame != 9) return -1;
      if (T[0] == 10) return T[1] == 10 ? 10 : 10 - T[1];
      return T[0] + T[1] >= 10 ? 10 : -1;
    default:
      return -1;
  }
}

// Whether throw Throw of frame Frame, whose earlier throws are T, meets a
// full rack: every first throw, and in the tenth a throw after a strike
// or a spare.
bool FreshRack(const std::array<int32_t, 3>& T, int32_t Frame, int32_t Throw) {
  if (Throw == 0) return true;
  if (Frame != 9) return false;
  if (Throw == 1) return T[0] == 10;
  return Throw == 2 && ((T[0] == 10 && T[1] == 10) || (T[0] < 10 && T[0] + T[1] == 10));
}

// Why the rules cannot hold the roll; empty when they can.
std::string RefusalOf(const TPlayerRec& P, int32_t Frame, int32_t Throw, int32_t Pins) {
  if (P.LastScoredFrame >= 9) return "the tenth frame is already scored";
  if (Frame < 0 || Frame > 9) return "frame " + IntToStr(Frame) + " is outside 0..9";
  const int32_t standing = StandingFor(P.Frames[static_cast<size_t>(Frame)].Throws, Frame, Throw);
  if (standing < 0) return "frame " + IntToStr(Frame) + " has no throw " + IntToStr(Throw);
  if (Pins < 0 || Pins > standing)
    return IntToStr(Pins) + " pins felled of " + IntToStr(standing) + " standing";
  return {};
}

// Earlier frames waiting for bonus throws take these pins; a frame whose
// last bonus arrives becomes final on top of the frame before it.
void PayPendingBonuses(TPlayerRec& P, int32_t Frame, int32_t Pins) {
  for (int32_t i = 0; i < Frame; ++i) {
    TFrameScoreRec& f = P.Frames[static_cast<size_t>(i)];
    if (f.PendingBonus <= 0) continue;
    f.Total += Pins;
    if (--f.PendingBonus > 0) continue;
    if (i > 0) f.Total += P.Frames[static_cast<size_t>(i - 1)].Total;
    f.TotalPrint = IntToStr(f.Total);
    P.LastScoredFrame = i;
  }
}

// The marks of frames 0..8: a strike or the second throw ends the frame.
void MarkOpenFrame(TFrameScoreRec& F, int32_t Throw, int32_t Pins, TThrowResult& R) {
  if (Throw == 0 && Pins == 10) {
    F.ThrowPrint[0] = kStrikeMark;
    F.PendingBonus = 2;
    R.FrameOver = true;
  } else if (Throw == 1) {
    R.FrameOver = true;
    if (F.Throws[0] + F.Throws[1] == 10) {
      F.ThrowPrint[1] = kSpareMark;
      F.PendingBonus = 1;
    }
  }
}

// The tenth frame's marks: a strike or a spare brings a fresh rack and a
// further throw; its bonuses are its own throws, so it never waits.
void MarkTenthFrame(TFrameScoreRec& F, int32_t Throw, int32_t Pins, TThrowResult& R) {
  switch (Throw) {
    case 0:
      if (Pins == 10) {
        F.ThrowPrint[0] = kStrikeMark;
        R.NewRack = true;
      }
      break;
    case 1:
      if (F.Throws[0] < 10) {
        if (F.Throws[0] + Pins >= 10) {
          F.ThrowPrint[1] = kSpareMark;
          R.NewRack = true;
        } else {
          R.FrameOver = true;
        }
      } else if (Pins == 10) {
        F.ThrowPrint[1] = kStrikeMark;
        R.NewRack = true;
      }
      // After a strike and a miss the third throw meets the quibbs left.
      break;
    default:
      // A spare made with the third throw keeps its number.
      R.FrameOver = true;
      if (Pins == 10) F.ThrowPrint[2] = kStrikeMark;
      break;
  }
}

// Enters a roll the rules hold (RefusalOf gave nothing): the bonuses, the
// mark, and the frame's total once it is over.
TThrowResult EnterThrow(TPlayerRec& P, int32_t Frame, int32_t Throw, int32_t Pins) {
  TThrowResult r;
  PayPendingBonuses(P, Frame, Pins);
  TFrameScoreRec& f = P.Frames[static_cast<size_t>(Frame)];
  f.Throws[static_cast<size_t>(Throw)] = Pins;
  f.ThrowPrint[static_cast<size_t>(Throw)] = IntToStr(Pins);
  if (Frame < 9)
    MarkOpenFrame(f, Throw, Pins, r);
  else
    MarkTenthFrame(f, Throw, Pins, r);

  if (r.FrameOver) {
    r.NewRack = true;
    f.Total = 0;
    for (int32_t t = 0; t <= Throw; ++t) f.Total += f.Throws[static_cast<size_t>(t)];
    if (f.PendingBonus == 0) {
      if (Frame > 0) f.Total += P.Frames[static_cast<size_t>(Frame - 1)].Total;
      f.TotalPrint = IntToStr(f.Total);
      P.LastScoredFrame = Frame;
    }
  }
  return r;
}

// The next throw of a sheet after a roll that gave R, as the match moves on
// for a lone player: past the tenth the frame is 10.
void Advance(const TThrowResult& R, int32_t& Frame, int32_t& Throw) {
  if (R.FrameOver) {
    Throw = 0;
    ++Frame;
  } else {
    ++Throw;
  }
}

}  // namespace

TThrowResult ScoreThrow(TPlayerRec& P, int32_t Frame, int32_t Throw, int32_t Pins) {
  const std::string refusal = RefusalOf(P, Frame, Throw, Pins);
  if (!refusal.empty()) UGUtils::RaiseError("UScoring.ScoreThrow", refusal);
  const TThrowResult r = EnterThrow(P, Frame, Throw, Pins);
  const int32_t pending = P.Frames[static_cast<size_t>(Frame)].PendingBonus;
  if (r.FrameOver && pending > 0) UGUtils::Log("wait for " + IntToStr(pending) + " bonus");
  return r;
}

int32_t OneMore(int32_t V) {
  return V < INT32_MAX ? V + 1 : V;
}

void CountStrike(TPlayerRec& P) {
  P.ConsecutiveStrikes = OneMore(P.ConsecutiveStrikes);
  P.StrikesThisGame = OneMore(P.StrikesThisGame);
}

int32_t PlayerTotal(const TPlayerRec& P) {
  int32_t s = P.LastScoredFrame >= 0 ? P.Frames[static_cast<size_t>(P.LastScoredFrame)].Total : 0;
  for (int32_t i = P.LastScoredFrame + 1; i <= 9; ++i)
    for (int32_t t : P.Frames[static_cast<size_t>(i)].Throws) s += t;
  return s;
}

bool TScoreSheet::Roll(int32_t Pins) {
  Last = ScoreThrow(Player, Frame, Throw, Pins);
  Advance(Last, Frame, Throw);
  return Over();
}

int32_t TScoreSheet::FrameScore(int32_t I) const {
  if (I < 0 || I > 9 || I > Player.LastScoredFrame) return -1;
  return Player.Frames[static_cast<size_t>(I)].Total;
}

// --- the saved story match ---

TSavedPlayer SavedPlayer(const TPlayerRec& P) {
  TSavedPlayer s;
  s.Frames = P.Frames;
  s.LastScoredFrame = P.LastScoredFrame;
  s.ConsecutiveStrikes = P.ConsecutiveStrikes;
  s.StrikesThisGame = P.StrikesThisGame;
  s.Bonuses = P.Bonuses;
  s.BonusCount = P.BonusCount;
  s.Fair = P.Fair;
  s.Agility = P.Agility;
  s.SandwichDone = P.SandwichDone;
  return s;
}

void RestorePlayer(const TSavedPlayer& S, TPlayerRec& P) {
  P.Frames = S.Frames;
  P.LastScoredFrame = S.LastScoredFrame;
  P.ConsecutiveStrikes = S.ConsecutiveStrikes;
  P.StrikesThisGame = S.StrikesThisGame;
  P.Bonuses = S.Bonuses;
  P.BonusCount = S.BonusCount;
  P.Fair = S.Fair;
  P.Agility = S.Agility;
  P.SandwichDone = S.SandwichDone;
}

namespace {

using valuestream::ValueReader;
using valuestream::ValueWriter;

// The one field order, for writing and reading alike: Io is a writer's
// adaptor over a const match or a reader's over a scratch one, with Int,
// Text and Flag taking each field in turn.
template <typename Io, typename Match>
void VisitFields(Io& S, Match& M) {
  for (auto& p : M.Players) {
    for (size_t f = 0; f < p.Frames.size(); ++f) {
      auto& fr = p.Frames[f];
      for (size_t t = 0; t < 3; ++t) {
        S.Int(fr.Throws[t]);
        S.Text(fr.ThrowPrint[t]);
      }
      S.Int(fr.Total);
      S.Int(fr.PendingBonus);
      S.Text(fr.TotalPrint);
      S.Int(p.Bonuses[f]);  // the inventory rides along with the frames
    }
    S.Int(p.LastScoredFrame);
    S.Int(p.ConsecutiveStrikes);
    S.Int(p.StrikesThisGame);
    S.Int(p.BonusCount);
    S.Flag(p.Fair);
    S.Flag(p.Agility);
    S.Flag(p.SandwichDone);
  }
  S.Int(M.FThrow);
  S.Int(M.FPlayer);
  S.Int(M.FFrame);
  S.Int(M.FShownPlayer);
  S.Int(M.FSavedMatchMarker);
  S.Flag(M.FReverseOrder);
}

struct Writing {
  ValueWriter W;
  void Int(const int32_t& V) { W.WriteInteger(V); }
  void Text(const std::string& V) { W.WriteString(V); }
  void Flag(const bool& V) { W.WriteBoolean(V); }
};

struct Reading {
  ValueReader R;
  void Int(int32_t& V) { V = R.ReadInteger(); }
  void Text(std::string& V) { V = R.ReadString(); }
  void Flag(bool& V) { V = R.ReadBoolean(); }
};

std::string Outside(const std::string& What, int32_t V, const std::string& Range) {
  return What + " " + IntToStr(V) + " is outside " + Range;
}

// Why one player's stored values cannot be played on; empty when they can.
std::string PlayerProblem(const TSavedPlayer& P, int32_t BonusTypes) {
  for (size_t f = 0; f < P.Frames.size(); ++f) {
    const TFrameScoreRec& fr = P.Frames[f];
    const std::string where = "frame " + IntToStr(static_cast<int64_t>(f)) + ": ";
    for (int32_t t : fr.Throws)
      if (t < 0 || t > 10) return where + Outside("a throw of", t, "0..10");
    // No game reaches past 300, so a larger total is damage, and keeps the
    // sums of later throws from running over.
    if (fr.Total < 0 || fr.Total > 300) return where + Outside("the total", fr.Total, "0..300");
    if (fr.PendingBonus < 0 || fr.PendingBonus > 2)
      return where + Outside("the pending bonus", fr.PendingBonus, "0..2");
  }
  if (P.LastScoredFrame < -1 || P.LastScoredFrame > 9)
    return Outside("the last scored frame", P.LastScoredFrame, "-1..9");
  if (P.ConsecutiveStrikes < 0) return Outside("the strike streak", P.ConsecutiveStrikes, "0 and up");
  if (P.StrikesThisGame < 0) return Outside("the strike count", P.StrikesThisGame, "0 and up");
  if (P.BonusCount < 0 || P.BonusCount > 10) return Outside("the bonus count", P.BonusCount, "0..10");
  for (int32_t k = 0; k < P.BonusCount; ++k) {
    const int32_t b = P.Bonuses[static_cast<size_t>(k)];
    if (b < 0 || b >= BonusTypes)
      return "bonus " + IntToStr(k) + ": " + Outside("the type", b, "0.." + IntToStr(BonusTypes - 1));
  }
  return {};
}

// A player's sheet played again from blank: every throw that has a mark,
// in the order the match throws them, and where that leaves the sheet.
struct TReplay {
  TPlayerRec Sheet;
  int32_t Frame = 0;
  int32_t Throw = 0;
  // Throws made on a full rack: only these can be strikes.
  int32_t FreshRacks = 0;
  std::string Problem;
};

TReplay Replay(const TSavedPlayer& P) {
  TReplay r;
  for (int32_t f = 0; f < 10; ++f) {
    const TFrameScoreRec& fr = P.Frames[static_cast<size_t>(f)];
    for (int32_t t = 0; t < 3; ++t) {
      if (fr.ThrowPrint[static_cast<size_t>(t)].empty()) continue;
      const std::string where = "frame " + IntToStr(f) + ", throw " + IntToStr(t) + ": ";
      if (r.Frame != f || r.Throw != t) {
        r.Problem = where + "a mark where the sheet has no throw to make";
        return r;
      }
      const int32_t pins = fr.Throws[static_cast<size_t>(t)];
      r.Problem = RefusalOf(r.Sheet, f, t, pins);
      if (!r.Problem.empty()) {
        r.Problem = where + r.Problem;
        return r;
      }
      if (FreshRack(r.Sheet.Frames[static_cast<size_t>(f)].Throws, f, t)) ++r.FreshRacks;
      Advance(EnterThrow(r.Sheet, f, t, pins), r.Frame, r.Throw);
    }
  }
  return r;
}

// Why a player's sheet and counters are not what the rules make of its
// throws; empty when they are. The throws with a mark are played again:
// every throw, mark, total and pending bonus must come out as stored (an
// edited total or mark is refused here), and the strike counters can be
// no more than the throws made on a full rack.
std::string AgreementProblem(const TSavedPlayer& P, TReplay& R) {
  R = Replay(P);
  if (!R.Problem.empty()) return R.Problem;
  for (size_t f = 0; f < P.Frames.size(); ++f)
    if (!(R.Sheet.Frames[f] == P.Frames[f]))
      return "frame " + IntToStr(static_cast<int64_t>(f)) + " does not agree with its throws";
  if (R.Sheet.LastScoredFrame != P.LastScoredFrame)
    return "the last scored frame " + IntToStr(P.LastScoredFrame) + " does not agree with the throws";
  const std::string racks = "0.." + IntToStr(R.FreshRacks);
  if (P.StrikesThisGame > R.FreshRacks) return Outside("the strike count", P.StrikesThisGame, racks);
  if (P.ConsecutiveStrikes > P.StrikesThisGame)
    return Outside("the strike streak", P.ConsecutiveStrikes, "0.." + IntToStr(P.StrikesThisGame));
  return {};
}

// Why the turn cannot be played on; empty when it can. A save always
// stands at the start of a rack of the player to throw, where that
// player's sheet stops; the other player has thrown this frame or not.
std::string TurnProblem(const TSavedMatch& M, int32_t PlayerCount, const std::array<TReplay, 2>& Sheets) {
  if (M.FFrame < 0 || M.FFrame > 9) return Outside("the frame", M.FFrame, "0..9");
  const std::string players = "0.." + IntToStr(PlayerCount - 1);
  if (M.FPlayer < 0 || M.FPlayer >= PlayerCount) return Outside("the player to throw", M.FPlayer, players);
  if (M.FShownPlayer < 0 || M.FShownPlayer >= PlayerCount)
    return Outside("the shown player", M.FShownPlayer, players);

  const TSavedPlayer& p = M.Players[static_cast<size_t>(M.FPlayer)];
  if (!FreshRack(p.Frames[static_cast<size_t>(M.FFrame)].Throws, M.FFrame, M.FThrow))
    return "throw " + IntToStr(M.FThrow) + " of frame " + IntToStr(M.FFrame) + " is not the start of a rack";
  // The frame being played is not scored yet (nor, then, the tenth).
  if (p.LastScoredFrame >= M.FFrame)
    return "the player to throw has frame " + IntToStr(p.LastScoredFrame) + " scored already";
  const TReplay& thrower = Sheets[static_cast<size_t>(M.FPlayer)];
  if (thrower.Frame != M.FFrame || thrower.Throw != M.FThrow)
    return "the player to throw has marks up to frame " + IntToStr(thrower.Frame) + ", throw " +
           IntToStr(thrower.Throw) + ", not the saved turn";
  if (PlayerCount == 2) {
    const TReplay& other = Sheets[static_cast<size_t>(1 - M.FPlayer)];
    if (other.Throw != 0 || other.Frame < M.FFrame || other.Frame > M.FFrame + 1)
      return "the other player has marks up to frame " + IntToStr(other.Frame) + ", throw " +
             IntToStr(other.Throw) + ", out of step with frame " + IntToStr(M.FFrame);
  }
  return {};
}

}  // namespace

std::string WriteSavedMatch(const TSavedMatch& M) {
  Writing w;
  VisitFields(w, M);
  return w.W.Take();
}

TSavedMatchRead ReadSavedMatch(std::string_view Bytes, int32_t PlayerCount, int32_t BonusTypes) {
  ZV_ASSERT(PlayerCount == 1 || PlayerCount == 2);
  ZV_ASSERT(BonusTypes >= 0);
  TSavedMatchRead out;
  TSavedMatch scratch;
  try {
    Reading r{ValueReader(Bytes)};
    VisitFields(r, scratch);
    if (!r.R.AtEnd()) {
      out.Problem = IntToStr(static_cast<int64_t>(r.R.Remaining())) + " bytes after the saved match";
      return out;
    }
  } catch (const valuestream::StreamReadError& e) {
    out.Problem = e.what();
    return out;
  }
  std::array<TReplay, 2> sheets;
  for (size_t p = 0; p < scratch.Players.size() && out.Problem.empty(); ++p) {
    std::string problem = PlayerProblem(scratch.Players[p], BonusTypes);
    if (problem.empty()) problem = AgreementProblem(scratch.Players[p], sheets[p]);
    if (!problem.empty()) out.Problem = "player " + IntToStr(static_cast<int64_t>(p)) + ", " + problem;
  }
  if (out.Problem.empty()) out.Problem = TurnProblem(scratch, PlayerCount, sheets);
  if (out.Problem.empty()) out.Match = std::move(scratch);
  return out;
}

TSavedMatchRead ReadSavedMatchText(std::string_view Text, int32_t PlayerCount, int32_t BonusTypes) {
  std::string bytes;
  try {
    bytes = UGUtils::HexToStr(Text);
  } catch (const TMyException& e) {
    TSavedMatchRead out;
    out.Problem = e.what();
    return out;
  }
  return ReadSavedMatch(bytes, PlayerCount, BonusTypes);
}

}  // namespace UScoring
