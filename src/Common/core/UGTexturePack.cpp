/*
 * Packs rectangles into power-of-two texture pages and saves or restores the whole set through a
 * value stream. NewRect is the centre: while ReplayCursor lies below the length of the record it
 * hands out recorded placements, and after that it asks the page allocators in turn and opens a
 * new page when none has room. Record appends each fresh result and keeps the cursor at the end,
 * so the pack stays in recording mode. WriteToStream and CreateFromStream must agree field for
 * field, because values are read back in the order they were written. Two scope guards release the
 * process lock and the level locks even when an error is raised midway.
 */
#include "UGTexturePack.h"

#include <cstring>
#include <stdexcept>

#include "BmpFile.h"
#include "ImageFile.h"
#include "UGGraphicsDevice.h"
#include "ValueStream.h"

using UGUtils::IntToStr;
using UGUtils::RaiseError;

namespace {

constexpr int32_t kGranularity = 4;

int32_t NextPowerOfTwo(int32_t V) {
  // Doubles from 1, so 300 gives 512 and 512 stays 512. Zero or a negative V gives 1, and the 1 <<
  // 30 cap keeps the shift from overflowing.
  int32_t P = 1;
  while (P < V && P < (1 << 30)) P <<= 1;
  return P;
}

bool IsPowerOfTwo(int32_t V) {
  // A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0, but 6
  // & 5 is 4. Zero would pass that test too, hence the check for V > 0.
  return V > 0 && (V & (V - 1)) == 0;
}

// Holds the process-wide lock for its lifetime.
class TGlobalLockGuard {
 public:
  TGlobalLockGuard() { UGUtils::GlobalLock(); }
  ~TGlobalLockGuard() { UGUtils::GlobalUnlock(); }
  // A copy would unlock a second time for a single lock.
  TGlobalLockGuard(const TGlobalLockGuard&) = delete;
  TGlobalLockGuard& operator=(const TGlobalLockGuard&) = delete;
};

// Keeps one level of a texture locked for its lifetime.
class TLevelLock {
 public:
  TLevelLock(IGTexture& Texture, bool Write, int32_t Level) : FTexture(Texture) {
    // If Lock raises here, the destructor does not run, so a level that was never locked is not
    // unlocked.
    FTexture.Lock(nullptr, Write, Level, Locked);
  }
  ~TLevelLock() { FTexture.Unlock(); }
  TLevelLock(const TLevelLock&) = delete;
  TLevelLock& operator=(const TLevelLock&) = delete;
  TGLockedRect Locked;

 private:
  IGTexture& FTexture;
};

[[noreturn]] void BadStream(const std::string& What) {
  RaiseError("TGTexturePack.CreateFromStream", What);
}

}  // namespace

TGTexturePack::TGTexturePack(TGGraphicsDevice& Device, bool ARenderTarget, TGPixelFormat AFormat,
                             int32_t Width, int32_t Height, bool NoBorder, bool AMips)
    : Format(AFormat), Border(NoBorder ? 0 : 2), RenderTarget(ARenderTarget), Mips(AMips), FDevice(Device) {
  // One zero side replaces both: 512 x 0 takes the default width as well as the default height.
  if (Width == 0 || Height == 0) {
    const TGPoint Default = Device.GetDefaultTextureSize();
    Width = Default.X;
    Height = Default.Y;
  }
  TextureWidth = NextPowerOfTwo(Width);
  TextureHeight = NextPowerOfTwo(Height);
  const TGPoint Max = Device.GetMaxTextureSize();
  // Checked after rounding, since rounding can cross the limit: with a maximum of 4096, a request
  // for 4097 has become 8192 and is refused. No page is created here; the first NewRect does that.
  if (TextureWidth > Max.X || TextureHeight > Max.Y)
    RaiseError("TGTexturePack.Create", "TextureSize too large");
}

TGTexturePack::~TGTexturePack() = default;

TGPoint TGTexturePack::UsableSize() const {
  // The 2 equals the only non-zero Border value, so this matches the size NewRect gives the
  // allocators. A 256 x 256 page with a border takes at most 254 x 254.
  if (Border != 0) return UGUtils::MakePoint(TextureWidth - 2, TextureHeight - 2);
  return TextureSize();
}

IGTexturePtr TGTexturePack::CreatePageTexture() {
  if (RenderTarget) return FDevice.CreateRenderTargetTexture(TextureWidth, TextureHeight, true, false);
  return FDevice.CreateTexture(TextureWidth, TextureHeight, Format, Mips);
}

