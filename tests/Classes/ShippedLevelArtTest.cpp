// The shipped levels' art loads with each level's set: every obstacle's
// model or merged mesh, the match's fonts and pools, the sea's shark and
// fog; the animated pieces carry their animation.
#include <gtest/gtest.h>

#include "ShippedGameData.h"
#include "UCustomMesh.h"
#include "UGConfigProcessor.h"
#include "UGFont.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "UGSprite.h"
#include "UGUtils.h"

namespace {

TEST(ShippedLevels, EachSetLoadsItsLevelsArt) {
  testsupport::ShippedGameData shipped("shippedlevels");
  TGResManager& res = *shipped.Game->Resources;
  const IGXMLNodePtr game = UGConfigProcessor::ReadConfig("GameConfig.xml");
  const IGXMLCollectionPtr levels = game->GetCollection("Level");
  ASSERT_EQ(levels->Count(), 3);
  for (int32_t i = 0; i < levels->Count(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NO_THROW(res.SetResourceSet("Level" + UGUtils::TwoDigits(i + 1)));
    const IGXMLCollectionPtr obstacles = levels->Item(i)->GetCollection("Obstacle");
    for (int32_t k = 0; k < obstacles->Count(); ++k) {
      const IGXMLNodePtr o = obstacles->Item(k);
      const std::string model = o->GetString("Model");
      if (o->GetIntDef("CustomMesh", 0))
        EXPECT_NO_THROW(res.GetItem(TCustomMesh::Class, model)) << model;
      else
        EXPECT_GT(res.GetModel(model).TotalFaces(), 0u) << model;
    }
    for (const char* font : {"frame", "frame_total", "total"}) EXPECT_NO_THROW(res.GetFont(font)) << font;
    EXPECT_TRUE(res.GetSeqPool("BallTextures").Dynamic);
    for (const char* seq : {"effects/shadow_circle", "textures/crunch", "textures/pow", "textures/ough"})
      EXPECT_NO_THROW(res.GetSeq(seq)) << seq;
    EXPECT_EQ(res.GetSeq("effects/comboblow").FrameCount(), 15);
    // The sea's models belong to its set alone.
    if (i == 1) {
      const TGModel& shark = res.GetModel("shark");
      ASSERT_GE(shark.AnimationSetCount(), 1);
      EXPECT_EQ(shark.GetAnimationSet(0).FrameAnimCount(), 3);  // the body, the tail, the jaw
      EXPECT_NO_THROW(res.GetModel("scene_ice_fog"));
    } else {
      EXPECT_THROW(res.GetModel("shark"), TMyException);
    }
  }
  for (const char* animated : {"level03/flames"}) EXPECT_GE(res.GetModel(animated).AnimationSetCount(), 1);
  res.SetResourceSet("Level01");
  EXPECT_GE(res.GetModel("level01/fan").AnimationSetCount(), 1);
  res.SetResourceSet("MenuScreen");
  EXPECT_THROW(res.GetModel("level01/fan"), TMyException);
}

}  // namespace
