#pragma once
// Which renderer draws the main window.
#include <SDL.h>

#include <string>

// True when an OpenGL renderer string names a rasterizer that runs on the processor: Mesa's
// llvmpipe, softpipe and swrast, Windows' GDI Generic and Basic Render Driver. That is the
// OpenGL of a machine without graphics hardware: a virtual machine, a remote or virtual
// display, a server.
bool isSoftwareRasterizer(const std::string& openGlRenderer);

// The main window's renderer: accelerated with vsync. Where the accelerated renderer is
// OpenGL emulated on the processor, SDL's software renderer takes its place, with the window
// shown through the display server's shared memory: the screen is a few flat pictures and
// texts, which it copies at a fraction of the cost of an emulated GPU, and the processor it
// saves is the converter's. A driver chosen by the person (SDL_RENDER_DRIVER) is kept as it
// is. Prints a line when it chose the software renderer; null when no renderer could be made.
SDL_Renderer* createMainRenderer(SDL_Window* window);
