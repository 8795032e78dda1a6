// The animation viewer over a small fixture: three sequences and a model
// whose one animated frame slides 10 units a second, with flag and shield
// meshes and a mouth. The steps through the sequences and their titles,
// the blend of a change with the switch on and off, the meshes a sequence
// shows, each pose starting from the file's, and a name the manager does
// not know. Then, on the recording device over the shipped game screen,
// what the view draws and the state it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "D3DXMath.h"
#include "GameScreenRig.h"
#include "UAnimSequences.h"
#include "UGModel.h"
#include "UGWidButton.h"
#include "UGWidCheckBox.h"
#include "UGWidLabel.h"
#include "UGXML.h"
#include "USequenceViewer.h"
#include "XFile.h"

namespace {

using testsupport::ErrorOf;

// "Run" plays 0..1 s of the set, "Flagged" holds 1 s, "Shielded" 0.5 s.
constexpr const char* kSequences = R"(<AnimationSequences Fps="10">
  <Sequence Name="Run" Start="0" End="10"/>
  <Sequence Name="Flagged" Start="10"><Attr Name="DrawFlag"/></Sequence>
  <Sequence Name="Shielded" Start="5"><Attr Name="drawshield"/></Sequence>
</AnimationSequences>)";

constexpr const char* kFrames = R"(
Frame Body {
  Frame Bone { }
  Frame Mouth { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,3,1;; } }
  Frame FlagFrame { Mesh Flag { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }
  Frame ShieldFrame { Mesh Shield { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }
})";
// "Bone" moves along x from 0 at 0 s to 10 at 1 s.
constexpr const char* kSlide = R"(
AnimationSet { Animation { { Bone } AnimationKey { 2; 2; 0; 3; 0,0,0;;, 4800; 3; 10,0,0;;; } } })";

std::unique_ptr<TGModel> ModelFromX(const std::string& Body) {
  const std::string text = "xof 0303txt 0032\n" + Body;
  const xfile::XFile f =
      xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "quibb.x");
  return std::make_unique<TGModel>(nullptr, nullptr, "models/quibb.x", false, f);
}

// A viewer in code with the four children of the layout; ViewerXml names
// the sequences the viewer steps through, ManagerXml those the manager knows.
struct Viewer {
  IGXMLNodePtr ViewerNode, ManagerNode;
  TAnimSequenceManager Manager;
  TSequenceViewer V;
  TGWidButton* Next;
  TGWidButton* Prev;
  TGWidCheckBox* Lerp;
  TGWidLabel* Title;

  explicit Viewer(const std::string& ViewerXml = kSequences, const std::string& ManagerXml = kSequences)
      : ViewerNode(UGXML::LoadXML(ViewerXml)),
        ManagerNode(UGXML::LoadXML(ManagerXml)),
        Manager(*ManagerNode),
        V(nullptr, ViewerNode, Manager) {
    Next = &Add<TGWidButton>(USequenceViewer::kNextButton);
    Prev = &Add<TGWidButton>(USequenceViewer::kPrevButton);
    Lerp = &Add<TGWidCheckBox>(USequenceViewer::kLerpBox);
    Title = &Add<TGWidLabel>(USequenceViewer::kTitle);
    V.Loaded();
  }
  template <class T>
  T& Add(const std::string& Name) {
    auto w = std::make_unique<T>(nullptr);
    w->Name = Name;
    return static_cast<T&>(V.AddWidget(std::move(w)));
  }
};

float BoneX(const TGModel& M) {
  return M.RootFrame().FindFrame("Bone")->Transform.m[3][0];
}

