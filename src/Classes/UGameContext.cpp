// The match object's construction and destruction.
#include "UGameContext.h"

#include "ODEClasses.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UGGraphicsDevice.h"
#include "UGUtils.h"
#include "UGXML.h"
#include "UGameData.h"
#include "UOilPath.h"
#include "UQuibb.h"
#include "URocketArea.h"
#include "USceneDecorations.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {
// The photo targets' size, and the corpse cleaner's start, speed and travel.
constexpr int32_t kPhotoSize = 256;
constexpr TGVector3 kCleanerStart{0, 800, 7};
constexpr TGVector3 kCleanerVelocity{0, 30, 0};
constexpr float kCleanerTravel = 80;
constexpr int32_t kParticleCapacity = 1000;
constexpr int32_t kCrunchCapacity = 10;

// The first child element Name of the configuration root; none raises the
// child collection's index error.
IGXMLNodePtr FirstElement(const IGXMLNode& Root, const std::string& Name) {
  // The node is handed back as an owning-style pointer, so a caller that dereferences it inline
  // has it only until that full expression ends.
  return Root.GetCollection(Name)->Item(0);
}
}  // namespace

// GameData must not be null, because the body dereferences it at once. FPhysics is a plain member
// and so already exists when the body asks it for the space and world.
TGameContext::TGameContext(TGameData* GameData) : FGameData(GameData) {
  // Every run plays differently.
  UGUtils::Randomize();
  FCamera = std::make_unique<TCamera>();

  TGameData& game = *FGameData;
  FSnow = std::make_unique<TSnowEffect>(game);
  FParticles = std::make_unique<TParticleSystem>(game, kParticleCapacity, "Particles", psPoolPage, 4);
  FParticlesMul = std::make_unique<TParticleSystem>(game, kParticleCapacity, "Particles", psPoolPage, 1);
  // Index i pairs each system with its texture, so system 0 bursts with "textures/crunch" and
  // system 2 with "textures/ough".
  for (size_t i = 0; i < FCrunchSystems.size(); ++i)
    FCrunchSystems[i] = std::make_unique<TParticleSystem>(
        game, kCrunchCapacity, UGameContext::kCrunchTextures[i], psSequenceFrame, 1);

  // Velocity comes before start here, and both are TGVector3, so swapping them would still
  // compile.
  FCorpseCleaner =
      std::make_unique<TCorpseCleaner>(game, kCleanerTravel, TGVector3{0, 0, 0}, kCleanerVelocity,
                                       kCleanerStart, FPhysics.Space(), FPhysics.World());
  FOilPath = std::make_unique<TOilPath>(game);

  const IGXMLNode& config = *game.FGameConfig;
  FSequences = std::make_unique<TAnimSequenceManager>(*FirstElement(config, "AnimationSequences"));
  // The bonus table has to be in place before the script check at the end, which looks its bonus
  // names up there.
  LoadBonuses(*FirstElement(config, "Bonuses"));
  // Checked here, so a bad table stops the start rather than a spin mid-match.
  LoadMegatron(config);
  // Needs FCamera, since loading these values also turns the camera to the throw's angles.
  LoadGameData(*FirstElement(config, "GameData"));

  for (IGTexturePtr& target : FPhotoTargets)
    target = game.Device->CreateRenderTargetTexture(kPhotoSize, kPhotoSize, false, true);
  // Only target 0 carries a depth surface, made the same 256 x 256 as its picture.
  FPhotoTargets[0]->SetUserObject(game.Device->CreateDepthStencilSurface(kPhotoSize, kPhotoSize));

  FWater = std::make_unique<TGWaterEffect>(game);
  FRocketArea = std::make_unique<TRocketArea>(game);

  // The position in kAnimotionNames is the overlay slot, so slot 2 gets "Spare" and slot 3
  // "Strike"; reordering the names would change which animotion each slot plays.
  for (size_t i = 0; i < UGameContext::kAnimotionNames.size(); ++i)
    FOverlay.SetAnimotion(i, ImportCustomAnimotion(UGameContext::kAnimotionNames[i]));

  // A broken bonus script stops the start, not the computer's first turn.
  FAIChoosesGoodBonus = FirstElement(config, "AIChoosesGoodBonus");
  ValidateAIChooseScript("AIChoosesGoodBonus", *FAIChoosesGoodBonus);
}

TGameContext::~TGameContext() {
  FWater.reset();
  FRocketArea.reset();
  // A plain pointer that owns nothing, cleared before the ball it may point at is freed.
  FCurrentBall = nullptr;
  FBalls.clear();
  FCamera.reset();
  FObstacles.clear();
  FPenguins.clear();
  FPhysics.ReleaseLaneGeometry();
  FreeAllQuibbs();
  FBonusItems.clear();
  FTrackObjects.clear();
  FCorpseCleaner.reset();
  // The corpse cleaner was built on this space and world, so it is freed before them.
  FPhysics.Release();
  FSnow.reset();
  FParticles.reset();
  FParticlesMul.reset();
  for (auto& system : FCrunchSystems) system.reset();
  FOilPath.reset();
  FSequences.reset();
}

// Searches in document order with an exact name match, so the first of two equal names wins. Each
// call builds a new animotion.
IGAnimotionPtr TGameContext::ImportCustomAnimotion(const std::string& Name) const {
  const IGXMLCollectionPtr widgets = FGameData->FGameConfig->GetCollection("Widget");
  for (int32_t i = 0; i < widgets->Count(); ++i) {
    const IGXMLNodePtr w = widgets->Item(i);
    if (w->GetString("Name") != Name) continue;
    auto a = std::make_shared<TGAnimotion>(*FGameData->Resources, nullptr);
    a->Import(*w);
    return a;
  }
  // Also reached when there are no widgets at all. Nothing is returned after it because the error
  // is raised.
  UGUtils::RaiseError("ImportCustomAnimotion", "Animotion " + Name + " not found");
}
