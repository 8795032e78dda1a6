// The graphics device's logic on the recording back end: format, depth and
// multisample selection, the frame bracket, resets, the state stack and the
// device objects.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Clock.h"
#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "MessageBox.h"
#include "RenderDeviceRecording.h"
#include "TestSupport.h"
#include "UGGraphicsDevice.h"

using rdev::Call;
using rdev::Format;

namespace {

// Test rig whose device reads time from Now, so elapsed time is exactly what a test sets. The
// clock is process-wide: the constructor swaps it in and the destructor puts back the one it
// replaced. Two rigs in one test therefore have to end in reverse order of creation, which plain
// locals do. The destructor body runs before the base class is torn down, so the device itself
// goes away under the restored clock.
struct Rig : testsupport::RecordingRig {
  uint32_t Now = 5000;

  explicit Rig(rdev::FakeAdapter adapter = rdev::FakeAdapter::Typical()) : RecordingRig(std::move(adapter)) {
    // The closure holds this, so a rig has to stay at one address while its clock is installed; a
    // copied or moved rig would leave the clock reading the old object.
    FOldClock = platform::SetClock([this] { return Now; });
  }
  ~Rig() { platform::SetClock(FOldClock); }
  platform::ClockFunction FOldClock;
  // Errors from Initialize pass straight through, which lets the tests wrap Init in ErrorOf and
  // compare the text.
  void Init(TGDeviceParamsRec p = {}) { Dev->Initialize(p); }
};

using testsupport::ErrorOf;

// Keeps everything else of the typical adapter, so a test varies the full-screen formats alone.
rdev::FakeAdapter AdapterWith(std::vector<Format> fullScreenFormats) {
  rdev::FakeAdapter a = rdev::FakeAdapter::Typical();
  a.FullScreenFormats = std::move(fullScreenFormats);
  return a;
}

// ------------------------------------------------------------ selection

TEST(DeviceSelectionTest, FullScreenFormatOrder) {
  struct Case {
    bool Prefer32;
    std::vector<Format> Available;
    Format Expected;
  };
  // Without the 32-bit wish the order is R5G6B5, X1R5G5B5, then X8R8G8B8, and the third row lists
  // its formats the other way round to show that the adapter's own order does not matter. With the
  // wish, X8R8G8B8 comes before R8G8B8, and a 16-bit format is not taken as a substitute: with
  // R5G6B5 alone the result is Unknown.
  const Case cases[] = {
      {false, {Format::R5G6B5, Format::X1R5G5B5, Format::X8R8G8B8, Format::R8G8B8}, Format::R5G6B5},
      {false, {Format::X1R5G5B5, Format::X8R8G8B8, Format::R8G8B8}, Format::X1R5G5B5},
      {false, {Format::R8G8B8, Format::X8R8G8B8}, Format::X8R8G8B8},
      {true, {Format::R5G6B5, Format::X1R5G5B5, Format::X8R8G8B8, Format::R8G8B8}, Format::X8R8G8B8},
      {true, {Format::R5G6B5, Format::R8G8B8}, Format::R8G8B8},
      {true, {Format::R5G6B5}, Format::Unknown},
  };
  for (const Case& c : cases) {
    Rig rig(AdapterWith(c.Available));
    TGDeviceParamsRec p;
    p.Fullscreen32Bit = c.Prefer32;
    rig.Init(p);
    EXPECT_EQ(rig.Dev->FullScreenFormat(), c.Expected) << c.Prefer32 << " " << c.Available.size();
    EXPECT_FALSE(rig.Dev->FullScreen);  // starts in a window whenever it can
  }
}

// Missing full-screen support is not an error as long as a window is possible; Initialize raises
// only when both ways are closed.
TEST(DeviceSelectionTest, NoModeOfTheGameSizeStillRunsWindowed) {
  rdev::FakeAdapter a = rdev::FakeAdapter::Typical();
  a.Modes = {{1280, 1024, 60, Format::X8R8G8B8}};
  Rig rig(a);
  rig.Init();
  EXPECT_EQ(rig.Dev->FullScreenFormat(), Format::Unknown);
  EXPECT_TRUE(rig.Dev->WindowedPossible());
  rig.Dev->SetFullScreen(true);  // impossible: stays in the window
  EXPECT_FALSE(rig.Dev->FullScreen);
  // The refusal comes before any reset is tried, so the running window is not disturbed.
  EXPECT_EQ(rig.Rec().Count(Call::Reset), 0u);

  // Neither a window (no depth format) nor a full-screen mode: cannot start.
  a.DepthFormats.clear();
  // The adapter copy still has only the 1280 x 1024 mode, so with the depth formats gone as well
  // nothing is left to start in.
  Rig none(a);
  EXPECT_EQ(ErrorOf([&] { none.Init(); }),
            "TGGraphicsDevice.FindFullScreenFormat: No acceptable fullscreen format!");
}

TEST(DeviceSelectionTest, DepthFormatTable) {
  struct Case {
    int32_t Depth, Stencil;
    std::vector<Format> Available;
    Format Expected;
  };
  const std::vector<Format> all = {Format::D16,   Format::D15S1,   Format::D24X8,
                                   Format::D24S8, Format::D24X4S4, Format::D32};
  // The requested bits are minimums. 16/1 gives D24S8 although D15S1 is there, because D15S1 has
  // only 15 depth bits; 16/0 without D16 moves up to D24X8 before D32. 32/8 has no match even with
  // all six formats, as none holds 32 depth bits and 8 stencil bits together.
  const Case cases[] = {
      {16, 0, all, Format::D16},     {16, 0, {Format::D24X8, Format::D32}, Format::D24X8},
      {15, 1, all, Format::D15S1},   {16, 1, all, Format::D24S8},
      {24, 8, all, Format::D24S8},   {24, 4, {Format::D24X4S4}, Format::D24X4S4},
      {32, 0, all, Format::D32},     {24, 0, {Format::D32}, Format::D32},
      {32, 8, all, Format::Unknown},
  };
  for (const Case& c : cases) {
    rdev::FakeAdapter a = rdev::FakeAdapter::Typical();
    a.DepthFormats = c.Available;
    Rig rig(a);
    TGDeviceParamsRec p;
    p.DepthBits = c.Depth;
    p.StencilBits = c.Stencil;
    if (c.Expected == Format::Unknown) {
      // Initialize has to raise when no depth format fits. Only the fact of an error is checked,
      // against the text ErrorOf gives when nothing was thrown.
      EXPECT_NE(ErrorOf([&] { rig.Init(p); }), "(no error)") << c.Depth << "/" << c.Stencil;
      continue;
    }
    rig.Init(p);
    EXPECT_EQ(rig.Dev->WindowedDepthFormat(), c.Expected) << c.Depth << "/" << c.Stencil;
    // The format reported by the device must also be the one handed to the back end at creation.
    EXPECT_EQ(rig.Rec().Params().AutoDepthStencilFormat, c.Expected);
  }
}

TEST(DeviceSelectionTest, MultisampleSearchAndFallBack) {
  struct Case {
    int32_t Samples;
    std::vector<uint32_t> Window, Full;
    uint32_t ExpectWindow, ExpectFull;
    bool On;
  };
  // The requested count is an upper limit, and the search takes the largest supported count not
  // above it, separately for window and full screen: 20 finds 16 in {2, 4, 16} and 4 in {2, 4},
  // and 3 finds 2. Requests of 0 and 1 mean no multisampling. In the last row only full screen has
  // samples, so it is off while the device is in its window.
  const Case cases[] = {
      {0, {2, 4}, {2, 4}, 0, 0, false},      {1, {2, 4}, {2, 4}, 0, 0, false},
      {20, {2, 4, 16}, {2, 4}, 16, 4, true}, {3, {2, 4}, {2}, 2, 2, true},
      {4, {}, {2, 4}, 0, 4, false},
  };
  for (const Case& c : cases) {
    rdev::FakeAdapter a = rdev::FakeAdapter::Typical();
    a.WindowedSamples = c.Window;
    a.FullScreenSamples = c.Full;
    Rig rig(a);
    TGDeviceParamsRec p;
    p.MultiSampling = c.Samples;
    p.MultiSamplingOn = true;
    rig.Init(p);
    EXPECT_EQ(rig.Dev->WindowedMultiSampleType(), c.ExpectWindow) << c.Samples;
    EXPECT_EQ(rig.Dev->FullScreenMultiSampleType(), c.ExpectFull) << c.Samples;
    EXPECT_EQ(rig.Dev->MultisamplingOn(), c.On) << c.Samples;
    EXPECT_EQ(rig.Rec().Params().MultiSampleType, c.On ? c.ExpectWindow : 0u);
    // The swap effect follows the mode in use: Discard with multisampling, Copy without. In
    // Direct3D 9 a multisampled swap chain is valid only with Discard, so the two parameters have
    // to change together.
    EXPECT_EQ(rig.Rec().Params().Swap, c.On ? rdev::SwapEffect::Discard : rdev::SwapEffect::Copy);
  }
}

TEST(DeviceSelectionTest, CreationFallsBackToSoftwareThenReportsTheResult) {
  rdev::FakeAdapter a = rdev::FakeAdapter::Typical();
  // Only the hardware attempt fails here, so creation has to succeed on the second attempt, with
  // the software vertex processing flag.
  a.HardwareCreateResult = d3dres::kNotAvailable;
  Rig soft(a);
  soft.Init();
  EXPECT_EQ(soft.Api->LastCreateFlags, rdev::kCreateSoftwareVertexProcessing);
  // The first rig has its own copy of the adapter and is not affected. The hardware failure set
  // above is still in place, so now both attempts fail and the error carries the result's name.
  a.SoftwareCreateResult = d3dres::kNotAvailable;
  Rig none(a);
  EXPECT_EQ(ErrorOf([&] { none.Init(); }),
            "TGGraphicsDevice.Initialize: Failed to create D3D device (D3DERR_NOTAVAILABLE)");
}

TEST(DeviceSelectionTest, NoGraphicsLibraryRaisesThePlayersExplanation) {
  // The factory returns an empty pointer and leaves its reason in the string; the device has to
  // put that reason, here "no context", in parentheses inside its own message.
  TGGraphicsDevice dev(nullptr, true, [](const TGDeviceParamsRec&, std::string& e) {
    e = "no context";
    return std::shared_ptr<rdev::Api>();
  });
  // The box is the form's to show, once; the device shows none.
  const size_t boxes = testsupport::MessageBoxes().size();
  const std::string e = ErrorOf([&] { dev.Initialize({}); });
  // rfind with position 0 matches only at the very start, so this is a prefix test that leaves the
  // rest of the long text free.
  EXPECT_EQ(e.rfind("TGGraphicsDevice.Initialize: Sorry, your system configuration", 0), 0u) << e;
  EXPECT_NE(e.find("OpenGL 2.1 with framebuffer objects (no context)"), std::string::npos) << e;
  EXPECT_EQ(testsupport::MessageBoxes().size(), boxes);
}

TEST(DeviceSelectionTest, PixelFormatNames) {
  // The array index is the enumerator's numeric value, so this also fixes the order of the first
  // six TGPixelFormat values; reordering the enum breaks it.
  const char* names[] = {"pfA8R8G8B8", "pfA4R4G4B4", "pfA1R5G5B5", "pfX8R8G8B8", "pfX1R5G5B5", "pfR5G6B5"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(UGGraphicsDevice::PixelFormatName(static_cast<TGPixelFormat>(i)), names[i]);
}

// ------------------------------------------------------------ frames and resets

TEST(DeviceFrameTest, NestedBeginFrameAndStatistics) {
  Rig rig;
  rig.Init();
  // Start from nonzero counters, so that the zeros below can only come from BeginFrame.
  rig.Dev->TotalPolys = rig.Dev->DrawCalls = 7;
  EXPECT_TRUE(rig.Dev->BeginFrame());
  EXPECT_EQ(rig.Dev->TotalPolys, 0);
  EXPECT_EQ(rig.Dev->DrawCalls, 0);
  rig.Dev->DrawRect({0, 0}, {4, 4}, 0xFFFFFFFF, bmNone);
  // A rectangle counts as two triangles.
  EXPECT_EQ(rig.Dev->TotalPolys, 2);
  EXPECT_TRUE(rig.Dev->BeginFrame());  // still inside: no second scene, no count
  EXPECT_EQ(rig.Rec().Count(Call::BeginScene), 1u);
  EXPECT_EQ(rig.Dev->TotalPolys, 2);
  // Each BeginFrame needs its own EndFrame. Two were opened, so two are closed, and the back end
  // sees a single EndScene.
  rig.Dev->EndFrame();
  rig.Dev->EndFrame();
  EXPECT_EQ(rig.Rec().Count(Call::EndScene), 1u);
  rig.Dev->Present();
  // 10 frames counted (the first included) over 1001 ms.
  for (int i = 0; i < 9; ++i) {
    rig.Dev->BeginFrame();
    rig.Dev->EndFrame();
  }
  // Now has stood at 5000 through all the frames so far, so the next BeginFrame sees exactly 1001
  // ms gone by, however slowly the test runs.
  rig.Now += 1001;
  rig.Dev->BeginFrame();
  EXPECT_EQ(rig.Dev->FPS, 10);
}

// A loading picture is shown while a resource set loads inside the frame's
// scene: the present goes out and the scene stays open for the rest.
TEST(DeviceFrameTest, PresentInsideTheSceneKeepsItOpen) {
  Rig rig;
  rig.Init();
  ASSERT_TRUE(rig.Dev->BeginFrame());
  rig.Dev->DrawRect({0, 0}, {4, 4}, 0xFFFFFFFF, bmNone);
  // Clears away BeginScene and the first draw, so the log compared below starts at the Present.
  // The device keeps its own counters, which is why DrawCalls still reaches 2.
  rig.Rec().ClearLog();
  rig.Dev->Present();
  EXPECT_TRUE(rig.Dev->InScene());
  EXPECT_TRUE(rig.Rec().InScene());
  rig.Dev->DrawRect({4, 4}, {8, 8}, 0xFFFFFFFF, bmNone);
  rig.Dev->EndFrame();
  std::vector<Call> calls;
  for (const rdev::RecordedCall& c : rig.Rec().Calls)
    if (c.Kind == Call::Present || c.Kind == Call::DrawPrimitive || c.Kind == Call::BeginScene ||
        c.Kind == Call::EndScene)
      calls.push_back(c.Kind);
  // No EndScene before the Present and no BeginScene after it: the second draw goes into the scene
  // that was already open.
  EXPECT_EQ(calls, (std::vector<Call>{Call::Present, Call::DrawPrimitive, Call::EndScene}));
  EXPECT_EQ(rig.Dev->DrawCalls, 2) << "one frame's statistics";
}

TEST(DeviceFrameTest, InjectedLossResetsObjectsInRegistrationOrderAndRestoresDefaults) {
  Rig rig;
  rig.Init();
  std::vector<std::string> log;
  // The handlers write to log by reference, so log is declared before the links and outlives them.
  // The name n is captured by value because it ends with each pass of the loop.
  DeviceLink links[3];
  for (int i = 0; i < 3; ++i) {
    const std::string n(1, char('a' + i));
    links[i].Link(
        *rig.Dev, [&log, n](TGGraphicsDevice&) { log.push_back("lost " + n); },
        [&log, n](TGGraphicsDevice&) { log.push_back("reset " + n); });
  }
  // Removing the middle link shows that the order of the others survives a gap: a and c are still
  // called in the order they registered.
  links[1].Unlink();
  auto rt = rig.Dev->CreateRenderTargetTexture(16, 16, true, true);
  auto ds = rig.Dev->CreateDepthStencilSurface(16, 16);
  // Leaves 10 vertices counted in the ring buffer, so the LockedCount of 0 after the reset is a
  // real change.
  rig.Dev->DynamicVertexBuffer()->Lock(10, true);
  rig.Dev->DynamicVertexBuffer()->Unlock();
  rig.Dev->State.RenderTarget = rt;
  rig.Dev->State.BlendMode = bmAdd;

  // Without an argument the loss can be repaired at once, so the first BeginFrame after the
  // Present already resets the device.
  rig.Rec().InjectLoss();
  rig.Dev->Present();
  EXPECT_FALSE(rig.Dev->BeginFrame());  // resets, draws nothing this frame
  EXPECT_EQ(rig.Rec().Count(Call::Reset), 1u);
  // Every owner hears "lost" before the first one hears "reset". Direct3D 9 needs that order,
  // since its Reset fails while a default-pool resource is still held.
  EXPECT_EQ(log, (std::vector<std::string>{"lost a", "lost c", "reset a", "reset c"}));
  EXPECT_EQ(rig.Dev->State.BlendMode, bmDefault);
  EXPECT_EQ(rig.Dev->State.RenderTarget, nullptr);
  EXPECT_EQ(rig.Dev->DynamicVertexBuffer()->LockedCount(), 0);
  // The variable rt keeps the wrapper alive after the state has dropped it. The wrapper stays the
  // same object across the reset, while the texture inside it has to be there again.
  auto d3dTex = std::dynamic_pointer_cast<IGD3DTexture>(rt)->GetD3DTexture();
  EXPECT_NE(d3dTex, nullptr);  // made again
  EXPECT_TRUE(rig.Dev->BeginFrame());
}

TEST(DeviceFrameTest, HandlersMayRegisterAndUnregisterDuringTheReset) {
  // A font-like owner makes its texture again in OnReset (registering a new
  // entry while the registry is walked); another leaves in its own OnLost.
  Rig rig;
  rig.Init();
  std::vector<IGTexturePtr> made;
  int resets = 0;
  DeviceLink font(
      *rig.Dev, [&](TGGraphicsDevice&) { made.clear(); },
      [&](TGGraphicsDevice& d) {
        ++resets;
        for (int i = 0; i < 64; ++i) made.push_back(d.CreateTexture(8, 8, TGPixelFormat::pfA8R8G8B8, false));
      });
  DeviceLink leaver;
  // Linked in a second step because the handler has to name the link it removes. Having left
  // during the lost pass, it must be skipped in the reset pass of the same Reset.
  leaver.Link(
      *rig.Dev, [&](TGGraphicsDevice&) { leaver.Unlink(); },
      [&](TGGraphicsDevice&) { ADD_FAILURE() << "unregistered owner was reset"; });

  rig.Dev->Reset();
  rig.Dev->Reset();
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(made.size(), 64u);
  made.clear();
  font.Unlink();
  EXPECT_EQ(rig.Dev->DeviceObjectCount(), 1u) << "only the device's own ring buffer is left";
}

TEST(DeviceFrameTest, ObjectsGoneBeforeOrAfterTheDeviceLeaveNoEntryAndNoCall) {
  Rig rig;
  rig.Init();
  // Taken first because the device registers an object of its own; the counts below are relative
  // to it.
  const size_t own = rig.Dev->DeviceObjectCount();
  {
    auto early = rig.Dev->CreateRenderTargetTexture(16, 16, true, true);
    auto surface = rig.Dev->CreateDepthStencilSurface(16, 16);
    DeviceLink gone(*rig.Dev, {}, [](TGGraphicsDevice&) { ADD_FAILURE() << "a freed object was reset"; });
    // One entry each for the render target, the depth surface and the link. An owner may leave its
    // lost handler empty, as the link does.
    EXPECT_EQ(rig.Dev->DeviceObjectCount(), own + 3);
  }
  EXPECT_EQ(rig.Dev->DeviceObjectCount(), own);
  rig.Dev->Reset();  // reaches nothing freed

  IGTexturePtr late = rig.Dev->CreateRenderTargetTexture(16, 16, true, true);
  // Eight vertices of 16 bytes, three floats of position and a 32-bit colour.
  auto dynamic = rig.Dev->CreateDynamicVertexBuffer(rdev::kFvfXyz | rdev::kFvfDiffuse, 8, 16);
  int resets = 0;
  DeviceLink kept(*rig.Dev, {}, [&](TGGraphicsDevice&) { ++resets; });
  rig.Dev->Reset();
  EXPECT_EQ(resets, 1);
  // From here the device is gone while a link, a texture and a vertex buffer still exist. Each of
  // them has to cope with that: the link by reporting no device, the others by releasing
  // themselves without calling back.
  rig.Dev.reset();
  EXPECT_EQ(kept.Device(), nullptr) << "unlinked by the device as it went";
  late.reset();  // calls nothing on the freed device (the sanitizer pass checks)
  dynamic.reset();
}

TEST(DeviceFrameTest, HeldLossDrawsNothingUntilTheDeviceCanBeReset) {
  Rig rig;
  rig.Init();
  // With true the loss persists until ReleaseLoss. Until then BeginFrame returns false without
  // attempting a reset, so a game loop can go on calling it.
  rig.Rec().InjectLoss(true);
  rig.Dev->Present();
  EXPECT_FALSE(rig.Dev->BeginFrame());
  EXPECT_FALSE(rig.Dev->BeginFrame());
  EXPECT_EQ(rig.Rec().Count(Call::Reset), 0u);
  rig.Rec().ReleaseLoss();
  // The frame that performs the reset is itself given up; drawing starts again with the next one.
  EXPECT_FALSE(rig.Dev->BeginFrame());
  EXPECT_TRUE(rig.Dev->BeginFrame());
  EXPECT_EQ(rig.Rec().Count(Call::Reset), 1u);
}

TEST(DeviceFrameTest, FullScreenToggleAndMultisamplingRunTheReset) {
  Rig rig;
  TGDeviceParamsRec p;
  // Sets the sample count but leaves multisampling off, so switching it on later is a change of
  // its own and costs a reset.
  p.MultiSampling = 4;
  rig.Init(p);
  rig.Dev->SetFullScreen(true);
  EXPECT_TRUE(rig.Dev->FullScreen);
  EXPECT_FALSE(rig.Rec().Params().Windowed);
  EXPECT_EQ(rig.Rec().Params().BackBufferFormat, Format::R5G6B5);
  rig.Dev->SetMultisampling(true);
  EXPECT_EQ(rig.Rec().Params().MultiSampleType, 4u);
  rig.Dev->SetMultisampling(true);
  // One reset for full screen and one for multisampling; asking for a setting already in force
  // costs none.
  EXPECT_EQ(rig.Rec().Count(Call::Reset), 2u);
  // A failing reset in full screen raises with the bare location.
  rig.Rec().FailResets(1);
  EXPECT_EQ(ErrorOf([&] { rig.Dev->Reset(); }), "TGGraphicsDevice.Reset failed");
  // A failed reset does not leave the device stuck: going back to the window works afterwards.
  rig.Dev->SetFullScreen(false);
  EXPECT_TRUE(rig.Rec().Params().Windowed);
}

// ------------------------------------------------------------ state stack

TEST(DeviceStateTest, OnlyDifferencesReachTheDevice) {
  Rig rig;
  rig.Init();
  auto& rec = rig.Rec();
  // Initialization has already sent the starting state, so an unforced ApplyState right after it
  // has nothing to send.
  rec.ClearLog();
  rig.Dev->ApplyState(false);
  EXPECT_EQ(rec.StateCalls(), 0u);

  rig.Dev->PushState();
  rig.Dev->State.BlendMode = bmAdd;
  rig.Dev->ApplyState(false);
  EXPECT_EQ(rec.Count(Call::SetRenderState), 3u);  // enable, source, destination
  EXPECT_EQ(rec.GetRenderState(rdev::RS::SrcBlend), uint32_t(rdev::kBlendOne));
  rig.Dev->ApplyState(false);
  EXPECT_EQ(rec.StateCalls(), 3u);
  rig.Dev->PopState();
  rig.Dev->ApplyState(false);
  // Three more calls put the popped blend mode back. The comparison is with what the device last
  // received, so returning to an earlier state costs as much as leaving it.
  EXPECT_EQ(rec.StateCalls(), 6u);
  EXPECT_EQ(rec.GetRenderState(rdev::RS::SrcBlend), uint32_t(rdev::kBlendSrcAlpha));

  // A texture on stage 0: bound, its op sent, stage 1 disabled; none: nothing disabled.
  rec.ClearLog();
  auto tex = rig.Dev->CreateTexture(8, 8, TGPixelFormat::pfA8R8G8B8, false);
  // Cleared again so that whatever creating the texture logged does not count.
  rec.ClearLog();
  rig.Dev->State.Stages[0].Texture = tex;
  rig.Dev->ApplyState(false);
  EXPECT_EQ(rec.Count(Call::SetTexture), 1u);
  EXPECT_EQ(rec.GetTextureStageState(1, rdev::TSS::ColorOp), uint32_t(rdev::kTopDisable));
  // Six states for stage 0 and two for stage 1, which is switched off to end the chain of stages.
  EXPECT_EQ(rec.Count(Call::SetTextureStageState), 6u + 2u);
  rig.Dev->State.Stages[0].Texture.reset();
  rec.ClearLog();
  rig.Dev->ApplyState(false);
  EXPECT_EQ(rec.Count(Call::SetTexture), 1u);
  // Taking the texture away costs only the unbinding call.
  EXPECT_EQ(rec.Count(Call::SetTextureStageState), 0u);
}

TEST(DeviceStateTest, ToleranceMaterialSourceAndLightRules) {
  Rig rig;
  rig.Init();
  auto& rec = rig.Rec();
  rig.Dev->State.Is3D = true;
  rig.Dev->ApplyState(false);
  rec.ClearLog();
  // A camera move of 0.0005 is treated as no change. With the further 0.002 the camera is 0.0025
  // from where it was last sent, which is enough to send two transforms.
  rig.Dev->State.CameraPos.X += 0.0005f;
  rig.Dev->ApplyState(false);
  EXPECT_EQ(rec.Count(Call::SetTransform), 0u);
  rig.Dev->State.CameraPos.X += 0.002f;
  rig.Dev->ApplyState(false);
  EXPECT_EQ(rec.Count(Call::SetTransform), 2u);

  rig.Dev->State.DiffuseSource = 1;
  rig.Dev->ApplyState(false);
  rec.ClearLog();
  rig.Dev->State.MaterialDiffuse = 0xFF123456;
  rig.Dev->ApplyState(false);
  // While DiffuseSource is 1, a new material diffuse colour alone causes no material call.
  EXPECT_EQ(rec.Count(Call::SetMaterial), 0u);

  // Type 0 is invalid, but the error appears only when the light would really be sent, so it
  // serves as a probe for which conditions send a light.
  rig.Dev->State.Lights[2].LightType = 0;
  rig.Dev->ApplyState(false);  // disabled and lighting off: not sent
  rig.Dev->State.Lighting = true;
  rig.Dev->ApplyState(false);  // lighting on, but the light is disabled
  rig.Dev->State.Lights[2].Enabled = true;
  EXPECT_EQ(ErrorOf([&] { rig.Dev->ApplyState(false); }),
            "TGGraphicsDevice.ApplyState: Invalid light type (0)");
  rig.Dev->State.Lights[2].Enabled = false;
  rig.Dev->State.Lighting = false;
  // Passing true sends everything, even a disabled light with lighting off, and so meets the bad
  // type again.
  EXPECT_EQ(ErrorOf([&] { rig.Dev->ApplyState(true); }),
            "TGGraphicsDevice.ApplyState: Invalid light type (0)");
}

TEST(DeviceStateTest, StackBoundsAreCheckedBeforeAnythingChanges) {
  Rig rig;
  rig.Init();
  EXPECT_EQ(ErrorOf([&] { rig.Dev->PopState(); }), "TGGraphicsDevice.PopState: Empty stack");
  EXPECT_EQ(rig.Dev->StackDepth(), 0);
  // The stack holds 1000 states; the next push has to raise and leave both the depth and the
  // current state as they were.
  for (int i = 0; i < 1000; ++i) rig.Dev->PushState();
  rig.Dev->State.BlendMode = bmMul;
  EXPECT_EQ(ErrorOf([&] { rig.Dev->PushState(); }), "TGGraphicsDevice.PushState: Stack overflow");
  EXPECT_EQ(rig.Dev->StackDepth(), 1000);
  EXPECT_EQ(rig.Dev->State.BlendMode, bmMul);
  for (int i = 0; i < 1000; ++i) rig.Dev->PopState();
  // The bmMul was set after the last successful push and so was never saved; popping restores the
  // default blend.
  EXPECT_EQ(rig.Dev->State.BlendMode, bmDefault);
  EXPECT_EQ(rig.Dev->StackDepth(), 0);
}

// ------------------------------------------------------------ device objects

TEST(DeviceObjectsTest, TexturesReportTheFormatTheyHaveAndCheckTheirLocks) {
  Rig rig;
  rig.Init();
  for (int i = 0; i < kPixelFormatCount; ++i) {
    const auto f = static_cast<TGPixelFormat>(i);
    auto t = rig.Dev->CreateTexture(4, 4, f, false);
    EXPECT_EQ(t->Format(), f);
    TGLockedRect lr;
    t->Lock(nullptr, true, 0, lr);
    EXPECT_EQ(lr.Pitch, 4 * PixelFormatBytes(f));
    t->Unlock();
  }
  auto t = rig.Dev->CreateTexture(256, 128, TGPixelFormat::pfA8R8G8B8, true);
  // The longer side decides: 256 halves eight times down to 1, which makes nine levels. The height
  // of 128 is already 1 at level 7.
  EXPECT_EQ(t->LevelCount(), 9);
  EXPECT_EQ(t->GetMipWidth(8), 1);
  EXPECT_EQ(t->GetMipHeight(7), 1);
  EXPECT_EQ(ErrorOf([&] { t->GetMipHeight(9); }),
            "TGTexture.GetMipWidth: no level 9, texture has only9 levels");
  TGLockedRect lr;
  t->Lock(nullptr, true, 0, lr);
  static_cast<uint32_t*>(lr.Bits)[0] = 0x12345678;
  EXPECT_EQ(ErrorOf([&] { t->Lock(nullptr, true, 0, lr); }), "TGTexture.Lock: already locked");
  // The refused second lock leaves the first in force, so exactly one Unlock is valid here.
  t->Unlock();
  EXPECT_EQ(ErrorOf([&] { t->Unlock(); }), "TGTexture.Unlock: not locked");
  t->ChangeFormat(TGPixelFormat::pfA8R8G8B8);  // same format keeps the content
  t->Lock(nullptr, false, 0, lr);
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[0], 0x12345678u);
  t->Unlock();
  t->ChangeFormat(TGPixelFormat::pfR5G6B5);
  EXPECT_EQ(t->Format(), TGPixelFormat::pfR5G6B5);
  // A rectangle reaching outside the level is refused; the texture stays unlocked.
  for (const TGRect& bad :
       {UGUtils::MakeRect(250, 0, 257, 4), UGUtils::MakeRect(-1, 0, 4, 4), UGUtils::MakeRect(4, 4, 4, 8)})
    EXPECT_THROW(t->Lock(&bad, true, 0, lr), TMyException);
  t->Lock(nullptr, false, 0, lr);
  t->Unlock();
  // A texture that cannot be created raises; the caller does not get a null pointer.
  EXPECT_EQ(ErrorOf([&] { rig.Dev->CreateTexture(2048, 4, TGPixelFormat::pfA8R8G8B8, false); }),
            "TGGraphicsDevice.CreateTexture failed");
  auto rt = rig.Dev->CreateRenderTargetTexture(8, 8, true, true);
  EXPECT_EQ(ErrorOf([&] { rt->ChangeFormat(TGPixelFormat::pfR5G6B5); }),
            "TGTexture.ChangeFormat: cannot change format of RenderTarget");
}

TEST(DeviceObjectsTest, RenderTargetFormatPreferences) {
  struct Case {
    bool Alpha, Bits32;
    std::vector<Format> Supported;
    TGPixelFormat Expected;
  };
  using P = TGPixelFormat;
  // Colour depth outranks alpha. Asking for 32 bits with alpha takes X8R8G8B8 over R5G6B5 and
  // loses the alpha; asking for 16 bits takes A1R5G5B5 although A8R8G8B8 is there. Without an
  // alpha wish, A8R8G8B8 still serves as the 32-bit format.
  const Case cases[] = {
      {true, true, {Format::A8R8G8B8, Format::A4R4G4B4}, P::pfA8R8G8B8},
      {true, true, {Format::R5G6B5, Format::X8R8G8B8}, P::pfX8R8G8B8},
      {true, false, {Format::A8R8G8B8, Format::A1R5G5B5}, P::pfA1R5G5B5},
      {false, true, {Format::A8R8G8B8, Format::R5G6B5}, P::pfA8R8G8B8},
      {false, false, {Format::X1R5G5B5, Format::A4R4G4B4}, P::pfX1R5G5B5},
  };
  for (const Case& c : cases) {
    rdev::FakeAdapter a = rdev::FakeAdapter::Typical();
    a.RenderTargetFormats = c.Supported;
    Rig rig(a);
    rig.Init();
    EXPECT_EQ(rig.Dev->CreateRenderTargetTexture(8, 8, c.Alpha, c.Bits32)->Format(), c.Expected);
  }
  rdev::FakeAdapter a = rdev::FakeAdapter::Typical();
  // Having no render target format does not stop the device from starting; the error comes when a
  // target is first made.
  a.RenderTargetFormats.clear();
  Rig rig(a);
  rig.Init();
  EXPECT_EQ(ErrorOf([&] { rig.Dev->CreateRenderTargetTexture(8, 8, true, true); }),
            "TGTexture.CreateD3DTexture: No avaiable rendertarget formats");
}

TEST(DeviceObjectsTest, DynamicAndCommonVertexBuffers) {
  Rig rig;
  rig.Init();
  auto dyn = rig.Dev->DynamicVertexBuffer();
  EXPECT_EQ(ErrorOf([&] { dyn->Lock(0, true); }), "TGDynamicVertexBuffer.Lock: Illegal length: 0");
  EXPECT_EQ(ErrorOf([&] { dyn->Lock(65537, true); }), "TGDynamicVertexBuffer.Lock: No space for 65537");
  // The two refused locks used up no space, so the first real one starts at vertex 0.
  dyn->Lock(40000, true);
  dyn->Unlock();
  EXPECT_EQ(dyn->BaseIndex(), 0);
  dyn->Lock(20000, true);
  dyn->Unlock();
  EXPECT_EQ(dyn->BaseIndex(), 40000);
  // LockedCount is the running total since the last discard, 40000 + 20000. The next 40000 would
  // reach 100000, beyond the 65536 the buffer holds, so it has to wrap.
  EXPECT_EQ(dyn->LockedCount(), 60000);
  dyn->Lock(40000, true);  // wraps: discarded, from the start
  dyn->Unlock();
  EXPECT_EQ(dyn->BaseIndex(), 0);
  // Exactly the full capacity is still allowed; 65537 was the first size refused.
  dyn->Lock(65536, true);
  dyn->Unlock();
  EXPECT_EQ(dyn->BaseIndex(), 0);

  auto a = rig.Dev->CommonVertexBuffer(0x42, 4, 16);
  // A smaller request gets the same buffer back, while a larger one replaces it. Holding the old
  // buffer in a keeps its address from being reused, so the inequality below means something.
  EXPECT_EQ(rig.Dev->CommonVertexBuffer(0x42, 2, 16), a);
  auto bigger = rig.Dev->CommonVertexBuffer(0x42, 8, 16);
  EXPECT_NE(bigger, a);
  EXPECT_EQ(bigger->Capacity(), 8);
  // One vertex format goes with one vertex size; asking for 0x42 with 24 bytes after 16 raises.
  EXPECT_EQ(ErrorOf([&] { rig.Dev->CommonVertexBuffer(0x42, 4, 24); }),
            "TGGraphicsDevice.CommonVertexBuffer failed");
}

TEST(DeviceObjectsTest, DrawRectWritesShiftedCornersAndKeepsTheCallersTextures) {
  Rig rig;
  rig.Init();
  auto tex = rig.Dev->CreateTexture(4, 4, TGPixelFormat::pfA8R8G8B8, false);
  rig.Dev->State.Stages[0].Texture = tex;
  rig.Dev->BeginFrame();
  rig.Dev->DrawRect({2, 3}, {6, 5}, 0xFF112233, bmAdd);
  // The same format and size that DrawRect uses, so this returns the buffer it has just filled.
  auto vb = rig.Dev->CommonVertexBuffer(0x42, 4, 16);
  const float* v = static_cast<const float*>(vb->Lock(4, false, 0));
  // Each coordinate is moved by -0.5, which lines pixels up with texels in Direct3D 9: x 2 and 6
  // become 1.5 and 5.5, y 3 and 5 become 2.5 and 4.5. The larger y comes first, in the order a
  // triangle strip needs.
  const float expect[4][2] = {{1.5f, 4.5f}, {5.5f, 4.5f}, {1.5f, 2.5f}, {5.5f, 2.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i * 4], expect[i][0]);
    EXPECT_EQ(v[i * 4 + 1], expect[i][1]);
    uint32_t c;
    // The colour sits as raw bits in the fourth float of each vertex; memcpy reads it without
    // breaking the aliasing rules.
    std::memcpy(&c, &v[i * 4 + 3], 4);
    EXPECT_EQ(c, 0xFF112233u);
  }
  vb->Unlock();
  EXPECT_EQ(rig.Rec().BoundTexture(0), std::dynamic_pointer_cast<IGD3DTexture>(tex)->GetD3DTexture());
  EXPECT_EQ(rig.Dev->State.BlendMode, bmDefault);
  EXPECT_EQ(rig.Dev->StackDepth(), 0);
  EXPECT_EQ(rig.Dev->DrawCalls, 1);
}

