/*
 * Parses DirectX .x models given as text, as binary tokens and from disk, and checks the object
 * tree that results. Small builders turn a string or a token list into bytes, the parser returns
 * objects with packed data, children and references, and the tests read these back through
 * DataReader or raw float copies. Expected sizes are written as sums that follow the members in
 * template order. Trees are also flattened to text, so that different spellings of one model can
 * be compared as a whole. Failures are checked by message, with line and column inside a text body
 * and a byte offset for the header and binary input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "TestSupport.h"
#include "XFile.h"

using xfile::DataReader;
using xfile::XFile;
using xfile::XFileError;

namespace {

// Views the characters as bytes without copying them. The name opens no file; it appears in error
// messages as the source.
XFile ParseText(const std::string& text, const std::string& name = "test.x") {
  return XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), name);
}

// Returns the parser's message so that tests can search it. An exception of another type is not
// caught and fails the test.
std::string ErrorOf(const std::string& text) {
  try {
    ParseText(text);
  } catch (const XFileError& e) {
    return e.what();
  }
  // A marker for input that parsed, which lets a caller demand a failure without fixing its
  // wording.
  return "no error";
}

// Builds a binary .x body token by token.
struct BinaryWriter {
  std::vector<uint8_t> Bytes;
  // Starts with the 16-byte header, for example "xof 0303bin 0032". The argument is the float
  // width in bits and must be four characters long to keep that size.
  explicit BinaryWriter(const char* floats = "0032") {
    const std::string h = std::string("xof 0303bin ") + floats;
    Bytes.assign(h.begin(), h.end());
  }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  // Copies the value's bytes in host order, and the format is little-endian, so the tests expect a
  // host of that kind.
  void Raw(const void* p, size_t n) {
    Bytes.insert(Bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  }
  // Token 1, a character count, then the characters without a terminating zero.
  void Name(const std::string& s) {
    U16(1);
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  // Like a name but with token 2, and followed by the separator token 20, the semicolon that ends
  // a string in this format.
  void String(const std::string& s) {
    U16(2);
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
    U16(20);
  }
  // Token 6 and an item count, then four bytes per item. One list may span several members of a
  // template.
  void Ints(std::initializer_list<uint32_t> v) {
    U16(6);
    U32(static_cast<uint32_t>(v.size()));
    for (uint32_t x : v) U32(x);
  }
  // The item width is not stored in the list; the reader knows it from the header alone. So
  // doubles has to be true exactly when the writer was created with "0064".
  void Floats(std::initializer_list<double> v, bool doubles = false) {
    U16(7);
    U32(static_cast<uint32_t>(v.size()));
    for (double x : v) {
      if (doubles) {
        Raw(&x, 8);
      } else {
        const float f = static_cast<float>(x);
        Raw(&f, 4);
      }
    }
  }
  void Open() { U16(10); }
  void Close() { U16(11); }
};

// Suits objects whose data is nothing but floats, since each four bytes are taken as one. Copying
// avoids reading floats through a possibly misaligned byte pointer, and a rest of under four bytes
// is dropped.
std::vector<float> FloatsOf(const xfile::DataObject& o) {
  std::vector<float> v(o.Data().size() / 4);
  std::memcpy(v.data(), o.Data().data(), v.size() * 4);
  return v;
}

}  // namespace

// One file that uses every standard template we read for models, with both
// comment styles, a declared template skipped in favour of the built-in one,
// and a forward reference.
TEST(XFileText, StandardTemplatesAndLayout) {
  // The parsed order fixes the indices used below: Header 0, AnimTicksPerSecond 1, Red 2, Root 3,
  // Walk 4. The template declaration adds no object.
  const XFile f = ParseText(R"(xof 0302txt 0032
# a comment
// another comment
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
Header { 1; 0; 1; }
AnimTicksPerSecond { 4800; }
Material Red {                      // referenced below and from a later mesh
  1.0; 0.0; 0.0; 1.0;;
  8.5;
  0.25; 0.5; 0.75;;
  0.0; 0.0; 0.0;;
  TextureFilename { "models/red.png"; }
}
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }
  Mesh Box {
    3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
    1; 3;0,1,2;;
    MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,0;; }
    MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }
    MeshVertexColors { 1; 2; 0.5;0.5;0.5;1.0;;; }
    MeshMaterialList { 1; 1; 0;; { Red } }
    XSkinMeshHeader { 1; 3; 1; }
    VertexDuplicationIndices { 3; 3; 0, 1, 2; }
    SkinWeights { "Root"; 2; 0, 1; 1.0, 0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  }
}
AnimationSet Walk {
  Animation { { Root } AnimationOptions { 1; 0; }
    AnimationKey { 2; 2; 0; 3; 0.0, 0.0, 0.0;;, 4800; 3; 10.0, 0.0, 0.0;;; }
  }
}
)");
  ASSERT_EQ(f.Objects().size(), 5u);
  EXPECT_FALSE(f.IsBinary());
  const auto& header = *f.Objects()[0];
  EXPECT_EQ(header.TypeName(), "Header");
  // Two 2-byte words and one 4-byte value, packed without padding.
  ASSERT_EQ(header.Data().size(), 8u);  // WORD, WORD, DWORD
  DataReader hr(header);
  EXPECT_EQ(hr.ReadWord(), 1);
  EXPECT_EQ(hr.ReadWord(), 0);
  EXPECT_EQ(hr.ReadDword(), 1u);

  const auto& red = *f.Objects()[2];
  EXPECT_EQ(red.Name(), "Red");
  // Eleven floats in a row: four for the face colour, one for the power, three each for specular
  // and emissive. The separators leave no trace in the data.
  EXPECT_EQ(FloatsOf(red), (std::vector<float>{1, 0, 0, 1, 8.5f, 0.25f, 0.5f, 0.75f, 0, 0, 0}));
  const auto* tex = red.FindChild("TextureFilename");
  ASSERT_NE(tex, nullptr);
  DataReader tr(*tex);
  EXPECT_EQ(tr.ReadString(), "models/red.png");

  const auto* frame = f.FindObject("Root");
  ASSERT_NE(frame, nullptr);
  // The matrix is stored row by row, so index 12 begins the fourth row, which holds the
  // translation 5, 6, 7.
  EXPECT_EQ(FloatsOf(*frame->FindChild("FrameTransformMatrix"))[12], 5.0f);
  // Box lies inside Root, so the search by name has to go below the top level.
  const auto* mesh = f.FindObject("Box");
  ASSERT_NE(mesh, nullptr);
  // nVertices, 3 x Vector, nFaces, MeshFace (count + 3 indices).
  EXPECT_EQ(mesh->Data().size(), 4u + 36 + 4 + 16);
  // One normal of 12 bytes, and one face made of a corner count and three indices, 16 bytes, plus
  // a 4-byte count before each.
  EXPECT_EQ(mesh->FindChild("MeshNormals")->Data().size(), 4u + 12 + 4 + 16);
  EXPECT_EQ(mesh->FindChild("MeshTextureCoords")->Data().size(), 4u + 24);
  // One coloured vertex takes 20 bytes: its index and four floats.
  EXPECT_EQ(mesh->FindChild("MeshVertexColors")->Data().size(), 4u + 20);
  // Three 2-byte words.
  EXPECT_EQ(mesh->FindChild("XSkinMeshHeader")->Data().size(), 6u);
  // Two counts and three indices, five 4-byte values in all.
  EXPECT_EQ(mesh->FindChild("VertexDuplicationIndices")->Data().size(), 20u);
  const auto* skin = mesh->FindChild("SkinWeights");
  DataReader sr(*skin);
  EXPECT_EQ(sr.ReadString(), "Root");
  EXPECT_EQ(sr.ReadDword(), 2u);
  // In order: 4 bytes standing for the bone name, the weight count, two indices, two weights and a
  // 4x4 matrix of floats.
  EXPECT_EQ(skin->Data().size(), 4u + 4 + 8 + 8 + 64);
  const auto* list = mesh->FindChild("MeshMaterialList");
  ASSERT_EQ(list->Children().size(), 1u);
  EXPECT_TRUE(list->Children()[0].IsReference());
  // A reference leads to the very object that was declared, not to a copy, hence the comparison of
  // addresses.
  EXPECT_EQ(list->Children()[0].Target(), &red);

  const auto& set = *f.Objects()[4];
  EXPECT_EQ(set.TypeName(), "AnimationSet");
  const auto* anim = set.FindChild("Animation");
  // References count as children and keep their place in the order: the frame reference, the
  // options, then the key.
  ASSERT_EQ(anim->Children().size(), 3u);
  EXPECT_EQ(anim->Children()[0].Target(), frame);  // a reference to the frame
  EXPECT_EQ(anim->FindChild("AnimationOptions")->Data().size(), 8u);
  const auto* key = anim->FindChild("AnimationKey");
  DataReader kr(*key);
  // Reads key type 2 and a count of 2. Then each key follows as time, number of values and the
  // values themselves: 0, 3 and three floats, then 4800, 3 and 10.0 as the first float.
  EXPECT_EQ(kr.ReadDword(), 2u);
  EXPECT_EQ(kr.ReadDword(), 2u);
  EXPECT_EQ(kr.ReadDword(), 0u);
  EXPECT_EQ(kr.ReadDword(), 3u);
  kr.ReadFloat(), kr.ReadFloat(), kr.ReadFloat();
  EXPECT_EQ(kr.ReadDword(), 4800u);
  EXPECT_EQ(kr.ReadDword(), 3u);
  EXPECT_EQ(kr.ReadFloat(), 10.0f);
  // A new reader starts at the first byte again, whatever kr has consumed, so the key type is what
  // it takes as the count.
  EXPECT_THROW(DataReader(*key).ReadCount(1000), XFileError);  // keyType 2 "keys" of 1000 bytes do not fit
}

TEST(XFileText, ReferencesCustomTemplatesAndOddNumbers) {
  // The array size n is a member read earlier in the same object: with n = 2, v[n][2] takes 2 * 2
  // = 4 floats. The numbers come in spellings that exporters use, down to a printed NaN.
  const XFile f = ParseText(R"(xof 0303txt 0064
template Pair { <11111111-2222-3333-4444-555555555555> DWORD n; array FLOAT v[n][2]; STRING tag; [...] }
Pair first <AAAAAAAA-0000-0000-0000-000000000001> { 2; 1.5, -2e1, .25, 1.#QNAN0; "x y"; { <aaaaaaaa-0000-0000-0000-000000000001> } { later } }
Frame later { }
Frame 1stBone { }
)");
  ASSERT_EQ(f.Objects().size(), 3u);
  const auto& pair = *f.Objects()[0];
  // The header announces 64-bit floats, yet the values declared FLOAT are still read back as
  // 32-bit ones below.
  EXPECT_TRUE(f.HasDoubleFloats());
  EXPECT_EQ(pair.TypeName(), "Pair");
  EXPECT_EQ(pair.Guid(), "AAAAAAAA-0000-0000-0000-000000000001");
  DataReader r(pair);
  EXPECT_EQ(r.ReadDword(), 2u);
  EXPECT_EQ(r.ReadFloat(), 1.5f);
  EXPECT_EQ(r.ReadFloat(), -20.0f);
  EXPECT_EQ(r.ReadFloat(), 0.25f);
  EXPECT_TRUE(std::isnan(r.ReadFloat()));
  EXPECT_EQ(r.ReadString(), "x y");
  ASSERT_EQ(pair.Children().size(), 2u);
  EXPECT_EQ(pair.Children()[0].Target(), &pair);  // by GUID, case-insensitive
  // This object is declared after the one that refers to it, so names are resolved once the target
  // is known.
  EXPECT_EQ(pair.Children()[1].Target(), f.Objects()[1].get());
  // A name may start with a digit, so the scanner must not take the leading 1 for a number.
  EXPECT_EQ(f.Objects()[2]->Name(), "1stBone");

  const XFile g = ParseText("xof 0303txt 0032\nFrame A { { Missing } }\n");
  EXPECT_EQ(g.Objects()[0]->Children()[0].Target(), nullptr);  // unresolved: left for the caller to skip
}

namespace {

// Type, name, GUID, data, strings and children of an object tree, as text.
std::string Shape(const xfile::DataObject& o) {
  // Goes down into owned children but prints a reference by name alone. Following targets would
  // never end for an object that refers to itself, as Pair does above.
  std::string out = o.TypeName() + " " + o.Name() + " " + o.Guid() + " [";
  for (uint8_t b : o.Data()) out += std::to_string(b) + ",";
  out += "]";
  for (const std::string& str : o.Strings()) out += " \"" + str + "\"";
  out += " {";
  // A child without an object of its own is a reference, so a changed spelling of a type shows up
  // in the result, while the target's contents do not.
  for (const auto& c : o.Children()) out += c.Object ? Shape(*c.Object) : "ref " + c.ReferenceName + ";";
  return out + "}";
}

// One line per top-level object, in file order, so a changed order counts as a difference.
std::string Shape(const XFile& f) {
  std::string out;
  for (const auto& o : f.Objects()) out += Shape(*o) + "\n";
  return out;
}

}  // namespace

// Applies one change of spelling at a time to a model, parses the result and demands the same
// flattened tree. Type names therefore have to come out in the template's own spelling, whatever
// case the input used.
TEST(XFileText, ExportersSpellingsReadAsTheCanonicalOnes) {
  // One small model as the format's own documentation writes it ...
  const std::string canonical = R"(xof 0303txt 0032
template Point { <11111111-2222-3333-4444-555555555555> FLOAT x; FLOAT y; array DWORD tags[2]; }
Frame Body <AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE> {
  Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { "skin.png"; } } }
  }
  Point P { 1.0; 2.0; 3, 4; }
}
)";
  // ... and as exporters write it: each spelling reads to the same objects.
  struct Row {
    // One substitution: the first occurrence of from in the canonical text becomes to.
    const char* spelling;
    const char* from;
    const char* to;
  };
  const Row rows[] = {
      {"lower-case primitive types", "FLOAT x; FLOAT y; array DWORD", "float x; Float y; array dword"},
      {"template names in another case", "TextureFilename", "TextureFileName"},
      {"restricted children in another case", "Material {", "material {"},
      {"keywords in upper case", "template Point { <1111", "TEMPLATE Point { <1111"},
      {"ARRAY", "array DWORD", "ARRAY DWORD"},
      {"an object type in another case", "Point P", "POINT P"},
      {"the GUID after the brace", "Body <AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE> {",
       "Body { <AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE>"},
  };
  const std::string expected = Shape(ParseText(canonical));
  // Confirms that the flattened text really holds the type spelling and the GUID; without them the
  // comparisons below could pass while checking neither.
  EXPECT_NE(expected.find("TextureFilename"), std::string::npos);
  EXPECT_NE(expected.find("Frame Body AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"), std::string::npos);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.spelling);
    std::string text = canonical;
    const size_t at = text.find(r.from);
    // Without a match the row would compare the canonical text with itself and prove nothing.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(r.from), r.to);
    EXPECT_EQ(Shape(ParseText(text)), expected);
  }
  // Two GUIDs for one object are still an error.
  EXPECT_NE(ErrorOf("xof 0303txt 0032\nHeader <AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE> { "
                    "<AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE> 1; 0; 1; }"),
            "no error");
}

// Line and column count from 1. In the first case the closing brace is the 18th character of the
// third line, two blanks of indent included. Faults in the header are given as byte offsets, even
// for the text format.
TEST(XFileText, ErrorsNameFileAndPosition) {
  struct Case {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"xof 0302txt 0032\nFrame A {\n  Mesh { 3; 1.0; }\n}\n",
       "test.x: line 3, column 18: expected a number, found '}'"},
      {"xof 0302txt 0032\nWidget W { }\n", "test.x: line 2, column 1: unknown template \"Widget\""},
      {"xof 0302txt 0032\nFrame A {\n",
       "test.x: line 3, column 1: unexpected end of file in \"Frame\" object"},
      {"xof 0302txt 0032\nTextureFilename { \"abc; }\n", "test.x: line 2, column 19: unterminated string"},
      {"xof 0302txt 0032\nHeader { 1; 2; 3; Frame X { } }",
       "test.x: line 2, column 19: \"Header\" objects take no child"},
      {"xof 0302txt 0032\nMeshMaterialList { 0; 0;; Frame X { } }",
       "line 2, column 27: \"MeshMaterialList\" objects take no child"},
      {"xof 0302txt 0032\nHeader { 70000; 0; 0; }", "line 2, column 10: integer 70000 out of range"},
      {"xof 0302txt 0032\nHeader { 1; 0; 0; } @", "line 2, column 21: unexpected character '@'"},
      {"xof 0302txt 0032\ntemplate T { Nope n; }", "line 2, column 14: unknown member type \"Nope\""},
      {"xof 0302txt 0032\ntemplate T { array DWORD a[k]; }",
       "line 2, column 28: array size \"k\" is no earlier integer member"},
      {"xof 0301txt 0032\n", "test.x: byte offset 0: unsupported .x version \"0301\""},
      {"xof 0303tzip0032\n", "byte offset 0: compressed .x files are not supported"},
      {"xyz", "byte offset 0: not a .x file"},
  };
  for (const Case& c : cases) {
    const std::string err = ErrorOf(c.Text);
    // Searches for a part of the message, so a row may leave out the file name or what follows.
    EXPECT_NE(err.find(c.Expected), std::string::npos) << c.Text << "\n -> " << err;
  }
  // Deep nesting is an error, not a stack overflow.
  std::string deep = "xof 0303txt 0032\n";
  // Frame may contain Frame, so the depth limit alone can reject this before the missing braces at
  // the end of the text would.
  for (int i = 0; i < 5000; ++i) deep += "Frame{";
  EXPECT_NE(ErrorOf(deep).find("nest too deeply"), std::string::npos);
}

TEST(XFileBinary, TokensListsAndReferences) {
  // The same model is written with 32-bit and with 64-bit floats, and both must give identical
  // results.
  for (bool doubles : {false, true}) {
    BinaryWriter w(doubles ? "0064" : "0032");
    w.Name("Frame");
    // A second name after the type is the object's own name; the reference further down looks for
    // it.
    w.Name("Root");
    w.Open();
    w.Name("FrameTransformMatrix");
    w.Open();
    w.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5, 0, 0, 1}, doubles);
    w.Close();
    w.Name("Mesh");
    w.Open();
    // Lists are cut where the number type changes, not where members end: the vertex count, then
    // nine coordinates, then the face count together with the face's corner count and indices.
    w.Ints({3});
    w.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, doubles);
    w.Ints({1, 3, 0, 1, 2});
    w.Name("MeshMaterialList");
    w.Open();
    w.Ints({1, 1, 0});
    w.Name("Material");
    w.Open();
    // The eleven material floats again, in template order: colour, power, specular, emissive.
    w.Floats({1, 1, 1, 1, 4, 0, 0, 0, 0, 0, 0}, doubles);
    w.Name("TextureFilename");
    w.Open();
    w.String("skin.png");
    // The five closing tokens end the texture name, the material, the material list, the mesh and
    // the frame, in that order.
    w.Close();
    w.Close();
    w.Close();
    w.Close();
    w.Close();
    w.Name("AnimationSet");
    w.Open();
    w.Name("Animation");
    w.Open();
    // An opening brace with no type name before it starts a reference, and the name inside is its
    // target.
    w.Open();
    w.Name("Root");
    w.Close();
    w.Close();
    w.Close();
    const XFile f = XFile::Parse(w.Bytes, "bin.x");
    EXPECT_TRUE(f.IsBinary());
    ASSERT_EQ(f.Objects().size(), 2u);
    const auto& root = *f.Objects()[0];
    // Doubles are narrowed to four bytes while parsing, so the index and the helper work for both
    // widths. The value 2.5 is exact in either.
    EXPECT_EQ(FloatsOf(*root.FindChild("FrameTransformMatrix"))[12], 2.5f);
    const auto* mesh = root.FindChild("Mesh");
    // The size is 60 bytes in both passes, since it follows the template and not the width used in
    // the file.
    EXPECT_EQ(mesh->Data().size(), 4u + 36 + 4 + 16);
    const auto* tex =
        mesh->FindChild("MeshMaterialList")->FindChild("Material")->FindChild("TextureFilename");
    EXPECT_EQ(DataReader(*tex).ReadString(), "skin.png");
    EXPECT_EQ(f.Objects()[1]->FindChild("Animation")->Children()[0].Target(), &root);
  }
}

TEST(XFileBinary, ErrorsGiveByteOffsets) {
  BinaryWriter w;
  w.Name("Frame");
  w.Open();
  w.U16(6);
  // Times four bytes, this count is 2^32, which wraps to zero in 32-bit arithmetic, so a careless
  // size check would let it pass.
  w.U32(0x40000000);  // a list far longer than the file
  EXPECT_THROW(
      {
        try {
          XFile::Parse(w.Bytes, "bin.x");
        } catch (const XFileError& e) {
          // The offset is that of the list token, not of its count: 16 bytes of header, 11 for the
          // name Frame and 2 for the brace make 29.
          EXPECT_STREQ(e.what(), "bin.x: byte offset 29: list longer than the file");
          // Thrown again so that the surrounding check still sees the exception; without it the
          // test would fail although the message was right.
          throw;
        }
      },
      XFileError);
  BinaryWriter u;
  // An unknown token number right after the header must be refused; only the exception type is
  // checked.
  u.U16(99);
  EXPECT_THROW(XFile::Parse(u.Bytes, "u.x"), XFileError);
}

TEST(XFileLoad, MissingFileIsAnError) {
  const auto dir = testsupport::MakeTempDir("xfile");
  // A file that cannot be opened raises the same exception type as bad contents, so callers need
  // one handler.
  EXPECT_THROW(XFile::Load(dir / "none.x"), XFileError);
  // The temporary stream is closed at the end of this statement, so Load finds the complete text.
  std::ofstream(dir / "one.x") << "xof 0303txt 0032\nFrame F { }\n";
  EXPECT_EQ(XFile::Load(dir / "one.x").Objects().size(), 1u);
}
