// The screen of every story comic: its animotion children are the comic's
// panels, played one after another in child order, one visible at a time;
// when the last has played, or the player presses "Skip" or Esc, the story
// of the current profile moves on (Finish): to the stage's match, to the
// next stage's first comic, or after the last stage out of the story. A
// panel is done when its animotion is (a looping "ui/comixscreens" channel
// counts as done at once, so each panel needs a channel that does not loop
// to give it its length).
//
// Finish acts once per screen: a skip and the last panel's end in the same
// frame, or Esc with "Skip", would otherwise advance the story twice and
// lose the next comic.
#pragma once
#include <cstdint>

#include "UGWidAnimotion.h"
#include "UGWidScreen.h"

class TGameData;

namespace UComixScreen {
inline constexpr const char* kSkip = "Skip";
inline constexpr const char* kMusic = "ComixLoop";
}  // namespace UComixScreen

class TComixScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Hidden as every screen; "Skip" bound; every panel stopped and unseen
  // but the first, which starts.
  void Loaded() override;
  // Esc finishes the comic.
  void KeyPress(char Ch, const TGInputState& Input) override;
  // The next panel once the current one is done; Finish after the last.
  void Update(int32_t Counter, const TGInputState& Input) override;
  // The base parameters and "Length" (required).
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // The comic's music, and the next story match opens with its briefing.
  void AfterScreenToFront() override;

  // The story's advance; only the first call acts.
  void Finish();

  TGWidAnimotion* Current = nullptr;
  double Length = 0;
  bool Finished = false;

 private:
  // The first animotion child after From in child order (from the start
  // for none), or none.
  TGWidAnimotion* NextPanel(const TGWidAnimotion* From) const;
  static void Start(TGWidAnimotion& Panel);
  TGameData& Game() const;
};
