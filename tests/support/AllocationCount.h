// The count of heap allocations made so far by a benchmark program whose one
// source file includes AllocationCounter.h, which replaces operator new.
#pragma once
#include <atomic>
#include <cstdint>

namespace testsupport {
inline std::atomic<int64_t> gAllocations{0};
}  // namespace testsupport
