// The sanitizer build's leak check against the thread-local blocks of
// dlopen'd libraries, which Mesa's drivers have in every GL test.
//
// GCC 12's runtime records each such block as __tls_get_addr hands it out.
// A block that starts 16 bytes into a page it takes for one laid out by a
// glibc older than 2.25, and it reads the block's range from the two words
// before it: here those are the allocator's own chunk header. The leak scan
// at the end of the run then reads from a small made-up address and dies
// ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal
// error") after every test has passed. Where malloc puts the block decides
// it, so in the GL tests it struck one run in many. scripts/test.sh turns
// the runtime's recording off; this test puts a block there on purpose.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uintptr_t kPage = 4096;
// The library's block, six pointers: with the allocator's 16-byte header it
// fills a 64-byte slot, and slots of that size follow each other through
// the page.
constexpr std::size_t kBlockBytes = 6 * sizeof(void*);
constexpr std::size_t kSlot = kBlockBytes + 16;

struct FreeAll {
  std::vector<void*> Chunks;
  ~FreeAll() {
    for (void* p : Chunks) std::free(p);
  }
};

}  // namespace

TEST(LeakCheck, ScansADlopenedLibrarysThreadLocalBlockThatStartsSixteenBytesIntoAPage) {
  void* library = dlopen(ZV_TLS_MODULE, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  auto block = reinterpret_cast<void** (*)()>(dlsym(library, "ThreadLocalBlock"));
  ASSERT_NE(block, nullptr) << dlerror();

  // Take this thread's slots of the block's size until the last one of a
  // page is taken: glibc's malloc for the block then gets the next page's
  // first slot, whose memory starts 16 bytes into the page.
  FreeAll held;
  for (int i = 0; i < 100000; ++i) {
    void* p = std::malloc(kBlockBytes);
    held.Chunks.push_back(p);
    if (reinterpret_cast<std::uintptr_t>(p) % kPage == kPage - kSlot + 16) break;
  }
  void** tls = block();
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(tls) % kPage, 16u)
      << "the block was not placed where it matters";

  // Held only by the thread-local block: the scan must still find it.
  tls[0] = std::malloc(1000);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  std::free(tls[0]);
  tls[0] = nullptr;
}
