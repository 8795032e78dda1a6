/*
 * Reads .x files, text or binary, into a tree of typed data objects and offers a cursor over each
 * object's packed values. XFile::Parse checks the 16-byte header, Lexer turns the rest into one
 * kind of token stream for both encodings, and Parser walks it with a single token of lookahead.
 * Templates drive how values are read, so one must be declared before an object or another
 * template uses it; the standard ones are parsed once from built-in text and shared. References
 * between objects are linked last, so they may point forward.
 */
#include "XFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>

namespace xfile {
namespace {

// The standard templates of the format (retained mode, skinning and
// animation), declared in the file syntax and read once by our own parser.
constexpr const char* kStandardTemplates = R"(xof 0303txt 0032
template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Quaternion { <10DD46A3-775B-11CF-8F52-0040333594A3> FLOAT s; Vector v; }
template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11CF-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11CF-8F52-0040333594A3> DWORD truefalse; }
template Boolean2d { <4885AE63-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power;
  ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433> DWORD nFaceVertexIndices;
  array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11CF-8F52-0040333594A3> DWORD nFaceWrapValues;
  array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11CF-8F52-0040333594A3> DWORD nTextureCoords;
  array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11CF-8F52-0040333594A3> DWORD nMaterials; DWORD nFaceIndexes;
  array DWORD faceIndexes[nFaceIndexes]; [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11CF-8F52-0040333594A3> DWORD nNormals; array Vector normals[nNormals];
  DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11CF-8F52-0040333594A3> DWORD nVertexColors;
  array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices];
  DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11CF-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11CF-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11CF-8F52-0040333594A3> DWORD keyType; DWORD nKeys;
  array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11CF-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11CF-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11CF-AB39-0020AF71E433> [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>] }
template AnimTicksPerSecond { <9E415A43-7BA6-4A73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
template InlineData { <3A23EEA0-94B1-11D0-AB39-0020AF71E433> [BINARY] }
template Url { <3A23EEA1-94B1-11D0-AB39-0020AF71E433> DWORD nUrls; array STRING urls[nUrls]; }
template ProgressiveMesh { <8A63C360-997D-11D0-941C-0080C80CFA7B> [Url, InlineData] }
template Guid { <A42790E0-7810-11CF-8F52-0040333594A3> DWORD data1; WORD data2; WORD data3; array UCHAR data4[8]; }
template StringProperty { <7F0F21E0-BFE1-11D1-82C0-00A0C9697271> STRING key; STRING value; }
template PropertyBag { <7F0F21E1-BFE1-11D1-82C0-00A0C9697271> [StringProperty] }
template ExternalVisual { <98116AA0-BDBA-11D1-82C0-00A0C9697271> Guid guidExternalVisual; [...] }
template RightHanded { <7F5D5EA0-D53A-11D1-82C0-00A0C9697271> DWORD bRightHanded; }
template XSkinMeshHeader { <3CF169CE-FF7C-44AB-93C0-F78F62D172E2> WORD nMaxSkinWeightsPerVertex;
  WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3> DWORD nIndices;
  DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING transformNodeName; DWORD nWeights;
  array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template FVFData { <B6E70A0E-8EF9-4E83-94AD-ECC8B0C04897> DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template VertexElement { <F752461C-1E23-48F6-B9F8-8350850F336F> DWORD Type; DWORD Method; DWORD Usage;
  DWORD UsageIndex; }
template DeclData { <BF22E553-292C-4781-9FEA-62BD554BDD93> DWORD nElements; array VertexElement Elements[nElements];
  DWORD nDWords; array DWORD data[nDWords]; }
template EffectInstance { <E331F7E4-0559-4CC2-8E99-1CEC1657928F> STRING EffectFilename; [...] }
template EffectParamFloats { <3014B9A0-62F5-478C-9B86-E4AC9F4E418B> STRING ParamName; DWORD nFloats;
  array FLOAT Floats[nFloats]; }
template EffectParamString { <1DBC4C88-94C1-46EE-9076-2C28818C9481> STRING ParamName; STRING Value; }
template EffectParamDWord { <E13963BC-AE51-4C5D-B00F-CFA3A9D97CE5> STRING ParamName; DWORD Value; }
)";

// Bounds the recursion of ParseObject, and with it the later walks over the finished tree (Index,
// Resolve, FindIn). Top-level objects have depth 0, so depths 0 to 255 are accepted.
constexpr size_t kMaxObjectDepth = 256;
// Bounds how deep ReadMembers can recurse through nested member types within a single object.
constexpr size_t kMaxTemplateDepth = 32;

// Keywords and type names have no kind of their own: they arrive as Name and the parser compares
// their text. LAngle and RAngle come only from binary input, because the text lexer consumes a
// whole <...> as one Guid.
enum class Tok : uint8_t {
  End,
  Name,
  String,
  Integer,
  Float,
  Guid,
  LBrace,
  RBrace,
  LBracket,
  RBracket,
  LParen,
  RParen,
  LAngle,
  RAngle,
  Dot,
  Comma,
  Semicolon
};

struct Token {
  Tok Kind = Tok::End;
  std::string Text;     // name, string or GUID text
  int64_t Int = 0;      // integer value
  double Real = 0;      // float value (also set for integers)
  uint32_t Line = 0;    // text: line; binary: unused
  // Text columns count bytes from 1, so a tab is one column.
  uint32_t Column = 0;  // text: column; binary: byte offset
};

// Wording for error messages only; Parser::Describe falls back to it for tokens that have no text
// worth quoting.
const char* TokName(Tok k) {
  switch (k) {
    case Tok::End:
      return "end of file";
    case Tok::Name:
      return "name";
    case Tok::String:
      return "string";
    case Tok::Integer:
      return "integer";
    case Tok::Float:
      return "float";
    case Tok::Guid:
      return "GUID";
    case Tok::LBrace:
      return "'{'";
    case Tok::RBrace:
      return "'}'";
    case Tok::LBracket:
      return "'['";
    case Tok::RBracket:
      return "']'";
    case Tok::LParen:
      return "'('";
    case Tok::RParen:
      return "')'";
    case Tok::LAngle:
      return "'<'";
    case Tok::RAngle:
      return "'>'";
    case Tok::Dot:
      return "'.'";
    case Tok::Comma:
      return "','";
    case Tok::Semicolon:
      return "';'";
  }
  return "token";
}

// Bytes from 0x80 up count as letters, so names in UTF-8 or a national code page pass through byte
// for byte. The parameter is unsigned because a signed char would make that comparison fail.
bool IsNameStart(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
// After the first character a name may also hold digits, '-' and '.', so "Bip01-L.Hand" is one
// token and not a name, a number and a dot.
bool IsNameChar(uint8_t c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// GUIDs are compared as plain strings, so text input is brought to the same capitals that ReadGuid
// prints for binary input.
std::string UpperGuid(std::string g) {
  for (char& c : g)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return g;
}

// Splits the body of a file (after the 16-byte header) into tokens.
class Lexer {
 public:
  // Keeps only a view of the bytes, so the buffer must outlive the lexer. Tokens copy their text,
  // which is why nothing built from them depends on the buffer.
  Lexer(std::span<const uint8_t> bytes, bool binary, bool doubles, const std::string& fileName)
      : FBytes(bytes), FBinary(binary), FDoubles(doubles), FFile(fileName) {}

  // Fills the one-token buffer if it is empty. The reference points at that buffer: Next() moves
  // its content out, so a caller must finish with the reference, or copy what it needs, before
  // consuming the token. At the end of input this yields End again on each call, so parse loops
  // that wait for a closing brace meet an unexpected token and fail instead of spinning.
  const Token& Peek() {
    if (!FHasPeek) {
      FPeek = FBinary ? NextBinary() : NextText();
      FHasPeek = true;
    }
    return FPeek;
  }
  Token Next() {
    Peek();
    FHasPeek = false;
    // The moved-from buffer is never read again, since clearing FHasPeek makes the next Peek()
    // overwrite it.
    return std::move(FPeek);
  }

  std::string Where(const Token& t) const {
    if (FBinary) return "byte offset " + std::to_string(t.Column);
    return "line " + std::to_string(t.Line) + ", column " + std::to_string(t.Column);
  }
  [[noreturn]] void Fail(const Token& at, const std::string& msg) const {
    throw XFileError(FFile + ": " + Where(at) + ": " + msg);
  }
  const std::string& FileName() const { return FFile; }

 private:
  // ---- text ----
  void Advance() {
    if (FBytes[FPos] == '\n') {
      ++FLine;
      FCol = 1;
    } else {
      ++FCol;
    }
    ++FPos;
  }
  void SkipBlanksAndComments() {
    while (FPos < FBytes.size()) {
      const uint8_t c = FBytes[FPos];
      // A zero byte counts as blank, so padding between or after tokens is skipped.
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0) {
        // The newline ending a comment is left for the outer loop, where Advance() counts the
        // line. A '#' inside a number such as 1.#INF00 never gets here, because Number() consumes
        // it.
        Advance();
      } else if (c == '#' || (c == '/' && FPos + 1 < FBytes.size() && FBytes[FPos + 1] == '/')) {
        while (FPos < FBytes.size() && FBytes[FPos] != '\n') Advance();
      } else {
        break;
      }
    }
  }
  Token NextText() {
    SkipBlanksAndComments();
    Token t;
    // The position is taken after the blanks, so messages point at the token itself.
    t.Line = FLine;
    t.Column = FCol;
    if (FPos >= FBytes.size()) return t;
    const uint8_t c = FBytes[FPos];
    const size_t start = FPos;
    auto single = [&](Tok k) {
      Advance();
      t.Kind = k;
      return t;
    };
    switch (c) {
      case '{':
        return single(Tok::LBrace);
      case '}':
        return single(Tok::RBrace);
      case '[':
        return single(Tok::LBracket);
      case ']':
        return single(Tok::RBracket);
      case '(':
        return single(Tok::LParen);
      case ')':
        return single(Tok::RParen);
      case ',':
        return single(Tok::Comma);
      case ';':
        return single(Tok::Semicolon);
      default:
        break;
    }
    // There are no escape sequences: everything up to the next quote is taken as it stands, line
    // breaks and backslashes included, so a path like "tex\wood.bmp" keeps its single backslash.
    if (c == '"') {
      Advance();
      while (FPos < FBytes.size() && FBytes[FPos] != '"') Advance();
      if (FPos >= FBytes.size()) Fail(t, "unterminated string");
      t.Text.assign(reinterpret_cast<const char*>(FBytes.data()) + start + 1, FPos - start - 1);
      Advance();
      t.Kind = Tok::String;
      return t;
    }
    if (c == '<') {
      // The search for '>' gives up 64 bytes after the '<', so a stray '<' is reported where it
      // stands and does not swallow the rest of the file.
      Advance();
      while (FPos < FBytes.size() && FBytes[FPos] != '>' && FPos - start < 64) Advance();
      if (FPos >= FBytes.size() || FBytes[FPos] != '>') Fail(t, "unterminated GUID");
      std::string g(reinterpret_cast<const char*>(FBytes.data()) + start + 1, FPos - start - 1);
      Advance();
      // Blanks inside the brackets are dropped, so "< 3D82... >" and "<3D82...>" give the same
      // key.
      std::string trimmed;
      for (char ch : g)
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') trimmed += ch;
      t.Text = UpperGuid(trimmed);
      t.Kind = Tok::Guid;
      return t;
    }
    // A dot begins a number only when a digit follows. ".5" is therefore a Float, while "..." in
    // an open restriction becomes three Dot tokens.
    const bool dotDigit = c == '.' && FPos + 1 < FBytes.size() && IsDigit(FBytes[FPos + 1]);
    if (IsDigit(c) || c == '-' || c == '+' || dotDigit) return Number(t);
    if (c == '.') return single(Tok::Dot);
    if (IsNameStart(c)) {
      while (FPos < FBytes.size() && IsNameChar(FBytes[FPos])) Advance();
      t.Text.assign(reinterpret_cast<const char*>(FBytes.data()) + start, FPos - start);
      t.Kind = Tok::Name;
      return t;
    }
    Fail(t, "unexpected character '" + std::string(1, static_cast<char>(c)) + "'");
  }
  // Scans sign, digits, fraction and exponent by hand, then lets from_chars convert the exact
  // slice. The result is an Integer, a Float, or a Name when letters follow leading digits.
  Token Number(Token& t) {
    const size_t start = FPos;
    bool isFloat = false;
    if (FBytes[FPos] == '-' || FBytes[FPos] == '+') Advance();
    while (FPos < FBytes.size() && IsDigit(FBytes[FPos])) Advance();
    if (FPos < FBytes.size() && FBytes[FPos] == '.') {
      isFloat = true;
      Advance();
      while (FPos < FBytes.size() && IsDigit(FBytes[FPos])) Advance();
    }
    bool special = false;
    if (FPos < FBytes.size() && FBytes[FPos] == '#') {
      // Values like 1.#QNAN0 or -1.#INF00 that some exporters print.
      special = true;
      Advance();
      while (FPos < FBytes.size() && (IsNameStart(FBytes[FPos]) || IsDigit(FBytes[FPos]))) Advance();
    } else if (FPos < FBytes.size() && (FBytes[FPos] == 'e' || FBytes[FPos] == 'E')) {
      // An 'e' belongs to the number only if an exponent follows. For "2eyes" the scan steps over
      // the 'e', finds 'y', and returns to the 'e', so the code below can take the whole word as a
      // name. FLine needs no saving, since only an 'e' and a sign can have been passed.
      const size_t save = FPos;
      const uint32_t saveCol = FCol;
      Advance();
      if (FPos < FBytes.size() && (FBytes[FPos] == '-' || FBytes[FPos] == '+')) Advance();
      if (FPos < FBytes.size() && IsDigit(FBytes[FPos])) {
        isFloat = true;
        while (FPos < FBytes.size() && IsDigit(FBytes[FPos])) Advance();
      } else {
        FPos = save;
        FCol = saveCol;
      }
    }
    if (!special && !isFloat && FPos < FBytes.size() && IsNameStart(FBytes[FPos]) && IsDigit(FBytes[start])) {
      // A name that starts with digits ("1stBone").
      while (FPos < FBytes.size() && IsNameChar(FBytes[FPos])) Advance();
      t.Text.assign(reinterpret_cast<const char*>(FBytes.data()) + start, FPos - start);
      t.Kind = Tok::Name;
      return t;
    }
    std::string text(reinterpret_cast<const char*>(FBytes.data()) + start, FPos - start);
    if (special) {
      // Anything after '#' that does not contain INF, such as QNAN or IND, becomes a quiet NaN;
      // "-1.#INF00" becomes negative infinity.
      const bool inf = text.find("INF") != std::string::npos;
      t.Kind = Tok::Float;
      t.Real = inf ? (text[0] == '-' ? -HUGE_VAL : HUGE_VAL) : std::numeric_limits<double>::quiet_NaN();
      return t;
    }
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars accepts a leading '-' but not a '+'.
    if (*b == '+') ++b;
    // Catches a bare sign or dot. "+" is empty after the step above, while "-" still has its one
    // character.
    if (b == e || (b + 1 == e && (*b == '-' || *b == '.'))) Fail(t, "malformed number \"" + text + "\"");
    if (!isFloat) {
      int64_t v = 0;
      auto r = std::from_chars(b, e, v);
      if (r.ec == std::errc() && r.ptr == e) {
        t.Kind = Tok::Integer;
        t.Int = v;
        t.Real = static_cast<double>(v);
        return t;
      }
      // A whole number too large for int64_t falls through and is read as a Float. It can still
      // fill a FLOAT or DOUBLE member, but an integer member will refuse it.
      if (r.ec != std::errc::result_out_of_range) Fail(t, "malformed number \"" + text + "\"");
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    if (r.ptr != e || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
      Fail(t, "malformed number \"" + text + "\"");
    t.Kind = Tok::Float;
    t.Real = d;
    return t;
  }

  // ---- binary ----
  const uint8_t* Need(size_t n, const Token& at) {
    if (FBytes.size() - FPos < n) Fail(at, "unexpected end of file inside a token");
    const uint8_t* p = FBytes.data() + FPos;
    FPos += n;
    return p;
  }
  uint32_t U32(const Token& at) {
    uint32_t v;
    // Copied with memcpy because nothing in the stream is aligned: a 2-byte id in front is enough
    // to put the value off a 4-byte boundary.
    std::memcpy(&v, Need(4, at), 4);
    return v;
  }
  // The next token of a binary file: the next value of an open list, else
  // the token its id names.
  Token NextBinary() {
    Token t;
    // Adds back the 16 header bytes that were cut off, so the offset matches the whole file.
    t.Column = static_cast<uint32_t>(FPos + 16);
    // An open list comes before everything else: its values have no ids of their own, so reading
    // an id here would take a value's bytes for one.
    if (FListLeft > 0) {
      ReadListValue(t);
      return t;
    }
    if (FPos >= FBytes.size()) return t;
    uint16_t id;
    std::memcpy(&id, Need(2, t), 2);
    if (id == 6 || id == 7) {
      // The list's values follow as tokens of their own.
      OpenList(id, t);
      // Goes round again for the first value. An empty list leaves FListLeft at 0, so the call
      // returns whatever token follows the list.
      return NextBinary();
    }
    ReadToken(id, t);
    return t;
  }
  // Call only while FListLeft is above 0, because the decrement would wrap. Each value becomes an
  // ordinary Integer or Float token, so the parser cannot tell a list from single values.
  void ReadListValue(Token& t) {
    --FListLeft;
    if (!FListFloat) {
      ReadInteger(t);
      return;
    }
    t.Kind = Tok::Float;
    // Float lists are the only place where the header's float size matters; text numbers are held
    // as double in either case.
    if (FDoubles) {
      double d;
      std::memcpy(&d, Need(8, t), 8);
      t.Real = d;
    } else {
      float f;
      std::memcpy(&f, Need(4, t), 4);
      t.Real = f;
    }
  }
  // An integer list (6) or a float list (7): its length, checked against
  // the bytes left.
  void OpenList(uint16_t id, const Token& t) {
    const uint32_t n = U32(t);
    const size_t each = id == 7 && FDoubles ? 8 : 4;
    // Dividing the bytes left, instead of multiplying n, cannot overflow. With 40 bytes left and
    // 8-byte values, at most 5 are accepted.
    if (n > (FBytes.size() - FPos) / each) Fail(t, "list longer than the file");
    FListLeft = n;
    FListFloat = id == 7;
  }
  void ReadToken(uint16_t id, Token& t) {
    switch (id) {
      case 1:
      case 2:
        ReadNameOrString(id, t);
        return;
      case 3:
        ReadInteger(t);
        return;
      case 5:
        ReadGuid(t);
        return;
      default:
        break;
    }
    if (const Tok* p = Punctuation(id)) {
      t.Kind = *p;
      return;
    }
    // Keywords become Name tokens, so the parser's text comparisons serve both encodings.
    if (const char* k = Keyword(id)) {
      t.Kind = Tok::Name;
      t.Text = k;
      return;
    }
    Fail(t, "unknown binary token " + std::to_string(id));
  }
  void ReadInteger(Token& t) {
    t.Kind = Tok::Integer;
    // Binary integers are read as unsigned, so the bytes of -1 arrive as 4294967295. ReadPrimitive
    // accepts that for 4-byte members, whose stored bytes come out the same.
    t.Int = U32(t);
    t.Real = static_cast<double>(t.Int);
  }
  // A name (1) or a string (2), which carries its own terminator token.
  void ReadNameOrString(uint16_t id, Token& t) {
    const uint32_t n = U32(t);
    const uint8_t* p = Need(n, t);
    t.Text.assign(reinterpret_cast<const char*>(p), n);
    t.Kind = id == 1 ? Tok::Name : Tok::String;
    if (id == 2) {
      uint16_t term;
      std::memcpy(&term, Need(2, t), 2);
      // The terminator is a comma (19) or a semicolon (20). It is consumed here, so the parser
      // never sees it.
      if (term != 19 && term != 20) Fail(t, "string without its terminator");
    }
  }
  // 16 bytes, written as the text form writes them, in capitals.
  void ReadGuid(Token& t) {
    // The first three fields are integers and the last eight bytes are printed in order. On a
    // little-endian host the leading bytes 43 AB 82 3D print as 3D82AB43. The text is 36
    // characters, which fits the buffer with its terminating zero.
    const uint8_t* p = Need(16, t);
    uint32_t d1;
    uint16_t d2, d3;
    std::memcpy(&d1, p, 4);
    std::memcpy(&d2, p + 4, 2);
    std::memcpy(&d3, p + 6, 2);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", d1, d2, d3, p[8], p[9],
                  p[10], p[11], p[12], p[13], p[14], p[15]);
    t.Kind = Tok::Guid;
    t.Text = buf;
  }
  // The one-token punctuation of ids 10 to 20, or nullptr.
  static const Tok* Punctuation(uint16_t id) {
    // Indexed by id - 10, so the order is that of the binary ids and differs from the order of
    // Tok: parentheses come before square brackets here. Id 10 is '{' and id 20 is ';'.
    static constexpr Tok kMarks[] = {Tok::LBrace,   Tok::RBrace,   Tok::LParen,   Tok::RParen,
                                     Tok::LBracket, Tok::RBracket, Tok::LAngle,   Tok::RAngle,
                                     Tok::Dot,      Tok::Comma,    Tok::Semicolon};
    return id >= 10 && id < 10 + std::size(kMarks) ? &kMarks[id - 10] : nullptr;
  }
  // The keyword of id 31 or of ids 40 to 52, or nullptr.
  static const char* Keyword(uint16_t id) {
    // Indexed by id - 40: 40 is WORD, 41 is DWORD and 52 is array. Inserting an entry anywhere but
    // at the end would shift all later ids.
    static constexpr const char* kTypes[] = {"WORD",    "DWORD",   "FLOAT",  "DOUBLE", "CHAR",
                                             "UCHAR",   "SWORD",   "SDWORD", "VOID",   "LPSTR",
                                             "UNICODE", "CSTRING", "array"};
    if (id == 31) return "template";
    return id >= 40 && id < 40 + std::size(kTypes) ? kTypes[id - 40] : nullptr;
  }

  // FPos counts from the end of the header and stays at or below FBytes.size().
  std::span<const uint8_t> FBytes;
  bool FBinary, FDoubles;
  std::string FFile;
  size_t FPos = 0;
  uint32_t FLine = 1, FCol = 17;
  Token FPeek;
  bool FHasPeek = false;
  // Values still to be read from the open binary list; 0 means that no list is open.
  uint32_t FListLeft = 0;
  bool FListFloat = false;
};

// Exporters differ in the case of keywords, types and template names
// ("TEMPLATE", "float", "TextureFileName"); the platform's own reader takes
// them all, and so do we.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Orders keys with the same folding as SameName, so a lookup of "mesh" finds "Mesh". The two must
// agree, or a template could be found by one and refused by the other.
struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<uint8_t>(LowerAscii(x)) < static_cast<uint8_t>(LowerAscii(y));
    });
  }
};

using TemplatesByName = std::map<std::string, const Template*, NameLess>;

// Returns false and leaves p alone for an unknown name, which ParseTemplate then looks up as a
// nested template. The string types share one PrimitiveType, so their original spelling is not
// kept.
bool PrimitiveByName(const std::string& n, PrimitiveType& p) {
  static const std::pair<const char*, PrimitiveType> kTable[] = {
      {"WORD", PrimitiveType::Word},     {"DWORD", PrimitiveType::Dword},  {"SWORD", PrimitiveType::SWord},
      {"SDWORD", PrimitiveType::SDword}, {"FLOAT", PrimitiveType::Float},  {"DOUBLE", PrimitiveType::Double},
      {"CHAR", PrimitiveType::Char},     {"UCHAR", PrimitiveType::UChar},  {"BYTE", PrimitiveType::Byte},
      {"STRING", PrimitiveType::String}, {"LPSTR", PrimitiveType::String}, {"CSTRING", PrimitiveType::String},
      {"UNICODE", PrimitiveType::String}};
  for (const auto& [name, type] : kTable)
    if (SameName(n, name)) {
      p = type;
      return true;
    }
  return false;
}

// Owned keeps the templates alive and ByName only points at them. Each template has its own heap
// allocation, so these pointers, and those in TemplateMember::Nested, survive growth of the vector
// and a move of the table.
struct TemplateTable {
  std::vector<std::unique_ptr<Template>> Owned;
  TemplatesByName ByName;
};

}  // namespace

