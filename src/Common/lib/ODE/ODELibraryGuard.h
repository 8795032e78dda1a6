// The one owner of the physics library's start and stop. The program's entry
// and the test programs that make worlds hold one for their whole run: the
// first guard alive starts ODE (dInitODE2) and installs its handlers, the
// last one to go closes it (dCloseODE) once every world is gone.
//
// ODE's own handlers abort the process. Ours send ODE's messages to the log
// and raise ODE's errors (and its failed argument checks) as TMyException
// with ODE's text, which reaches the form's fatal path like any error of a
// frame. Should such a raise ever fail to unwind through the library, the
// process ends through the fatal routine given to the guard instead.
#pragma once
#include <functional>
#include <string>

class ODELibraryGuard {
 public:
  // Shows a fatal ODE error and ends the program; it must not return.
  using FatalFn = std::function<void(const std::string& Text)>;

  // Fatal empty: the text goes to stderr and the process aborts.
  explicit ODELibraryGuard(FatalFn Fatal = {});
  ~ODELibraryGuard();
  ODELibraryGuard(const ODELibraryGuard&) = delete;
  ODELibraryGuard& operator=(const ODELibraryGuard&) = delete;

  // True while a guard is alive.
  static bool Started();
};
