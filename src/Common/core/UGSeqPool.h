// Sequence pools: the resource that owns a set of image sequences and the
// texture pack they live in. A pool reads its image folders (or the ".gfx"
// archives that stand in for them) once, cuts every frame into the pack and
// keeps the result as a ".bun" bundle in the per-user cache folder, which
// later runs read instead.
//
// This header also holds the folder side of a pool: the "SeqDir" folders,
// their scans and the ".gfx" archive, which turn a folder into a list of
// decoded images with their alpha images and sequence names.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UGGraphicsFile.h"
#include "UGResource.h"
#include "UGSprite.h"
#include "UGTexturePack.h"

// One image folder of a pool ("SeqDir").
struct TGSeqDirRec {
  std::string Root;  // with its trailing "/", or empty
  std::string Path;  // likewise
  std::string RootAsWritten, PathAsWritten;
  bool AutoMask = false;
  bool GenerateGFX = true;
  bool DontPack = false;
  bool OneMap = false;
};

// One image of a folder, decoded: the frames, the alpha image (or null) and
// the sequence name.
struct TGSeqImageRec {
  std::string ColorPath;
  std::string Name;
  std::shared_ptr<IGGraphicsFile> Color;
  std::shared_ptr<IGGraphicsFile> Alpha;
};

using TGSeqImageSink = std::function<void(TGSeqImageRec& Image)>;

// The records of a ".gfx" archive: 256 bytes each, the text and zero bytes.
class TGGfxReader {
 public:
  explicit TGGfxReader(std::string_view Bytes) : FData(Bytes) {}
  // The bytes before the first zero byte of the next record; at the end of
  // the data what is left of it (nothing at all: "").
  std::string ReadRecord();
  // Count bytes; fewer left raises the truncated-archive error.
  std::string_view ReadBytes(size_t Count, const std::string& ArchiveName);
  // A decimal size record; anything else raises.
  size_t ReadSize(const std::string& ArchiveName);
  size_t Position() const { return FPos; }

 private:
  std::string_view FData;
  size_t FPos = 0;
};

class TGGfxWriter {
 public:
  // Texts longer than a record raise std::out_of_range.
  void WriteRecord(const std::string& Text);
  void WriteBytes(const std::vector<uint8_t>& Bytes) { FData.append(Bytes.begin(), Bytes.end()); }
  const std::string& Data() const { return FData; }

 private:
  std::string FData;
};

namespace UGSeqPool {

constexpr int32_t kRecordSize = 256;
extern const char* const kEndOfArchive;

// S with "\" as "/" and a "/" added unless it ends with one; empty stays
// empty (a folder with no Root is relative, never the file-system root).
std::string AddSlash(const std::string& S);
TGSeqDirRec ReadSeqDir(const IGXMLNodePtr& Node);
// Root + Path with the Path's "/" turned into "-" and the trailing one
// dropped, + ".gfx" (gfx/ and menu/icons/ give gfx/menu-icons.gfx; gfx/
// alone gives gfx.gfx).
std::string ArchiveName(const TGSeqDirRec& Dir);
// The files of Folder (no folders, no dot-files), sorted by name.
std::vector<std::string> ScanFolder(const std::string& Folder);
// The alpha partner of FileName among Files (a file named like it with "_a"
// after its base name, found without regard to case, that is an image):
// FileName itself when its own base name ends in "_a"; "" for none.
std::string FindAlphaFile(const std::string& FileName, const std::vector<std::string>& Files);
// The sequence name of FileName in the folder Path: Path + FileName in
// lower case, cut at the first point.
std::string SequenceName(const std::string& Path, const std::string& FileName);

// Reads the images of one folder: from the folder when it holds any file,
// else from its archive when that exists, else none. Working from the
// folder, the archive is written (to a temporary file renamed into place)
// when WriteArchive is set. Each image goes to Sink in folder order.
void ReadDirImages(const TGSeqDirRec& Dir, bool WriteArchive, const TGSeqImageSink& Sink);
// The images of the archive bytes (ArchiveName for error texts).
void ReadArchiveImages(std::string_view Bytes, const TGSeqDirRec& Dir, const std::string& ArchiveName,
                       const TGSeqImageSink& Sink);

}  // namespace UGSeqPool

// The "SeqPool" resource: its sequences, sorted by name (equal names stay in
// the order they were added, and the first of them is the one found), and
// the pack they share.
class TGSeqPool : public TGResource {
 public:
  static const TGResourceClass Class;
  const TGResourceClass& ClassType() const override { return Class; }

  // Loads the bundle when there is one built from the same definition and
  // art, else builds the pool from its folders and saves the bundle (a
  // bundle that cannot be written is logged; the pool is complete in
  // memory). A bundle that cannot be read, or a stale one, is deleted and
  // the pool built again from its folders.
  TGSeqPool(const TGResContextRec& Context, const IGXMLNodePtr& Node);
  // An empty pool made in code (no element, empty Id), its pack in Format.
  TGSeqPool(const TGResContextRec& Context, TGPixelFormat Format, int32_t TextureWidth = 0,
            int32_t TextureHeight = 0);
  ~TGSeqPool() override;

  // Inserts Seq after every sequence of an equal name.
  void AddSequence(std::unique_ptr<TGSequence> Seq);
  // The sequence named Name in lower case, or null.
  TGSequence* FindSeq(const std::string& Name) const;
  std::string GetBundleFileName() const;
  // Replaces the pack and the sequences by the bundle's; a Dynamic pool
  // keeps only the sequences in Names and reads nothing without Names.
  void LoadBundle(const std::string& FileName, const std::vector<std::string>* Names = nullptr);
  // LoadBundle's reading of the bundle's bytes (FileName for error texts);
  // bytes that are no bundle raise TMyException or the stream's error.
  void ReadBundle(std::string_view Bytes, const std::string& FileName, const std::vector<std::string>* Names);
  // Writes the bundle (to a temporary file renamed into place), then the
  // page bitmaps when ExportTextureMaps is set.
  void SaveBundle(const std::string& FileName) const;
  // A bundle file starts with the digest of what built the pool (its
  // element and the names, sizes and times of the files and archives its
  // folders read); a pool whose digest differs is built again. The digest
  // of Bytes ("" for none) and where the bundle proper starts.
  static std::string BundleDigest(std::string_view Bytes, size_t& BodyAt);
  static TGPixelFormat StrToPixelFormat(const std::string& Text);

  int32_t SeqCount() const { return int32_t(Sequences.size()); }

  std::vector<std::unique_ptr<TGSequence>> Sequences;
  std::unique_ptr<TGTexturePack> Pack;
  bool Is16Bit = false;
  bool ExportTextureMaps = false;
  bool Dynamic = false;

 private:
  struct TSeqAttribute {
    std::string Id;
    bool Aligned = false;
  };
  void CreatePack();
  void BuildFromFolders(const IGXMLCollectionPtr& Dirs, bool NoCache);
  void LoadDir(const TGSeqDirRec& Dir);
  void AddImage(const TGSeqDirRec& Dir, TGSeqImageRec& Image);
  bool IsAligned(const std::string& Name) const;
  void ClearSequences();

  bool FRenderTarget = false;
  TGPixelFormat FFormat{};
  int32_t FTextureWidth = 0, FTextureHeight = 0;
  std::string SourceDigest(const IGXMLNode& Node) const;

  bool FGenerateGFX = false;  // the configuration root's switch
  std::string FDigest;        // of what built the pool (SourceDigest)
  std::vector<TSeqAttribute> FAttributes;
};
