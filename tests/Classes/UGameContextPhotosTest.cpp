// Snapshot pictures and the dice duel on the match rig's recording device:
// the sepia toning by pixel format, the shot camera (field of view by the
// nearest quibb, the choice among equal spots, the die and the shark), the
// frames a picture goes to, the copy into the placeholder, the name under a
// dice picture, and the faces and rules of the duel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MatchRig.h"
#include "UBall.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTexturePack.h"
#include "UGWidAnimotion.h"
#include "UGameContext.h"
#include "UQuibb.h"

namespace {

// Exact comparison with no tolerance, for vectors that must be handed through unchanged; one NaN
// component makes the result false.
bool Same(const TGVector3& A, const TGVector3& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}

using testsupport::MatchRig;
using testsupport::ScriptedDraws;
using enum TGPixelFormat;

// Tones a small image in each format and compares every pixel. Alpha is forced to full where the
// format has the bits (0x80402010 comes out as 0xFF262114, and 0x00000000 as 0xFF000000), while
// pfR5G6B5 passes through unchanged.
TEST(PhotoToning, EachFormatTonesByItsOwnTable) {
  const struct {
    TGPixelFormat Format;
    // For two-byte formats only the low two bytes of each value take part, because just that many
    // are copied in and out.
    uint32_t In, Out;
  } cases[] = {
      {pfA8R8G8B8, 0xFFFFFFFFu, 0xFFFCDF87u}, {pfX8R8G8B8, 0x00FFFFFFu, 0xFFFCDF87u},
      {pfA8R8G8B8, 0x80402010u, 0xFF262114u}, {pfA8R8G8B8, 0x00000000u, 0xFF000000u},
      {pfA4R4G4B4, 0xFFFFu, 0xFDB7u},         {pfA4R4G4B4, 0x0F00u, 0xF432u},
      {pfA1R5G5B5, 0xFFFFu, 0xFB70u},         {pfX1R5G5B5, 0x7C00u, 0xA504u},
      {pfR5G6B5, 0xFFFFu, 0xFFFFu},           {pfR5G6B5, 0x1234u, 0x1234u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    const int32_t bpp = PixelFormatBytes(c.Format);
    // Three rows of two pixels, each row 5 bytes longer than its pixels:
    // the padding is never touched.
    constexpr int32_t W = 2, H = 3, kPad = 5;
    // A four-byte format gives 2 * 4 + 5 = 13 and a two-byte one 9. Rows therefore start at odd
    // addresses, and pixels are moved with memcpy rather than through a cast pointer.
    const int32_t pitch = W * bpp + kPad;
    std::vector<uint8_t> bits(size_t(pitch) * H, 0xAB);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) std::memcpy(&bits[size_t(y * pitch + x * bpp)], &c.In, size_t(bpp));
    UGameContext::TonePixels(c.Format, bits.data(), pitch, W, H);
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        // Cleared first, since a two-byte pixel fills only half of it and the comparison reads all
        // four bytes.
        uint32_t out = 0;
        std::memcpy(&out, &bits[size_t(y * pitch + x * bpp)], size_t(bpp));
        EXPECT_EQ(out, c.Out) << x << "," << y;
      }
      for (int32_t k = W * bpp; k < pitch; ++k) EXPECT_EQ(bits[size_t(y * pitch + k)], 0xAB);
    }
  }
}

// Faces on opposite sides add up to seven: up gives 1 and 6, side 2 and 5, forward 4 and 3. A turn
// about the vertical, as in the {0, 37, 0} row, must leave the face at 1.
TEST(DiceFaces, TheHighestAxisGivesTheFaceAndTheLaterOneWinsTies) {
  const struct {
    TGVector3 Angles;
    int32_t Face;
  } cases[] = {{{0, 0, 0}, 1},  {{0, 0, 180}, 6}, {{-90, 0, 0}, 3}, {{90, 0, 0}, 4},
               {{0, 0, 90}, 5}, {{0, 0, -90}, 2}, {{0, 37, 0}, 1}};
  for (const auto& c : cases) {
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(c.Angles, f, s, u);
    EXPECT_EQ(UGameContext::DieFace(f, s, u), c.Face) << c.Angles.X << " " << c.Angles.Z;
  }
  // Tilted half way between faces 1 and 2, and flat on an edge of 3 and 5.
  EXPECT_EQ(UGameContext::DieFace({1, 0, 0}, {0, 0, 0.5f}, {0, 0, 0.5f}), 2);
  // A negative height means that the opposite side is up: forward and side at -0.5 put faces 3 and
  // 5 level at 0.5, and the side axis, looked at later, wins with 5.
  EXPECT_EQ(UGameContext::DieFace({0, 0, -0.5f}, {0, 0, -0.5f}, {0, 0, 0}), 5);
}

