// The native menu bar of the main window. SDL knows nothing of menus: the bar is attached to
// the window's HWND and a chosen item comes back as WM_COMMAND inside an SDL_SYSWMEVENT
// (the application enables those events at start-up).
#include "platform/menu_bar.h"

#include <windows.h>

#include <SDL_syswm.h>

namespace kalo::platform {
namespace {

HMENU asMenu(MenuHandle handle) { return static_cast<HMENU>(handle); }

// Returns null for a null window, a failed query or a window that is not Win32. SDL_VERSION must
// fill info.version before the query.
HWND windowHandle(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
    return info.info.win.window;
}

// BOOL results become 1 or 0, so callers can compare with 1 as with the other systems.
int result(BOOL ok) { return ok ? 1 : 0; }

}  // namespace

MenuHandle createMenu() { return CreateMenu(); }

// The submenu goes in as a popup item, with its handle passed as the item id. Destroying the bar
// then destroys the attached submenus too.
int appendSubmenu(MenuHandle bar, MenuHandle submenu, const std::wstring& name) {
    if (!bar || !submenu) return 0;
    return result(
        AppendMenuW(asMenu(bar), MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(asMenu(submenu)), name.c_str()));
}

// Only the low word of id comes back in WM_COMMAND (see menuCommandFromEvent), so id should fit in
// 16 bits.
int insertMenuItem(MenuHandle menu, unsigned position, int id, const std::wstring& text) {
    if (!menu) return 0;
    return result(
        InsertMenuW(asMenu(menu), position, MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(id), text.c_str()));
}

int insertMenuSeparator(MenuHandle menu, unsigned position) {
    if (!menu) return 0;
    return result(InsertMenuW(asMenu(menu), position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
}

int deleteMenuAt(MenuHandle menu, unsigned position) {
    if (!menu) return 0;
    return result(DeleteMenu(asMenu(menu), position, MF_BYPOSITION));
}

// By command id, the item checkedId gets the radio mark and every other item in firstId to lastId
// loses it. Submenus are searched as well.
int checkMenuRadioItem(MenuHandle menu, int firstId, int lastId, int checkedId) {
    return CheckMenuRadioItem(asMenu(menu), static_cast<UINT>(firstId), static_cast<UINT>(lastId),
                              static_cast<UINT>(checkedId), MF_BYCOMMAND)
               ? 1
               : 0;
}

int enableMenuItem(MenuHandle menu, int id, bool enabled) {
    if (!menu) return 0;
    const DWORD before =
        EnableMenuItem(asMenu(menu), static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    // EnableMenuItem returns the item's previous state, or -1 when no such item exists, so 1 means
    // only that the item was found.
    return before == static_cast<DWORD>(-1) ? 0 : 1;
}

// A null menu yields -1, the same value GetMenuItemCount gives on failure.
int menuItemCount(MenuHandle menu) { return menu ? GetMenuItemCount(asMenu(menu)) : -1; }

void destroyMenu(MenuHandle menu) {
    if (menu) DestroyMenu(asMenu(menu));
}

int setWindowMenu(SDL_Window* window, MenuHandle bar) {
    HWND hwnd = windowHandle(window);
    if (!hwnd) return 0;
    // A null bar removes the window's menu bar.
    return result(SetMenu(hwnd, asMenu(bar)));
}

bool systemDrawsMenuBar() { return true; }

bool menuCommandFromEvent(const SDL_Event& event, int& command) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg) return false;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    if (message.subsystem != SDL_SYSWM_WINDOWS || message.msg.win.msg != WM_COMMAND) return false;
    // Any WM_COMMAND passes this test, whatever sent it. The command is its low word.
    command = static_cast<int>(LOWORD(message.msg.win.wParam));
    return true;
}

std::vector<MenuInfo> readMenuBar(MenuHandle bar) {
    std::vector<MenuInfo> menus;
    if (!bar) return menus;
    // The first call, with no buffer, returns the length without the terminator. The buffer gets
    // one more slot for the NUL, which is trimmed afterwards.
    auto textOf = [](HMENU menu, int position) {
        const int length = GetMenuStringW(menu, position, nullptr, 0, MF_BYPOSITION);
        if (length <= 0) return std::wstring();
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        GetMenuStringW(menu, position, &text[0], length + 1, MF_BYPOSITION);
        text.resize(static_cast<std::size_t>(length));
        return text;
    };
    const int count = GetMenuItemCount(asMenu(bar));
    for (int i = 0; i < count; ++i) {
        HMENU popup = GetSubMenu(asMenu(bar), i);
        // Top-level items without a popup are left out of the result.
        if (!popup) continue;
        MenuInfo menu;
        menu.name = textOf(asMenu(bar), i);
        const int items = GetMenuItemCount(popup);
        for (int j = 0; j < items; ++j) {
            MenuItemInfo item;
            const UINT state = GetMenuState(popup, j, MF_BYPOSITION);
            item.separator = (state & MF_SEPARATOR) != 0;
            item.checked = (state & MF_CHECKED) != 0;
            // Grayed and disabled both count as not enabled.
            item.enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
            // Separators keep the default id and an empty text.
            if (!item.separator) {
                item.id = static_cast<int>(GetMenuItemID(popup, j));
                item.text = textOf(popup, j);
            }
            menu.items.push_back(std::move(item));
        }
        menus.push_back(std::move(menu));
    }
    return menus;
}

}  // namespace kalo::platform