// Reads one file into an XFile.
class Parser {
 public:
  // The standard table may be the very one being filled, as in StandardTemplates(), so that later
  // built-ins can find earlier ones.
  Parser(Lexer& lex, XFile& file, const TemplateTable* standard)
      : FLex(lex), FFile(file), FStandard(standard) {}

  // Templates and top-level objects may alternate freely. One peeked name decides which it is, and
  // the called method consumes that name itself.
  void ParseAll() {
    while (true) {
      const Token& t = FLex.Peek();
      if (t.Kind == Tok::End) break;
      if (t.Kind == Tok::Name && SameName(t.Text, "template")) {
        ParseTemplate();
      } else if (t.Kind == Tok::Name) {
        FFile.FObjects.push_back(ParseObject(0));
      } else {
        FLex.Fail(t, "expected a template or a data object, found " + Describe(t));
      }
    }
    // Must wait for the end of the input: a reference may name an object that comes later.
    ResolveReferences();
  }

  // Declared templates go here when no table is being filled for the built-ins.
  TemplateTable* Declaring = nullptr;

 private:
  static std::string Describe(const Token& t) {
    if (t.Kind == Tok::Name) return "name \"" + t.Text + "\"";
    if (t.Kind == Tok::String) return "string \"" + t.Text + "\"";
    if (t.Kind == Tok::Integer || t.Kind == Tok::Float) return "number";
    return TokName(t.Kind);
  }
  Token Expect(Tok k, const char* what) {
    Token t = FLex.Next();
    if (t.Kind != k) FLex.Fail(t, std::string("expected ") + what + ", found " + Describe(t));
    return t;
  }
  // Built-ins are searched first, so a file's own declarations can add templates but not replace
  // standard ones.
  const Template* FindTemplate(const std::string& name) const {
    if (FStandard) {
      auto it = FStandard->ByName.find(name);
      if (it != FStandard->ByName.end()) return it->second;
    }
    auto it = FDeclared.find(name);
    return it == FDeclared.end() ? nullptr : it->second;
  }

