// The OpenGL back end of the device layer, over SDL2 and libepoxy with a 2.1
// compatibility context and its fixed-function pipeline.
//
// How the Direct3D rules are kept:
// - Every target (the back buffer included) is a framebuffer object whose
//   memory row 0 is the top of the picture: the projection handed to GL is
//   the Direct3D one followed by a fix-up that negates y, moves clip depth
//   from 0..1 to GL's -1..1 and shifts by half a pixel so that pixel centres
//   lie on integer coordinates. Cull modes are mapped for that orientation.
// - The back buffer is an offscreen buffer; Present copies it (flipped and
//   scaled to fit) to the window, so its picture survives the present.
// - Clears are limited to the viewport with the scissor test.
// - Textures keep a CPU copy of every level (lock pitch = width x bytes per
//   pixel); unlock uploads the level.
// - The adapter has one desktop format, X8R8G8B8; full screen is the
//   desktop-sized full-screen window with the picture scaled into it, so the
//   adapter lists the game's own size beside the display's modes.
// - Device loss never happens.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "RenderDevice.h"

namespace rdev {

// Makes the GL context on Window (created with SDL_WINDOW_OPENGL). Lists
// GameWidth x GameHeight as a full-screen mode. Gives nullptr and the reason
// in Error when no context of OpenGL 2.1 with framebuffer objects exists.
std::shared_ptr<Api> CreateGLApi(SDL_Window* Window, uint32_t GameWidth, uint32_t GameHeight,
                                 std::string& Error);

// The GL calls the back end has made so far in this process.
uint64_t GLCallCount();

// The GL level the game needs, as said to the player.
constexpr const char* kGLRequirement = "OpenGL 2.1 with framebuffer objects";

}  // namespace rdev
