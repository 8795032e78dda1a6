// This test program makes physics worlds: it holds the physics library for
// its whole run, as the game's entry does.
#include "ODETestRigs.h"

namespace {
[[maybe_unused]] ::testing::Environment* const kODE =
    ::testing::AddGlobalTestEnvironment(new testsupport::ODEEnvironment);
}  // namespace