struct PhotosTest : ::testing::Test {
  // Built on first use and then shared by all tests of the fixture, so whatever a test changes in
  // it stays until SetUp, TearDown or the test itself puts it back.
  static MatchRig& Rig() {
    static MatchRig rig("photos", nullptr, 7, [] {
      testsupport::RecordingScoreFonts();
      testsupport::BallTexturePool();
    });
    return rig;
  }
  void SetUp() override {
    Rig().Players(1);
    Rig().Game->FStoryBriefing = false;
    // The first shipped level with its art: pictures draw the whole scene.
    Rig().Game->Resources->SetResourceSet("Level01");
    Rig().LoadShippedLevel(0);
    M().ResetPhotos();
    // A running shark makes the shot keep the scene camera, so one left over would defeat the
    // tests of spot choice.
    M().StopShark();
    // Installed after the level load, so Log starts empty for the test's own messages.
    UGUtils::SetLogSink([this](const std::string& Line) { Log.push_back(Line); });
  }
  void TearDown() override {
    // The sink holds this fixture's pointer; left in place, the next log line would write into a
    // destroyed Log.
    UGUtils::SetLogSink(nullptr);
    M().StopShark();
    M().SetCurrentBall(nullptr);
  }
  TGameContext& M() const { return Rig().Match(); }
  TGWidget& Frame(const std::string& Name) const { return Rig().Screen().GetChild(Name); }
  // One picture through the frame's drawing pass.
  void Shoot() const {
    // The request only sets a flag, and the picture is taken during Draw, which has to run between
    // BeginFrame and EndFrame. Zero deltas keep time still meanwhile. A failed ASSERT_TRUE leaves
    // only this helper, not the calling test.
    M().RequestPhoto();
    Rig().Delta(0, 0);
    TGGraphicsDevice& dev = *Rig().Game->Device;
    ASSERT_TRUE(dev.BeginFrame());
    M().Draw();
    dev.EndFrame();
  }
  // Names come out in the fixed order of the list, not in the order in which the frames were
  // filled, so results can be compared as whole vectors.
  std::vector<std::string> Visible() const {
    std::vector<std::string> out;
    for (const char* n : {"Photo1", "Photo2", "Photo3", "Photo4", "DicePhoto1Show", "DicePhoto2Show"})
      if (Frame(n).Visible()) out.push_back(n);
    return out;
  }
  std::vector<std::string> Log;
};

// The field of view widens as the quibb gets closer: 10 at distance 100, 45 at 16 and 80 at 2.5.
// It stays at 80 even at distance 0.
TEST_F(PhotosTest, TheNearestQuibbSetsTheFieldOfView) {
  const TGVector3 q = M().QuibbAt(0)->GetPhysPosition();
  // The front quibb is nearest to every spot in front of the rack.
  const struct { float Distance, Fov; } cases[] = {{16, 45}, {2.5f, 80}, {100, 10}, {0, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Distance);
    M().Cinematics().ClearShotSpots();
    // The spot lies straight in front of the quibb along Y, so the camera has to look along +Y,
    // which the yaw check below relies on.
    M().Cinematics().AddShotSpot(UGUtils::Vec3Sub(q, {0, c.Distance, 0}));
    // The roll is 40 * draw - 20, so 0.75 gives the 10 expected below.
    ScriptedDraws draws({0.75, 0.5});
    TGVector3 pos{0, 0, 0}, angles{0, 0, 0};
    float fov = 0;
    M().SetupCameraForShot(pos, angles, fov);
    EXPECT_NEAR(fov, c.Fov, 0.01f);
    EXPECT_TRUE(Same(pos, M().Cinematics().ShotSpot(0).Pos));
    // The roll is the draw's, [-20, 20); a quibb right on the spot leaves no NaN.
    EXPECT_FLOAT_EQ(angles.Z, 10);
    EXPECT_TRUE(std::isfinite(angles.X) && std::isfinite(angles.Y));
    // With no distance there is no direction to the quibb, so only finiteness is asked of the
    // angles there.
    if (c.Distance > 0) {
      EXPECT_NEAR(angles.Y, UGUtils::DirectionToAngles({0, 1, 0}).Y, 0.5f);
    }
    EXPECT_TRUE(M().Cinematics().ShotSpot(0).Used);
  }
}