TEST(SequenceViewer, StepsRunThroughEverySequenceAndTheDefaultEachWayRound) {
  Viewer v;
  EXPECT_TRUE(v.Lerp->Checked);
  EXPECT_EQ(v.V.Index, -1);
  EXPECT_EQ(v.Title->Caption, "<default>");
  const struct {
    bool Forward;
    int32_t Index;
    const char* Title;
  } steps[] = {{true, 0, "Run"},        {true, 1, "Flagged"},     {true, 2, "Shielded"},
               {true, -1, "<default>"}, {false, 2, "Shielded"},   {false, 1, "Flagged"},
               {false, 0, "Run"},       {false, -1, "<default>"}, {false, 2, "Shielded"},
               {true, -1, "<default>"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Title);
    v.V.Time = 0.7f;
    // The buttons' clicks are the steps.
    (s.Forward ? v.Next : v.Prev)->Click({});
    EXPECT_EQ(v.V.Index, s.Index);
    EXPECT_EQ(v.Title->Caption, s.Title);
    EXPECT_EQ(v.V.Time, 0);
  }
}

TEST(SequenceViewer, AChangeBlendsOverATenthOfASecondOnlyWithTheSwitchOn) {
  // From "Run" at 0.5 s (the bone at 5) to "Flagged" (held at 10).
  const struct {
    bool Lerp;
    float At[3];  // the bone's x right after the change, 0.05 s and 0.1 s later
  } cases[] = {{true, {5, 7.5f, 10}}, {false, {10, 10, 10}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lerp ? "blending" : "jumping");
    Viewer v;
    auto model = ModelFromX(std::string(kFrames) + kSlide);
    if (!c.Lerp) v.Lerp->Click({});
    EXPECT_EQ(v.V.Lerp, c.Lerp);
    v.V.NextSeq();
    v.V.Step(0.5);
    v.V.Pose(*model);
    EXPECT_FLOAT_EQ(BoneX(*model), 5);
    v.V.NextSeq();
    EXPECT_FLOAT_EQ(v.V.BlendTime, c.Lerp ? 0.1f : 0);
    for (const float at : c.At) {
      v.V.Pose(*model);
      EXPECT_NEAR(BoneX(*model), at, 1e-4);
      v.V.Step(0.05);
    }
    EXPECT_EQ(v.V.BlendTime, 0);
  }
  // A change from the default pose has nothing to blend from.
  Viewer v;
  v.V.NextSeq();
  EXPECT_EQ(v.V.BlendTime, 0);
}

TEST(SequenceViewer, TheDefaultShowsFlagAndShieldAndASequenceWhatItsFlagsSay) {
  const struct {
    const char* What;
    bool Animated;
    int32_t Index;
    bool Flag, Shield;
  } cases[] = {{"default", true, -1, true, true},
               {"Run", true, 0, false, false},
               {"Flagged", true, 1, true, false},
               {"Shielded, its flag in small letters", true, 2, false, true},
               {"a model without animation", false, 0, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Viewer v;
    auto model = ModelFromX(c.Animated ? std::string(kFrames) + kSlide : std::string(kFrames));
    TGMesh& flag = model->SafeGetMesh("Flag");
    TGMesh& shield = model->SafeGetMesh("Shield");
    flag.Visible = !c.Flag;
    shield.Visible = !c.Shield;
    v.V.Index = c.Index;
    v.V.Pose(*model);
    EXPECT_EQ(flag.Visible, c.Flag);
    EXPECT_EQ(shield.Visible, c.Shield);
  }
}

TEST(SequenceViewer, EveryPoseStartsFromTheFilesOwnWhateverAQuibbLeft) {
  Viewer v;
  auto model = ModelFromX(std::string(kFrames) + kSlide);
  TGXFrame& mouth = *model->RootFrame().FindFrame("Mouth");
  TGXFrame& body = *model->RootFrame().FindFrame("Body");
  const TGMatrix turned = d3dx::MatrixMultiply(
      mouth.FileMatrix, d3dx::MatrixRotationAxis({0, 1, 0}, USequenceViewer::kMouthTurn));
  v.V.NextSeq();
  for (int32_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    // What a fallen quibb drawn before leaves on the shared model.
    body.Locked = true;
    body.Transform = d3dx::MatrixTranslation(50, 0, 0);
    v.V.Pose(*model);
    EXPECT_FALSE(body.Locked);
    EXPECT_EQ(std::memcmp(&body.Transform, &body.FileMatrix, sizeof(TGMatrix)), 0);
    // The mouth is turned once, not once more each frame.
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t c = 0; c < 4; ++c) EXPECT_NEAR(mouth.Transform.m[r][c], turned.m[r][c], 1e-6) << r << c;
    v.V.Step(0.02);
  }
  // The default pose is the file's too.
  v.V.PrevSeq();
  v.V.Pose(*model);
  EXPECT_EQ(std::memcmp(&mouth.Transform, &mouth.FileMatrix, sizeof(TGMatrix)), 0);
}