  // Reads "template Name { <GUID> members [restriction] }". Size and depth are worked out from the
  // nested templates, which are already complete because a member's type must have been declared
  // before.
  void ParseTemplate() {
    FLex.Next();  // "template"
    const Token nameTok = Expect(Tok::Name, "a template name");
    Expect(Tok::LBrace, "'{'");
    auto tpl = std::make_unique<Template>();
    tpl->Name = nameTok.Text;
    if (FLex.Peek().Kind == Tok::Guid) tpl->Guid = FLex.Next().Text;
    while (true) {
      Token t = FLex.Next();
      if (t.Kind == Tok::RBrace) break;
      if (t.Kind == Tok::LBracket) {
        ParseRestriction(*tpl);
        // A restriction must be the last thing in a template, so only the closing brace may follow
        // it.
        Expect(Tok::RBrace, "'}' after the restriction");
        break;
      }
      if (t.Kind != Tok::Name) FLex.Fail(t, "expected a member declaration, found " + Describe(t));
      bool isArray = false;
      if (SameName(t.Text, "array")) {
        isArray = true;
        t = Expect(Tok::Name, "a member type");
      }
      TemplateMember m;
      // A name that is no primitive must be a template known by now. A new template therefore
      // cannot contain itself, since it is registered only after its body has been read.
      if (!PrimitiveByName(t.Text, m.Primitive)) {
        m.IsPrimitive = false;
        m.Nested = FindTemplate(t.Text);
        if (!m.Nested) FLex.Fail(t, "unknown member type \"" + t.Text + "\"");
      }
      // The member name is optional; without one the member cannot serve as an array size.
      if (FLex.Peek().Kind == Tok::Name) m.Name = FLex.Next().Text;
      // Each pair of brackets adds a dimension, either a constant as in matrix[16] or the name of
      // an earlier integer member as in vertices[nVertices].
      while (FLex.Peek().Kind == Tok::LBracket) {
        FLex.Next();
        Token d = FLex.Next();
        TemplateMember::Dimension dim;
        if (d.Kind == Tok::Integer && d.Int >= 0 && d.Int <= 0xFFFFFFFFll) {
          dim.Constant = static_cast<uint32_t>(d.Int);
        } else if (d.Kind == Tok::Name) {
          for (size_t i = 0; i < tpl->Members.size(); ++i) {
            const auto& prev = tpl->Members[i];
            // Only a single integer qualifies, since ReadMembers records a usable value for those
            // alone. Member names are matched with exact case, unlike type names.
            if (prev.Name == d.Text && prev.IsPrimitive && prev.Dimensions.empty() &&
                (prev.Primitive == PrimitiveType::Dword || prev.Primitive == PrimitiveType::Word ||
                 prev.Primitive == PrimitiveType::SDword || prev.Primitive == PrimitiveType::SWord))
              dim.MemberIndex = static_cast<int32_t>(i);
          }
          if (dim.MemberIndex < 0) FLex.Fail(d, "array size \"" + d.Text + "\" is no earlier integer member");
        } else {
          FLex.Fail(d, "expected an array size, found " + Describe(d));
        }
        m.Dimensions.push_back(dim);
        Expect(Tok::RBracket, "']'");
      }
      // The reverse is accepted: brackets without the keyword still make an array.
      if (isArray && m.Dimensions.empty()) FLex.Fail(t, "array member without a size");
      Expect(Tok::Semicolon, "';'");
      tpl->Members.push_back(std::move(m));
    }
    // Works out the fewest values an instance can hold. An array sized by another member counts as
    // 0, since that member may be 0. Quaternion gives 1 + 3 = 4, Matrix4x4 gives 16, and Mesh
    // gives 2 for its two counts. Capping at 2^30 after each step keeps the products, below 2^62,
    // inside 64 bits.
    uint64_t minValues = 0;
    for (const auto& m : tpl->Members) {
      uint64_t each = m.IsPrimitive ? 1 : m.Nested->MinValues;
      for (const auto& d : m.Dimensions)
        each = d.MemberIndex >= 0 ? 0 : std::min<uint64_t>(each * d.Constant, 1u << 30);
      minValues = std::min<uint64_t>(minValues + each, 1u << 30);
    }
    tpl->MinValues = static_cast<uint32_t>(minValues);
    // A template is one level deeper than its deepest member type.
    for (const auto& m : tpl->Members)
      if (!m.IsPrimitive) tpl->Depth = std::max(tpl->Depth, m.Nested->Depth + 1);
    if (tpl->Depth > kMaxTemplateDepth) FLex.Fail(nameTok, "template \"" + tpl->Name + "\" nests too deeply");
    // A repeated declaration is still parsed and checked, then dropped. Objects already read hold
    // pointers to the first one, so it must stay in place.
    if (FindTemplate(tpl->Name)) return;  // the first (built-in) declaration wins
    if (Declaring) {
      // The raw pointer is taken before the move, which leaves tpl empty.
      Declaring->ByName[tpl->Name] = tpl.get();
      Declaring->Owned.push_back(std::move(tpl));
    } else {
      FDeclared[tpl->Name] = tpl.get();
      FFile.FDeclared.push_back(std::move(tpl));
    }
  }