TEST(DeviceObjectsTest, ScreenshotsOnlyInLockableModes) {
  const auto dir = testsupport::MakeTempDir("shots");
  const auto old = std::filesystem::current_path();
  // Screenshots go to the current directory, which belongs to the whole process. The checks below
  // are EXPECT and not ASSERT, because an early return would skip the line that restores it.
  std::filesystem::current_path(dir);
  {
    Rig rig(AdapterWith({Format::X1R5G5B5}));
    TGDeviceParamsRec p;
    p.MultiSampling = 2;
    p.MultiSamplingOn = true;
    rig.Init(p);
    rig.Dev->RequestScreenShot();
    rig.Dev->Present();  // multisampled window: nothing
    rig.Dev->SetMultisampling(false);
    rig.Dev->SetFullScreen(true);
    rig.Dev->RequestScreenShot();
    rig.Dev->Present();  // X1R5G5B5: nothing
    rig.Dev->SetFullScreen(false);
    rig.Dev->RequestScreenShot();
    rig.Dev->Present();
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "screenshot00.jpg"));
  // Requests that could not be met use up no number, so the only picture is 00.
  EXPECT_FALSE(std::filesystem::exists(dir / "screenshot01.jpg"));
  std::filesystem::current_path(old);
}

}  // namespace
