// The configuration read from its ".cr" bytes: unscramble, inflate, parse the
// XML and build the node tree, then walk it with the getters.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <stdexcept>

#include "UGConfigProcessor.h"

namespace {

void Walk(const IGXMLNodePtr& Node, const char* Name, int Depth) {
  Node->GetText();
  Node->GetIntDef("Id", 0);
  Node->GetVectorDef("Pos", {0, 0, 0});
  if (Depth > 8) return;
  const IGXMLCollectionPtr c = Node->GetCollection(Name);
  for (int32_t i = 0; i < c->Count(); ++i) Walk(c->Item(i), Name, Depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Plain XML text too: the first byte says whether the rest is ".cr" bytes
  // or the text they hold, so the parser and the node builder get reached.
  if (Size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
  try {
    const std::string cache = (Data[0] & 1) ? UGConfigProcessor::EncodeCache(rest) : std::string(rest);
    const auto doc = UGConfigProcessor::DecodeCache(cache, "fuzz.xml");
    const IGXMLNodePtr root = UGXML::RootNode(*doc);
    Walk(root, "A", 0);
    Walk(root, "Resource", 0);
  } catch (const EZDecompressionError&) {
  } catch (const TMyException&) {
  } catch (const std::out_of_range&) {  // a "$"-number of 32 bits or more
  }
  return 0;
}
