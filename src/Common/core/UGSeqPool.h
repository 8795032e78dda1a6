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
