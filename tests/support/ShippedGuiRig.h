// The application root over the shipped configuration and styles on a
// hidden GL window: the build's data folder (beside the program's folder)
// as the current folder, a private per-user folder so the game's own caches
// are never touched, silent sound and the menu's resources loaded. Trees are
// built from layout XML with the shipped styles; the caller registers the
// widget classes its layouts name first (the game's own visual, which the
// shipped styles use, is registered here). Header-only and free of
// GoogleTest.
#pragma once
#include <SDL.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "DeviceRigs.h"
#include "GuiRig.h"
#include "ShippedDataFolder.h"
#include "UGConfigProcessor.h"
#include "UGameData.h"
#include "UStretchButton.h"

namespace testsupport {

struct ShippedGuiRig : private HeadlessVideo {
  SDL_Window* Window = nullptr;
  std::unique_ptr<TestAppData> App;
  std::string Error = "no data folder";

  ShippedGuiRig(int32_t W, int32_t H) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!EnterShippedDataFolder()) return;
    if (!platform::VideoInit(Error)) return;
    Window = SDL_CreateWindow("shipped", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Window) {
      Error = SDL_GetError();
      return;
    }
    UStretchButton::RegisterVisual();
    App = std::make_unique<TestAppData>(UGConfigProcessor::ReadConfig("CoreConfig.xml"));
    App->Create(Window, true, {}, false);
    UGameData::RegisterResourceClasses();  // the shipped sets name them
    App->Sound = std::make_shared<RecordingSound>();
    App->Resources->SetResourceSet("MenuScreen");
  }
  ~ShippedGuiRig() {
    App.reset();
    if (Window) SDL_DestroyWindow(Window);
  }
  ShippedGuiRig(const ShippedGuiRig&) = delete;
  ShippedGuiRig& operator=(const ShippedGuiRig&) = delete;
  bool Ok() const { return App != nullptr; }

  std::unique_ptr<TGWidget> Build(const std::string& WidgetXml) {
    return TGWidget::CreateAbstract(App.get(), *App->StyleManager,
                                    TGXMLWidgetParams(UGXML::LoadXML(WidgetXml)));
  }
};

}  // namespace testsupport
