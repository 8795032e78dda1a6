#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "UGModel.h"
#include "WorldRig.h"

namespace {

TEST(ShippedBall, ModelsAndTexturesLoadWithTheFirstResourceSet) {
  namespace fs = std::filesystem;
  const fs::path copy = testsupport::MakeTempDir("shippedball");
  fs::copy(fs::path(ZV_BINARY_DIR) / "data", copy, fs::copy_options::recursive);
  testsupport::InFolder in(copy);
  auto gd = TGameData::Create(
      "GameConfig.xml", nullptr, "CoreConfig.xml",
      testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical())));
  gd->Resources->SetResourceSet("MenuScreen");
  gd->Resources->Activate();
  for (const char* model : {"items_ball_blue", "items_ball_rubber", "items_ball_sand", "items_rocket", "dice",
                            "items_perchatka_right", "items_perchatka_left"})
    EXPECT_NO_THROW(gd->Resources->GetModel(model)) << model;
  TGModel& sand = gd->Resources->GetModel("items_ball_sand");
  for (const char* frame : {"Object01", "Object02", "Object03", "Object04", "Object05"})
    EXPECT_NE(sand.RootFrame().FindFrame(frame), nullptr) << frame;
  for (int i = 1; i <= 6; ++i)
    EXPECT_NO_THROW(gd->GetSequence("models/items/ball_textures/ball" + std::to_string(i))) << i;
  for (int i = 2; i <= 10; ++i)
    EXPECT_NO_THROW(gd->GetSequence("effects/rocket_flare/flare" + std::to_string(i))) << i;
  for (const char* seq : {"models/items/ball_textures/glass", "models/items/dice1", "models/items/dice2",
                          "textures/spring", "models/items/ball_blue"})
    EXPECT_NO_THROW(gd->GetSequence(seq)) << seq;
}

}  // namespace
