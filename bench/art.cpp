// 2D art: rectangle placement into texture pages, and PNG decoding through
// the image layer against a raw libpng decode of the same file.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ImageFile.h"
#include "UGRectAllocator.h"

namespace {

// 3,000 random 8-64 px rectangles into 1024 x 1024 pages (a new page when
// the current ones refuse), as a texture pack does. Reported per 1,000.
void BM_Allocate3000Into1024Pages(benchmark::State& State) {
  UGUtils::RandSeed(42);
  std::vector<std::pair<int32_t, int32_t>> Sizes;
  for (int32_t I = 0; I < 3000; ++I)
    Sizes.emplace_back(8 + UGUtils::RandomInt(57), 8 + UGUtils::RandomInt(57));
  size_t Pages = 0;
  for (auto _ : State) {
    std::vector<std::unique_ptr<TGRectAllocator>> Book;
    for (const auto& [W, H] : Sizes) {
      TGRect R{};
      bool Placed = false;
      for (auto& A : Book)
        if ((Placed = A->Allocate(W, H, R))) break;
      if (!Placed) {
        Book.push_back(std::make_unique<TGRectAllocator>(1022, 1022, 4, 2));
        Book.back()->Allocate(W, H, R);
      }
      benchmark::DoNotOptimize(R);
    }
    Pages = Book.size();
  }
  State.counters["pages"] = double(Pages);
  // Time per thousand placements (each iteration makes three thousand).
  State.counters["time_per_1000"] = benchmark::Counter(
      double(State.iterations()) * 3.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Allocate3000Into1024Pages)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> MakePng1024() {
  std::vector<uint8_t> Rgb(1024 * 1024 * 3);
  for (size_t I = 0; I < Rgb.size(); ++I) Rgb[I] = uint8_t((I * 2654435761u) >> 13 ^ (I / 3072));
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = Image.height = 1024;
  Image.format = PNG_FORMAT_RGB;
  png_alloc_size_t Size = 0;
  png_image_write_to_memory(&Image, nullptr, &Size, 0, Rgb.data(), 0, nullptr);
  std::vector<uint8_t> Out(Size);
  png_image_write_to_memory(&Image, Out.data(), &Size, 0, Rgb.data(), 0, nullptr);
  Out.resize(Size);
  return Out;
}

const std::vector<uint8_t>& Png1024() {
  static const std::vector<uint8_t> File = MakePng1024();
  return File;
}

void BM_DecodePng1024_ImageLayer(benchmark::State& State) {
  const auto& File = Png1024();
  for (auto _ : State) {
    auto Img = imagefile::DecodePng(File.data(), File.size());
    benchmark::DoNotOptimize(Img.Colour.Pixels.data());
  }
}
BENCHMARK(BM_DecodePng1024_ImageLayer)->Unit(benchmark::kMillisecond);

// The baseline: libpng's own read of the same file into one RGB buffer.
struct RawSource {
  const uint8_t* Data;
  size_t Pos;
};
void RawRead(png_structp Png, png_bytep Out, size_t N) {
  auto* S = static_cast<RawSource*>(png_get_io_ptr(Png));
  std::memcpy(Out, S->Data + S->Pos, N);
  S->Pos += N;
}

void BM_DecodePng1024_RawLibpng(benchmark::State& State) {
  const auto& File = Png1024();
  std::vector<uint8_t> Pixels(1024 * 1024 * 3);
  std::vector<png_bytep> Rows(1024);
  for (auto _ : State) {
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    RawSource Src{File.data(), 0};
    png_set_read_fn(Png, &Src, RawRead);
    png_read_info(Png, Info);
    for (int I = 0; I < 1024; ++I) Rows[size_t(I)] = Pixels.data() + size_t(I) * 3072;
    png_read_image(Png, Rows.data());
    png_read_end(Png, nullptr);
    png_destroy_read_struct(&Png, &Info, nullptr);
    benchmark::DoNotOptimize(Pixels.data());
  }
}
BENCHMARK(BM_DecodePng1024_RawLibpng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
