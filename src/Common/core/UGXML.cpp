#include "UGXML.h"

#include <cstring>
#include <deque>
#include <pugixml.hpp>
#include <unordered_map>

#include "TextCodec.h"

namespace {

// A number text read the way the run-time's Val reads it: Magnitude holds the
// digits read, Whole tells whether the whole text was a valid number.
struct ValRead {
  uint64_t Magnitude = 0;
  bool Negative = false;
  bool Hex = false;
  bool Whole = false;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Bits is 32 or 64: decimal magnitudes up to the signed maximum (one more
// when negative), hexadecimal ones up to Bits/4 digits.
ValRead ReadVal(std::string_view S, int Bits) {
  ValRead r;
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  if (i < S.size() && (S[i] == '-' || S[i] == '+')) {
    r.Negative = S[i] == '-';
    ++i;
  }
  if (i < S.size() && (S[i] == '$' || S[i] == 'x' || S[i] == 'X')) {
    r.Hex = true;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    r.Hex = true;
    i += 2;
  }
  const uint64_t signedMax = (uint64_t{1} << (Bits - 1)) - 1 + (r.Negative ? 1 : 0);
  size_t digits = 0;
  for (; i < S.size(); ++i) {
    if (r.Hex) {
      const int d = HexDigit(S[i]);
      if (d < 0 || digits == static_cast<size_t>(Bits / 4)) break;
      r.Magnitude = r.Magnitude * 16 + static_cast<uint64_t>(d);
    } else {
      if (S[i] < '0' || S[i] > '9') break;
      const uint64_t d = static_cast<uint64_t>(S[i] - '0');
      if (r.Magnitude > (signedMax - d) / 10) break;
      r.Magnitude = r.Magnitude * 10 + d;
    }
    ++digits;
  }
  r.Whole = digits > 0 && i == S.size();
  return r;
}

}  // namespace

namespace UGXML {

int32_t AttrToInt(std::string_view S) {
  const ValRead r = ReadVal(S, 32);
  const uint32_t bits = static_cast<uint32_t>(r.Magnitude);
  if (!r.Whole) return static_cast<int32_t>(bits);
  return static_cast<int32_t>(r.Negative ? 0u - bits : bits);
}

double AttrToFloat(std::string_view S) {
  // Most attribute texts are names: reject what cannot start a number early.
  size_t i = 0;
  while (i < S.size() && static_cast<uint8_t>(S[i]) <= ' ') ++i;
  if (i == S.size() || !((S[i] >= '0' && S[i] <= '9') || S[i] == '-' || S[i] == '+' || S[i] == ','))
    return 0.0;
  double v = 0;
  return UGUtils::TryTextToFloat(S, v) ? v : 0.0;
}

uint32_t AttrToUInt(std::string_view S) {
  const ValRead r = ReadVal(S, 64);
  uint64_t magnitude = r.Magnitude;
  // A whole hexadecimal text is a two's-complement 64-bit value: its
  // magnitude is that of the signed number, sign dropped.
  if (r.Whole) {
    uint64_t value = r.Negative ? 0 - magnitude : magnitude;
    magnitude = (value >> 63) ? 0 - value : value;
  }
  if (magnitude > 0xFFFFFFFFull) throw std::out_of_range("Range check error");
  return static_cast<uint32_t>(magnitude);
}

TGVector3 AttrToVec(std::string_view S) {
  float parts[3] = {0, 0, 0};
  size_t i = 0;
  for (float& part : parts) {
    while (i < S.size() && S[i] == ' ') ++i;
    const size_t start = i;
    while (i < S.size() && S[i] != ' ') ++i;
    part = static_cast<float>(AttrToFloat(S.substr(start, i - start)));
  }
  return {parts[0], parts[1], parts[2]};
}

}  // namespace UGXML

// ---------------------------------------------------------------- the tree

namespace {

// The program's single-byte form of the parser's UTF-8 text.
std::string ProgramText(const char* Utf8) {
  const std::string_view s(Utf8);
  return textcodec::IsAscii(s) ? std::string(s) : textcodec::Utf8ToCp1251(s);
}

// Whether the parser's UTF-8 Name reads as the program's text Wanted.
bool SameName(const char* Name, const std::string& Wanted) {
  if (std::strcmp(Name, Wanted.c_str()) == 0) return true;
  // Characters the program's text cannot hold are dropped in conversion,
  // so a name spelt differently can still read the same.
  return !textcodec::IsAscii(Name) && ProgramText(Name) == Wanted;
}

}  // namespace

struct TGXMLNode::TTyped {
  int32_t AsInt = 0;
  double AsFloat = 0;
  uint32_t AsUInt = 0;
  TGVector3 AsVec{0, 0, 0};
  std::string Text;  // the text SetString gave
};

// One file's parsed document and the nodes made for it so far.
class TGXMLTree : public std::enable_shared_from_this<TGXMLTree> {
 public:
  TGXMLNode* NewNode(pugi::xml_node_struct* Element) {
    return &FNodes.emplace_back(TGXMLTreeKey(), this, Element);
  }

