/*
 * Shows, hides or toggles the console window that belongs to the process.
 */
#include "platform/console_window.h"

#include <windows.h>

namespace kalo::platform {

void setConsoleWindowVisible(bool visible) { ShowWindow(GetConsoleWindow(), visible ? SW_SHOW : SW_HIDE); }

bool isConsoleWindowVisible() { return IsWindowVisible(GetConsoleWindow()) != FALSE; }

void toggleConsoleWindow() { setConsoleWindowVisible(!isConsoleWindowVisible()); }

// On this platform the console always has a window of its own.
bool consoleIsOwnWindow() { return true; }

}  // namespace kalo::platform
