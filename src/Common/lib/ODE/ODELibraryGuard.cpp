#include "ODELibraryGuard.h"

#include <ode/ode.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ODEClasses.h"
#include "UGUtils.h"

namespace {

int gHolders = 0;
ODELibraryGuard::FatalFn gFatal;
std::terminate_handler gPreviousTerminate = nullptr;

// Where ODE's errors are raised from, the start of their text.
constexpr const char* kWhere = "ODE";

std::string Format(const char* Msg, va_list Args) {
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, Msg ? Msg : "", Args);
  return buf;
}

void OnODEError(int Num, const char* Msg, va_list Args) {
  UGUtils::RaiseError(kWhere, "error " + UGUtils::IntToStr(Num) + ": " + Format(Msg, Args));
}

void OnODEMessage(int Num, const char* Msg, va_list Args) {
  UGUtils::Log(std::string(kWhere) + " message " + UGUtils::IntToStr(Num) + ": " + Format(Msg, Args));
}

// An ODE error that found no handler (it could not unwind through the
// library, or nobody caught it) ends through the fatal routine.
[[noreturn]] void OnTerminate() {
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const TMyException& x) {
      const std::string text = x.what();
      if (text.rfind(std::string(kWhere) + ": ", 0) == 0) {
        if (gFatal) gFatal(text);
        std::fputs((text + "\n").c_str(), stderr);
      }
    } catch (...) {
    }
  }
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

}  // namespace

ODELibraryGuard::ODELibraryGuard(FatalFn Fatal) {
  if (gHolders++ > 0) return;
  gFatal = std::move(Fatal);
  dInitODE2(0);
  dSetErrorHandler(OnODEError);
  dSetDebugHandler(OnODEError);
  dSetMessageHandler(OnODEMessage);
  gPreviousTerminate = std::set_terminate(OnTerminate);
}

ODELibraryGuard::~ODELibraryGuard() {
  if (--gHolders > 0) return;
  std::set_terminate(gPreviousTerminate);
  gPreviousTerminate = nullptr;
  gFatal = nullptr;
  dSetErrorHandler(nullptr);
  dSetDebugHandler(nullptr);
  dSetMessageHandler(nullptr);
  // Closing under a live world crashes ODE; a world that outlives the
  // program's guard is left to the process end instead.
  if (ODEClasses::LiveWorlds() == 0) dCloseODE();
}

bool ODELibraryGuard::Started() {
  return gHolders > 0;
}
