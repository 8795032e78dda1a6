// The ".gfx" archive reader: any bytes either give images with frames and
// names or raise the program error or an image error; none crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "MessageBox.h"
#include "UGSeqPool.h"
#include "UGUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Quiet = [] {
    platform::SetMessageBoxFunction([](const std::string&, const std::string&, platform::MessageIcon) {});
    return true;
  }();
  (void)Quiet;
  TGSeqDirRec Dir;
  Dir.Root = "gfx/";
  Dir.Path = "ui/";
  Dir.AutoMask = Size > 0 && (Data[0] & 1);
  try {
    UGSeqPool::ReadArchiveImages(std::string_view(reinterpret_cast<const char*>(Data), Size), Dir,
                                 "gfx/ui.gfx", [](TGSeqImageRec& Img) {
                                   if (!Img.Color || Img.Color->FrameCount() < 1) __builtin_trap();
                                   if (Img.Alpha && Img.Alpha->FrameCount() < 1) __builtin_trap();
                                 });
  } catch (const TMyException&) {
  } catch (const imagefile::ImageError&) {
  }
  return 0;
}