  // Called after '[' and consumes up to ']'. Either "..." allows any child, or a comma-separated
  // list names the allowed types.
  void ParseRestriction(Template& tpl) {
    if (FLex.Peek().Kind == Tok::Dot) {
      for (int i = 0; i < 3; ++i) Expect(Tok::Dot, "'...'");
      Expect(Tok::RBracket, "']'");
      tpl.Children = Template::Restriction::Open;
      return;
    }
    tpl.Children = Template::Restriction::Restricted;
    while (true) {
      const Token n = Expect(Tok::Name, "a template name");
      // Names are stored without a lookup, so a list may mention a type that is declared later or
      // not at all. The optional GUID after a name is read and dropped; children are matched by
      // name.
      tpl.AllowedChildren.push_back(n.Text);
      if (FLex.Peek().Kind == Tok::Guid) FLex.Next();
      const Token sep = FLex.Next();
      if (sep.Kind == Tok::RBracket) return;
      if (sep.Kind != Tok::Comma) FLex.Fail(sep, "expected ',' or ']', found " + Describe(sep));
    }
  }

  // Treats ',' and ';' alike and takes any number of them, so the ";;" and ";," runs that end
  // nested values in text files need no special care, nor do binary lists, which have none.
  void SkipSeparators() {
    while (FLex.Peek().Kind == Tok::Comma || FLex.Peek().Kind == Tok::Semicolon) FLex.Next();
  }

