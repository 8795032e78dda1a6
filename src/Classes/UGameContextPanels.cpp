// The match's head-up display and its voice: the score panels with the
// players' pictures, names and trophies, the markers of the quibbs still
// standing, the blinking skip hint; the strike and spare celebrations, the
// comment after a throw and the taunt before one; the quibbs' fear of an
// approaching ball and their jumps over the corpse cleaner; the particles
// drawn over the whole screen with the developer's statistics.
#include <array>
#include <cmath>
#include <string>

#include "TextCodec.h"
#include "UBall.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UGBassEngine.h"
#include "UGFont.h"
#include "UGResManager.h"
#include "UGTimer.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGWidget.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UParticleWidget.h"
#include "UQuibb.h"
#include "USceneDecorations.h"
#include "USimpleParticles.h"
#include "UTrophyThumbDraw.h"

namespace {

using UGUtils::IntToStr;

constexpr uint8_t kStoryMode = 3;
// The overlay animotions these routines start.
constexpr size_t kNextPlayer = 7, kDirtyTrick = 8;
// Bounds the index into a panel's Markers. CorpseMarkerClick reads a single digit from a marker's
// name, so a larger count would also need another way to parse it.
constexpr int32_t kMarkers = 10;

// The taunt groups by what the last throw felled: a fresh rack, nothing,
// a few, many.
struct TTauntGroup {
  const char* Sound;
  int32_t Count;
};
// PlayTease picks a row by an index of 0 to 3, so the order matters; the number it draws is
// appended to the name, as "Tease" and 7 make "Tease7".
constexpr std::array<TTauntGroup, 4> kTauntGroups = {
    {{"Tease", 16}, {"Loser", 11}, {"FewHit", 9}, {"ManyHit", 12}}};
constexpr int32_t kTauntDraws = 20;

// What the last quibb cries when the ball comes straight at it.
constexpr std::array<const char*, 4> kLastQuibbCries = {"ManyHit11", "FewHit9", "Tease9", "Tease10"};
// The fright animations a quibb picks from.
constexpr std::array<int32_t, 4> kFears = {1, 2, 3, 5};

constexpr float kFearCheckPeriod = 0.2f;

bool StartsWith(const std::string& S, const char* Prefix) {
  return S.rfind(Prefix, 0) == 0;
}

bool Standing(const TQuibb& Q) {
  return !Q.IsRagdollActive();
}

// Plays Name from its start at Speed.
void PlayAt(TQuibb& Q, const std::string& Name, float Speed) {
  Q.PlaySequence(Name);
  Q.Speed = Speed;
}

TGVector3 Flat(TGVector3 V) {
  V.Z = 0;
  return V;
}

TGVector3 Unit(TGVector3 V) {
  UGUtils::Vec3Normalize(V);
  return V;
}

}  // namespace

// ---------------------------------------------------------------- panels

void TGameContext::DrawScorePanels() {
  // Copies names, pictures, trophies and skills from the turn records and profiles anew on each
  // call, so nothing here has to be told when they change. A missing profile gives no trophies and
  // an empty skill.
  const TMatchWidgets& w = Widgets();
  TRollOutPanel& sp = *w.SP.Panel;
  TRollOutPanel& mp = *w.MP.Panel;
  const std::array<TPlayer*, 2> profiles = {FGameData->FPlayer1, FGameData->FPlayer2};
  const auto show = [](TGWidget& W, bool On) {
    if (W.Visible() != On) W.SetVisible(On);
  };
  if (FTurns.PlayerCount() == 1) {
    show(mp, false);
    show(sp, true);
    const TPlayerRec& rec = FTurns.Record(0);
    const TPlayer* profile = profiles[0];
    w.SPAvatar->SetSeqId(rec.Avatar);
    w.SPName->SetCaption(rec.Name);
    w.SPTrophy->TrophyBits = profile ? profile->Trophies : 0;
    w.SPSkill->SetCaption(profile ? profile->GetSkillName() : std::string());
  } else {
    show(sp, false);
    show(mp, true);
    const bool story = FGameData->FGameMode == kStoryMode;
    for (int32_t i = 0; i < 2; ++i) {
      const TMatchWidgets::TPlayerCard& widgets = w.Cards[size_t(i)];
      TRollOutPanel& card = *widgets.Card;
      TGWidLabel& name = *widgets.Name;
      TGWidImage& avatar = *widgets.Avatar;
      TTrophyThumbDraw& trophies = *widgets.Trophy;
      TGWidLabel& skill = *widgets.Skill;
      const TPlayer* profile = profiles[size_t(i)];
      if (story && i == 0) {
        // Santa is the story's opponent, with no trophies and no skill.
        name.SetCaption(textcodec::Utf8ToCp1251("Санта"));
        avatar.SetSeqId("avatars/santa");
        trophies.TrophyBits = 0;
        skill.SetCaption("");
      } else {
        const TPlayerRec& rec = FTurns.Record(i);
        name.SetCaption(rec.Name);
        avatar.SetSeqId(rec.Avatar);
        trophies.TrophyBits = profile ? profile->Trophies : 0;
        skill.SetCaption(profile ? profile->GetSkillName() : std::string());
      }
      card.SetShown(i == FTurns.ShownPlayer());
    }
  }

  // The skip hint lives beside the panels, straight under the screen.
  TGWidLabel& hint = *w.SkipLabel;
  // A negative time means the hint is hidden; ShowSkipHint sets 0 or -1. The time advances here as
  // part of the drawing, so the blinking stands still while the panels are not drawn.
  if (FSkipHintTime >= 0) {
    FSkipHintTime += float(FGameData->InterfaceTimer->Delta);
    show(hint, true);
    // The sine swings alpha between 0.25 and 0.75, so the hint dims without vanishing; one blink
    // takes 2 pi / 8, about 0.79 of the timer's units.
    const double alpha = 0.5 + std::sin(8.0 * FSkipHintTime) / 4;
    hint.Color = uint32_t(UGUtils::Round(alpha * 255)) << 24 | 0xFFFFFFu;
  } else {
    show(hint, false);
  }
}

