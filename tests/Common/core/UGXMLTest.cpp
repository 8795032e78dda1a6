/*
 * Loads small XML texts through UGXML::LoadXML and checks what the nodes and collections give
 * back: typed values, defaults, error texts, child lookup and limits. A test goes from a text to
 * the top node, then through GetCollection and Item to its children, and reads attributes there.
 * Failures come at two moments: malformed documents, too deep nesting and numbers out of range
 * fail in LoadXML itself, while a missing attribute or a bad index fails at the getter. Two rules
 * run through several tests: names are case-sensitive, and SetString changes an attribute's text
 * but not its numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "CoreErrors.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UGConfigProcessor.h"
#include "UGXML.h"

namespace {

using testsupport::ErrorOf;

}  // namespace

// One row per attribute text, one column per typed getter.
TEST(UGXML, ConversionTable) {
  struct Row {
    const char* text;
    bool asBool;
    int32_t asInt;
    uint32_t asUInt;
    double asFloat;
    TGVector3 asVec;
  };
  // Bool is true exactly where the integer is not 0, so the word true reads as false. The integer
  // getters take a leading number and ignore the rest, 1.5 giving 1, while GetFloat needs the
  // whole text to be a number with a decimal comma, or gives 0. GetUInt drops a minus sign. GetInt
  // keeps it for -5 but gives 12 for -12abc, and for 4294967295, which does not fit, it gives
  // 429496729, the text without its last digit.
  const Row rows[] = {
      {"1", true, 1, 1, 1, {1, 0, 0}},
      {"2", true, 2, 2, 2, {2, 0, 0}},
      {"0", false, 0, 0, 0, {0, 0, 0}},
      {"true", false, 0, 0, 0, {0, 0, 0}},
      {"false", false, 0, 0, 0, {0, 0, 0}},
      {"1,5", true, 1, 1, 1.5, {1.5f, 0, 0}},
      {"1.5", true, 1, 1, 0, {0, 0, 0}},
      {"-5", true, -5, 5, -5, {-5, 0, 0}},
      {"-12abc", true, 12, 12, 0, {0, 0, 0}},
      {"  42", true, 42, 42, 42, {42, 0, 0}},
      {"$FF00FF00", true, static_cast<int32_t>(0xFF00FF00u), 4278255360u, 0, {0, 0, 0}},
      {"$ff", true, 255, 255, 0, {0, 0, 0}},
      {"0x10", true, 16, 16, 0, {0, 0, 0}},
      {"x1F", true, 31, 31, 0, {0, 0, 0}},
      {"-$10", true, -16, 16, 0, {0, 0, 0}},
      {"2147483647", true, 2147483647, 2147483647u, 2147483647.0, {2147483647.0f, 0, 0}},
      {"-2147483648", true, INT32_MIN, 2147483648u, -2147483648.0, {-2147483648.0f, 0, 0}},
      {"4294967295", true, 429496729, 4294967295u, 4294967295.0, {4294967295.0f, 0, 0}},
      {"3", true, 3, 3, 3, {3, 0, 0}},
      {"1 2", true, 1, 1, 0, {1, 2, 0}},
      {"1,5 -2  3 9", true, 1, 1, 0, {1.5f, -2, 3}},
      {"a 2 b", false, 0, 0, 0, {0, 2, 0}},
      {"", false, 0, 0, 0, {0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const IGXMLNodePtr n = UGXML::LoadXML(std::string("<R A=\"") + r.text + "\"/>");
    EXPECT_EQ(n->GetBool("A"), r.asBool);
    EXPECT_EQ(n->GetInt("A"), r.asInt);
    EXPECT_EQ(n->GetUInt("A"), r.asUInt);
    EXPECT_DOUBLE_EQ(n->GetFloat("A"), r.asFloat);
    // A vector is up to three blank-separated words, each read like a float. A word that is no
    // number counts as 0 but keeps its place, so "a 2 b" gives 0, 2, 0, and a fourth word is
    // ignored.
    const TGVector3 v = n->GetVector("A");
    EXPECT_FLOAT_EQ(v.X, r.asVec.X);
    EXPECT_FLOAT_EQ(v.Y, r.asVec.Y);
    EXPECT_FLOAT_EQ(v.Z, r.asVec.Z);
    // Only the first two words trade places: "1 2" gives X 2 and Y 1.
    const TGVector3 s = n->GetVectorSwapped("A");
    EXPECT_FLOAT_EQ(s.X, r.asVec.Y);
    EXPECT_FLOAT_EQ(s.Y, r.asVec.X);
    const TGVector2 p = n->GetPoint("A");
    EXPECT_FLOAT_EQ(p.X, r.asVec.X);
    EXPECT_FLOAT_EQ(p.Y, r.asVec.Y);
    EXPECT_EQ(n->GetString("A"), r.text);
    EXPECT_EQ(n->GetVariant("A"), r.text);
  }
}

// The C element is never asked for, so the throw comes from loading and not from a getter. The
// smallest size refused is 4294967296, one above the largest value in the conversion table, and a
// minus sign does not help.
TEST(UGXML, UIntOf32BitsOrMoreIsARangeErrorWhileBuilding) {
  for (const char* text : {"$100000000", "4294967296", "-4294967296", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(UGXML::LoadXML(std::string("<R><C A=\"") + text + "\"/></R>"), std::out_of_range);
  }
}

TEST(UGXML, MissingAttributesAndDefaults) {
  const IGXMLNodePtr n = UGXML::LoadXML("<R A=\"7\"/>");
  EXPECT_EQ(ErrorOf([&] { n->GetInt("Name"); }), "Attribute \"Name\" not found failed");
  EXPECT_EQ(ErrorOf([&] { n->GetString("a"); }), "Attribute \"a\" not found failed");  // case-sensitive
  // SetString replaces an existing attribute and does not create a new one.
  EXPECT_EQ(ErrorOf([&] { n->SetString("B", "1"); }), "Attribute \"B\" not found failed");
  EXPECT_EQ(ErrorOf([&] { n->GetVectorSwapped("B"); }), "Attribute \"B\" not found failed");
  EXPECT_EQ(n->GetStringDef("B", "d"), "d");
  EXPECT_EQ(n->GetIntDef("B", -3), -3);
  EXPECT_EQ(n->GetUIntDef("B", 9u), 9u);
  EXPECT_TRUE(n->GetBoolDef("B", true));
  EXPECT_DOUBLE_EQ(n->GetFloatDef("B", 2.5), 2.5);
  EXPECT_FLOAT_EQ(n->GetPointDef("B", {4, 5}).Y, 5);
  const TGVector3 d = n->GetVectorSwappedDef("B", {1, 2, 3});  // the default comes back unswapped
  EXPECT_FLOAT_EQ(d.X, 1);
  EXPECT_FLOAT_EQ(d.Y, 2);
  EXPECT_EQ(n->GetIntDef("A", -3), 7);
  EXPECT_FLOAT_EQ(n->GetVectorDef("A", {0, 0, 0}).X, 7);
}

TEST(UGXML, SetStringKeepsTheConvertedForms) {
  const IGXMLNodePtr n = UGXML::LoadXML("<R A=\"7\"/>");
  // No number has been read before this call, yet the getters below still give 7 from the loaded
  // text. Code that sets a new text must not expect the numeric getters to follow.
  n->SetString("A", "12");
  EXPECT_EQ(n->GetString("A"), "12");
  EXPECT_EQ(n->GetInt("A"), 7);
  EXPECT_FLOAT_EQ(n->GetVector("A").X, 7);
}

// Both elements go through the same checks, so lookup must not depend on the number of attributes.
// D is the last attribute of the shorter element but not of the longer one.
TEST(UGXML, FiveAndFourAttributesLookUpAlike) {
  for (const char* xml :
       {"<R A=\"1\" B=\"2\" C=\"3\" D=\"4\" E=\"5\"/>", "<R A=\"1\" B=\"2\" C=\"3\" D=\"4\"/>"}) {
    SCOPED_TRACE(xml);
    const IGXMLNodePtr n = UGXML::LoadXML(xml);
    EXPECT_EQ(n->GetInt("A"), 1);
    EXPECT_EQ(n->GetInt("D"), 4);
    EXPECT_FALSE(n->HasAttribute("d"));
    EXPECT_FALSE(n->HasAttribute("F"));
    n->SetString("B", "x");
    EXPECT_EQ(n->GetString("B"), "x");
  }
}

TEST(UGXML, CollectionsTextAndNames) {
  const IGXMLNodePtr root = UGXML::LoadXML(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Config>\n  <Item N=\"1\"/>\n  <Other>hello <![CDATA[world]]></Other>\n  <Item N=\"2\"><Sub/></Item>\n"
      "  <Mixed>text<b/></Mixed>\n  <Имя Подпись=\"Дальше  \">Профи     </Имя>\n</Config>");
  // The returned node stands for the Config element, whose children it holds, but it does not
  // report that name.
  EXPECT_EQ(root->GetName(), "");
  EXPECT_EQ(root->GetText(), "");
  const IGXMLCollectionPtr items = root->GetCollection("Item");
  EXPECT_EQ(items->GetName(), "Item");
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Item(0)->GetInt("N"), 1);
  EXPECT_EQ(items->Item(1)->GetInt("N"), 2);
  EXPECT_EQ(items->Item(1)->GetCollection("Sub")->Count(), 1);
  EXPECT_THROW(items->Item(2), std::out_of_range);
  EXPECT_THROW(items->Item(-1), std::out_of_range);
  // Plain text and CDATA are joined in document order. An element that also has a child element,
  // like Mixed below, gives an empty text instead.
  EXPECT_EQ(root->GetCollection("Other")->Item(0)->GetText(), "hello world");
  EXPECT_EQ(root->GetCollection("Mixed")->Item(0)->GetText(), "");
  EXPECT_EQ(root->GetCollection("item")->Count(), 0);

  // Text arrives in the program's single-byte form, trailing blanks kept.
  const IGXMLCollectionPtr named = root->GetCollection(textcodec::Utf8ToCp1251("Имя"));
  ASSERT_EQ(named->Count(), 1);
  EXPECT_EQ(named->Item(0)->GetText(), textcodec::Utf8ToCp1251("Профи     "));
  // Attribute names are held in the single-byte form too, so a key must be converted before it can
  // match.
  EXPECT_EQ(named->Item(0)->GetString(textcodec::Utf8ToCp1251("Подпись")),
            textcodec::Utf8ToCp1251("Дальше  "));
}

TEST(UGXML, AbsentChildrenGiveTheSharedEmptyCollection) {
  const IGXMLNodePtr a = UGXML::LoadXML("<R/>");
  const IGXMLNodePtr b = UGXML::LoadXML("<Q><X/></Q>");
  const IGXMLCollectionPtr e = a->GetCollection("X");
  // An absent name gives an object and not null, so callers can chain Count without a check.
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Count(), 0);
  EXPECT_EQ(e->GetName(), "");
  EXPECT_EQ(e.get(), b->GetCollection("Y").get());
  EXPECT_EQ(e.get(), UGXML::EmptyCollection().get());
  EXPECT_THROW(e->Item(0), std::out_of_range);
  // The same object serves every document, so Add has to refuse: a node accepted here would turn
  // up under every absent name.
  EXPECT_THROW(e->Add(b), TMyException);
  EXPECT_EQ(e->Count(), 0);
}

TEST(UGXML, MalformedDocumentsRaise) {
  for (const char* xml : {"", "<R>", "<R A=1/>", "just text", "<R/><S/>"}) {
    SCOPED_TRACE(xml);
    EXPECT_THROW(UGXML::LoadXML(xml), TMyException);
  }
}

// The tree gathers a collection on first asking and converts values as they
// are read: the same name gives the same collection and nodes, a value
// replaced through one handle reads alike through every other, and any
// handed-out node keeps its file's tree alive.
TEST(UGXML, LazyCollectionsAndValuesReadAlikeThroughEveryHandle) {
  IGXMLNodePtr kept;
  {
    const IGXMLNodePtr root = UGXML::LoadXML("<R><C A=\"5\" V=\"1 2\"/><D/><C A=\"6\"/></R>");
    const IGXMLCollectionPtr first = root->GetCollection("C");
    const IGXMLCollectionPtr again = root->GetCollection("C");
    EXPECT_EQ(first.get(), again.get());
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(first->Item(0).get(), again->Item(0).get());
    EXPECT_EQ(first->Item(1)->GetInt("A"), 6);

    // Added to a collection of another file, read from both.
    const IGXMLNodePtr other = UGXML::LoadXML("<Q><C/></Q>");
    // The other file has a C of its own at index 0, so the added node lands at index 1. It is the
    // same node and not a copy, which is why the text set next is seen from both files.
    other->GetCollection("C")->Add(first->Item(0));
    first->Item(0)->SetString("A", "9");
    const IGXMLNodePtr viaOther = other->GetCollection("C")->Item(1);
    EXPECT_EQ(viaOther->GetString("A"), "9");
    EXPECT_EQ(viaOther->GetInt("A"), 5);
    EXPECT_EQ(again->Item(0)->GetUInt("A"), 5u);
    EXPECT_FLOAT_EQ(again->Item(0)->GetVector("V").Y, 2);
    kept = again->Item(0);
  }
  // The other handles ended with the block, so from here only this node holds the tree. Its text,
  // its number and its child lookup must all still work.
  EXPECT_EQ(kept->GetString("A"), "9");
  EXPECT_EQ(kept->GetIntDef("A", 0), 5);
  EXPECT_EQ(kept->GetCollection("X")->Count(), 0);
}

// Only texts of nine or more digits are read in full while the tree is
// built; the shortcut must not let a large number through.
TEST(UGXML, RangeCheckOfLongAndShortNumbers) {
  // Each text is 4294967296 or its negative, with the digits padded by zeros or standing behind a
  // blank, a sign or a hex prefix.
  for (const char* text : {"$0000000100000000", " +4294967296", "0x100000000", "-x100000000"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(UGXML::LoadXML(std::string("<R><C><D A=\"") + text + "\"/></C></R>"), std::out_of_range);
  }
  // These load despite their length: $FFFFFFFF and 4294967295 are the largest value that fits, and
  // 999999999 has nine digits but is small. The last two do not start with a number, since
  // deadbeef12 has no hex prefix.
  for (const char* text :
       {"$FFFFFFFF", "-$FFFFFFFF", "999999999", "4294967295", "Button123456789", "deadbeef12"}) {
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(UGXML::LoadXML(std::string("<R><C A=\"") + text + "\"/></R>"));
  }
}

namespace {

// Depth includes the outermost element: 2 gives one E inside another.
std::string Nested(int32_t Depth) {
  std::string xml;
  for (int32_t i = 0; i < Depth; ++i) xml += "<E>";
  for (int32_t i = 0; i < Depth; ++i) xml += "</E>";
  return xml;
}

}  // namespace

// Elements nested beyond any real configuration end with an error that
// names the file, not with the stack; the deepest allowed still reads.
TEST(UGXML, DeepNestingIsRefusedWithTheFileName) {
  const IGXMLNodePtr deepest = UGXML::LoadXML(Nested(UGXML::kMaxElementDepth));
  IGXMLNodePtr n = deepest;
  // Starts at 1 because the loaded node is already the outermost E, so one step fewer than the
  // limit reaches the innermost.
  for (int32_t i = 1; i < UGXML::kMaxElementDepth; ++i) n = n->GetCollection("E")->Item(0);
  EXPECT_EQ(n->GetCollection("E")->Count(), 0);

  // Each opening tag takes three characters, so the 1000 allowed ones fill 3000 and the offset
  // falls in the next tag.
  EXPECT_EQ(ErrorOf([] { UGXML::LoadXML(Nested(UGXML::kMaxElementDepth + 1)); }),
            "UGXML.RootNode: Elements nested deeper than 1000 levels at offset 3001");

  const std::filesystem::path dir = testsupport::MakeTempDir("deepxml");
  testsupport::WriteFile(dir / "Deep.xml", Nested(50000));
  const std::string file = (dir / "Deep.xml").string();
  const std::string error = ErrorOf([&] { UGConfigProcessor::ReadConfig(file); });
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the rest of the message open. The line is 1 because the nested text has no line breaks.
  EXPECT_EQ(error.rfind("UGXML.RootNode: " + file + ", line 1: Elements nested deeper than 1000 levels", 0),
            0u)
      << error;
}
