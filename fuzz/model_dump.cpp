// Reads arbitrary bytes as a model dump, then poses and skins what it got:
// any input must give a model or a clear error (stream, model or mesh),
// never a crash, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "UGModel.h"
#include "ValueStream.h"

namespace {
void PoseAndSkin(TGXFrame& Frame) {
  for (int32_t i = 0; i < Frame.MeshCount(); ++i) Frame.GetMesh(i).UpdateSkin();
  for (int32_t i = 0; i < Frame.ChildCount(); ++i) PoseAndSkin(Frame.GetChild(i));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  try {
    auto model =
        UGModel::ReadDump(nullptr, std::string_view(reinterpret_cast<const char*>(Data), Size), nullptr);
    for (int32_t i = 0; i < model->AnimationSetCount(); ++i) {
      model->GetAnimationSet(i).SetTime(0.5f);
      model->GetAnimationSet(i).BlendTimes(0.25f, 1.5f, 0.3f);
    }
    model->RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
    PoseAndSkin(model->RootFrame());
  } catch (const valuestream::StreamReadError&) {
  } catch (const TMyException&) {
  } catch (const xmesh::MeshError&) {
  }
  return 0;
}