// CorpseMarkerClick takes the number back from this name, so both must keep to "P" and one digit,
// as in "P7".
std::string UGameContext::CorpseMarkerName(int32_t Pin) {
  // Appended, not "P" + the number: GCC 12 at -O3 takes the insertion of a
  // literal before a temporary string for a possible overlap and warns
  // (-Wrestrict) where none can be.
  std::string name = "P";
  name += UGUtils::IntToStr(Pin);
  return name;
}

void TGameContext::UpdateCorpseMarkers() {
  const auto& pins = Widgets().PanelFor(FTurns.PlayerCount()).Markers;
  for (TGWidget* pin : pins) pin->SetVisible(false);
  for (const auto& q : FQuibbs)
    if (Standing(*q) && q->Index >= 0 && q->Index < kMarkers) pins[size_t(q->Index)]->SetVisible(true);
}

// Makes each standing quibb leap as the cleaner nears it, judged by the quibb's distance down the
// lane and the cleaner's running time, then queues what it does after landing.
void TGameContext::CorpseCleanerJumps() {
  if (!FCorpseCleaner->IsActive()) return;
  const bool high = IsBonusActive(TBonus::SmallQuibbs) && !IsBonusActive(TBonus::LargeQuibbs);
  const std::string jump = high ? "HighJump" : "JumpOnce";
  const float offset = high ? 0.7f : 0.75f;
  const auto along = [this](const TGVector3& P) {
    return UGUtils::Vec3Dot(UGUtils::Vec3Sub(P, FTuning.FThrowPosition), FTuning.FLaneForward);
  };
  const float cleaner = along(FCorpseCleaner->GetPosition()) - 10;
  const float time = FCorpseCleaner->ActiveTime();
  for (const auto& qp : FQuibbs) {
    TQuibb& q = *qp;
    if (!Standing(q)) continue;
    const float y = along(q.Position);
    // Each 30 units beyond the first quibb's distance delay the jump by 1: at 15 units past it the
    // ordinary jump is due once the time exceeds 0.5 + 0.75 = 1.25. A quibb already in the jump is
    // skipped, or every call would start it afresh.
    if (!(time > (y - FTuning.FFirstQuibbDist) / 30 + offset && y > cleaner) || q.Sequence == jump) continue;
    const std::string was = q.Sequence;
    const float speed = q.Speed;
    q.PlaySequence(jump);
    if (q.HasShield())
      q.QueueSequence("BringShield", 2);
    else if (q.HasFlag())
      q.QueueSequence("BringFlag", 2);
    else
      q.QueueSequence(was, speed);
  }
}

void TGameContext::StepCorpseMarkers() {
  UpdateCorpseMarkers();
  CorpseCleanerJumps();
}

// ---------------------------------------------------------------- celebrations

