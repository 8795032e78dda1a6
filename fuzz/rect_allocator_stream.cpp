// The allocator's stream reader: any bytes either give an allocator that
// places rectangles inside its page or raise a clear error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "UGRectAllocator.h"
#include "ValueStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  valuestream::ValueReader Reader(std::string_view(reinterpret_cast<const char*>(Data), Size));
  try {
    auto A = TGRectAllocator::CreateFromStream(Reader);
    for (int32_t I = 0; I < 8; ++I) {
      TGRect R{};
      const int32_t W = 1 + I * 7, H = 1 + I * 5;
      if (A->Allocate(W, H, R) &&
          (R.Left < 1 || R.Top < 1 || R.Right > A->Width + 1 || R.Bottom > A->Height + 1))
        __builtin_trap();
    }
    valuestream::ValueWriter Writer;
    A->WriteToStream(Writer);
  } catch (const TMyException&) {
  } catch (const valuestream::StreamReadError&) {
  }
  return 0;
}