// The index is draw * (spots - 1), rounded half to even. With three spots 0.25 gives 0.5 and takes
// spot 0, while 0.75 gives 1.5 and takes spot 2; with two spots 0.5 also falls to 0.
TEST_F(PhotosTest, EqualSpotsAreChosenByTheDrawRoundedHalfToEven) {
  // Without quibbs no spot is better placed than another, so the draw alone decides.
  M().FreeAllQuibbs();
  const struct {
    int32_t Spots;
    double Draw;
    int32_t Taken;
  } cases[] = {{2, 0.25, 0}, {2, 0.5, 0}, {2, 0.75, 1}, {3, 0.25, 0}, {3, 0.75, 2}, {3, 0.5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Draw);
    M().Cinematics().ClearShotSpots();
    // Each spot's X is its own index, so pos.X tells which one was taken; the starting 9 matches
    // none of them.
    for (int32_t i = 0; i < c.Spots; ++i) M().Cinematics().AddShotSpot({float(i), 0, 0});
    ScriptedDraws draws({c.Draw});
    TGVector3 pos{9, 9, 9}, angles{0, 0, 0};
    float fov = 0;
    M().SetupCameraForShot(pos, angles, fov);
    EXPECT_EQ(pos.X, float(c.Taken));
  }
  // A used spot scores nothing: the next picture comes from the other.
  M().Cinematics().ClearShotSpots();
  M().Cinematics().AddShotSpot({0, 0, 0});
  M().Cinematics().AddShotSpot({1, 0, 0});
  M().Cinematics().MarkShotSpotUsed(0);
  TGVector3 pos{9, 9, 9}, angles{0, 0, 0};
  float fov = 0;
  M().SetupCameraForShot(pos, angles, fov);
  EXPECT_EQ(pos.X, 1);
  // The reset clears the used marks but keeps the spots themselves, which can still be read
  // afterwards.
  M().ResetPhotos();
  EXPECT_FALSE(M().Cinematics().ShotSpot(0).Used || M().Cinematics().ShotSpot(1).Used);
  M().Cinematics().ClearShotSpots();
  // An empty spot list is an error with a fixed text, not a picture from a default place.
  try {
    M().SetupCameraForShot(pos, angles, fov);
    ADD_FAILURE() << "no spots taken";
  } catch (const TMyException& e) {
    EXPECT_EQ(std::string(e.what()), "TGameContext.SetupCameraForShot: no spots");
  }
}

TEST_F(PhotosTest, TheDieIsSeenFromAboveAndTheSharkKeepsTheSceneCamera) {
  M().Turns().ForceForTest({.DiceMode = true});
  TBall& die = M().CreateBall();
  M().SetCurrentBall(&die);
  die.SetPosition({5, 300, 2});
  {
    // With the draws held at zero the camera stands 10 above the die, at Z = 2 + 10 = 12, and
    // looks straight down.
    ScriptedDraws draws({0, 0, 0});
    TGVector3 pos{0, 0, 0}, angles{1, 2, 3};
    float fov = 0;
    M().SetupCameraForShot(pos, angles, fov);
    EXPECT_TRUE(Same(angles, {-90, 0, 0}));
    EXPECT_FLOAT_EQ(fov, 60);
    EXPECT_NEAR(pos.X, 5, 1e-4f);
    EXPECT_NEAR(pos.Y, 300, 1e-4f);
    EXPECT_NEAR(pos.Z, 12, 1e-4f);
  }
  // Dice mode and the current die are still set here, so this also shows that the shark comes
  // before the die. Position and angles stay as passed in, and only the field of view changes,
  // from 70 to 40.
  M().Cinematics().StartShark({0, 0, 0}, {0, 0, 0}, 0, 1);
  TGVector3 pos{1, 2, 3}, angles{4, 5, 6};
  float fov = 70;
  M().SetupCameraForShot(pos, angles, fov);
  EXPECT_TRUE(Same(pos, {1, 2, 3}));
  EXPECT_TRUE(Same(angles, {4, 5, 6}));
  EXPECT_FLOAT_EQ(fov, 40);
  // The mode lives in the shared rig and would carry over into the next test.
  M().Turns().ForceForTest({.DiceMode = false});
}