  std::unique_ptr<pugi::xml_document> FDocument;
  std::deque<TGXMLNode> FNodes;  // never moved: nodes are handed out by address
  // The attributes SetString replaced, with the typed forms they had.
  std::unordered_map<const pugi::xml_attribute_struct*, TGXMLNode::TTyped> FReplaced;
};

namespace {

// Only a text with nine or more digits after its prefix can reach 2^32;
// the rest (names, small numbers) need no full reading.
bool MayExceed32Bits(const char* V) {
  const char* p = V;
  while (*p == ' ') ++p;
  if (*p == '-' || *p == '+') ++p;
  if (*p == '$' || *p == 'x' || *p == 'X')
    ++p;
  else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    p += 2;
  int digits = 0;
  while (digits < 9 && HexDigit(*p) >= 0) ++p, ++digits;
  return digits == 9;
}

[[noreturn]] void TooDeep(const pugi::xml_node& E, const std::string& FileName,
                          const UGXML::TGXMLLocator& Locate) {
  const std::string msg =
      "Elements nested deeper than " + UGUtils::IntToStr(UGXML::kMaxElementDepth) + " levels";
  const ptrdiff_t offset = E.offset_debug();
  const std::string where = Locate && offset >= 0 ? Locate(static_cast<size_t>(offset)) : std::string();
  if (!where.empty()) UGUtils::RaiseError("UGXML.RootNode", where + ": " + msg);
  const std::string at = msg + " at offset " + UGUtils::IntToStr(static_cast<int64_t>(offset));
  UGUtils::RaiseError("UGXML.RootNode", FileName.empty() ? at : FileName + ": " + at);
}

// Visits every node under the root (the parser's own walk, without
// recursion) and raises what must fail while the file is read: an element
// nested too deep, an unsigned number out of range.
class TTreeCheck : public pugi::xml_tree_walker {
 public:
  TTreeCheck(const std::string& FileName, const UGXML::TGXMLLocator& Locate)
      : FFileName(FileName), FLocate(Locate) {}
  bool for_each(pugi::xml_node& N) override {
    if (N.type() != pugi::node_element) return true;
    // The root's children are at depth 0, the second level of nesting.
    if (depth() + 2 > UGXML::kMaxElementDepth) TooDeep(N, FFileName, FLocate);
    Attributes(N);
    return true;
  }
  static void Attributes(const pugi::xml_node& N) {
    for (pugi::xml_attribute a = N.first_attribute(); a; a = a.next_attribute())
      if (MayExceed32Bits(a.value())) UGXML::AttrToUInt(a.value());
  }

