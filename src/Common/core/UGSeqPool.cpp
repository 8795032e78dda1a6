#include "UGSeqPool.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "FileIO.h"
#include "UGUtils.h"

using UGUtils::RaiseError;

namespace {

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
  return FileName.substr(0, FileName.find('.'));
}

bool EndsWithA(const std::string& Base) {
  return Base.size() >= 2 && Base[Base.size() - 2] == '_' && (Base.back() == 'a' || Base.back() == 'A');
}

// An image file read from disk: the decoded file and its encoded bytes.
std::shared_ptr<IGGraphicsFile> LoadFromFolder(const std::string& Path, std::vector<uint8_t>& Encoded) {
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
  const size_t n = std::min(FData.size() - FPos, size_t(UGSeqPool::kRecordSize));
  std::string_view rec = FData.substr(FPos, n);
  FPos += n;
  return std::string(rec.substr(0, rec.find('\0')));
}

std::string_view TGGfxReader::ReadBytes(size_t Count, const std::string& ArchiveName) {
  if (Count > FData.size() - FPos)
    RaiseError("TGSeqPool.LoadDir",
               "Archive \"" + ArchiveName + "\" is truncated at byte " + UGUtils::IntToStr(int64_t(FPos)));
  std::string_view out = FData.substr(FPos, Count);
  FPos += Count;
  return out;
}

size_t TGGfxReader::ReadSize(const std::string& ArchiveName) {
  const std::string rec = ReadRecord();
  if (rec.empty() || rec.size() > 10 ||
      !std::all_of(rec.begin(), rec.end(), [](char c) { return c >= '0' && c <= '9'; }))
    RaiseError("TGSeqPool.LoadDir", "Archive \"" + ArchiveName + "\": bad size record \"" + rec + "\"");
  return size_t(std::stoull(rec));
}

void TGGfxWriter::WriteRecord(const std::string& Text) {
  if (Text.size() > size_t(UGSeqPool::kRecordSize))
    throw std::out_of_range("Range check error: record of " + std::to_string(Text.size()) + " characters");
  FData.append(Text);
  FData.append(size_t(UGSeqPool::kRecordSize) - Text.size(), '\0');
}

// ------------------------------------------------------------ folders

namespace UGSeqPool {

const char* const kEndOfArchive = "< THIS IS THE END OF A GFX FILE >";

std::string AddSlash(const std::string& S) {
  if (S.empty()) return S;
  std::string out = S;
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.back() != '/') out += '/';
  return out;
}

TGSeqDirRec ReadSeqDir(const IGXMLNodePtr& Node) {
  TGSeqDirRec d;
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
  std::replace(path.begin(), path.end(), '/', '-');
  if (!path.empty()) return Dir.Root + path.substr(0, path.size() - 1) + ".gfx";
  if (!Dir.Root.empty()) return Dir.Root.substr(0, Dir.Root.size() - 1) + ".gfx";
  return ".gfx";
}

std::vector<std::string> ScanFolder(const std::string& Folder) {
  std::vector<std::string> files;
  for (const fileio::FolderEntry& e : fileio::ListEntries(Folder.empty() ? "." : Folder))
    if (e.IsFile && !e.Name.empty() && e.Name[0] != '.') files.push_back(e.Name);
  return files;  // ListEntries sorts by name
}

std::string FindAlphaFile(const std::string& FileName, const std::vector<std::string>& Files) {
  const std::string base = BaseName(FileName);
  if (EndsWithA(base)) return FileName;
  const std::string mask = base + "_a.*";
  for (const std::string& f : Files)
    if (fileio::MaskMatches(mask, f) && TGGraphicsFile::IsGraphicsFile(f)) return f;
  return "";
}

std::string SequenceName(const std::string& Path, const std::string& FileName) {
  const std::string s = LowerAscii(Path + FileName);
  const size_t dot = s.find('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

void ReadDirImages(const TGSeqDirRec& Dir, bool WriteArchive, const TGSeqImageSink& Sink) {
  const std::string folder = Dir.Root + Dir.Path;
  const std::string archive = ArchiveName(Dir);
  const std::vector<std::string> files = ScanFolder(folder);
  if (files.empty()) {
    if (auto bytes = fileio::ReadWholeFile(archive)) ReadArchiveImages(*bytes, Dir, archive, Sink);
    return;
  }
  TGGfxWriter out;
  for (const std::string& name : files) {
    const std::string colorPath = folder + name;
    const std::string alphaFile = FindAlphaFile(name, files);
    const std::string alphaPath = alphaFile.empty() ? "" : folder + alphaFile;
    out.WriteRecord(colorPath);
    out.WriteRecord(alphaPath);
    if (!TGGraphicsFile::IsGraphicsFile(colorPath) || SameText(alphaPath, colorPath)) continue;

    TGSeqImageRec img;
    img.ColorPath = colorPath;
    std::vector<uint8_t> encoded;
    img.Color = LoadFromFolder(colorPath, encoded);
    out.WriteRecord(UGUtils::IntToStr(int64_t(encoded.size())));
    out.WriteBytes(encoded);
    img.Alpha = img.Color->Alpha();
    if (!img.Alpha && !alphaPath.empty()) {
      img.Alpha = LoadFromFolder(alphaPath, encoded);
      out.WriteRecord(UGUtils::IntToStr(int64_t(encoded.size())));
      out.WriteBytes(encoded);
    } else if (!img.Alpha && Dir.AutoMask) {
      img.Alpha = MakeMask(*img.Color, folder, name, true);
    }
    img.Name = SequenceName(Dir.Path, name);
    out.WriteRecord(img.Name);
    Sink(img);
  }
  out.WriteRecord(kEndOfArchive);
  if (WriteArchive) fileio::AtomicWriteFile(archive, out.Data());
}

void ReadArchiveImages(std::string_view Bytes, const TGSeqDirRec& Dir, const std::string& ArchiveName,
                       const TGSeqImageSink& Sink) {
  TGGfxReader in(Bytes);
  size_t last = size_t(-1);
  for (;;) {
    const size_t at = in.Position();
    const std::string colorPath = in.ReadRecord();
    if (colorPath.size() < 3 || colorPath.compare(0, 3, "gfx") != 0 || colorPath == kEndOfArchive ||
        at == last)
      break;
    last = at;
    const std::string alphaPath = in.ReadRecord();
    if (!TGGraphicsFile::IsGraphicsFile(colorPath) || SameText(alphaPath, colorPath)) continue;

    TGSeqImageRec img;
    img.ColorPath = colorPath;
    img.Color = DecodeFromArchive(colorPath, in.ReadBytes(in.ReadSize(ArchiveName), ArchiveName));
    img.Alpha = img.Color->Alpha();
    if (!img.Alpha && !alphaPath.empty()) {
      if (!TGGraphicsFile::IsGraphicsFile(alphaPath))
        RaiseError("TGSeqPool.LoadDir",
                   "Archive \"" + ArchiveName + "\": alpha \"" + alphaPath + "\" is no image");
      img.Alpha = DecodeFromArchive(alphaPath, in.ReadBytes(in.ReadSize(ArchiveName), ArchiveName));
    } else if (!img.Alpha && Dir.AutoMask) {
      img.Alpha = MakeMask(*img.Color, "", "", false);
    }
    img.Name = in.ReadRecord();
    Sink(img);
  }
}

}  // namespace UGSeqPool
