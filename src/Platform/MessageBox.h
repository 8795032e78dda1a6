// Every message box of the program goes through ShowMessageBox, so that
// tests can replace the real box (which may block forever on a headless
// display) with a recorder.
#pragma once
#include <functional>
#include <string>

namespace platform {

enum class MessageIcon { Information, Warning, Error };

// Text and Caption are the program's single-byte text.
using MessageBoxFunction =
    std::function<void(const std::string& Text, const std::string& Caption, MessageIcon Icon)>;

// Shows a modal box with one OK button, no owner window; returns when it is
// closed, and the program goes on as it was. The box shows the text laid
// out in lines of a readable width (LayOutBoxText). The text always goes to
// stderr as well, in one line as given; with a video driver that has no
// window system ("offscreen", "dummy") stderr is all there is. On Linux
// the box is shown by a process of its own (see RunAsMessageBox) that ends
// with the program, also a killed one; a SIGTERM to it, or to the program
// while it is open, closes it.
void ShowMessageBox(const std::string& Text, const std::string& Caption, MessageIcon Icon);

// Installs Box in place of the real box (nullptr restores the real one) and
// returns the function it replaces.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction Box);

// The program's main calls this before anything else. ShowMessageBox starts
// the program's own binary afresh to show a box: in that process this shows
// the box and returns true once it is closed, and main then returns 0.
// Anywhere else it returns false at once. A program whose main never calls
// it shows its boxes from its own process instead.
bool RunAsMessageBox(int argc, char** argv);

}  // namespace platform