 private:
  const std::string& FFileName;
  const UGXML::TGXMLLocator& FLocate;
};

void CheckTree(pugi::xml_node Root, const std::string& FileName, const UGXML::TGXMLLocator& Locate) {
  TTreeCheck check(FileName, Locate);
  TTreeCheck::Attributes(Root);
  Root.traverse(check);
}

IGXMLNodePtr BuildTree(std::unique_ptr<pugi::xml_document> Doc, const pugi::xml_node& Root,
                       const std::string& FileName, const UGXML::TGXMLLocator& Locate) {
  CheckTree(Root, FileName, Locate);
  auto tree = std::make_shared<TGXMLTree>();
  tree->FDocument = std::move(Doc);
  TGXMLNode* root = tree->NewNode(Root.internal_object());
  return IGXMLNodePtr(std::move(tree), root);
}

}  // namespace

// ---------------------------------------------------------------- collections

IGXMLCollectionPtr UGXML::EmptyCollection() {
  static const IGXMLCollectionPtr empty = std::make_shared<TGXMLCollection>(std::string());
  return empty;
}

void TGXMLCollection::Add(const IGXMLNodePtr& Node) {
  if (this == UGXML::EmptyCollection().get())
    UGUtils::RaiseError("TGXMLCollection.Add", "The shared empty collection cannot hold nodes");
  FAdded.push_back(Node);
}

IGXMLNodePtr TGXMLCollection::Item(int32_t I) const {
  if (I < 0 || I >= Count())
    throw std::out_of_range("List index out of bounds (" + UGUtils::IntToStr(I) + ")");
  const size_t i = static_cast<size_t>(I);
  if (i >= FNodes.size()) return FAdded[i - FNodes.size()];
  return IGXMLNodePtr(FTree->shared_from_this(), FNodes[i]);
}

// ---------------------------------------------------------------- nodes

IGXMLNodePtr TGXMLNode::Create(const pugi::xml_node& Element) {
  auto doc = std::make_unique<pugi::xml_document>();
  const pugi::xml_node copy = doc->append_copy(Element);
  return BuildTree(std::move(doc), copy, std::string(), {});
}

pugi::xml_attribute_struct* TGXMLNode::FindAttribute(const std::string& Name) const {
  for (pugi::xml_attribute a = pugi::xml_node(FElement).first_attribute(); a; a = a.next_attribute())
    if (SameName(a.name(), Name)) return a.internal_object();
  return nullptr;
}

pugi::xml_attribute_struct* TGXMLNode::Required(const std::string& Name) const {
  pugi::xml_attribute_struct* a = FindAttribute(Name);
  if (!a) UGUtils::RaiseError("Attribute \"" + Name + "\" not found", "");
  return a;
}

TGXMLNode::TTyped TGXMLNode::Typed(pugi::xml_attribute_struct* A) const {
  if (!FTree->FReplaced.empty()) {
    const auto it = FTree->FReplaced.find(A);
    if (it != FTree->FReplaced.end()) return it->second;
  }
  const std::string text = ProgramText(pugi::xml_attribute(A).value());
  TTyped t;
  t.AsInt = UGXML::AttrToInt(text);
  t.AsFloat = UGXML::AttrToFloat(text);
  t.AsUInt = UGXML::AttrToUInt(text);
  // A text without spaces holds at most the first component.
  t.AsVec = text.find(' ') == std::string::npos ? TGVector3{static_cast<float>(t.AsFloat), 0, 0}
                                                : UGXML::AttrToVec(text);
  return t;
}

std::string TGXMLNode::ValueOf(pugi::xml_attribute_struct* A) const {
  if (!FTree->FReplaced.empty()) {
    const auto it = FTree->FReplaced.find(A);
    if (it != FTree->FReplaced.end()) return it->second.Text;
  }
  return ProgramText(pugi::xml_attribute(A).value());
}

bool TGXMLNode::HasAttribute(const std::string& Name) const {
  return FindAttribute(Name) != nullptr;
}

IGXMLCollectionPtr TGXMLNode::GetCollection(const std::string& Name) const {
  if (FCollections)
    for (const auto& col : *FCollections)
      if (col->FName == Name)
        return col->FTree ? IGXMLCollectionPtr(FTree->shared_from_this(), col.get())
                          : UGXML::EmptyCollection();
  // Gathered once and kept (a name without children too, as a collection
  // outside the tree), so every later call hands out the same collection
  // and nodes without walking the children again.
  auto col = std::make_unique<TGXMLCollection>(Name);
  for (pugi::xml_node c = pugi::xml_node(FElement).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && SameName(c.name(), Name))
      col->FNodes.push_back(FTree->NewNode(c.internal_object()));
  if (!col->FNodes.empty()) col->FTree = FTree;
  if (!FCollections) FCollections = std::make_unique<std::vector<std::unique_ptr<TGXMLCollection>>>();
  FCollections->push_back(std::move(col));
  TGXMLCollection* kept = FCollections->back().get();
  return kept->FTree ? IGXMLCollectionPtr(FTree->shared_from_this(), kept) : UGXML::EmptyCollection();
}

std::string TGXMLNode::GetText() const {
  // A text element holds nothing but text (character data or CDATA).
  const pugi::xml_node e(FElement);
  const pugi::xml_node first = e.first_child();
  if (!first) return std::string();
  std::string utf8;
  for (pugi::xml_node c = first; c; c = c.next_sibling()) {
    if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) return std::string();
    utf8 += c.value();
  }
  return ProgramText(utf8.c_str());
}

std::string TGXMLNode::GetString(const std::string& Name) const {
  return ValueOf(Required(Name));
}
bool TGXMLNode::GetBool(const std::string& Name) const {
  return Typed(Required(Name)).AsInt != 0;
}
double TGXMLNode::GetFloat(const std::string& Name) const {
  return Typed(Required(Name)).AsFloat;
}
int32_t TGXMLNode::GetInt(const std::string& Name) const {
  return Typed(Required(Name)).AsInt;
}
uint32_t TGXMLNode::GetUInt(const std::string& Name) const {
  return Typed(Required(Name)).AsUInt;
}

TGVector2 TGXMLNode::GetPoint(const std::string& Name) const {
  const TGVector3 v = Typed(Required(Name)).AsVec;
  return {v.X, v.Y};
}

TGVector3 TGXMLNode::GetVector(const std::string& Name) const {
  return Typed(Required(Name)).AsVec;
}

TGVector3 TGXMLNode::GetVectorSwapped(const std::string& Name) const {
  const TGVector3 v = Typed(Required(Name)).AsVec;
  return {v.Y, v.X, v.Z};
}

std::string TGXMLNode::GetVariant(const std::string& Name) const {
  return GetString(Name);
}

std::string TGXMLNode::GetStringDef(const std::string& Name, const std::string& Default) const {
  pugi::xml_attribute_struct* a = FindAttribute(Name);
  return a ? ValueOf(a) : Default;
}

bool TGXMLNode::GetBoolDef(const std::string& Name, bool Default) const {
  pugi::xml_attribute_struct* a = FindAttribute(Name);
  return a ? Typed(a).AsInt != 0 : Default;
}

double TGXMLNode::GetFloatDef(const std::string& Name, double Default) const {
  pugi::xml_attribute_struct* a = FindAttribute(Name);
  return a ? Typed(a).AsFloat : Default;
}

int32_t TGXMLNode::GetIntDef(const std::string& Name, int32_t Default) const {
  pugi::xml_attribute_struct* a = FindAttribute(Name);
  return a ? Typed(a).AsInt : Default;
}

uint32_t TGXMLNode::GetUIntDef(const std::string& Name, uint32_t Default) const {
  pugi::xml_attribute_struct* a = FindAttribute(Name);
  return a ? Typed(a).AsUInt : Default;
}

TGVector2 TGXMLNode::GetPointDef(const std::string& Name, const TGVector2& Default) const {
  return HasAttribute(Name) ? GetPoint(Name) : Default;
}

TGVector3 TGXMLNode::GetVectorDef(const std::string& Name, const TGVector3& Default) const {
  return HasAttribute(Name) ? GetVector(Name) : Default;
}

TGVector3 TGXMLNode::GetVectorSwappedDef(const std::string& Name, const TGVector3& Default) const {
  return HasAttribute(Name) ? GetVectorSwapped(Name) : Default;
}

void TGXMLNode::SetString(const std::string& Name, const std::string& Value) {
  pugi::xml_attribute_struct* a = Required(Name);
  // The typed forms keep answering from the file's text.
  const auto it = FTree->FReplaced.find(a);
  if (it != FTree->FReplaced.end()) {
    it->second.Text = Value;
    return;
  }
  TTyped frozen = Typed(a);
  frozen.Text = Value;
  FTree->FReplaced.emplace(a, std::move(frozen));
}

// ---------------------------------------------------------------- documents

IGXMLNodePtr UGXML::LoadXML(std::string_view Text) {
  auto doc = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result res = doc->load_buffer(Text.data(), Text.size());
  if (!res)
    UGUtils::RaiseError("UGXML.LoadXML",
                        std::string(res.description()) + " at offset " + UGUtils::IntToStr(res.offset));
  return RootNode(std::move(doc));
}

namespace {

pugi::xml_node OneRoot(const pugi::xml_document& Doc) {
  const pugi::xml_node root = Doc.document_element();
  if (!root) UGUtils::RaiseError("UGXML.RootNode", "The document has no root element");
  for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element)
      UGUtils::RaiseError("UGXML.RootNode", "The document has more than one root element");
  return root;
}

}  // namespace

IGXMLNodePtr UGXML::RootNode(std::unique_ptr<pugi::xml_document> Doc, const std::string& FileName,
                             const TGXMLLocator& Locate) {
  const pugi::xml_node root = OneRoot(*Doc);
  return BuildTree(std::move(Doc), root, FileName, Locate);
}

IGXMLNodePtr UGXML::RootNode(const pugi::xml_document& Doc, const std::string& FileName) {
  OneRoot(Doc);
  auto copy = std::make_unique<pugi::xml_document>();
  copy->reset(Doc);
  return RootNode(std::move(copy), FileName);
}
