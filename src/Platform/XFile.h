// Our reader of DirectX .x model files: the text and the binary format
// ("xof 0302"/"0303", "txt " or "bin ", 32- or 64-bit floats), with the
// standard templates built in and template declarations of the file honoured
// for types we do not know. The compressed formats ("tzip", "bzip") are not
// read.
//
// A file is a list of top-level data objects. Each has a template type, an
// optional name and GUID, its data laid out as the template says, and its
// children: nested data objects and references to named objects ("{ Name }"),
// resolved against every named object of the file after the whole file is
// read.
//
// Data layout (little-endian, packed, in member order, arrays inline):
// WORD/SWORD 2 bytes, DWORD/SDWORD 4, FLOAT 4 (64-bit floats of the file
// are narrowed to 32 bits), DOUBLE 8, CHAR/UCHAR/BYTE 1; a string member
// (STRING, LPSTR, CSTRING, UNICODE) is a 32-bit index into the object's
// Strings(). DataReader walks such a block with bounds checks.
//
// Every parse error is an XFileError whose text names the file and the
// position: "line L, column C" for text, "byte offset N" for binary.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace xfile {

class XFileError : public std::runtime_error {
 public:
  explicit XFileError(const std::string& msg) : std::runtime_error(msg) {}
};

enum class PrimitiveType : uint8_t { Word, Dword, SWord, SDword, Float, Double, Char, UChar, Byte, String };

struct Template;

// One member of a template: a primitive or a nested template, possibly an
// array whose dimensions are constants or names of earlier DWORD/WORD
// members.
struct TemplateMember {
  std::string Name;
  bool IsPrimitive = true;
  PrimitiveType Primitive = PrimitiveType::Dword;
  const Template* Nested = nullptr;
  struct Dimension {
    uint32_t Constant = 0;
    int32_t MemberIndex = -1;  // index of the counting member, or -1 for a constant
  };
  std::vector<Dimension> Dimensions;  // empty: a single value
};

struct Template {
  enum class Restriction : uint8_t { Closed, Open, Restricted };
  std::string Name;
  std::string Guid;  // as written between < >, upper-case, may be empty
  std::vector<TemplateMember> Members;
  Restriction Children = Restriction::Closed;
  std::vector<std::string> AllowedChildren;  // for Restricted
  // Number of primitive values one instance holds at least (0: no data).
  uint32_t MinValues = 0;
  // Nesting depth of the members (1: primitives only).
  uint32_t Depth = 1;
};

class DataObject;

// A child of a data object: a nested object or a reference by name/GUID.
struct Child {
  std::unique_ptr<DataObject> Object;    // set for a nested data object
  std::string ReferenceName;             // for a reference: the name (may be empty)
  std::string ReferenceGuid;             // for a reference: the GUID (may be empty)
  const DataObject* Resolved = nullptr;  // the referenced object, or null when not found
  bool IsReference() const { return Object == nullptr; }
  // The data object this child stands for: the nested one, or the resolved
  // reference (null when it did not resolve).
  const DataObject* Target() const { return Object ? Object.get() : Resolved; }
};

class DataObject {
 public:
  const Template& Type() const { return *FType; }
  const std::string& TypeName() const { return FType->Name; }
  const std::string& Name() const { return FName; }
  const std::string& Guid() const { return FGuid; }
  std::span<const uint8_t> Data() const { return FData; }
  const std::vector<std::string>& Strings() const { return FStrings; }
  const std::vector<Child>& Children() const { return FChildren; }
  // Where the object starts in its file ("line 3, column 1" or "byte offset 16").
  const std::string& Position() const { return FPosition; }

  // The first nested or referenced child object of the given type, or null.
  const DataObject* FindChild(const std::string& typeName) const;

 private:
  friend class Parser;
  const Template* FType = nullptr;
  std::string FName, FGuid, FPosition;
  std::vector<uint8_t> FData;
  std::vector<std::string> FStrings;
  std::vector<Child> FChildren;
};

// A parsed file. Owns its objects and the templates the file declared.
class XFile {
 public:
  XFile();
  ~XFile();
  XFile(XFile&&) noexcept;
  XFile& operator=(XFile&&) noexcept;

  // Parses a whole file held in memory; fileName only names it in errors.
  static XFile Parse(std::span<const uint8_t> bytes, const std::string& fileName);
  // Reads and parses a file from disk; a missing or unreadable file is an
  // XFileError too.
  static XFile Load(const std::filesystem::path& path);

  const std::vector<std::unique_ptr<DataObject>>& Objects() const { return FObjects; }
  // The first object with that name anywhere in the file (depth first in file
  // order), or null; names compare exactly.
  const DataObject* FindObject(const std::string& name) const;
  bool IsBinary() const { return FBinary; }
  bool HasDoubleFloats() const { return FDoubles; }

 private:
  friend class Parser;
  std::vector<std::unique_ptr<Template>> FDeclared;
  std::vector<std::unique_ptr<DataObject>> FObjects;
  bool FBinary = false, FDoubles = false;
};

// The built-in standard template of that name, or null.
const Template* FindStandardTemplate(const std::string& name);

// Sequential, bounds-checked reading of a data object's data block. Reading
// past the end raises XFileError naming the object and its position.
class DataReader {
 public:
  explicit DataReader(const DataObject& object) : FObject(object), FData(object.Data()) {}
  uint16_t ReadWord();
  uint32_t ReadDword();
  float ReadFloat();
  double ReadDouble();
  uint8_t ReadByte();
  const std::string& ReadString();
  // Reads count floats into out (which must hold them).
  void ReadFloats(float* out, size_t count);
  size_t Remaining() const { return FData.size() - FPos; }
  size_t Offset() const { return FPos; }

  // A DWORD count that is checked against the bytes left: each counted item
  // needs at least bytesPerItem bytes.
  uint32_t ReadCount(size_t bytesPerItem);

 private:
  const uint8_t* Take(size_t n);
  // One little-endian value of the size of T.
  template <class T>
  T Read();
  [[noreturn]] void Fail(const std::string& what) const;
  const DataObject& FObject;
  std::span<const uint8_t> FData;
  size_t FPos = 0;
};

}  // namespace xfile