void TGameContext::CelebrateAllDown() {
  // DisarmCelebration at the end closes this gate, so a rack is celebrated once until the overlay
  // is armed again.
  if (!FOverlay.CelebrationArmed()) return;
  const int32_t thrower = FTurns.Player();
  const TPlayerRec& p = FTurns.Record(thrower);
  if (FTurns.IsFirstThrowOfFrame()) {
    // The streak before this strike picks the celebration; the sixth and
    // later strikes of a streak are plain strikes again.
    using C = TMatchOverlay::TCelebration;
    // Read before CountStrike: the third strike in a row finds 2 here and queues TripleStrike.
    switch (p.ConsecutiveStrikes) {
      case 1:
        FOverlay.QueueCelebration(C::DoubleStrike);
        break;
      case 2:
        FOverlay.QueueCelebration(C::TripleStrike);
        break;
      case 3:
        FOverlay.QueueCelebration(C::FourStrike);
        break;
      case 4:
        FOverlay.QueueCelebration(C::FiveStrike);
        break;
      default:
        FOverlay.QueueCelebration(C::Strike);
        break;
    }
    // The counters stop at their largest value: an edited profile may hold it.
    FTurns.CountStrike(thrower);
    if (TPlayer* profile = TurnProfile()) profile->Strikes = UScoring::OneMore(profile->Strikes);
    IGBassEngine& sound = *FGameData->Sound;
    if (FOverlay.IsPending(C::TripleStrike))
      sound.PlaySound("Turkey");
    else if (FOverlay.IsPending(C::Strike) && p.ConsecutiveStrikes == 6)
      sound.PlaySound("SixPack");
  } else {
    FOverlay.QueueCelebration(TMatchOverlay::TCelebration::Spare);
  }
  FOverlay.DisarmCelebration(IsCurrentPlayerComputer() ? 1.5f : 0.0f);
}

// ---------------------------------------------------------------- comments

void TGameContext::AfterThrowComment() {
  for (const auto& qp : FQuibbs) {
    TQuibb& q = *qp;
    if (!Standing(q)) continue;
    if (q.HasShield())
      PlayAt(q, "RemoveShield", 2);
    else if (q.HasFlag())
      PlayAt(q, "RemoveFlag", 3);
    else if (q.Sequence == "JumpLooped")
      q.PlaySequence("Idle");
  }

  const int32_t n = StandingCount();
  // True if every listed quibb exists and stands. Combined with a matching n it means that these
  // stand and no others.
  const auto up = [this](std::initializer_list<int32_t> Numbers) {
    for (int32_t k : Numbers) {
      const TQuibb* q = QuibbByNumber(k);
      if (!q || !Standing(*q)) return false;
    }
    return true;
  };
  const bool first = FTurns.IsFirstThrowOfFrame();
  const bool plain = first && !IsBonusActive(TBonus::Flags);
  const bool fast = IsBonusActive(TBonus::ExtraSpeed) || IsBonusActive(TBonus::Rocket);
  const int32_t thrower = FTurns.Player();
  const TPlayerRec& p = FTurns.Record(thrower);
  // Counts fallen quibbs whose body still lies short of FTrFwdDist along Y; four or more of them
  // earn the comment.
  int32_t deadwood = 0;
  for (const auto& q : FQuibbs)
    if (!Standing(*q) && q->GetPhysPosition().Y < FLane.Measures().FTrFwdDist) ++deadwood;

  const char* comment = nullptr;
  // The first match wins, so at most one comment plays. A total of 200 or more goes before all the
  // others as long as SandwichDone is unset.
  if (GetPlayerTotal(thrower) > 199 && !p.SandwichDone) {
    FTurns.NoteSandwich(thrower);
    comment = "Sandwich";
  } else if (first && n == 0 && (fast || IsBonusActive(TBonus::SandBall))) {
    comment = "Splasher";
  } else if (first && n == 0 && IsBonusActive(TBonus::RubberBall)) {
    comment = "Tumbler";
  } else if (plain && n == 4 && up({6, 7, 8, 9})) {
    comment = "Cherry";
  } else if (plain && n == 2 && up({6, 9})) {
    comment = "BedPost";
  } else if (plain && n == 2 && up({7, 9})) {
    comment = "Cincinnati";
  } else if (plain && n == 4 && up({0, 1, 3, 6})) {
    comment = "Fence";
  } else if (plain && n == 2 && (up({0, 4}) || up({1, 7}) || up({2, 8}))) {
    comment = "MtrInLaw";
  } else if (deadwood > 3) {
    comment = "Deadwood";
  } else if (FLastThrowForce < 0.5f && !fast) {
    comment = "Weak";
  }
  if (comment) FGameData->Sound->PlaySound(comment);
}