void TGTexturePack::Record(const TGPlacementRec& Entry) {
  Placements.push_back(Entry);
  // Moving the cursor to the end keeps NewRect from replaying the entry just added.
  ReplayCursor = int32_t(Placements.size());
}

void TGTexturePack::NewRect(int32_t W, int32_t H, bool NewPage, TGRect& Rect, int32_t& Page) {
  const TGPoint Usable = UsableSize();
  if (W < 0 || H < 0 || W > Usable.X || H > Usable.Y) RaiseError("TGTexturePack.NewRect", "");

  // During replay the size and NewPage of the request are not compared with the entry, so the
  // caller must repeat its requests in the recorded order. The allocators are not asked, and
  // nothing is added to the record.
  if (size_t(ReplayCursor) < Placements.size()) {
    const TGPlacementRec& Entry = Placements[size_t(ReplayCursor)];
    // Entries read from a stream were checked against the pages there.
    ZV_ASSERT(Entry.Page >= 0 && size_t(Entry.Page) < Pages.size());
    Page = Entry.Page;
    Rect = Entry.Rect;
    // Replaying the entry that opened a page gives that page a newly created texture in place of
    // the one it held. A texture fetched through GetPage before this call is then no longer the
    // page's texture.
    if (Entry.NewPage) Pages[size_t(Page)].Texture = CreatePageTexture();
    ++ReplayCursor;
    return;
  }

  if (!NewPage)
    for (size_t i = 0; i < Pages.size(); ++i)
      if (Pages[i].Allocator->Allocate(W, H, Rect)) {
        Page = int32_t(i);
        // NewPage stays false here, so replaying this entry leaves the page's texture alone.
        Record({false, Rect, Page});
        return;
      }

  TPage NewOne;
  NewOne.Texture = CreatePageTexture();
  NewOne.Allocator =
      std::make_unique<TGRectAllocator>(TextureWidth - Border, TextureHeight - Border, kGranularity, Border);
  // Always fits: W and H are within the usable size.
  ZV_ASSERT(NewOne.Allocator->Allocate(W, H, Rect));
  // The page is added only after its texture and allocator exist and the rectangle is placed, so
  // an error on the way leaves Pages unchanged.
  Pages.push_back(std::move(NewOne));
  Page = int32_t(Pages.size()) - 1;
  Record({true, Rect, Page});
}

IGTexturePtr TGTexturePack::GetPage(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= Pages.size())
    throw std::out_of_range("TGTexturePack.GetPage: no page " + IntToStr(Index));
  return Pages[size_t(Index)].Texture;
}

void TGTexturePack::LockPage(int32_t Index, const TGRect* Rect, bool Write, TGLockedRect& Locked) {
  // GetPage checks the index first, so a bad one raises std::out_of_range before a lock is taken.
  // Each successful call needs a matching UnlockPage.
  GetPage(Index)->Lock(Rect, Write, 0, Locked);
}

void TGTexturePack::UnlockPage(int32_t Index) {
  GetPage(Index)->Unlock();
}

void TGTexturePack::GenerateAllMips() {
  for (TPage& P : Pages) P.Texture->GenerateMips();
}

void TGTexturePack::ExportMaps(const std::string& Path) {
  for (size_t i = 0; i < Pages.size(); ++i) {
    IGTexture& Texture = *Pages[i].Texture;
    // The copy below assumes four bytes per pixel. A page in another format ends the export with
    // an error, after the earlier pages have been handled.
    if (Texture.Format() != TGPixelFormat::pfA8R8G8B8) RaiseError("TGTexturePack.ExportMaps", "");
    const int32_t W = Texture.Width(), H = Texture.Height();
    std::vector<uint32_t> Pixels(size_t(W) * size_t(H));
    {
      TLevelLock Lock(Texture, true, 0);
      for (int32_t y = 0; y < H; ++y) {
        // Rows lie Pitch bytes apart, which may be more than W * 4, so each row is copied by
        // itself and the padding is dropped. The inner scope unlocks the texture before the file
        // is written.
        const auto* Row =
            static_cast<const uint8_t*>(Lock.Locked.Bits) + size_t(y) * size_t(Lock.Locked.Pitch);
        std::memcpy(Pixels.data() + size_t(y) * size_t(W), Row, size_t(W) * 4);
      }
    }
    // The maps are only for looking at: a page that cannot be written is
    // named in the log and the pool loads on.
    try {
      imagefile::WriteFileBytes(Path + UGUtils::TwoDigits(int32_t(i)) + ".bmp",
                                bmpfile::EncodeBmp32(W, H, Pixels));
    } catch (const imagefile::ImageError& E) {
      UGUtils::Log(std::string("TGTexturePack.ExportMaps: ") + E.what());
    }
  }
}

