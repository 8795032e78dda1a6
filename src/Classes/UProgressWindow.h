// What the game data's start-up shows its progress on. The shell gives it
// the loading window; tests give it a recorder, or nothing at all.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IGProgressWindow {
 public:
  virtual ~IGProgressWindow() = default;
  // One start-up step with its text; Percent 100 fills the bar, any other
  // value lets the window count the step.
  virtual void Progress(const std::string& Text, int32_t Percent = -1) = 0;
};

// Makes and shows the window; an empty factory means no window.
using TGProgressWindowFactory = std::function<std::unique_ptr<IGProgressWindow>()>;
