// The ".bun" bundle reader: any bytes either give a pool whose sequences'
// frames lie on its pages or raise the program error or the stream's error;
// none crashes, and a declared size never allocates beyond the bytes given.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PackFuzzDevice.h"
#include "UGSeqPool.h"
#include "UGUtils.h"
#include "ValueStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TGResContextRec ctx;
  ctx.Device = &FuzzDevice();
  TGSeqPool pool(ctx, TGPixelFormat::pfA8R8G8B8, 8, 8);
  pool.Dynamic = Size > 0 && (Data[0] & 1);
  const std::vector<std::string> names{"ui/a"};
  try {
    pool.ReadBundle(std::string_view(reinterpret_cast<const char*>(Data), Size), "fuzz.bun", &names);
    for (const auto& seq : pool.Sequences)
      for (const auto& f : seq->Frames)
        for (const TGSpriteFragment& frag : f->Fragments)
          if (frag.Page < 0 || frag.Page >= f->Pack->PageCount()) __builtin_trap();
  } catch (const TMyException&) {
  } catch (const valuestream::StreamReadError&) {
  }
  return 0;
}
