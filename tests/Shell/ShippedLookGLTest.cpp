// The first shipped interface look, end to end on GL: the shipped
// configuration's styles and generated art, a layout given here (a screen
// over the backdrop holding a modal dialog with a label, an image and two
// captioned buttons), the screen brought to the front with its cursor, and
// read-back pixels of the backdrop, the dialog frame, a button face through
// hover and press, the caption and the cursor; a click ends the dialog and
// clicks "ComPress".
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "DeviceRigs.h"
#include "GLTestWindow.h"
#include "GuiRig.h"
#include "ImageFile.h"
#include "TestSupport.h"
#include "UCursor.h"
#include "UGConfigProcessor.h"
#include "UGWidScreen.h"
#include "UGameData.h"
#include "UModalDialog.h"
#include "WidgetClasses.h"

namespace {

namespace fs = std::filesystem;

const char* const kLayout = R"(<Widget Type="Widget" Name="Root" Width="800" Height="600">
  <Widget Type="Screen" Name="Look" SeqId="ui/backdrop" Width="800" Height="600">
    <Widget Type="ModalDialog" Name="Dlg" X="200" Y="150" Width="400" Height="300" Modal="1">
      <Widget Type="Label" Name="Title" X="30" Y="30" Width="340" Height="20" Caption="Zorvex 7"/>
      <Widget Type="Image" Name="Pic" X="30" Y="70" SeqId="ui/button" Frame="3"/>
      <Widget Type="Button" Name="Ok" X="40" Y="220" Caption="Ok"/>
      <Widget Type="Button" Name="Cancel" X="220" Y="220" Caption="Cancel"/>
    </Widget>
  </Widget>
</Widget>)";

uint32_t PngPixel(const fs::path& File, int32_t X, int32_t Y) {
  const std::vector<uint8_t> bytes = imagefile::ReadFileBytes(File.string());
  return imagefile::DecodePng(bytes.data(), bytes.size()).Colour.Get(X, Y);
}

// Within the steps of a 16-bit page (four bits a channel, dithered).
bool Near(uint32_t A, uint32_t B, int32_t Tolerance = 20) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int32_t((A >> shift) & 255) - int32_t((B >> shift) & 255)) > Tolerance) return false;
  return true;
}

struct ShippedLook : testsupport::HeadlessVideo {
  fs::path Dir = testsupport::MakeTempDir("look");
  SDL_Window* Window = nullptr;
  std::unique_ptr<testsupport::TestAppData> App;
  std::shared_ptr<testsupport::RecordingSound> Sound = std::make_shared<testsupport::RecordingSound>();
  std::string Error;
  TGWidScreen* Screen = nullptr;
  TModalDialog* Dialog = nullptr;

  ShippedLook() {
    testsupport::CopyShippedData(Dir);
    if (!platform::VideoInit(Error)) return;
    Window = SDL_CreateWindow("look", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Window) return;
    testsupport::InFolder in(Dir);
    WidgetClasses::RegisterWidgetClasses();
    App = std::make_unique<testsupport::TestAppData>(UGConfigProcessor::ReadConfig("CoreConfig.xml"));
    App->Create(Window, true, {}, false);
    UGameData::RegisterResourceClasses();  // the shipped sets name them
    App->Sound = Sound;
    App->Resources->SetResourceSet("MenuScreen");
    auto root =
        TGWidget::CreateAbstract(App.get(), *App->StyleManager, TGXMLWidgetParams(UGXML::LoadXML(kLayout)));
    Screen = static_cast<TGWidScreen*>(&root->GetChild("Look"));
    Dialog = static_cast<TModalDialog*>(&Screen->GetChild("Dlg"));
    Screen->Cursor = std::make_shared<TCursor>(*App);
    Screen->ScreenToFront();
    App->SetRootWidget(std::move(root));
  }
  ~ShippedLook() {
    App.reset();
    if (Window) SDL_DestroyWindow(Window);
  }
  bool Ok() const { return App != nullptr; }

  // One frame: the widgets' update and drawing, read back.
  std::vector<uint32_t> Frame() {
    App->InterfaceTimer->Delta = 0.02;
    App->WidgetManager->Update();
    EXPECT_TRUE(App->Device->BeginFrame());
    App->Device->Clear(0xFF000000u, 1, 0);
    App->WidgetManager->Draw();
    std::vector<uint32_t> img = gltest::ReadBackBuffer(*App->Device->D3DDevice);
    App->Device->EndFrame();
    return img;
  }
  static uint32_t At(const std::vector<uint32_t>& Img, int32_t X, int32_t Y) {
    return Img[size_t(Y) * 800 + size_t(X)] & 0xFFFFFFu;
  }
};

