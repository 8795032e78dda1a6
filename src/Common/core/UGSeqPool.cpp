/*
 * Builds sequence pools from folders of images and caches them twice: a .gfx archive keeps a
 * folder's encoded files, and a bundle keeps the finished texture pack and sequences for one
 * depth. The constructor tries the bundle first and accepts it only when its stamped digest
 * matches the one computed from the pool's definition and source files. Otherwise ReadDirImages or
 * ReadArchiveImages passes decoded images one by one to AddImage, and the result is saved as a new
 * bundle. Sequences stay sorted by name for binary search, and they are released before the pack
 * that holds their sprites.
 */
#include "UGSeqPool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "FileIO.h"
#include "UGGraphicsDevice.h"
#include "UGUtils.h"
#include "ValueStream.h"

using UGUtils::RaiseError;

namespace {

// Changes only A to Z, so the result does not depend on the locale and other bytes, such as those
// of UTF-8 letters, pass through.
std::string LowerAscii(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

bool SameText(const std::string& A, const std::string& B) {
  return LowerAscii(A) == LowerAscii(B);
}

// The name up to its first point.
std::string BaseName(const std::string& FileName) {
  // With no point, find returns npos and the whole name is kept. "hero.8.png" gives "hero".
  return FileName.substr(0, FileName.find('.'));
}

bool EndsWithA(const std::string& Base) {
  return Base.size() >= 2 && Base[Base.size() - 2] == '_' && (Base.back() == 'a' || Base.back() == 'A');
}

// An image file read from disk: the decoded file and its encoded bytes.
std::shared_ptr<IGGraphicsFile> LoadFromFolder(const std::string& Path, std::vector<uint8_t>& Encoded) {
  // Encoded is replaced, not appended to, so a caller can reuse one buffer for the colour and the
  // alpha file.
  imagefile::MemoryStream stream;
  auto file = TGGraphicsFile::CreateByExtension(Path, false, &stream);
  Encoded = std::move(stream.Bytes);
  return file;
}

std::shared_ptr<IGGraphicsFile> DecodeFromArchive(const std::string& Path, std::string_view Bytes) {
  imagefile::MemoryStream stream;
  stream.Bytes.assign(Bytes.begin(), Bytes.end());
  return TGGraphicsFile::CreateByExtension(Path, true, &stream);
}

// AutoMask: a soft mask from the magenta key. From the folder it is saved
// beside the image for later runs; a folder that cannot take it (read-only
// art) keeps the mask in memory only.
std::shared_ptr<IGGraphicsFile> MakeMask(IGGraphicsFile& Color, const std::string& Folder,
                                         const std::string& FileName, bool Save) {
  TGGraphicsFile copy;
  copy.Assign(Color);
  auto mask = std::make_shared<TGMaskFilter>(copy);
  if (Save) {
    const int32_t frames = mask->FrameCount();
    // "hero.4.png" with four frames gives "hero_a.4.jpg", and a single-frame "hero.png" gives
    // "hero_a.jpg". Both match the "hero_a.*" pattern of FindAlphaFile, which is how the next run
    // picks the saved mask up.
    const std::string path = Folder + BaseName(FileName) + "_a" +
                             (frames > 1 ? "." + UGUtils::IntToStr(frames) : std::string()) + ".jpg";
    try {
      mask->SaveToFile(path);
    } catch (const std::exception& e) {
      UGUtils::Log("TGSeqPool.LoadDir: mask " + path + " not saved (" + e.what() + "), kept in memory");
    }
  }
  return mask;
}

}  // namespace

// ------------------------------------------------------------ archive records

std::string TGGfxReader::ReadRecord() {
  // Near the end of the data the record is shorter than kRecordSize, and at the end it is empty
  // and the position stays. A text filling the whole record has no terminating zero and is
  // returned whole.
  const size_t n = std::min(FData.size() - FPos, size_t(UGSeqPool::kRecordSize));
  std::string_view rec = FData.substr(FPos, n);
  FPos += n;
  return std::string(rec.substr(0, rec.find('\0')));
}

std::string_view TGGfxReader::ReadBytes(size_t Count, const std::string& ArchiveName) {
  // Compared with what is left instead of adding Count to FPos, so a huge Count cannot overflow
  // the sum.
  if (Count > FData.size() - FPos)
    RaiseError("TGSeqPool.LoadDir",
               "Archive \"" + ArchiveName + "\" is truncated at byte " + UGUtils::IntToStr(int64_t(FPos)));
  std::string_view out = FData.substr(FPos, Count);
  FPos += Count;
  return out;
}

size_t TGGfxReader::ReadSize(const std::string& ArchiveName) {
  const std::string rec = ReadRecord();
  // Digits alone are accepted, as stoull would also take leading blanks or a sign. Ten digits
  // reach at most 9999999999, which stoull converts without overflow.
  if (rec.empty() || rec.size() > 10 ||
      !std::all_of(rec.begin(), rec.end(), [](char c) { return c >= '0' && c <= '9'; }))
    RaiseError("TGSeqPool.LoadDir", "Archive \"" + ArchiveName + "\": bad size record \"" + rec + "\"");
  return size_t(std::stoull(rec));
}

void TGGfxWriter::WriteRecord(const std::string& Text) {
  // A text of exactly kRecordSize is allowed and gets no padding. A longer one has to be stopped
  // here, because the subtraction below would wrap around.
  if (Text.size() > size_t(UGSeqPool::kRecordSize))
    throw std::out_of_range("Range check error: record of " + std::to_string(Text.size()) + " characters");
  FData.append(Text);
  FData.append(size_t(UGSeqPool::kRecordSize) - Text.size(), '\0');
}

// ------------------------------------------------------------ folders

namespace UGSeqPool {

const char* const kEndOfArchive = "< THIS IS THE END OF A GFX FILE >";

std::string AddSlash(const std::string& S) {
  // An empty folder stays empty; a slash added here would turn the current folder into the file
  // system's root.
  if (S.empty()) return S;
  std::string out = S;
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.back() != '/') out += '/';
  return out;
}

TGSeqDirRec ReadSeqDir(const IGXMLNodePtr& Node) {
  TGSeqDirRec d;
  // The texts as written serve the progress message, while the normalized ones build the file
  // paths.
  d.RootAsWritten = Node->GetStringDef("Root", "");
  d.PathAsWritten = Node->GetStringDef("Path", "");
  d.Root = AddSlash(d.RootAsWritten);
  d.Path = AddSlash(d.PathAsWritten);
  d.AutoMask = Node->GetBoolDef("AutoMask", false);
  d.GenerateGFX = Node->GetBoolDef("GenerateGFX", true);
  d.DontPack = Node->GetBoolDef("DontPack", false);
  d.OneMap = Node->GetBoolDef("OneMap", false);
  return d;
}

std::string ArchiveName(const TGSeqDirRec& Dir) {
  // The Root stays a folder; the Path's folders become one file name.
  std::string path = Dir.Path;
  // Root "gfx/" with Path "ui/menu/" turns into "ui-menu-", and without its last dash that gives
  // "gfx/ui-menu.gfx".
  std::replace(path.begin(), path.end(), '/', '-');
  if (!path.empty()) return Dir.Root + path.substr(0, path.size() - 1) + ".gfx";
  // With no Path the archive lies beside the Root folder: "gfx/ui/" gives "gfx/ui.gfx".
  if (!Dir.Root.empty()) return Dir.Root.substr(0, Dir.Root.size() - 1) + ".gfx";
  return ".gfx";
}

std::vector<std::string> ScanFolder(const std::string& Folder) {
  std::vector<std::string> files;
  // Names beginning with a point are left out. SourceDigest applies the same filter and has to
  // stay in step with this one.
  for (const fileio::FolderEntry& e : fileio::ListEntries(Folder.empty() ? "." : Folder))
    if (e.IsFile && !e.Name.empty() && e.Name[0] != '.') files.push_back(e.Name);
  return files;  // ListEntries sorts by name
}

std::string FindAlphaFile(const std::string& FileName, const std::vector<std::string>& Files) {
  const std::string base = BaseName(FileName);
  // A file that is itself a mask is its own alpha file. ReadDirImages recognizes the equal paths
  // and makes no sequence of it.
  if (EndsWithA(base)) return FileName;
  const std::string mask = base + "_a.*";
  // The first image in name order wins when several files match.
  for (const std::string& f : Files)
    if (fileio::MaskMatches(mask, f) && TGGraphicsFile::IsGraphicsFile(f)) return f;
  return "";
}

std::string SequenceName(const std::string& Path, const std::string& FileName) {
  // Path "Ui/" and file "Hero.8.png" give "ui/hero". The Root is not part of the name, and the
  // first point of the whole text ends it, even one in Path.
  const std::string s = LowerAscii(Path + FileName);
  const size_t dot = s.find('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

void ReadDirImages(const TGSeqDirRec& Dir, bool WriteArchive, const TGSeqImageSink& Sink) {
  const std::string folder = Dir.Root + Dir.Path;
  const std::string archive = ArchiveName(Dir);
  const std::vector<std::string> files = ScanFolder(folder);
  // A folder without files is replaced by its archive. When neither exists, no image is delivered
  // and no error is raised.
  if (files.empty()) {
    if (auto bytes = fileio::ReadWholeFile(archive)) ReadArchiveImages(*bytes, Dir, archive, Sink);
    return;
  }
  // The archive's records are made only when it is written: a path too long
  // for a record matters only there.
  TGGfxWriter out;
  const auto record = [&](const std::string& Text) {
    if (WriteArchive) out.WriteRecord(Text);
  };
  const auto bytes = [&](const std::vector<uint8_t>& Encoded) {
    if (!WriteArchive) return;
    out.WriteRecord(UGUtils::IntToStr(int64_t(Encoded.size())));
    out.WriteBytes(Encoded);
  };
  for (const std::string& name : files) {
    const std::string colorPath = folder + name;
    const std::string alphaFile = FindAlphaFile(name, files);
    const std::string alphaPath = alphaFile.empty() ? "" : folder + alphaFile;
    // Both paths are recorded even for a file skipped below, since the reader expects the pair
    // before it applies the same test. For an image there follow the colour's size and bytes, the
    // alpha's size and bytes if a separate file was loaded, and the name. Any change of this order
    // must be made in ReadArchiveImages too.
    record(colorPath);
    record(alphaPath);
    if (!TGGraphicsFile::IsGraphicsFile(colorPath) || SameText(alphaPath, colorPath)) continue;

    TGSeqImageRec img;
    img.ColorPath = colorPath;
    std::vector<uint8_t> encoded;
    img.Color = LoadFromFolder(colorPath, encoded);
    bytes(encoded);
    // An alpha channel inside the image goes first, then a separate "_a" file, then AutoMask. A
    // generated mask is not put into the archive; the reader makes it again. Since the file list
    // was taken before the loop, a mask saved now is not visited in this run.
    img.Alpha = img.Color->Alpha();
    if (!img.Alpha && !alphaPath.empty()) {
      img.Alpha = LoadFromFolder(alphaPath, encoded);
      bytes(encoded);
    } else if (!img.Alpha && Dir.AutoMask) {
      img.Alpha = MakeMask(*img.Color, folder, name, true);
    }
    img.Name = SequenceName(Dir.Path, name);
    record(img.Name);
    Sink(img);
  }
  if (!WriteArchive) return;
  out.WriteRecord(kEndOfArchive);
  try {
    fileio::AtomicWriteFile(archive, out.Data());
  } catch (const fileio::FileError& e) {
    // The pool is built from the folder all the same; the next start tries again.
    UGUtils::Log("TGSeqPool.LoadDir: archive " + archive + " not written (" + e.what() + ")");
  }
}

void ReadArchiveImages(std::string_view Bytes, const TGSeqDirRec& Dir, const std::string& ArchiveName,
                       const TGSeqImageSink& Sink) {
  // Every archive the game writes ends with the end record: anything else
  // is no archive (or one cut short), never an empty folder.
  TGGfxWriter end;
  end.WriteRecord(kEndOfArchive);
  // The size is tested first, so that the subtraction cannot wrap for data shorter than one
  // record.
  if (Bytes.size() < end.Data().size() || Bytes.substr(Bytes.size() - end.Data().size()) != end.Data())
    RaiseError("TGSeqPool.LoadDir", "\"" + ArchiveName + "\" is not a gfx archive");
  TGGfxReader in(Bytes);
  size_t last = size_t(-1);
  for (;;) {
    const size_t at = in.Position();
    const std::string colorPath = in.ReadRecord();
    // Reading ends at the first colour path that does not begin with "gfx"; the end record does
    // not begin so either.
    if (colorPath.size() < 3 || colorPath.compare(0, 3, "gfx") != 0 || colorPath == kEndOfArchive ||
        at == last)
      break;
    last = at;
    const std::string alphaPath = in.ReadRecord();
    // This must be the same test the writer uses, because skipped files have no size, bytes or
    // name after their two paths.
    if (!TGGraphicsFile::IsGraphicsFile(colorPath) || SameText(alphaPath, colorPath)) continue;

    TGSeqImageRec img;
    img.ColorPath = colorPath;
    // The size record is consumed while the arguments are evaluated, so the position is already at
    // the image's bytes when ReadBytes starts.
    img.Color = DecodeFromArchive(colorPath, in.ReadBytes(in.ReadSize(ArchiveName), ArchiveName));
    img.Alpha = img.Color->Alpha();
    // Alpha bytes are present only when the colour image has no alpha of its own and a path was
    // recorded. A different decision here would read the name record as a size.
    if (!img.Alpha && !alphaPath.empty()) {
      if (!TGGraphicsFile::IsGraphicsFile(alphaPath))
        RaiseError("TGSeqPool.LoadDir",
                   "Archive \"" + ArchiveName + "\": alpha \"" + alphaPath + "\" is no image");
      img.Alpha = DecodeFromArchive(alphaPath, in.ReadBytes(in.ReadSize(ArchiveName), ArchiveName));
    } else if (!img.Alpha && Dir.AutoMask) {
      img.Alpha = MakeMask(*img.Color, "", "", false);
    }
    // The name is taken as stored and not derived again from the path, though the record must be
    // read in any case to reach the next entry.
    img.Name = in.ReadRecord();
    Sink(img);
  }
}

}  // namespace UGSeqPool

// ------------------------------------------------------------ TGSeqPool

const TGResourceClass TGSeqPool::Class{"SeqPool", &TGResource::Class, &CreateResourceFromXML<TGSeqPool>};

TGSeqPool::TGSeqPool(const TGResContextRec& Context, const IGXMLNodePtr& Node) : TGResource(Context, Node) {
  ZV_ASSERT(Context.Manager != nullptr && Context.Device != nullptr);
  FRenderTarget = Node->GetBoolDef("RenderTarget", false);
  const bool noCache = Node->GetBoolDef("NoCache", false);
  // NoCache neither reads nor writes a bundle. IgnoreBundle alone skips reading, but a bundle is
  // still written below when none exists.
  const bool ignoreBundle = noCache || Node->GetBoolDef("IgnoreBundle", false);
  Dynamic = Node->GetBoolDef("Dynamic", false);
  ExportTextureMaps = Node->GetBoolDef("ExportTextureMaps", false);
  // The depth picks the bundle's file name and, through AdjustFormat, the pixel format. The
  // format, the texture size and FRenderTarget must all be set before CreatePack uses them.
  Is16Bit = !Context.Manager->Is32Bit();
  FFormat = Context.Manager->AdjustFormat(StrToPixelFormat(Node->GetString("PixelFormat")));
  FTextureWidth = Node->GetIntDef("TextureWidth", 0);
  FTextureHeight = Node->GetIntDef("TextureHeight", 0);
  FGenerateGFX = Context.Config && Context.Config->GetBoolDef("GenerateGFX", false);
  const IGXMLCollectionPtr attrs = Node->GetCollection("SeqAttribute");
  for (int32_t i = 0; i < attrs->Count(); ++i) {
    const IGXMLNodePtr a = attrs->Item(i);
    // Stored in lower case because IsAligned lowers the name it is asked about.
    FAttributes.push_back({LowerAscii(a->GetString("Id")), a->GetBoolDef("Aligned", false)});
  }
  CreatePack();

  const std::string bundle = GetBundleFileName();
  // What a write killed half-way (a crash, a power cut) left beside the
  // bundle and the folders' archives.
  fileio::RemoveStaleTemporaries(bundle);
  const IGXMLCollectionPtr dirs = Node->GetCollection("SeqDir");
  for (int32_t i = 0; i < dirs->Count(); ++i)
    fileio::RemoveStaleTemporaries(UGSeqPool::ArchiveName(UGSeqPool::ReadSeqDir(dirs->Item(i))));
  FDigest = SourceDigest(*Node);
  if (!ignoreBundle && fileio::FileExists(bundle)) {
    // Stands outside the try block: the abort exception derives from std::exception, so the
    // handler below would take it for an unreadable bundle and delete the file.
    UGResource::CheckAbort(Context);
    try {
      const std::string bytes = fileio::ReadExistingFile(bundle);
      size_t body = 0;
      if (BundleDigest(bytes, body) == FDigest) {
        // A Dynamic pool stops here with no sequences; LoadBundle fetches them later by name.
        if (!Dynamic) ReadBundle(std::string_view(bytes).substr(body), bundle, nullptr);
        return;
      }
      // Built from another definition of the pool or from other art (a
      // folder added, an archive replaced): built again.
      UGUtils::Log("TGSeqPool: bundle " + bundle + " is stale, rebuilding <" + Id + ">");
    } catch (const std::exception& e) {
      // A bundle cut short or spoilt would fail every later start: it goes,
      // and the pool is built again from its folders.
      UGUtils::Log("TGSeqPool: bundle " + bundle + " unreadable (" + e.what() + "), rebuilding <" + Id + ">");
    }
    // Reached for a stale bundle and for an unreadable one. A failed read may leave some sequences
    // loaded and no pack, so both are reset before the build. Removing the file also lets the
    // check after the build find none and save a new one.
    std::remove(bundle.c_str());
    ClearSequences();
    CreatePack();
  }
  BuildFromFolders(dirs, noCache);
  if (!noCache && !fileio::FileExists(bundle)) {
    // Masks saved by AutoMask add files to the folders. With the digest taken before the build,
    // the new bundle would look stale at the next start.
    FDigest = SourceDigest(*Node);  // with the masks the build may have saved
    try {
      SaveBundle(bundle);
    } catch (const fileio::FileError& e) {
      // The pool is complete in memory; the next start tries again.
      UGUtils::Log("TGSeqPool: bundle " + bundle + " not written (" + e.what() + ")");
    }
  }
}

TGSeqPool::TGSeqPool(const TGResContextRec& Context, TGPixelFormat Format, int32_t TextureWidth,
                     int32_t TextureHeight)
    : TGResource(Context), FFormat(Format), FTextureWidth(TextureWidth), FTextureHeight(TextureHeight) {
  ZV_ASSERT(Context.Device != nullptr);
  // Without a manager the pool counts as 32-bit. The format is used as passed, with no adjustment
  // to the depth.
  Is16Bit = Context.Manager && !Context.Manager->Is32Bit();
  CreatePack();
}

TGSeqPool::~TGSeqPool() {
  // The sprites were created in the pack, so the sequences owning them are destroyed first.
  ClearSequences();
  Pack.reset();
}

void TGSeqPool::CreatePack() {
  Pack = std::make_unique<TGTexturePack>(*Context.Device, FRenderTarget, FFormat, FTextureWidth,
                                         FTextureHeight, false, false);
}

void TGSeqPool::ClearSequences() {
  Sequences.clear();
}

void TGSeqPool::BuildFromFolders(const IGXMLCollectionPtr& Dirs, bool NoCache) {
  // Only a NoCache pool that writes no archives gives up here. Others are built even with Abort
  // set, which lets their bundle or archives be written.
  if (NoCache && !FGenerateGFX) UGResource::CheckAbort(Context);
  const int32_t n = Dirs->Count();
  for (int32_t i = 0; i < n; ++i) {
    const TGSeqDirRec dir = UGSeqPool::ReadSeqDir(Dirs->Item(i));
    // The percentage counts folders already finished: with four of them the calls report 0, 25, 50
    // and 75. With no folders the loop never runs, so n is not zero in the division.
    if (Context.OnProgress)
      Context.OnProgress(
          "First Time Initialization: Extracting \"" + dir.RootAsWritten + "/" + dir.PathAsWritten + "\"",
          int32_t(UGUtils::Round(double(i) * 100 / n)));
    LoadDir(dir);
  }
}

void TGSeqPool::LoadDir(const TGSeqDirRec& Dir) {
  // An archive is written only when both the folder's flag and the configuration's flag ask for
  // it.
  UGSeqPool::ReadDirImages(Dir, Dir.GenerateGFX && FGenerateGFX,
                           [&](TGSeqImageRec& Image) { AddImage(Dir, Image); });
}

bool TGSeqPool::IsAligned(const std::string& Name) const {
  const std::string lower = LowerAscii(Name);
  return std::any_of(FAttributes.begin(), FAttributes.end(),
                     [&](const TSeqAttribute& a) { return a.Aligned && a.Id == lower; });
}

void TGSeqPool::AddImage(const TGSeqDirRec& Dir, TGSeqImageRec& Image) {
  // Of the 16-bit formats, just these two, which have alpha bits, are dithered here.
  const bool dither = FFormat == TGPixelFormat::pfA4R4G4B4 || FFormat == TGPixelFormat::pfA1R5G5B5;
  std::shared_ptr<IGGraphicsFile> color = Image.Color, alpha = Image.Alpha;
  // An undithered copy is the image itself.
  if (!Dir.DontPack && dither) {
    color = std::make_shared<TGDitherFilter>(*Image.Color, true);
    if (alpha) alpha = std::make_shared<TGDitherFilter>(*Image.Alpha, true);
  }
  auto seq = std::make_unique<TGSequence>(Image.Name);
  const bool aligned = IsAligned(Image.Name);
  for (int32_t k = 0; k < color->FrameCount(); ++k) {
    const TGBitmap& frame = color->Frame(k);
    std::unique_ptr<TGSprite> sprite;
    if (Dir.DontPack) {
      // An unpacked sprite has a texture of its own, so a picture without alpha can use pfR5G6B5
      // and spend the alpha bits on colour. Packed sprites share the pack's format.
      const TGPixelFormat format = dither && !alpha ? TGPixelFormat::pfR5G6B5 : FFormat;
      sprite = TGSprite::Create(*Context.Device, frame.Width, frame.Height, format, true, false,
                                Context.Manager->NeedMips(Image.Name));
    } else {
      sprite = TGSprite::CreateInPack(*Pack, frame.Width, frame.Height, aligned);
      // OneMap demands that each frame is a single piece on page 0, so the first frame that is
      // split or lands on another page stops the build.
      if (Dir.OneMap && (sprite->FragmentCount() != 1 || sprite->Fragments[0].Page != 0))
        RaiseError("TGSeqPool.LoadDir",
                   "OneMap conditions failed (Sequence <" + Image.ColorPath + ">, sprite " +
                       UGUtils::IntToStr(k) + ", FragmentCount " +
                       UGUtils::IntToStr(sprite->FragmentCount()) + ", Zero fragment TextureMap id " +
                       UGUtils::IntToStr(sprite->FragmentCount() > 0 ? sprite->Fragments[0].Page : -1));
    }
    // An alpha image with fewer frames than the colour leaves the rest without one: with eight
    // colour frames and one alpha frame, frames 1 to 7 get a null pointer.
    const TGBitmap* alphaFrame = alpha && k < alpha->FrameCount() ? &alpha->Frame(k) : nullptr;
    sprite->LoadBitmaps(frame, alphaFrame, Dir.DontPack);
    seq->AddFrame(std::move(sprite));
  }
  AddSequence(std::move(seq));
}

void TGSeqPool::AddSequence(std::unique_ptr<TGSequence> Seq) {
  // Inserting after equal names keeps duplicates in the order they were added, and the lower_bound
  // in FindSeq then returns the earliest. Names must be in lower case already, because FindSeq
  // searches with a lower-case key.
  const auto at = std::upper_bound(Sequences.begin(), Sequences.end(), Seq->Name,
                                   [](const std::string& N, const auto& S) { return N < S->Name; });
  Sequences.insert(at, std::move(Seq));
}

TGSequence* TGSeqPool::FindSeq(const std::string& Name) const {
  // Names asked for are mostly lower case already: no copy for those.
  const bool lower = std::none_of(Name.begin(), Name.end(), [](char C) { return C >= 'A' && C <= 'Z'; });
  const std::string lowered = lower ? std::string() : LowerAscii(Name);
  const std::string& key = lower ? Name : lowered;
  const auto at = std::lower_bound(Sequences.begin(), Sequences.end(), key,
                                   [](const auto& S, const std::string& N) { return S->Name < N; });
  // lower_bound gives the first name not less than the key, which may be a different one, so
  // equality is tested as well.
  return at != Sequences.end() && (*at)->Name == key ? at->get() : nullptr;
}

std::string TGSeqPool::GetBundleFileName() const {
  // The depth is part of the name, so both bundles can exist side by side: Id "Main" gives
  // "_Main.16.bun" and "_Main.32.bun" in the cache folder.
  return UGUtils::CacheDir() + "_" + Id + (Is16Bit ? ".16" : ".32") + ".bun";
}

void TGSeqPool::LoadBundle(const std::string& FileName, const std::vector<std::string>* Names) {
  // Without a list of names there is nothing a Dynamic pool could choose to load.
  if (Dynamic && !Names) return;
  const std::string bytes = fileio::ReadExistingFile(FileName);
  size_t body = 0;
  // Called just to find where the body starts. The digest is not compared here, and a file without
  // a stamp is read from its first byte.
  BundleDigest(bytes, body);
  ReadBundle(std::string_view(bytes).substr(body), FileName, Names);
}

namespace {

// A bundle starts with a string of this prefix and the digest of what built it.
constexpr std::string_view kBundleStamp = "ZVBUN1:";

// FNV-1a, 64 bits, as 16 hexadecimal digits.
std::string Digest64(std::string_view S) {
  uint64_t h = 14695981039346656037ull;
  // The cast to an unsigned byte keeps characters above 127 from being sign-extended into the
  // upper bits. The product wraps modulo 2 to the 64, as the hash intends.
  for (const char c : S) h = (h ^ uint8_t(c)) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

void Describe(std::string& Out, const fileio::FolderEntry& E, const std::string& Name) {
  Out += Name + "|" + UGUtils::IntToStr(int64_t(E.Size)) + "|" + UGUtils::IntToStr(E.ModifiedSeconds) + "." +
         UGUtils::IntToStr(E.ModifiedNanoseconds) + "\n";
}

}  // namespace

std::string TGSeqPool::BundleDigest(std::string_view Bytes, size_t& BodyAt) {
  // Zero stays in place when there is no stamp, so the body then begins at the first byte.
  BodyAt = 0;
  valuestream::ValueReader reader(Bytes);
  // The tag is checked before reading, so data that starts with another kind of value is reported
  // as unstamped without attempting to read it as a string.
  if (reader.AtEnd() || reader.PeekTag() != valuestream::kString) return std::string();
  const std::string stamp = reader.ReadString();
  if (stamp.compare(0, kBundleStamp.size(), kBundleStamp) != 0) return std::string();
  BodyAt = reader.Position();
  return stamp.substr(kBundleStamp.size());
}

std::string TGSeqPool::SourceDigest(const IGXMLNode& Node) const {
  // What the pool reads of its element, as read, and the names, sizes and
  // times of what its folders give it: the files of each folder, or the
  // archive standing in for it. Never the contents: a warm start must not
  // read the art.
  std::string d = "pool|" + UGUtils::IntToStr(int32_t(FFormat)) + "|" + UGUtils::IntToStr(FTextureWidth) +
                  "|" + UGUtils::IntToStr(FTextureHeight) + "|" + (FRenderTarget ? "rt" : "") + "|" +
                  (FGenerateGFX ? "gfx" : "") + "\n";
  for (const TSeqAttribute& a : FAttributes) d += "attr|" + a.Id + "|" + (a.Aligned ? "1" : "0") + "\n";
  const IGXMLCollectionPtr dirs = Node.GetCollection("SeqDir");
  for (int32_t i = 0; i < dirs->Count(); ++i) {
    const TGSeqDirRec dir = UGSeqPool::ReadSeqDir(dirs->Item(i));
    d += "dir|" + dir.Root + "|" + dir.Path + "|" + (dir.AutoMask ? "m" : "") + (dir.DontPack ? "d" : "") +
         (dir.OneMap ? "o" : "") + "\n";
    const std::string folder = dir.Root + dir.Path;
    bool any = false;
    for (const fileio::FolderEntry& e : fileio::ListEntries(folder.empty() ? "." : folder))
      if (e.IsFile && e.Name[0] != '.') {
        Describe(d, e, e.Name);
        any = true;
      }
    // The archive counts only when the folder has no files, the same choice ReadDirImages makes.
    // While the folder has files, rewriting its archive does not make the bundle stale.
    if (any) continue;
    const std::string archive = UGSeqPool::ArchiveName(dir);
    const std::string archiveFolder = fileio::FolderOf(archive);
    // Without a slash find_last_of returns npos, and adding 1 wraps to 0, so the whole name is
    // kept.
    const std::string archiveFile = archive.substr(archive.find_last_of('/') + 1);
    // A missing archive adds nothing to the text, so its later arrival changes the digest.
    for (const fileio::FolderEntry& e :
         fileio::ListEntries(archive.find('/') == std::string::npos ? "." : archiveFolder))
      if (e.IsFile && e.Name == archiveFile) Describe(d, e, archive);
  }
  return Digest64(d);
}

void TGSeqPool::ReadBundle(std::string_view Bytes, const std::string& FileName,
                           const std::vector<std::string>* Names) {
  // Whatever was loaded before is destroyed, so pointers from an earlier FindSeq are invalid after
  // this call. If the stream raises while the pack is read, Pack stays null.
  ClearSequences();
  Pack.reset();
  valuestream::ValueReader reader(Bytes);
  Pack = TGTexturePack::CreateFromStream(*Context.Device, reader);
  // A sequence takes at least its name and its frame count.
  const int32_t count = reader.ReadCount(4);
  Sequences.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    // Unwanted sequences are read as well, since reading one is the way to reach the next. Names
    // filters only a Dynamic pool; any other pool takes all of them.
    std::unique_ptr<TGSequence> seq = TGSequence::CreateFromStream(*Context.Device, reader, Pack.get());
    if (Dynamic && Names && std::none_of(Names->begin(), Names->end(), [&](const std::string& N) {
          return SameText(N, seq->Name);
        }))
      continue;
    AddSequence(std::move(seq));
  }
  if (!reader.AtEnd())
    RaiseError("TGSeqPool.LoadBundle", "Bundle \"" + FileName + "\" has bytes after its last sequence");
}

void TGSeqPool::SaveBundle(const std::string& FileName) const {
  valuestream::ValueWriter writer;
  // The stamp, the pack, the count and the sequences are written in the order BundleDigest and
  // ReadBundle take them, and must change together with those.
  writer.WriteString(std::string(kBundleStamp) + FDigest);
  Pack->WriteToStream(writer);
  writer.WriteInteger(int32_t(Sequences.size()));
  for (const auto& seq : Sequences) seq->WriteToStream(writer);
  fileio::AtomicWriteFile(FileName, writer.Data());
  // Skipped when the write above raises, so maps are exported only along with a written bundle.
  if (ExportTextureMaps) Pack->ExportMaps(UGUtils::CacheDir() + Id);
}

TGPixelFormat TGSeqPool::StrToPixelFormat(const std::string& Text) {
  static const std::pair<const char*, TGPixelFormat> kNames[] = {
      {"A8R8G8B8", TGPixelFormat::pfA8R8G8B8}, {"A4R4G4B4", TGPixelFormat::pfA4R4G4B4},
      {"A1R5G5B5", TGPixelFormat::pfA1R5G5B5}, {"R5G6B5", TGPixelFormat::pfR5G6B5},
      {"X8R8G8B8", TGPixelFormat::pfX8R8G8B8},
  };
  // The comparison is exact, including case. The table has no entry for pfX1R5G5B5, so a pool
  // element cannot ask for it.
  for (const auto& [name, format] : kNames)
    if (Text == name) return format;
  RaiseError("TGSeqPool.StrToPixelFormat", "Invalid pixel format: \"" + Text + "\"");
}
