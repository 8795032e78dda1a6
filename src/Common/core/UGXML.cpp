#include "UGXML.h"

#include <pugixml.hpp>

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

// The parser's UTF-8 in the program's single-byte form.
std::string ToProgramText(const char* Utf8) {
  const std::string_view s(Utf8);
  return textcodec::IsAscii(s) ? std::string(s) : textcodec::Utf8ToCp1251(s);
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

// ---------------------------------------------------------------- collections

namespace {

class TSharedEmptyCollection : public TGXMLCollection {
 public:
  TSharedEmptyCollection() : TGXMLCollection(std::string()) {}
  void Add(const IGXMLNodePtr&) override {
    UGUtils::RaiseError("TGXMLCollection.Add", "The shared empty collection cannot hold nodes");
  }
};

}  // namespace

IGXMLCollectionPtr UGXML::EmptyCollection() {
  static const IGXMLCollectionPtr empty = std::make_shared<TSharedEmptyCollection>();
  return empty;
}

void TGXMLCollection::Add(const IGXMLNodePtr& Node) {
  FItems.push_back(Node);
}

IGXMLNodePtr TGXMLCollection::Item(int32_t I) const {
  if (I < 0 || I >= Count())
    throw std::out_of_range("List index out of bounds (" + UGUtils::IntToStr(I) + ")");
  return FItems[static_cast<size_t>(I)];
}

// ---------------------------------------------------------------- nodes

IGXMLNodePtr TGXMLNode::Create(const pugi::xml_node& Element) {
  std::shared_ptr<TGXMLNode> node(new TGXMLNode());
  node->Build(Element);
  return node;
}

void TGXMLNode::Build(const pugi::xml_node& Element) {
  // A text element holds nothing but text (character data or CDATA).
  bool textOnly = static_cast<bool>(Element.first_child());
  for (pugi::xml_node c = Element.first_child(); c && textOnly; c = c.next_sibling())
    textOnly = c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata;
  if (textOnly) {
    std::string utf8;
    for (pugi::xml_node c = Element.first_child(); c; c = c.next_sibling()) utf8 += c.value();
    FText = ToProgramText(utf8.c_str());
  }

  for (pugi::xml_attribute a = Element.first_attribute(); a; a = a.next_attribute()) {
    TGXMLAttrRec rec;
    rec.Name = ToProgramText(a.name());
    rec.Value = ToProgramText(a.value());
    rec.AsInt = UGXML::AttrToInt(rec.Value);
    rec.AsFloat = UGXML::AttrToFloat(rec.Value);
    rec.AsUInt = UGXML::AttrToUInt(rec.Value);
    // A text without spaces holds at most the first component.
    rec.AsVec = rec.Value.find(' ') == std::string::npos ? TGVector3{static_cast<float>(rec.AsFloat), 0, 0}
                                                         : UGXML::AttrToVec(rec.Value);
    FAttributes.push_back(std::move(rec));
  }
  if (FAttributes.size() > 4) {
    FIndex.reserve(FAttributes.size());
    for (size_t i = 0; i < FAttributes.size(); ++i)
      FIndex.emplace(FAttributes[i].Name, static_cast<int32_t>(i));
  }

  for (pugi::xml_node c = Element.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const std::string name = ToProgramText(c.name());
    TGXMLCollection* target = nullptr;
    for (const auto& col : FCollections)
      if (col->GetName() == name) {
        target = col.get();
        break;
      }
    if (!target) {
      FCollections.push_back(std::make_shared<TGXMLCollection>(name));
      target = FCollections.back().get();
    }
    target->Add(Create(c));
  }
}

int32_t TGXMLNode::FindAttribute(const std::string& Name) const {
  if (!FIndex.empty()) {
    const auto it = FIndex.find(Name);
    return it == FIndex.end() ? -1 : it->second;
  }
  for (size_t i = 0; i < FAttributes.size(); ++i)
    if (FAttributes[i].Name == Name) return static_cast<int32_t>(i);
  return -1;
}

const TGXMLAttrRec& TGXMLNode::Required(const std::string& Name) const {
  const int32_t i = FindAttribute(Name);
  if (i < 0) UGUtils::RaiseError("Attribute \"" + Name + "\" not found", "");
  return FAttributes[static_cast<size_t>(i)];
}

bool TGXMLNode::HasAttribute(const std::string& Name) const {
  return FindAttribute(Name) >= 0;
}

IGXMLCollectionPtr TGXMLNode::GetCollection(const std::string& Name) const {
  for (const auto& col : FCollections)
    if (col->GetName() == Name) return col;
  return UGXML::EmptyCollection();
}

std::string TGXMLNode::GetString(const std::string& Name) const {
  return Required(Name).Value;
}
bool TGXMLNode::GetBool(const std::string& Name) const {
  return Required(Name).AsInt != 0;
}
double TGXMLNode::GetFloat(const std::string& Name) const {
  return Required(Name).AsFloat;
}
int32_t TGXMLNode::GetInt(const std::string& Name) const {
  return Required(Name).AsInt;
}
uint32_t TGXMLNode::GetUInt(const std::string& Name) const {
  return Required(Name).AsUInt;
}

TGVector2 TGXMLNode::GetPoint(const std::string& Name) const {
  const TGVector3& v = Required(Name).AsVec;
  return {v.X, v.Y};
}

TGVector3 TGXMLNode::GetVector(const std::string& Name) const {
  return Required(Name).AsVec;
}

TGVector3 TGXMLNode::GetVectorSwapped(const std::string& Name) const {
  const TGVector3& v = Required(Name).AsVec;
  return {v.Y, v.X, v.Z};
}

std::string TGXMLNode::GetVariant(const std::string& Name) const {
  return Required(Name).Value;
}

std::string TGXMLNode::GetStringDef(const std::string& Name, const std::string& Default) const {
  const int32_t i = FindAttribute(Name);
  return i < 0 ? Default : FAttributes[static_cast<size_t>(i)].Value;
}

bool TGXMLNode::GetBoolDef(const std::string& Name, bool Default) const {
  const int32_t i = FindAttribute(Name);
  return i < 0 ? Default : FAttributes[static_cast<size_t>(i)].AsInt != 0;
}

double TGXMLNode::GetFloatDef(const std::string& Name, double Default) const {
  const int32_t i = FindAttribute(Name);
  return i < 0 ? Default : FAttributes[static_cast<size_t>(i)].AsFloat;
}

int32_t TGXMLNode::GetIntDef(const std::string& Name, int32_t Default) const {
  const int32_t i = FindAttribute(Name);
  return i < 0 ? Default : FAttributes[static_cast<size_t>(i)].AsInt;
}

uint32_t TGXMLNode::GetUIntDef(const std::string& Name, uint32_t Default) const {
  const int32_t i = FindAttribute(Name);
  return i < 0 ? Default : FAttributes[static_cast<size_t>(i)].AsUInt;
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
  const int32_t i = FindAttribute(Name);
  if (i < 0) UGUtils::RaiseError("Attribute \"" + Name + "\" not found", "");
  FAttributes[static_cast<size_t>(i)].Value = Value;
}

// ---------------------------------------------------------------- documents

IGXMLNodePtr UGXML::LoadXML(std::string_view Text) {
  pugi::xml_document doc;
  const pugi::xml_parse_result res = doc.load_buffer(Text.data(), Text.size());
  if (!res)
    UGUtils::RaiseError("UGXML.LoadXML",
                        std::string(res.description()) + " at offset " + UGUtils::IntToStr(res.offset));
  return RootNode(doc);
}

IGXMLNodePtr UGXML::RootNode(const pugi::xml_document& Doc) {
  const pugi::xml_node root = Doc.document_element();
  if (!root) UGUtils::RaiseError("UGXML.RootNode", "The document has no root element");
  for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element)
      UGUtils::RaiseError("UGXML.RootNode", "The document has more than one root element");
  return TGXMLNode::Create(root);
}
