// The texture pack's stream reader: any bytes either give a pack that places
// and replays rectangles on its own pages and writes itself back, or raise a
// clear error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PackFuzzDevice.h"
#include "UGTexturePack.h"
#include "ValueStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  valuestream::ValueReader Reader(std::string_view(reinterpret_cast<const char*>(Data), Size));
  try {
    auto Pack = TGTexturePack::CreateFromStream(FuzzDevice(), Reader);
    for (int32_t I = 0; I < 6; ++I) {
      TGRect R{};
      int32_t Page = -1;
      Pack->NewRect(1 + I * 3, 1 + I * 2, I == 4, R, Page);
      // Without a border a place may reach one past the page (its pixels go
      // one up and left).
      const int32_t Slack = Pack->Border == 0 ? 1 : 0;
      if (Page < 0 || Page >= Pack->PageCount() || R.Right > Pack->TextureWidth + Slack ||
          R.Bottom > Pack->TextureHeight + Slack)
        __builtin_trap();
    }
    valuestream::ValueWriter Writer;
    Pack->WriteToStream(Writer);
  } catch (const TMyException&) {
  } catch (const valuestream::StreamReadError&) {
  }
  return 0;
}