TEST(SequenceViewer, ASequenceTheManagerDoesNotKnowRaisesItsError) {
  Viewer v(R"(<AnimationSequences Fps="10"><Sequence Name="Ghost" Start="0"/></AnimationSequences>)");
  auto model = ModelFromX(std::string(kFrames) + kSlide);
  v.V.NextSeq();
  EXPECT_EQ(v.Title->Caption, "Ghost");
  EXPECT_EQ(ErrorOf([&] { v.V.Pose(*model); }), "TAnimSequenceManager.GetAnimTime: Sequence Ghost not found");
  // Stepping on blends from it: the same error, at the click.
  EXPECT_EQ(ErrorOf([&] { v.V.NextSeq(); }), "TAnimSequenceManager.GetAnimTime: Sequence Ghost not found");
}

TEST(SequenceViewer, AChildMissingOrOfAnotherClassRaisesNamingIt) {
  Viewer v;
  v.V.Child(2).Name = "Other";
  EXPECT_EQ(ErrorOf([&] { v.V.Loaded(); }), "TSequenceViewer.Loaded: Child \"Lerp\" not found in \"\"");
  v.V.Child(2).Name = "Lerp";
  v.V.Child(3).Name = "Other";
  v.Add<TGWidButton>("SeqTitle");
  EXPECT_EQ(ErrorOf([&] { v.V.Loaded(); }),
            "TSequenceViewer.UpdateTitle: Child \"SeqTitle\" of \"\" is not a Label");
}

// ------------------------------------------------ on the shipped game screen

struct ShippedViewerTest : ::testing::Test {
  static testsupport::GameScreenRig& Rig() {
    static testsupport::GameScreenRig& rig = []() -> testsupport::GameScreenRig& {
      static testsupport::GameScreenRig r("sequenceviewer");
      r.Game->Resources->SetResourceSet("Level01");
      return r;
    }();
    return rig;
  }
  TGGraphicsDevice& Device() const { return *Rig().Game->Device; }
  rdev::RecordingDevice& Rec() const { return Rig().Rec(); }
  // Draws W alone in a frame, keeping what it drew.
  void DrawOnly(TGWidget& W) const {
    Rec().KeepVertices = true;
    Rec().Drawn.clear();
    Rec().ClearLog();
    ASSERT_TRUE(Device().BeginFrame());
    struct End {
      TGGraphicsDevice& D;
      ~End() { D.EndFrame(); }
    } end{Device()};
    W.Draw();
  }
};

struct RectVertex {
  float X, Y, Z;
  uint32_t Color;
};

