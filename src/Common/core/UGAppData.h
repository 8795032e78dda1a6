// The application root of a program with widgets: the engine's root plus
// the widget style manager, built from the configuration at start-up, and
// the widget manager that owns the current widget tree (made with the first
// root widget).
#pragma once
#include <memory>

#include "UGBaseAppData.h"
#include "UGWidget.h"
#include "UGWidgetStyleManager.h"

class TGAppData : public TGBaseAppData {
 public:
  explicit TGAppData(const IGXMLNodePtr& Config);
  // Frees the widget manager (and with it the tree), then the style manager,
  // then the engine's part.
  ~TGAppData() override;

  // The engine's construction, then the style manager from every
  // "WidgetStyle" element, before any resource set is active.
  void Create(SDL_Window* Window, bool AppWindow, const TGProgressEvent& OnProgress, bool MultiSampling,
              const TGDeviceApiFactory& ApiFactory = {}) override;
  // Applies the program's full-screen setting to the device.
  virtual void ApplyFullScreen() = 0;

  // Makes W the root of the widget tree: the first one creates the widget
  // manager, later ones replace the tree (the previous one is freed). The
  // current root handed in again changes nothing.
  void SetRootWidget(std::unique_ptr<TGWidget> W);

  // A request to end the program (the menu's confirmed exit): the main form
  // reads it after each frame and ends its loop, so shut-down runs its
  // normal course and saves what it saves.
  void RequestQuit() { FQuitRequested = true; }
  bool QuitRequested() const { return FQuitRequested; }

  std::unique_ptr<TGWidgetStyleManager> StyleManager;
  std::unique_ptr<TGWidgetManager> WidgetManager;
  TGWidget* RootWidget = nullptr;  // owned by WidgetManager

 private:
  bool FQuitRequested = false;
};