  template <typename T>
  static void Put(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
  }

  // Reads one primitive value; returns it as an integer for array counts.
  int64_t ReadPrimitive(PrimitiveType p, DataObject& obj) {
    SkipSeparators();
    Token t = FLex.Next();
    auto integer = [&](int64_t lo, int64_t hi) {
      if (t.Kind != Tok::Integer) FLex.Fail(t, "expected an integer, found " + Describe(t));
      if (t.Int < lo || t.Int > hi) FLex.Fail(t, "integer " + std::to_string(t.Int) + " out of range");
      return t.Int;
    };
    switch (p) {
      case PrimitiveType::Word:
      case PrimitiveType::SWord: {
        // Signed and unsigned spellings are both accepted and stored as the same 16 bits. A WORD
        // given as -1 is stored as 0xFFFF and returned as 65535; an SWORD given as 65535 is
        // returned as -1.
        const int64_t v = integer(-32768, 65535);
        Put(obj.FData, static_cast<uint16_t>(v));
        return p == PrimitiveType::Word ? static_cast<uint16_t>(v) : static_cast<int16_t>(v);
      }
      case PrimitiveType::Dword:
      case PrimitiveType::SDword: {
        const int64_t v = integer(INT32_MIN, UINT32_MAX);
        Put(obj.FData, static_cast<uint32_t>(v));
        return p == PrimitiveType::Dword ? static_cast<uint32_t>(v) : static_cast<int32_t>(v);
      }
      case PrimitiveType::Char:
      case PrimitiveType::UChar:
      case PrimitiveType::Byte: {
        const int64_t v = integer(-128, 255);
        obj.FData.push_back(static_cast<uint8_t>(v));
        return v;
      }
      case PrimitiveType::Float:
      case PrimitiveType::Double:
        // Whole numbers are fine here, because the lexer sets Real for integers too.
        if (t.Kind != Tok::Float && t.Kind != Tok::Integer)
          FLex.Fail(t, "expected a number, found " + Describe(t));
        if (p == PrimitiveType::Float)
          Put(obj.FData, static_cast<float>(t.Real));
        else
          Put(obj.FData, t.Real);
        return 0;
      case PrimitiveType::String:
        if (t.Kind != Tok::String) FLex.Fail(t, "expected a string, found " + Describe(t));
        // The data holds only a 4-byte index; the text goes to FStrings. The index must be taken
        // before the push, while size() is still the new string's position.
        Put(obj.FData, static_cast<uint32_t>(obj.FStrings.size()));
        obj.FStrings.push_back(std::move(t.Text));
        return 0;
    }
    return 0;
  }