uint32_t TGameContext::PlayTease() {
  const int32_t pins = FTurns.LastThrowPins();
  // The pins felled choose the row: a negative count, for a fresh rack, gives 0, none gives 1, one
  // to three give 2, four or more give 3.
  const size_t g = pins < 0 ? 0 : pins == 0 ? 1 : pins <= 3 ? 2 : 3;
  const TTauntGroup& group = kTauntGroups[g];
  const int32_t n = FOverlay.PickComment(g, group.Count, kTauntDraws);
  return FGameData->Sound->PlaySound(group.Sound + IntToStr(n));
}

// ---------------------------------------------------------------- fear

bool TGameContext::IsBallInGutter(const TBall& Ball) const {
  const TLaneMeasures& lane = FLane.Measures();
  // The limit is the height of a ball's centre sunk by half the runners' width, plus half a unit:
  // with radius 10, floor 0 and runners 4 wide, a centre below 8.5 is in the gutter, while a ball
  // rolling on the floor stays at 10.
  return Ball.GetPosition().Z < Ball.Radius() + (lane.FTrFloorHeight - lane.FTrRunnersWidth / 2) + 0.5f;
}

// Returns true once the front quibb has cried out or is already down, and false while the ball is
// not heading for it. With the rubber ball it returns false at once.
bool TGameContext::LastQuibbFear() {
  ZV_ASSERT(!FQuibbs.empty() && FCurrentBall);
  if (IsBonusActive(TBonus::RubberBall)) return false;
  TQuibb& q = *FQuibbs.front();
  if (!Standing(q)) return true;
  const TGVector3 v = Unit(Flat(FCurrentBall->GetLinearVel()));
  const TGVector3 d = Flat(UGUtils::Vec3Sub(q.Position, FCurrentBall->GetPosition()));
  // The ball's path is taken as a line: along is the part of d on it, and the sideways rest
  // follows from Pythagoras. For d = (3, 4) and v = (0, 1), along is 4 and miss is 3.
  const float along = UGUtils::Vec3Dot(d, v);
  // Rounding can push the difference slightly below zero when the ball is dead on course, and the
  // square root would then be NaN.
  const float miss = std::sqrt(std::max(0.0f, UGUtils::Vec3Dot(d, d) - along * along));
  if (!(miss < 1.5f * FTuning.FBallRadius)) return false;
  PlayAt(q, "Fear4", 1.5f);
  q.Voice = FGameData->Sound->PlaySound(kLastQuibbCries[size_t(UGUtils::RandomInt(4))]);
  return true;
}

// Rolls a chance for each calm quibb against the approaching balls, at a fixed period rather than
// on each call, and lets the frightened calm down when no ball comes.
void TGameContext::QuibbFear(float Dt) {
  FIdle.FFearCheckTimer -= Dt;
  if (FIdle.FFearCheckTimer > 0) return;
  // Restarted at the full period, not increased by it, so a long Dt causes one check and no
  // catching up.
  FIdle.FFearCheckTimer = kFearCheckPeriod;

  std::array<TBall*, 16> coming{};
  size_t count = 0;
  for (const auto& b : FBalls) {
    const TGVector3 v = b->GetLinearVel();
    if (!IsBallInGutter(*b) && (v.Y >= 80 || b->Rubber) &&
        !(b->GetPosition().Y > FLane.Measures().FTrFwdDist) && count < coming.size())
      coming[count++] = b.get();
  }
  // Fear4 belongs to LastQuibbFear. It counts as neither afraid nor calm, so a quibb playing it is
  // left alone here.
  const auto afraid = [](const TQuibb& Q) { return StartsWith(Q.Sequence, "Fear") && Q.Sequence != "Fear4"; };
  // Idle and bored quibbs can be frightened at once; the listed taunt and jumps must finish first,
  // and other sequences are not interrupted.
  const auto calm = [](const TQuibb& Q) {
    const std::string& s = Q.Sequence;
    if (s == "Idle" || StartsWith(s, "Boring")) return true;
    return (s == "Tease3" || s == "JumpOnce" || s == "HighJump") && Q.AnimFinished();
  };

  if (count == 0) {
    for (const auto& q : FQuibbs)
      if (Standing(*q) && afraid(*q) && UGUtils::RandomInt(100) < 5) q->PlaySequence("Idle");
    return;
  }
  const bool rubber = IsBonusActive(TBonus::RubberBall);
  for (const auto& qp : FQuibbs) {
    TQuibb& q = *qp;
    if (!Standing(q) || afraid(q) || !calm(q)) continue;
    for (size_t i = 0; i < count; ++i) {
      const TBall& b = *coming[i];
      const TGVector3 v = b.GetLinearVel();
      const TGVector3 p = b.GetPosition();
      // Speed along Y gives the base chance: 500 gives 0.5, anything up to 260 gives 0.1, and from
      // 800 on it is 1.
      float chance = UGUtils::ClampFloat((v.Y - 200) / 600, 0.1f, 1);
      const float e = UGUtils::Vec3Dot(Unit(UGUtils::Vec3Sub(q.Position, p)), Unit(v));
      // The cosine is cubed to favour quibbs straight ahead: 0.9 falls to about 0.73. The odd
      // power keeps the sign, so a quibb behind the ball gets a negative chance and is not
      // frightened.
      chance *= e * e * e;
      const float g = std::fabs(q.Position.Y - p.Y) / 800;
      // Fades with the distance along Y and ends at 800. At speed 500, dead ahead and 200 away,
      // the chance is 0.5 * 1 * 0.75 = 0.375; the rubber ball's factor of 3 lifts it above 1,
      // which is certain.
      chance *= g > 1 ? 0 : 1 - g;
      if (rubber) chance *= 3;
      if (!(UGUtils::Random() < chance)) continue;
      q.PlaySequence("Fear" + IntToStr(rubber ? 1 : kFears[size_t(UGUtils::RandomInt(4))]));
      break;
    }
  }
}