// ------------------------------------------------------------ stream form

void TGTexturePack::WriteTexture(valuestream::ValueWriter& Writer, IGTexture& Texture) const {
  // The stream has room for one format only, taken from the first page of a render-target pack, so
  // each page must match it.
  if (Texture.Format() != StoredFormat())
    RaiseError("TGTexturePack.WriteToStream", "page textures in different formats");
  const int32_t Levels = Texture.LevelCount();
  Writer.WriteInteger(Levels);
  for (int32_t Level = 0; Level < Levels; ++Level) {
    const int32_t H = Texture.GetMipHeight(Level);
    TLevelLock Lock(Texture, false, Level);
    // The pitch goes ahead of the pixels because ReadTexture needs it for the byte count and
    // refuses a level whose pitch differs on the loading device.
    Writer.WriteInteger(Lock.Locked.Pitch);
    Writer.WriteRaw(Lock.Locked.Bits, size_t(H) * size_t(Lock.Locked.Pitch));
  }
}

// Render-target pages are in the format the device chose for them, which
// need not be Format: the stream names the format its pixels are in, so that
// they read back into managed pages of that format.
TGPixelFormat TGTexturePack::StoredFormat() const {
  // Without pages there is no texture to ask, so an empty render-target pack stores Format.
  return RenderTarget && !Pages.empty() ? Pages.front().Texture->Format() : Format;
}

void TGTexturePack::WriteToStream(valuestream::ValueWriter& Writer) const {
  Writer.WriteInteger(int32_t(StoredFormat()));
  Writer.WriteInteger(Border);
  Writer.WriteBoolean(RenderTarget);
  Writer.WriteBoolean(Mips);
  Writer.WriteInteger(TextureWidth);
  Writer.WriteInteger(TextureHeight);
  Writer.WriteInteger(int32_t(Pages.size()));
  // The allocators go out twice, here and again beside each texture. The reader steps over this
  // first copy, so dropping it would shift all that follows.
  for (const TPage& P : Pages) P.Allocator->WriteToStream(Writer);
  Writer.WriteInteger(int32_t(Placements.size()));
  for (const TGPlacementRec& E : Placements) {
    Writer.WriteBoolean(E.NewPage);
    Writer.WriteInteger(E.Page);
    // The order Top, Left, Right, Bottom is part of the stream layout and is repeated in
    // CreateFromStream.
    Writer.WriteInteger(E.Rect.Top);
    Writer.WriteInteger(E.Rect.Left);
    Writer.WriteInteger(E.Rect.Right);
    Writer.WriteInteger(E.Rect.Bottom);
  }
  Writer.WriteInteger(int32_t(Pages.size()));
  for (const TPage& P : Pages) {
    P.Allocator->WriteToStream(Writer);
    WriteTexture(Writer, *P.Texture);
  }
}

IGTexturePtr TGTexturePack::ReadTexture(valuestream::ValueReader& Reader) {
  const int32_t Levels = Reader.ReadInteger();
  if (Levels <= 0) RaiseError("TTexturePack.ReadTexture", "mips count is < 1");
  // Uses CreateTexture even for a render-target pack, since the pixels are filled in through a
  // lock. The level count then has to equal the stored one, or the loop would read the wrong
  // number of blocks.
  IGTexturePtr Texture = FDevice.CreateTexture(TextureWidth, TextureHeight, Format, Levels > 1);
  if (Texture->LevelCount() != Levels) RaiseError("TTexturePack.ReadTexture", "bad mips count");
  for (int32_t Level = 0; Level < Levels; ++Level) {
    const int32_t H = Texture->GetMipHeight(Level);
    TLevelLock Lock(*Texture, true, Level);
    const int32_t Pitch = Reader.ReadInteger();
    if (Pitch != Lock.Locked.Pitch) RaiseError("TTexturePack.ReadTexture", "bad pitch");
    Reader.ReadRaw(Lock.Locked.Bits, size_t(H) * size_t(Pitch));
  }
  return Texture;
}

