// Software surfaces over pixel memory and the stretching rectangle copy
// between them: nearest-neighbour, clipped to the destination, with a
// colour key on RGB, a constant alpha and two copy modes, converting
// between the six texture pixel layouts.
#pragma once
#include <cstdint>

namespace softblit {

// The texture layouts, in the order of the engine's pixel-format list.
enum class PixelLayout : int32_t { A8R8G8B8, A4R4G4B4, A1R5G5B5, X8R8G8B8, X1R5G5B5, R5G6B5 };

struct ChannelMasks {
  uint32_t Alpha, Red, Green, Blue;
};

// Pixel memory of a known channel layout; Bits is not owned.
struct Surface {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 32;  // 16 or 32
  int32_t Pitch = 0;      // bytes from one row to the next
  uint8_t* Bits = nullptr;
  ChannelMasks Masks{};
};

struct Rect {
  int32_t Left, Top, Right, Bottom;
};

enum class BlitMode : int32_t {
  Copy = 1,               // the source pixel
  CopyKeepDestAlpha = 12  // the source colour, the destination's alpha
};

int32_t BitsPerPixel(PixelLayout Layout);
ChannelMasks MasksOf(PixelLayout Layout);
Surface DescribeMemory(void* Bits, int32_t Pitch, PixelLayout Layout, int32_t Width, int32_t Height);

// A pixel of the given masks to 0xAARRGGBB (channels widened by repeating
// their bits; no alpha mask reads as opaque), and back (channels narrowed
// by dropping low bits).
uint32_t ToArgb(const ChannelMasks& Masks, uint32_t Pixel);
uint32_t FromArgb(const ChannelMasks& Masks, uint32_t Argb);

// Copies SourceRect of Source stretched into DestRect of Dest. Nothing is
// copied when either rectangle is empty or SourceRect leaves the source;
// DestRect is clipped to the destination (the stretch is that of the whole
// DestRect). With UseKey, source pixels whose RGB equals ColorKey's RGB are
// skipped. Alpha 255 copies; below it the colour is mixed with the
// destination in that proportion.
void Blit(const Surface& Source, const Surface& Dest, const Rect& SourceRect, uint32_t ColorKey, bool UseKey,
          uint8_t Alpha, BlitMode Mode, const Rect& DestRect);

}  // namespace softblit