// ---------------------------------------------------------------- small operations

void TGameContext::SetIdleMode(bool On) {
  const bool was = IsIdleMode();
  // Drawn afresh on each call with On set, even if the mode is already on, so repeated calls put
  // off the next pick.
  FIdle.FNextIdlePick = On ? UGUtils::RandomRange(8, 12) : 0;
  if (On == was) return;
  if (On) {
    FIdle.FIdleTime = 1;
    FIdle.FBoringSoundTimer = 1;
  } else {
    FIdle.FIdleTime = 0;
  }
}

void TGameContext::ShowSkipHint(bool On) {
  if (On != IsSkipHintShown()) FSkipHintTime = On ? 0.0f : -1.0f;
}

void TGameContext::ShowNextPlayer() {
  FOverlay.Show(kNextPlayer);
}

void TGameContext::ShowDirtyTrick() {
  FOverlay.Show(kDirtyTrick);
}

IGAnimotion& TGameContext::GetAnimotion(int32_t I) const {
  if (I < 0 || I >= UGameContext::kAnimotionCount)
    UGUtils::RaiseError("TGameContext.GetAnimotion", "Range check error: " + IntToStr(I));
  return FOverlay.Animotion(size_t(I));
}

// ---------------------------------------------------------------- developer

void TGameContext::CorpseMarkerClick(TGWidget& Sender) {
  if (!FGameData->IsDebugPlayer()) return;
  if (!FGameData->WidgetManager || !FGameData->WidgetManager->Shift.Contains(platform::ssShift)) return;
  const std::string& name = Sender.Name;
  ZV_ASSERT(name.size() == 2 && name[0] == 'P' && name[1] >= '0' && name[1] <= '9');
  const int32_t number = name[1] - '0';
  for (size_t i = 0; i < FQuibbs.size(); ++i)
    if (FQuibbs[i]->Index == number) {
      FreeQuibb(i, true);
      // The search ends here because the removal has changed FQuibbs under the loop.
      return;
    }
}

// Removes from the back, so the front quibb is the one left, the same that LastQuibbFear reads.
void TGameContext::KeepOneQuibb() {
  // Through the one removal routine: the flight camera may follow one of
  // them, and must not be left reading a freed quibb.
  while (FQuibbs.size() > 1) FreeQuibb(FQuibbs.size() - 1);
}

// ---------------------------------------------------------------- overlay

void TGameContext::HideParticlesWidget(TGWidget&) {
  Widgets().Particles->SetVisible(false);
}

void TGameContext::DrawOverlay(TGWidget&) {
  TGWidget& particles = *Widgets().Particles;
  // Undoes HideParticlesWidget before the explicit Draw. The bonus menu is drawn next and the
  // statistics last, so each lies over what came before.
  particles.SetVisible(true);
  particles.Draw();
  DrawBonusMenu();
  if (!FGameData->FShowStats) return;
  TGFont& font = FGameData->Resources->GetFont("12px");
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  font.DrawText("camera pos: " + UGUtils::Vec3ToStr(FCamera->Position), kWhite, 10, 500);
  font.DrawText("snow particles: " + IntToStr(FSnow->ParticleCount()) + (FSnowVisible ? "" : " (off)"),
                kWhite, 10, 560);
  font.DrawText("common particles (additive): " + IntToStr(FParticles->Count()) +
                    " (multiply): " + IntToStr(FParticlesMul->Count()),
                kWhite, 10, 580);
}
