#pragma once
// The main window's menu bar. On Windows it is the window's native bar (menus are HMENUs and
// a chosen item comes back as WM_COMMAND through SDL's window-manager events). Elsewhere an
// SDL window has no native bar: the menus are kept as records with the same operations, and
// the application draws them itself as a strip at the top of the window.
//
// Main thread only. Results follow the Win32 calls they stand for: 1 (nonzero) on success,
// 0 on failure.
#include <SDL.h>

#include <string>
#include <vector>

namespace kalo::platform {

// A menu bar or a menu: an HMENU on Windows, one of our records elsewhere. Null is none.
using MenuHandle = void*;

// An empty menu (a bar or a drop-down menu); null on failure.
MenuHandle createMenu();
// Appends `submenu` to `bar` as a drop-down menu called `name`; the bar owns it from then on.
int appendSubmenu(MenuHandle bar, MenuHandle submenu, const std::wstring& name);
// Inserts an item before the entry at `position` (at the end when there are fewer entries).
int insertMenuItem(MenuHandle menu, unsigned position, int id, const std::wstring& text);
int insertMenuSeparator(MenuHandle menu, unsigned position);
// Removes the entry at `position`; a drop-down menu there is destroyed with it.
int deleteMenuAt(MenuHandle menu, unsigned position);
// Marks the item `checkedId` of `menu` as the chosen one of the group of items whose ids run
// from `firstId` to `lastId` (a radio group: the others lose their mark), as Win32's
// CheckMenuRadioItem does by command. 0 when no item of the menu has `checkedId`.
int checkMenuRadioItem(MenuHandle menu, int firstId, int lastId, int checkedId);
// Greys out (`enabled` false) or enables again the item `id` of `menu`, as Win32's
// EnableMenuItem does by command: a greyed item shows but cannot be chosen. 0 when no item
// of the menu has `id`.
int enableMenuItem(MenuHandle menu, int id, bool enabled);
// How many entries (items, separators, drop-down menus) `menu` holds; -1 for no menu.
int menuItemCount(MenuHandle menu);
// Destroys a menu that no window shows any more, with its drop-down menus.
void destroyMenu(MenuHandle menu);
// Shows `bar` as the window's menu bar; null removes the window's bar.
int setWindowMenu(SDL_Window* window, MenuHandle bar);

// True where the window system draws the bar and delivers its commands itself (Windows);
// false where the application must draw it (see readMenuBar).
bool systemDrawsMenuBar();
// A menu command delivered by the window system: WM_COMMAND in an SDL_SYSWMEVENT gives the
// low 16 bits of its wParam. False for every other event, and always false where the
// application draws the bar.
bool menuCommandFromEvent(const SDL_Event& event, int& command);

struct MenuItemInfo {
    int id = 0;
    std::wstring text;
    bool separator = false;
    bool checked = false;  // the chosen item of a radio group
    bool enabled = true;   // false: greyed out, shown but not to be chosen
};
struct MenuInfo {
    std::wstring name;
    std::vector<MenuItemInfo> items;  // top to bottom
};
// What the bar holds, left to right, for drawing it.
std::vector<MenuInfo> readMenuBar(MenuHandle bar);

}  // namespace kalo::platform
