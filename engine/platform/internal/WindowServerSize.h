#pragma once
// The size a window really has on the display server, for Window (engine
// only). SDL takes a request for full screen as done at once: it reports the
// display's size even when nothing carries the request out (an X server
// without a window manager), and on the way back it keeps that size, since
// no resize ever reached it. The server's own answer is the one to lay out by.
struct SDL_Window;

namespace engine {

// The window's width and height in pixels as its X server has them; false
// (and nothing written) when the window is not on X or the server does not
// answer.
bool WindowServerSizeInternal(SDL_Window* window, int& width, int& height);

}  // namespace engine
