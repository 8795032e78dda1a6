// Particle effects in the 2D layer of the screens: fireworks, the dialog
// sparkles of the game screen and the menu's sparkle trail and fountain.
//
// TWidParticles ("Particles") owns a system of 1000 particles drawn
// additively (blend Intense) from the first page of the pool "Particles",
// laid into the screen plane in screen units (x right, y down; positions
// are absolute, not relative to the widget). Its particles are
// TDescriptedParticle whose curves come from the "ParticleDescriptor"
// elements of the game configuration, each read once on first use and kept
// for the widget's life. A full system drops the newcomers.
//
// TGameWidParticles ("GameParticles") lives beside the game screen's
// "TrophyDialog" and "NewBallDialog" (both must exist as its siblings): it
// sparkles above them while either is open and no effect holds it, and
// StartFireworks sets off a timed series of three fireworks.
//
// TMenuWidParticles ("MenuParticles") streams twenty pairs of sparkles a
// second: one along the trail band of its "TrailRange" elements, one from
// the fountain point.
//
// The particle atlas (UParticleClasses::InitParticleFrames) must be filled
// before the particles are drawn; the menu and the game screen fill it.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "UGAnimotion.h"
#include "UGWidget.h"
#include "UGXML.h"
#include "UParticleClasses.h"
#include "USimpleParticles.h"

class TITimers;

namespace UParticleWidget {

// The descriptors the widgets read; the game configuration must hold each.
inline constexpr std::array<const char*, 5> kDescriptorNames = {"Orange", "Blow", "Sparkle", "DelaySparkle",
                                                                "TrailSparkle"};
inline constexpr int32_t kCapacity = 1000;
// Bursts of one firework, each of three particles.
inline constexpr int32_t kFireworkBursts = 51;
// The period of the dialog sparkles and of the menu's emission.
inline constexpr float kEmitPeriod = 0.05f;

}  // namespace UParticleWidget

class TWidParticles : public TGWidget {
 public:
  static const TGWidgetClass Class;
  // AppData must be given: the system draws on its device.
  explicit TWidParticles(TGAppData* AppData);
  ~TWidParticles() override;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The particles age by the interface timer's step.
  void Update(int32_t Counter, const TGInputState& Input) override;
  // The particles with the camera at (0, 0, 0) and angles (90, -90, 0),
  // which lays billboards into the screen plane.
  void DrawSelf() override;

  void AddParticle(std::unique_ptr<TAbstractParticle> Particle) { System->AddParticle(std::move(Particle)); }
  // The descriptor Name from the cache, read on a miss (see
  // CreateParticleDesc). The widget owns it.
  const TParticleDesc* GetDescriptor(const std::string& Name);
  // A firework of 153 particles about (400, 300) ...
  void Firework();
  // ... or about Point, with the lighter pull of the series fireworks.
  void FireworkAt(const TGVector2& Point);

  std::unique_ptr<TParticleSystem> System;
  // The element whose "ParticleDescriptor" children the descriptors come
  // from: the game configuration of the game's root (none under another
  // root, where every name is missing until one is given).
  IGXMLNodePtr DescriptorSource;

 protected:
  // The first "ParticleDescriptor" of DescriptorSource whose "Name" is Name
  // exactly; none raises "<Name> not found" from
  // "TWidParticles.CreateParticleDesc".
  std::unique_ptr<TParticleDesc> CreateParticleDesc(const std::string& Name) const;
  // The interface timer's step of this frame.
  float FrameTime() const;

 private:
  // Sorted and case-sensitive, as names are compared exactly.
  std::map<std::string, std::unique_ptr<TParticleDesc>> Descriptors;
};

class TGameWidParticles : public TWidParticles {
 public:
  static const TGWidgetClass Class;
  explicit TGameWidParticles(TGAppData* AppData);
  const TGWidgetClass& ClassType() const override { return Class; }

  // The dialog sparkles, the fireworks series, then the particles age.
  void Update(int32_t Counter, const TGInputState& Input) override;
  // Fireworks at (250, 250), (580, 200) and (400, 300), 0.3, 0.8 and 1.2 s
  // of interface time from now.
  void StartFireworks();

  float FireworksTimer = 0;
  bool Firework1 = false, Firework2 = false, Firework3 = false;
  // The shared interval timers the dialog sparkles count on: the game
  // root's (none under another root: no dialog sparkles until given).
  TITimers* Intervals = nullptr;

 private:
  // Whether the sibling Name is visible and no effect holds it.
  bool DialogOpen(const std::string& Name) const;
  void DialogSparkle();
};

class TMenuWidParticles : public TWidParticles {
 public:
  static const TGWidgetClass Class;
  explicit TMenuWidParticles(TGAppData* AppData);
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters, then the trail band: two or more "TrailRange"
  // elements ("Col", "Min", "Max"), the first and last Col spanning it; the
  // band at Col runs from Min to Max. Fewer than two fail an assertion; a
  // band of no width (first and last Col equal) raises from
  // "TMenuWidParticles.ApplyXMLParams" naming the widget.
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // The particles age, then a fountain and a trail sparkle for each whole
  // 0.05 s of interface time, the rest carried into the next frame.
  void Update(int32_t Counter, const TGInputState& Input) override;

  float EmitAcc = 0;
  float Col0 = 0, ColRange = 0;
  TGCatmullRom MinCurve, RangeCurve;

 private:
  void FountainSparkle();
  void TrailSparkle();
};