  // Appends exactly one entry to values, 0 for a nested template, which keeps the list in step
  // with the members.
  void ReadElement(const TemplateMember& m, DataObject& obj, std::vector<int64_t>& values) {
    if (m.IsPrimitive) {
      values.push_back(ReadPrimitive(m.Primitive, obj));
    } else {
      ReadMembers(*m.Nested, obj);
      values.push_back(0);
    }
  }

  // Reads one instance of a template in member order, calling itself for nested types. The entries
  // in values match the positions in tpl.Members, which is what Dimension::MemberIndex refers to;
  // an array adds a single 0. Every nested call has its own list, so sizes refer to members of the
  // same instance.
  void ReadMembers(const Template& tpl, DataObject& obj) {
    std::vector<int64_t> values;  // per member: its value when a single integer
    values.reserve(tpl.Members.size());
    for (const auto& m : tpl.Members) {
      if (m.Dimensions.empty()) {
        ReadElement(m, obj, values);
        continue;
      }
      uint64_t count = 1;
      for (const auto& d : m.Dimensions) {
        const int64_t n = d.MemberIndex >= 0 ? values[static_cast<size_t>(d.MemberIndex)] : d.Constant;
        // Possible for an SWORD count, which keeps its sign.
        if (n < 0) FLex.Fail(FLex.Peek(), "negative array size for \"" + m.Name + "\"");
        // Cannot wrap: both factors are below 2^32, and the check after each step brings the
        // product back under that limit before the next one.
        count *= static_cast<uint64_t>(n);
        if (count > 0xFFFFFFFFull) FLex.Fail(FLex.Peek(), "array \"" + m.Name + "\" is too large");
      }
      // MinValues is 0 only for a type that can hold no value at all, because a variable-sized
      // array needs an integer member, which counts as 1. Such elements consume no tokens, so
      // looping over a count of billions would do no useful work.
      const bool empty = !m.IsPrimitive && m.Nested->MinValues == 0;
      // Element values are thrown away and cleared each round, so memory grows only with data that
      // was really read. Nothing is reserved from the count, and one that is too high ends at the
      // first token that does not fit.
      std::vector<int64_t> scratch;
      for (uint64_t i = 0; i < count && !empty; ++i) {
        scratch.clear();
        ReadElement(m, obj, scratch);
      }
      values.push_back(0);
    }
  }

