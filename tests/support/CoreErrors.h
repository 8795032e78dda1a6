// The error text of an engine call, for the tests of the engine core and
// the shell (header-only: the platform tests do not link the core).
#pragma once
#include <functional>
#include <string>

#include "UGUtils.h"

namespace testsupport {

// What F raises as a TMyException, or "(no error)" when it raises none.
inline std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const TMyException& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace testsupport
