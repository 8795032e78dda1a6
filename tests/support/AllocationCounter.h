// Counts every heap allocation of a benchmark program, so a benchmark can
// report allocations per frame or per call. It replaces the global operator
// new and delete: include it in exactly one source file of a program.
// The program's other files read the count through AllocationCount.h.
#pragma once
#include <cstdlib>
#include <new>

#include "AllocationCount.h"

// g++ cannot see that the replaced new and delete pair malloc with free,
// and warns wherever it inlines them: the warning stays off for the rest of
// the including file.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t Size) {
  ++testsupport::gAllocations;
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
  std::free(P);
}
void operator delete(void* P, size_t) noexcept {
  std::free(P);
}
