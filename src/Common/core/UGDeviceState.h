// The render-state record: every drawing operation describes the state it
// needs in one TGDeviceStateRec, held by the device as State; ApplyState
// sends the device only what differs from what was sent last.
#pragma once
#include <array>
#include <cstdint>

#include "UGTexture.h"
#include "UGUtils.h"

enum TGBlendMode : uint8_t { bmNone = 0, bmDefault = 1, bmAdd = 2, bmMul = 3, bmIntense = 4, bmKeep = 5 };
enum TGStencilFunc : uint8_t {
  sfNever = 0,
  sfAlways = 1,
  sfLess = 2,
  sfLessEqual = 3,
  sfEqual = 4,
  sfGreaterEqual = 5,
  sfGreater = 6,
  sfNotEqual = 7
};
enum TGStencilOp : uint8_t {
  soKeep = 0,
  soZero = 1,
  soReplace = 2,
  soIncrSat = 3,
  soDecrSat = 4,
  soInvert = 5
};
enum TGStageFilter : uint8_t { sfLinear = 0, sfPoint = 1 };
enum TGStageOp : uint8_t { soTexture = 0, soDiffuse = 1, soModulate = 2, soModulate2x = 3, soModulate4x = 4 };

struct TGLightRec {
  bool Enabled = false;
  uint8_t LightType = 3;  // 1 point, 2 spot, 3 directional
  uint32_t Color = 0xFFFFFFFFu;
  TGVector3 Position{0, 0, 0};
  float Range = 0, Attenuation0 = 1, Attenuation1 = 0, Attenuation2 = 0;
  TGVector3 Direction{0, 0, 1};
  float Theta = 0, Phi = 0;  // degrees
};

struct TGTextureStageRec {
  IGTexturePtr Texture;
  uint8_t Filter = sfLinear;
  uint8_t Op = soModulate;
};

constexpr int32_t kStateStages = 6;
constexpr int32_t kStateLights = 8;

struct TGDeviceStateRec {
  uint8_t BlendMode = bmDefault;
  IGTexturePtr RenderTarget;
  TGRect Viewport{0, 0, 0, 0};
  double Zoom2D = 0;
  TGVector2 Offset2D{0, 0};
  TGVector3 CameraPos{0, 0, 0};
  TGVector3 CameraAngles{0, 0, 0};
  float Fov = 90;
  float MinZ = 0, MaxZ = 1;
  float FarPlane = 1500;
  bool Is3D = false;
  bool ZEnable = false;
  bool ZWrite = false;
  uint8_t CullMode = 0;  // 0 none, 1 counter-clockwise, 2 clockwise
  bool Lighting = false;
  uint32_t Ambient = 0;
  std::array<TGLightRec, kStateLights> Lights{};
  uint32_t MaterialDiffuse = 0xFF00FF00u;
  uint32_t MaterialSpecular = 0xFF00FF00u;
  float MaterialPower = 8;
  uint8_t DiffuseSource = 0;  // 0 material, 1 vertex colour 1, 2 vertex colour 2
  uint8_t SpecularSource = 0;
  bool StencilEnable = false;
  uint8_t StencilFunc = sfAlways;
  int32_t StencilRef = 0;
  uint8_t StencilPass = soKeep, StencilFail = soKeep, StencilZFail = soKeep;
  IGVertexBufferPtr VertexBuffer;
  std::array<TGTextureStageRec, kStateStages> Stages{};
};

namespace UGDeviceState {

// The defaults for a back buffer of Width x Height (the record's value after
// SetDefaults and after every device reset).
TGDeviceStateRec DefaultState(int32_t Width, int32_t Height);

// The look of flat effects drawn into the lit scene (the rocket's aim
// sector, the sea): both faces, no lighting, the depth buffer left as it is
// for what is drawn after them, and Blend. Depth testing and textures stay
// the caller's.
void SetUnlitBlended(TGDeviceStateRec& State, uint8_t Blend);

// Direct3D's values of the record's enumerations.
uint32_t StencilFuncToD3D(uint8_t F);
uint32_t StencilOpToD3D(uint8_t Op);

}  // namespace UGDeviceState