std::unique_ptr<TGTexturePack> TGTexturePack::CreateFromStream(TGGraphicsDevice& Device,
                                                               valuestream::ValueReader& Reader) {
  std::unique_ptr<TGTexturePack> Pack(new TGTexturePack(Device));
  const int32_t FormatValue = Reader.ReadInteger();
  if (FormatValue < 0 || FormatValue >= kPixelFormatCount)
    BadStream("bad pixel format " + IntToStr(FormatValue));
  Pack->Format = TGPixelFormat(FormatValue);
  Pack->Border = Reader.ReadInteger();
  // The constructor makes no other borders, and UsableSize subtracts a fixed 2 for a non-zero one.
  if (Pack->Border != 0 && Pack->Border != 2) BadStream("bad border " + IntToStr(Pack->Border));
  Pack->RenderTarget = Reader.ReadBoolean();
  Pack->Mips = Reader.ReadBoolean();
  Pack->TextureWidth = Reader.ReadInteger();
  Pack->TextureHeight = Reader.ReadInteger();
  const TGPoint Max = Device.GetMaxTextureSize();
  // Each side must exceed the border, otherwise the allocator area would be empty: a width of 2
  // with border 2 leaves 0.
  if (!IsPowerOfTwo(Pack->TextureWidth) || !IsPowerOfTwo(Pack->TextureHeight) || Pack->TextureWidth > Max.X ||
      Pack->TextureHeight > Max.Y || Pack->TextureWidth <= Pack->Border ||
      Pack->TextureHeight <= Pack->Border)
    BadStream("bad texture size " + IntToStr(Pack->TextureWidth) + "x" + IntToStr(Pack->TextureHeight));

  // The first copy of the allocators is not used.
  const int32_t PageCount = Reader.ReadCount(1);
  // Each allocator is parsed and dropped only to move the reader on to the placements.
  for (int32_t i = 0; i < PageCount; ++i) TGRectAllocator::CreateFromStream(Reader);

  // Places start one pixel inside their cell: without a border a rectangle
  // may reach one past the page (its pixels go one up and left).
  const int32_t Slack = Pack->Border == 0 ? 1 : 0;
  // Each entry: a Boolean and five integers, two bytes at least each.
  const int32_t RecordLength = Reader.ReadCount(11);
  Pack->Placements.reserve(size_t(RecordLength));
  for (int32_t i = 0; i < RecordLength; ++i) {
    TGPlacementRec E;
    E.NewPage = Reader.ReadBoolean();
    E.Page = Reader.ReadInteger();
    E.Rect.Top = Reader.ReadInteger();
    E.Rect.Left = Reader.ReadInteger();
    E.Rect.Right = Reader.ReadInteger();
    E.Rect.Bottom = Reader.ReadInteger();
    // NewRect later uses E.Page as an index into Pages, which ends up with exactly PageCount
    // entries.
    if (E.Page < 0 || E.Page >= PageCount)
      BadStream("placement on page " + IntToStr(E.Page) + " of " + IntToStr(PageCount));
    if (E.Rect.Left < 0 || E.Rect.Top < 0 || E.Rect.Left > E.Rect.Right || E.Rect.Top > E.Rect.Bottom ||
        E.Rect.Right > Pack->TextureWidth + Slack || E.Rect.Bottom > Pack->TextureHeight + Slack)
      BadStream("placement outside its page");
    Pack->Placements.push_back(E);
  }

  if (Reader.ReadInteger() != PageCount) BadStream("page counts differ");
  Pack->Pages.reserve(size_t(PageCount));
  for (int32_t i = 0; i < PageCount; ++i) {
    TPage P;
    P.Allocator = TGRectAllocator::CreateFromStream(Reader);
    // Later placements rely on the allocator covering exactly the area that NewRect would give a
    // new page of this pack.
    if (P.Allocator->Width != Pack->TextureWidth - Pack->Border ||
        P.Allocator->Height != Pack->TextureHeight - Pack->Border || P.Allocator->Border != Pack->Border)
      BadStream("allocator of page " + IntToStr(i) + " does not match the page");
    {
      // Held while the texture is created and filled, and released before the next allocator is
      // parsed.
      TGlobalLockGuard Guard;
      P.Texture = Pack->ReadTexture(Reader);
    }
    Pack->Pages.push_back(std::move(P));
  }
  // Starts the replay at the first entry; NewRect allocates again only once the record is used up.
  Pack->ReplayCursor = 0;
  return Pack;
}
