/*
 * Builds the widget layer on top of the engine's services and takes it down before them. In Create
 * the base part has to run first, because the style manager's context borrows raw pointers to the
 * timer, the resources and the device made there.
 */
#include "UGAppData.h"

#include <utility>

TGAppData::TGAppData(const IGXMLNodePtr& Config) : TGBaseAppData(Config) {}

TGAppData::~TGAppData() {
  WidgetManager.reset();
  RootWidget = nullptr;
  StyleManager.reset();
}

void TGAppData::Create(SDL_Window* Window, bool AppWindow, const TGProgressEvent& OnProgress,
                       bool MultiSampling, const TGDeviceApiFactory& ApiFactory) {
  TGBaseAppData::Create(Window, AppWindow, OnProgress, MultiSampling, ApiFactory);
  UGVisual::RegisterClasses();
  TGVisualContextRec context;
  context.InterfaceTimer = InterfaceTimer.get();
  context.Resources = Resources.get();
  context.Device = Device.get();
  context.Config = Config;
  StyleManager = std::make_unique<TGWidgetStyleManager>(context);
}

void TGAppData::SetRootWidget(std::unique_ptr<TGWidget> W) {
  if (W.get() == RootWidget) {
    // Already the root: the second owner handed in must not free it.
    (void)W.release();
    return;
  }
  // The raw pointer is taken before the move, since W is empty afterwards.
  TGWidget* root = W.get();
  if (WidgetManager)
    WidgetManager->SetRoot(std::move(W));
  else
    WidgetManager = std::make_unique<TGWidgetManager>(std::move(W));
  RootWidget = root;
}