TEST_F(ShippedViewerTest, TheQuibbIsLitInAViewOfItsOwnRectangleWithItsOwnDepth) {
  TGameScreen& screen = Rig().Build();
  auto& v = dynamic_cast<TSequenceViewer&>(screen.GetChild("SequenceViewer"));
  EXPECT_FALSE(v.Visible());
  EXPECT_EQ(v.SequenceCount(), Rig().Match().Sequences().Count());
  EXPECT_EQ(v.SequenceName(0), Rig().Match().Sequences().Sequence(0).Name);
  v.SetVisible(true);
  v.X = 40;
  v.Y = 30;
  v.NextSeq();
  // Screen units become device pixels at the viewport.
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Device().ViewportScale = scale;
    const int32_t depth = Device().StackDepth();
    const TGDeviceStateRec before = Device().State;
    DrawOnly(v);
    Device().ViewportScale = 1;
    EXPECT_EQ(Device().StackDepth(), depth);
    EXPECT_EQ(Device().State.Viewport, before.Viewport);
    EXPECT_EQ(Device().State.Is3D, before.Is3D);

    // The backdrop first, unblended over the widget's own place.
    const auto& drawn = Rec().Drawn;
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(drawn[0].Vertices.size(), 4 * sizeof(RectVertex));
    RectVertex corners[4];
    std::memcpy(corners, drawn[0].Vertices.data(), sizeof(corners));
    EXPECT_EQ(corners[0].Color, USequenceViewer::kBackColor);
    EXPECT_FLOAT_EQ(corners[2].X, 39.5f);
    EXPECT_FLOAT_EQ(corners[2].Y, 29.5f);
    EXPECT_FLOAT_EQ(corners[1].X, 295.5f);
    EXPECT_FLOAT_EQ(corners[1].Y, 285.5f);
    EXPECT_EQ(drawn[0].States[size_t(rdev::RS::AlphaBlendEnable)], 0u);

    // Then the quibb, lit from the camera, in the widget's rectangle.
    const auto px = [scale](double V) { return uint32_t(V * scale); };
    int32_t model = 0;
    for (const auto& d : drawn) {
      if (d.States[size_t(rdev::RS::Lighting)] != 1) continue;
      ++model;
      EXPECT_TRUE(d.Light0On);
      EXPECT_EQ(d.Vp.X, px(40));
      EXPECT_EQ(d.Vp.Y, px(30));
      EXPECT_EQ(d.Vp.Width, px(256));
      EXPECT_EQ(d.Vp.Height, px(256));
      EXPECT_EQ(d.Light0.Type, rdev::kLightDirectional);
      EXPECT_FLOAT_EQ(d.Light0.Direction.X, 1);
      EXPECT_NE(d.States[size_t(rdev::RS::ZEnable)], 0u);
      EXPECT_EQ(d.States[size_t(rdev::RS::Ambient)], 0xFF505050u);
    }
    EXPECT_GT(model, 0);

    // Its depth cleared alone, in its viewport.
    uint32_t clears = 0, width = 0, height = 0;
    for (const auto& c : Rec().Calls) {
      if (c.Kind == rdev::Call::SetViewport) width = c.A, height = c.B;
      if (c.Kind != rdev::Call::Clear) continue;
      ++clears;
      EXPECT_EQ(c.A & rdev::kClearTarget, 0u);
      EXPECT_NE(c.A & rdev::kClearZBuffer, 0u);
      EXPECT_EQ(width, px(256));
      EXPECT_EQ(height, px(256));
    }
    EXPECT_EQ(clears, 1u);
  }
  v.SetVisible(false);
}

TEST_F(ShippedViewerTest, ARaisingPoseLeavesTheStateStackAsItWas) {
  const IGXMLNodePtr ghost = UGXML::LoadXML(
      R"(<AnimationSequences Fps="10"><Sequence Name="Ghost" Start="0"/></AnimationSequences>)");
  TSequenceViewer v(Rig().Game.get(), ghost, Rig().Match().Sequences());
  v.SetSize(64, 64);
  v.Index = 0;
  const int32_t depth = Device().StackDepth();
  EXPECT_EQ(ErrorOf([&] { DrawOnly(v); }), "TAnimSequenceManager.GetAnimTime: Sequence Ghost not found");
  EXPECT_EQ(Device().StackDepth(), depth);
  EXPECT_FALSE(Device().State.Is3D);
}

}  // namespace