TEST(ShippedLookGLTest, AScreenWithADialogDrawsFromTheShippedLook) {
  ShippedLook l;
  ASSERT_TRUE(l.Ok()) << l.Error;
  const fs::path ui = l.Dir / "gfx/ui";
  TGWidget& ok = l.Dialog->GetChild("Ok");
  // The buttons took the size of their face.
  EXPECT_EQ(ok.Width(), 160);
  EXPECT_EQ(ok.Height(), 40);
  bool done = false;
  l.Dialog->DialogShow([&](TGWidget&) { done = true; }, {});

  l.App->WidgetManager->MouseMove(700, 500);  // over the backdrop
  auto img = l.Frame();
  // The backdrop, away from the dialog.
  EXPECT_TRUE(Near(ShippedLook::At(img, 20, 20), PngPixel(ui / "backdrop.png", 20, 20)));
  EXPECT_TRUE(Near(ShippedLook::At(img, 780, 300), PngPixel(ui / "backdrop.png", 780, 300)));
  // The dialog frame's corner and its tiled centre.
  EXPECT_TRUE(Near(ShippedLook::At(img, 200, 150), PngPixel(ui / "dialog.png", 0, 0)));
  EXPECT_TRUE(Near(ShippedLook::At(img, 210, 160), PngPixel(ui / "dialog.png", 10, 10)));
  EXPECT_TRUE(Near(ShippedLook::At(img, 599, 449), PngPixel(ui / "dialog.png", 95, 95)));
  EXPECT_TRUE(Near(ShippedLook::At(img, 200 + 24 + 48, 150 + 24 + 3), PngPixel(ui / "dialog.png", 24, 27)));
  // The disabled face as a picture.
  EXPECT_TRUE(Near(ShippedLook::At(img, 235, 225), PngPixel(ui / "button.4.png", 3 * 160 + 5, 5)));
  // The cursor: its outlined tip on the mouse point, white inside.
  EXPECT_EQ(ShippedLook::At(img, 700, 500), 0u);
  EXPECT_TRUE(Near(ShippedLook::At(img, 702, 508), 0xFFFFFFu));

  // The Ok face at (240, 370) + (8, 6): normal, then over, then pressed.
  const int32_t fx = 240 + 8, fy = 370 + 6;
  EXPECT_TRUE(Near(ShippedLook::At(img, fx, fy), PngPixel(ui / "button.4.png", 8, 6)));
  // The caption: white pixels in the middle of the face.
  int32_t white = 0;
  for (int32_t y = 370 + 10; y < 370 + 30; ++y)
    for (int32_t x = 240 + 60; x < 240 + 100; ++x) white += ShippedLook::At(img, x, y) > 0xC0C0C0u ? 1 : 0;
  EXPECT_GT(white, 10);

  l.App->WidgetManager->MouseMove(fx, fy);
  for (int i = 0; i < 10; ++i) img = l.Frame();  // past the 0.1 s fade
  EXPECT_TRUE(Near(ShippedLook::At(img, fx + 30, fy), PngPixel(ui / "button.4.png", 160 + 38, 6)));
  l.App->WidgetManager->MouseDown(0);
  img = l.Frame();
  EXPECT_TRUE(Near(ShippedLook::At(img, fx + 30, fy), PngPixel(ui / "button.4.png", 320 + 38, 6)));
  EXPECT_FALSE(done);
  l.App->WidgetManager->MouseUp(0);
  EXPECT_TRUE(done);
  EXPECT_EQ(l.Dialog->Result, 0);
  EXPECT_EQ(l.Sound->Played, std::vector<std::string>{"ComPress"});
  img = l.Frame();
  EXPECT_TRUE(Near(ShippedLook::At(img, 210, 160), PngPixel(ui / "backdrop.png", 210, 160)));
}

TEST(ShippedLookGLTest, TheWidgetClassesAreRegisteredInTheirOrder) {
  WidgetClasses::RegisterWidgetClasses();
  const char* const order[] = {"Widget",           "Button",           "Image",     "VerticalBar", "RollOut",
                               "FlyingBonusIcons", "SoftTurningImage", "Animotion", "Dialog",      "Label",
                               "Screen",           "ModalDialog"};
  std::vector<std::string> names;
  for (const TGWidgetClass* c : UGWidget::WidgetClasses()) names.push_back(c->TypeName);
  size_t last = 0;
  for (const char* n : order) {
    const auto it = std::find(names.begin(), names.end(), n);
    ASSERT_NE(it, names.end()) << n;
    EXPECT_GE(size_t(it - names.begin()), last) << n;
    last = size_t(it - names.begin());
  }
}

}  // namespace