  // Reads "Type name { <GUID> values children }" and calls itself for inline children. The type is
  // looked up at once, because the template decides how many values come before the first child.
  std::unique_ptr<DataObject> ParseObject(size_t depth) {
    const Token typeTok = FLex.Next();
    if (depth >= kMaxObjectDepth) FLex.Fail(typeTok, "data objects nest too deeply");
    auto obj = std::make_unique<DataObject>();
    obj->FType = FindTemplate(typeTok.Text);
    if (!obj->FType) FLex.Fail(typeTok, "unknown template \"" + typeTok.Text + "\"");
    // Kept as text, so errors can name the place after the lexer is gone.
    obj->FPosition = FLex.Where(typeTok);
    if (FLex.Peek().Kind == Tok::Name) obj->FName = FLex.Next().Text;
    if (FLex.Peek().Kind == Tok::Guid) obj->FGuid = FLex.Next().Text;
    Expect(Tok::LBrace, "'{'");
    // The format's own place for an object's GUID is right after the brace.
    if (FLex.Peek().Kind == Tok::Guid && obj->FGuid.empty()) obj->FGuid = FLex.Next().Text;
    // All the template's values come first. Only then can a name mean a child and a '{' a
    // reference.
    ReadMembers(*obj->FType, *obj);
    while (true) {
      SkipSeparators();
      const Token& t = FLex.Peek();
      if (t.Kind == Tok::RBrace) {
        FLex.Next();
        break;
      }
      if (t.Kind == Tok::LBrace) {
        FLex.Next();
        // A reference has a name, a GUID or both between its braces. Only the text is kept for
        // now; Resolve fills in the target.
        Child c;
        if (FLex.Peek().Kind == Tok::Name) c.ReferenceName = FLex.Next().Text;
        if (FLex.Peek().Kind == Tok::Guid) c.ReferenceGuid = FLex.Next().Text;
        const Token close = Expect(Tok::RBrace, "'}' closing the reference");
        if (c.ReferenceName.empty() && c.ReferenceGuid.empty()) FLex.Fail(close, "empty reference");
        obj->FChildren.push_back(std::move(c));
        continue;
      }
      if (t.Kind != Tok::Name)
        FLex.Fail(t, "unexpected " + Describe(t) + " in \"" + obj->FType->Name + "\" object");
      const Template& tpl = *obj->FType;
      if (tpl.Children == Template::Restriction::Closed)
        FLex.Fail(t, "\"" + tpl.Name + "\" objects take no child \"" + t.Text + "\"");
      // Types are compared without case, in line with the template lookup.
      if (tpl.Children == Template::Restriction::Restricted &&
          std::none_of(tpl.AllowedChildren.begin(), tpl.AllowedChildren.end(),
                       [&](const std::string& n) { return SameName(n, t.Text); }))
        FLex.Fail(t, "\"" + tpl.Name + "\" objects take no child \"" + t.Text + "\"");
      Child c;
      c.Object = ParseObject(depth + 1);
      obj->FChildren.push_back(std::move(c));
    }
    return obj;
  }

  // Lists every object with a name or GUID, parents before their children. emplace keeps the first
  // entry, so when a name is used twice the earlier object gets the references. Object names are
  // matched with exact case, unlike template names.
  void Index(const DataObject& o, std::map<std::string, const DataObject*>& byName,
             std::map<std::string, const DataObject*>& byGuid) {
    if (!o.Name().empty()) byName.emplace(o.Name(), &o);
    if (!o.Guid().empty()) byGuid.emplace(o.Guid(), &o);
    for (const auto& c : o.Children())
      if (c.Object) Index(*c.Object, byName, byGuid);
  }
  static void Resolve(DataObject& o, const std::map<std::string, const DataObject*>& byName,
                      const std::map<std::string, const DataObject*>& byGuid) {
    for (auto& c : o.FChildren) {
      if (c.Object) {
        Resolve(*c.Object, byName, byGuid);
        continue;
      }
      // When a name is given it alone decides; the GUID is used only without one. A reference with
      // no match keeps Resolved as it was and raises no error.
      const auto& table = c.ReferenceName.empty() ? byGuid : byName;
      auto it = table.find(c.ReferenceName.empty() ? c.ReferenceGuid : c.ReferenceName);
      if (it != table.end()) c.Resolved = it->second;
    }
  }
  void ResolveReferences() {
    std::map<std::string, const DataObject*> byName, byGuid;
    // The index must cover all objects before any reference is looked up. The pointers stay valid
    // afterwards because each object has its own heap allocation.
    for (const auto& o : FFile.FObjects) Index(*o, byName, byGuid);
    for (auto& o : FFile.FObjects) Resolve(*o, byName, byGuid);
  }

  Lexer& FLex;
  XFile& FFile;
  const TemplateTable* FStandard;
  TemplatesByName FDeclared;
};