TEST_F(PhotosTest, PicturesFillTheFreeFramesAndAFullSetTakesNone) {
  // Each entry is the full set of visible frames after one more shot, so a picture that landed in
  // the wrong frame or hid an earlier one shows up at once.
  for (const std::vector<std::string>& want : {std::vector<std::string>{"Photo1"},
                                               {"Photo1", "Photo2"},
                                               {"Photo1", "Photo2", "Photo3"},
                                               {"Photo1", "Photo2", "Photo3", "Photo4"}}) {
    Shoot();
    EXPECT_EQ(Visible(), want);
    EXPECT_FALSE(M().Cinematics().PhotoRequested());
  }
  EXPECT_NE(std::find(Log.begin(), Log.end(), "make shot 3"), Log.end());
  Log.clear();
  // A fifth picture finds no free frame. Its request must be dropped and not kept, or it would go
  // off later, when a frame is freed.
  Shoot();
  EXPECT_FALSE(M().Cinematics().PhotoRequested());
  EXPECT_EQ(std::count_if(Log.begin(), Log.end(),
                          [](const std::string& L) { return L.rfind("make shot", 0) == 0; }),
            0);
  // A frame freed on the way is the next one filled.
  Frame("Photo2").SetVisible(false);
  // Three frames are showing at this point, so a count of four means the new picture went back
  // into Photo2.
  Shoot();
  EXPECT_EQ(Visible().size(), 4u);
  // Only the duel's frames get a draw handler, the one that writes a name; ordinary pictures have
  // none.
  EXPECT_FALSE(Frame("Photo1").OnDraw);
}

TEST_F(PhotosTest, TheDuelsPicturesGoToTheThrowersFrameAndNoFurther) {
  M().Turns().ForceForTest({.DiceMode = true});
  TBall& die = M().CreateBall();
  M().SetCurrentBall(&die);
  // Only the player changes and dice mode stays on from the call above. Players count from 0, so
  // player 1 owns DicePhoto2Show, and the frame's Tag keeps that number for finding the name.
  M().Turns().ForceForTest({.Player = 1});
  Shoot();
  EXPECT_EQ(Visible(), (std::vector<std::string>{"DicePhoto2Show"}));
  EXPECT_EQ(Frame("DicePhoto2Show").Tag, 1);
  EXPECT_TRUE(Frame("DicePhoto2Show").OnDraw);
  // Player 1's frame is free: taken; with both showing nothing is taken and
  // no third player's frame is looked up.
  M().Turns().ForceForTest({.Player = 0});
  Shoot();
  EXPECT_EQ(Visible(), (std::vector<std::string>{"DicePhoto1Show", "DicePhoto2Show"}));
  M().Turns().ForceForTest({.Player = 1});
  Log.clear();
  EXPECT_NO_THROW(Shoot());
  EXPECT_TRUE(Log.empty() || std::none_of(Log.begin(), Log.end(),
                                          [](const std::string& L) { return L.rfind("make shot", 0) == 0; }));
  EXPECT_FALSE(M().Cinematics().PhotoRequested());
  M().Turns().ForceForTest({.DiceMode = false});
}

TEST_F(PhotosTest, TheShotIsCopiedIntoThePlaceholderInTheTargetsFormatAndToned) {
  TGSprite& sprite = Rig().Game->Resources->GetSeq("textures/photos/photoplaceholder2").GetFrame(0);
  const IGTexturePtr page = sprite.Pack->GetPage(sprite.GetFragment(0).Page);
  const IGTexturePtr target = M().Cinematics().PhotoTarget(0);
  TGLockedRect locked;
  target->Lock(nullptr, true, 0, locked);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // White above and black below: white must come out toned and black unchanged, and a picture
      // copied upside down would swap the two samples taken at rows 5 and 200.
      const uint32_t white = y < 128 ? 0xFFFFFFFFu : 0xFF000000u;
      std::memcpy(static_cast<uint8_t*>(locked.Bits) + y * locked.Pitch + x * 4, &white, 4);
    }
  target->Unlock();
  // Kept from before the copy, which may recreate the page in the target's format; the message is
  // expected only if the two differed.
  const TGPixelFormat was = page->Format();
  Rig().Rec().ClearLog();
  M().CopyShotImage(target, page);
  EXPECT_EQ(page->Format(), target->Format());
  if (was != target->Format()) {
    EXPECT_EQ(Log.front(), "Changing Dst format from " + UGGraphicsDevice::PixelFormatName(was) + " to " +
                               UGGraphicsDevice::PixelFormatName(target->Format()));
  }
  EXPECT_EQ(Rig().Rec().Count(rdev::Call::CopyRects), 1u);
  page->Lock(nullptr, false, 0, locked);
  uint32_t top = 0, bottom = 0;
  // Four bytes per pixel holds here because the page has just been shown to have the target's
  // format.
  std::memcpy(&top, static_cast<uint8_t*>(locked.Bits) + 5 * locked.Pitch + 7 * 4, 4);
  std::memcpy(&bottom, static_cast<uint8_t*>(locked.Bits) + 200 * locked.Pitch + 7 * 4, 4);
  page->Unlock();
  EXPECT_EQ(top, 0xFFFCDF87u);
  EXPECT_EQ(bottom, 0xFF000000u);
  EXPECT_TRUE(Log.back().rfind("CopyShotImage took ", 0) == 0) << Log.back();
}

