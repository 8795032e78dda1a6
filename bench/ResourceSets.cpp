// A resource-set switch between two sets of 200 resources each whose loading
// costs nothing: what the set logic itself costs per switch.
#include <benchmark/benchmark.h>

#include <string>

#include "UGResManager.h"
#include "UGXML.h"

namespace {

// Registers an empty resource class, builds a configuration with 200 resources under each of two
// id prefixes, and times a manager switching between the sets that include them. The class has to
// be registered before the manager is built from a configuration naming it.
class TBenchRes : public TGResource {
 public:
  using TGResource::TGResource;
  static const TGResourceClass Class;
  const TGResourceClass& ClassType() const override { return Class; }
};
const TGResourceClass TBenchRes::Class{"BenchRes", &TGResource::Class, &CreateResourceFromXML<TBenchRes>};

std::string BenchConfig() {
  std::string xml = "<CoreConfig>";
  // Ids run from a.0 to a.199 and b.0 to b.199; each set's Path names one prefix.
  for (const char* set : {"a", "b"})
    for (int i = 0; i < 200; ++i)
      xml += "<Resource Type=\"BenchRes\" Id=\"" + std::string(set) + "." + std::to_string(i) + "\"/>";
  xml += "<ResourceSet Name=\"A\"><Include ResType=\"BenchRes\" Path=\"a.\"/></ResourceSet>";
  xml += "<ResourceSet Name=\"B\"><Include ResType=\"BenchRes\" Path=\"b.\"/></ResourceSet>";
  return xml + "</CoreConfig>";
}

void BM_ResourceSetSwitch(benchmark::State& State) {
  UGResource::RegisterResourceClass(TBenchRes::Class);
  TGResContextRec c;
  c.Config = UGXML::LoadXML(BenchConfig());
  TGResManager m(c);
  bool a = false;
  for (auto _ : State) {
    // The name alternates, starting with B, so no call asks for the set chosen just before.
    m.SetResourceSet(a ? "A" : "B");
    a = !a;
    benchmark::DoNotOptimize(m.Count());
  }
}
BENCHMARK(BM_ResourceSetSwitch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
