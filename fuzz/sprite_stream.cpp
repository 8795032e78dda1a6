// The sequence and sprite stream readers: any bytes either give sprites
// whose fragments lie on their pack's pages (drawn whole, clipped and
// rotated, and written back), or raise a clear error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PackFuzzDevice.h"
#include "UGSprite.h"
#include "ValueStream.h"

namespace {

// The shared pack of the sprites read without their own: two 64 x 64 pages.
TGTexturePack& SharedPack() {
  static std::unique_ptr<TGTexturePack> Pack = [] {
    auto P =
        std::make_unique<TGTexturePack>(FuzzDevice(), false, TGPixelFormat::pfA8R8G8B8, 64, 64, false, false);
    TGRect R;
    int32_t Page;
    P->NewRect(10, 10, false, R, Page);
    P->NewRect(10, 10, true, R, Page);
    return P;
  }();
  return *Pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  valuestream::ValueReader Reader(std::string_view(reinterpret_cast<const char*>(Data), Size));
  try {
    auto Seq = TGSequence::CreateFromStream(FuzzDevice(), Reader, &SharedPack());
    for (const auto& Frame : Seq->Frames) {
      Frame->DrawAt(3, 4, 0xFFFFFFFF, bmDefault);
      Frame->DrawClipped({1, 2, 30, 20}, 0, 0, 0x80FFFFFF, bmAdd);
      Frame->DrawRotated({5, 5}, {2, 0.5f}, 1, 1, 0.7f, 0xFFFFFFFF, bmDefault);
    }
    valuestream::ValueWriter Writer;
    Seq->WriteToStream(Writer);
  } catch (const TMyException&) {
  } catch (const valuestream::StreamReadError&) {
  }
  return 0;
}