TEST_F(PhotosTest, TheNameUnderADicePictureFollowsTheFrameAndLeavesNoSwitchOn) {
  auto& frame = dynamic_cast<TGWidAnimotion&>(Frame("DicePhoto2Win"));
  const IGActiveChannelPtr& c = frame.Animotion->Channel(0);
  c->SetX(120);
  c->SetY(80);
  c->SetAngle(90);
  // The frame's Tag picks the record whose name is drawn, so both use 1.
  M().Turns().RecordForTest(1).Name = "Bob";
  frame.Tag = 1;
  rdev::RecordingDevice& rec = Rig().Rec();
  rec.KeepVertices = true;
  rec.Drawn.clear();
  M().DicePhotoDraw(frame);
  rec.KeepVertices = false;
  ASSERT_FALSE(rec.Drawn.empty());
  const d3dx::Matrix& w = rec.Drawn.front().World;
  // A turn of 90 degrees with scale 1.666 makes the first row (0, 1.666) and the second (-1.666,
  // 0); the last row carries the channel's position, 120 and 80.
  EXPECT_NEAR(w.m[0][0], 0, 1e-5f);
  EXPECT_NEAR(w.m[0][1], 1.666f, 1e-5f);
  EXPECT_NEAR(w.m[1][0], -1.666f, 1e-5f);
  EXPECT_FLOAT_EQ(w.m[3][0], 120);
  EXPECT_FLOAT_EQ(w.m[3][1], 80);
  // Font filtering is shared by all image fonts and the world matrix by whatever is drawn next, so
  // both must be back to their resting state.
  EXPECT_FALSE(UGFont::ImageFontFiltering);
  d3dx::Matrix after;
  rec.GetTransform(rdev::TransformKind::World, after);
  const d3dx::Matrix identity = d3dx::MatrixIdentity();
  EXPECT_EQ(std::memcmp(&after, &identity, sizeof after), 0);
}

TEST_F(PhotosTest, TheDuelRepeatsOnEqualFacesAndTheWinnerThrowsFirst) {
  Rig().Players(2);
  Rig().LoadShippedLevel(0);
  ASSERT_TRUE(M().Turns().IsDiceMode());
  // Gives the next throw a die lying at a known angle and settles it. DiceResult returns true
  // while the duel goes on and false once it is decided.
  const auto throwDie = [&](const TGVector3& Angles) {
    TBall& die = M().CreateBall();
    die.SetRotation(Angles);
    M().SetCurrentBall(&die);
    return M().DiceResult();
  };
  const TGVector3 three{-90, 0, 0}, two{0, 0, -90}, five{0, 0, 90};
  EXPECT_TRUE(throwDie(three));
  EXPECT_EQ(M().Turns().Player(), 1);
  // Shown by hand, so that the check after the equal throw proves a repeat clears the earlier
  // picture.
  Frame("DicePhoto1Show").SetVisible(true);
  EXPECT_TRUE(throwDie(three));
  EXPECT_EQ(M().Turns().Player(), 0);
  EXPECT_TRUE(M().Turns().IsDiceMode());
  EXPECT_FALSE(Frame("DicePhoto1Show").Visible());
  // Two against five: player 1 wins, throws first, and the order is reversed. The stored values
  // still belong to the throwers, 2 for record 0 and 5 for record 1.
  EXPECT_TRUE(throwDie(two));
  EXPECT_FALSE(throwDie(five));
  EXPECT_EQ(M().Turns().Record(0).DieValue, 2);
  EXPECT_EQ(M().Turns().Record(1).DieValue, 5);
  EXPECT_FALSE(M().Turns().IsDiceMode());
  EXPECT_EQ(M().Turns().Player(), 1);
  EXPECT_TRUE(M().Turns().IsReverseOrder());
  // Player 1 higher: no reverse order.
  Rig().LoadShippedLevel(0);
  EXPECT_TRUE(throwDie(five));
  EXPECT_FALSE(throwDie(two));
  EXPECT_EQ(M().Turns().Player(), 0);
  EXPECT_FALSE(M().Turns().IsReverseOrder());
}

}  // namespace
