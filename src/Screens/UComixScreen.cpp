/*
 * Plays a comic panel by panel, then moves the story on. Loaded pauses and hides the panels before
 * starting the first, and Update swaps Current for its successor once its animotion is finished. A
 * null Current means no panel is left; that, the skip child and Esc all lead to Finish, which
 * chooses what follows from the profile's progress.
 */
#include "UComixScreen.h"

#include "UGameData.h"
#include "UOptionsDialog.h"

const TGWidgetClass TComixScreen::Class{"ComixScreen", &CreateWidget<TComixScreen>};

namespace {
constexpr const char* kWhere = "TComixScreen";
}

TGameData& TComixScreen::Game() const {
  return UGameData::GameOf(AppData, kWhere);
}

void TComixScreen::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidScreen::ApplyXMLParams(Params);
  Length = Params.GetNode()->GetFloat("Length");
}

// Searches by address and resumes one past From. Children without an Animotion are skipped, so
// callers can use a returned panel's Animotion unchecked.
TGWidAnimotion* TComixScreen::NextPanel(const TGWidAnimotion* From) const {
  int32_t i = 0;
  if (From) {
    while (i < ChildCount() && &Child(i) != From) ++i;
    ++i;
  }
  for (; i < ChildCount(); ++i)
    if (auto* panel = dynamic_cast<TGWidAnimotion*>(&Child(i)); panel && panel->Animotion) return panel;
  return nullptr;
}

void TComixScreen::Start(TGWidAnimotion& Panel) {
  Panel.Animotion->SetVisible(true);
  Panel.Animotion->SetPaused(false);
}

void TComixScreen::Loaded() {
  TGWidScreen::Loaded();
  GetChild(UComixScreen::kSkip).OnClick = [this](TGWidget&) { Finish(); };
  for (TGWidAnimotion* p = NextPanel(nullptr); p; p = NextPanel(p)) {
    p->Animotion->SetVisible(false);
    p->Animotion->SetPaused(true);
  }
  Current = NextPanel(nullptr);
  if (Current) Start(*Current);
}

void TComixScreen::AfterScreenToFront() {
  TGWidScreen::AfterScreenToFront();
  AppData->Sound->PlayMusic(UComixScreen::kMusic, true, 1.0, false, -1);
  Game().FStoryBriefing = true;
}

void TComixScreen::KeyPress(char Ch, const TGInputState& Input) {
  if (Ch == 27)
    Finish();
  else
    TGWidScreen::KeyPress(Ch, Input);
}

void TComixScreen::Update(int32_t Counter, const TGInputState& Input) {
  TGWidScreen::Update(Counter, Input);
  if (Current && Current->Animotion->IsFinished()) {
    Current->Animotion->SetVisible(false);
    Current = NextPanel(Current);
    if (Current) Start(*Current);
  }
  // Holds on the first update too when no child is a playable panel, so an empty comic moves on at
  // once.
  if (!Current) Finish();
}

void TComixScreen::Finish() {
  if (Finished) return;
  Finished = true;
  TGameData& game = Game();
  if (game.FComicPreview) {
    // The developer's preview from the menu changes no story.
    game.SetNextResourceSet(UGameData::kMenuScreen);
    game.SetNextScreen(UGameData::kMenuScreen);
    game.SetLevel(-1);
    return;
  }
  TPlayer* profile = game.GetCurrentPlayer();
  ZV_ASSERT(profile);
  // Stays false while the same stage goes on; the branch below sets it again when a new stage
  // begins.
  profile->ShowIntro = false;
  if (profile->StageDone) {
    ++profile->Stage;
    profile->StageGames = 0;
    profile->Cups1 = 0;
    profile->Cups2 = 0;
    profile->SavedMatch.clear();
    profile->ShowIntro = true;
    profile->StageDone = false;
    const IGXMLCollectionPtr stories = game.FGameConfig->GetCollection("Story");
    const int32_t stages = stories->Count() > 0 ? stories->Item(0)->GetCollection("Stage")->Count() : 0;
    // With 3 stages, leaving Stage 2 gives 3, so it wraps to 0; without a "Story", stages is 0 and
    // this holds too.
    if (profile->Stage >= stages) {
      profile->Stage = 0;
      // The whole story is told: the credits roll.
      game.SetLevel(-1);
      game.SetNextResourceSet(UOptionsDialog::kCreditsScreen);
      game.SetNextScreen(UOptionsDialog::kCreditsScreen);
      return;
    }
  }
  game.StartStoryStage();
}