namespace {

struct Header {
  bool Binary = false, Doubles = false;
};

// Checks four fields of 4 characters: magic, version, format and float size. "xof 0303txt 0032" is
// text, version 0303, with 32-bit floats. Anything it does not know is refused.
Header ReadHeader(std::span<const uint8_t> bytes, const std::string& fileName) {
  auto fail = [&](const std::string& msg) -> void { throw XFileError(fileName + ": byte offset 0: " + msg); };
  // The length test comes first, so the reads of the 16 bytes below stay inside the data.
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "xof ", 4) != 0)
    fail("not a .x file (no \"xof \" header)");
  const std::string version(reinterpret_cast<const char*>(bytes.data()) + 4, 4);
  const std::string format(reinterpret_cast<const char*>(bytes.data()) + 8, 4);
  const std::string floats(reinterpret_cast<const char*>(bytes.data()) + 12, 4);
  if (version != "0302" && version != "0303") fail("unsupported .x version \"" + version + "\"");
  Header h;
  if (format == "bin ") {
    h.Binary = true;
  } else if (format == "tzip" || format == "bzip") {
    fail("compressed .x files are not supported");
  } else if (format != "txt ") {
    fail("unknown .x format \"" + format + "\"");
  }
  if (floats == "0064") {
    h.Doubles = true;
  } else if (floats != "0032") {
    fail("unsupported float size \"" + floats + "\"");
  }
  return h;
}

const TemplateTable& StandardTemplates() {
  // Built on first use, and initialised only once even with several threads calling. It lives
  // until the program ends, so objects of any XFile may point to its templates.
  static const TemplateTable table = [] {
    TemplateTable t;
    const std::string_view text = kStandardTemplates;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // The built-in text has a 16-byte header as well. It is skipped without a check, so the text
    // must start with exactly that many characters.
    Lexer lex(bytes.subspan(16), false, false, "<standard templates>");
    XFile scratch;
    Parser p(lex, scratch, &t);
    // Sends the declarations to t and not to scratch, which stays empty and is discarded.
    p.Declaring = &t;
    p.ParseAll();
    return t;
  }();
  return table;
}

// Searches depth first, the object itself before its children. It follows only children that are
// held inline, not resolved references: a reference may point back to an ancestor, and following
// it could go round for ever.
const DataObject* FindIn(const DataObject& o, const std::string& name) {
  if (o.Name() == name) return &o;
  for (const auto& c : o.Children())
    if (c.Object)
      if (const DataObject* f = FindIn(*c.Object, name)) return f;
  return nullptr;
}

}  // namespace

// Ignores case and returns nullptr for an unknown name.
const Template* FindStandardTemplate(const std::string& name) {
  const auto& t = StandardTemplates();
  auto it = t.ByName.find(name);
  return it == t.ByName.end() ? nullptr : it->second;
}

// Looks at direct children only and returns the first match in file order. A child whose target is
// null is passed over. The type name is compared with exact case, unlike the lookups made while
// parsing.
const DataObject* DataObject::FindChild(const std::string& typeName) const {
  for (const auto& c : FChildren)
    if (const DataObject* o = c.Target(); o && o->TypeName() == typeName) return o;
  return nullptr;
}

XFile::XFile() = default;
XFile::~XFile() = default;
// Moving a file moves its lists of pointers, not the objects, so pointers to objects obtained
// earlier stay valid.
XFile::XFile(XFile&&) noexcept = default;
XFile& XFile::operator=(XFile&&) noexcept = default;

XFile XFile::Parse(std::span<const uint8_t> bytes, const std::string& fileName) {
  // Has to run first: it guarantees the 16 bytes that subspan(16) cuts off.
  const Header h = ReadHeader(bytes, fileName);
  XFile file;
  file.FBinary = h.Binary;
  file.FDoubles = h.Doubles;
  Lexer lex(bytes.subspan(16), h.Binary, h.Doubles, fileName);
  Parser p(lex, file, &StandardTemplates());
  p.ParseAll();
  return file;
}

XFile XFile::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw XFileError(path.string() + ": cannot open the file");
  // Reads character by character from the buffer without skipping whitespace, which a formatted
  // read would drop from binary data.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw XFileError(path.string() + ": cannot read the file");
  return Parse(bytes, path.string());
}

// Returns the first match in file order, searching each top-level object with its whole subtree
// before the next.
const DataObject* XFile::FindObject(const std::string& name) const {
  for (const auto& o : FObjects)
    if (const DataObject* f = FindIn(*o, name)) return f;
  return nullptr;
}

// ---- DataReader ----

void DataReader::Fail(const std::string& what) const {
  throw XFileError("\"" + FObject.TypeName() + "\" object at " + FObject.Position() + ": " + what);
}

// Every read passes through here, so FPos never exceeds the data size and the subtraction cannot
// wrap. A failed read leaves the position unchanged.
const uint8_t* DataReader::Take(size_t n) {
  if (FData.size() - FPos < n) Fail("data ends too early");
  const uint8_t* p = FData.data() + FPos;
  FPos += n;
  return p;
}

template <class T>
T DataReader::Read() {
  T v;
  // The data is packed, so a DWORD after a WORD starts at offset 2; memcpy copes with that where a
  // cast pointer would not. Nothing checks the type: callers must read members in template order
  // and with their widths.
  std::memcpy(&v, Take(sizeof v), sizeof v);
  return v;
}

uint16_t DataReader::ReadWord() {
  return Read<uint16_t>();
}
uint32_t DataReader::ReadDword() {
  return Read<uint32_t>();
}
float DataReader::ReadFloat() {
  return Read<float>();
}
double DataReader::ReadDouble() {
  return Read<double>();
}
uint8_t DataReader::ReadByte() {
  return *Take(1);
}

const std::string& DataReader::ReadString() {
  // Takes the 4-byte index that ReadPrimitive stored and looks the text up in the object's string
  // list.
  const uint32_t i = ReadDword();
  if (i >= FObject.Strings().size()) Fail("string index out of range");
  return FObject.Strings()[i];
}

void DataReader::ReadFloats(float* out, size_t count) {
  // Lets callers pass a null pointer for an empty array, which memcpy does not permit even for
  // zero bytes.
  if (count == 0) return;
  // Compared by division, so that a huge count cannot overflow count * 4 and slip past the check
  // in Take().
  if (count > Remaining() / 4) Fail("data ends too early");
  std::memcpy(out, Take(count * 4), count * 4);
}

// Reads an array count and checks it before the caller allocates for it. With 100 bytes left and
// 12 bytes per item, 8 is the highest count accepted. Passing 0 skips the check, which also avoids
// dividing by zero; for items of varying size, pass the smallest size one can have.
uint32_t DataReader::ReadCount(size_t bytesPerItem) {
  const uint32_t n = ReadDword();
  if (bytesPerItem > 0 && n > Remaining() / bytesPerItem)
    Fail("count " + std::to_string(n) + " exceeds the data");
  return n;
}

}  // namespace xfile
