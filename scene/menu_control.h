#pragma once
// The main window's menu bar: File ("选择文件", a separator, "退出"), Help ("关于") and
// "3D 格式" (the output layouts as a radio group, the chosen one marked; below them the
// subtitles to burn in, a second radio group: off, or one of the source's tracks). On
// Windows it is the window's native bar; elsewhere the application draws it as a strip in
// the free band at the top of the window (scene/menu_strip.h). Either way a chosen item
// reaches the converter screen as one command identifier through handleEvent, and the
// screen runs one function per identifier (runMenuCommand).
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/menu_bar.h"
#include "scene/menu_strip.h"

enum MenuCommand : int {
    CMD_EXIT = 1000,
    CMD_OPEN = 1002,
    CMD_ABOUT = 1010,
    // One per output layout, in the order of outputLayouts(): CMD_LAYOUT_FIRST + index.
    CMD_LAYOUT_FIRST = 1020,
    CMD_LAYOUT_LAST = 1026,
    // The subtitle group: off, then the source's subtitle tracks in their order,
    // CMD_SUBTITLE_FIRST + the track's number among the source's subtitle streams.
    CMD_SUBTITLE_OFF = 1030,
    CMD_SUBTITLE_FIRST = 1031,
    CMD_SUBTITLE_LAST = 1046,
};
constexpr int kMaxSubtitleChoices = CMD_SUBTITLE_LAST - CMD_SUBTITLE_FIRST + 1;

class MenuControl {
public:
    bool ok = false;               // the constructor could insert the first item
    SDL_Window* window = nullptr;  // the bar's window (its native handle stays in platform/)
    std::wstring menuName;         // the first menu; "文件" when given an empty name
    std::wstring firstItemText;    // its first item; "退出" when given an empty text
    kalo::platform::MenuHandle menuBar = nullptr;
    std::vector<std::pair<std::wstring, kalo::platform::MenuHandle>> menus;  // creation order

    // Builds the bar with one menu holding one item, CMD_EXIT. `renderer` draws the strip
    // where the application draws the bar (the window's renderer when null).
    MenuControl(SDL_Window* window, std::wstring menuName, std::wstring firstItemText,
                SDL_Renderer* renderer = nullptr);
    // Removes the bar from the window.
    ~MenuControl();
    MenuControl(const MenuControl&) = delete;
    MenuControl& operator=(const MenuControl&) = delete;

    // 1 on success, else the failing system result.
    int addMenu(const std::wstring& name);
    // Puts the item at the top of the named menu. 1 on success, 0 when no menu has that
    // name, else the failing system result.
    int addItem(int id, const std::wstring& text, const std::wstring& menu);
    // A separator before the entry at `position` of the named menu; results as addItem.
    int addSeparator(const std::wstring& menu, unsigned position);
    // The first menu with exactly that name, or null.
    kalo::platform::MenuHandle findMenu(const std::wstring& name) const;
    // Marks `checkedId` as the chosen item of the radio group firstId..lastId of the named
    // menu; results as addItem.
    int checkRadioItem(const std::wstring& menu, int firstId, int lastId, int checkedId);
    // Puts `items` (id, text) at the end of the named menu after a separator, in place of the
    // ones the last call put there; greyed out when `enabled` is false. 1 on success, as addItem.
    int replaceTail(const std::wstring& menu, const std::vector<std::pair<int, std::wstring>>& items, bool enabled);
    // Alt + `key` opens the named menu of the drawn strip (the native bar has its own keys).
    void setMenuKey(const std::wstring& menu, SDL_Keycode key);

    // True when the menu took the event (the screen must not act on it further). `command`
    // is the identifier of a chosen item (WM_COMMAND on Windows, the strip elsewhere), else 0.
    bool handleEvent(const SDL_Event& event, int& command);
    // Draws the strip; nothing where the window system draws the bar.
    void render();

    // The drawn strip; null where the window system draws the bar.
    MenuStrip* strip() const { return drawnStrip.get(); }

private:
    void refreshStrip();

    std::unique_ptr<MenuStrip> drawnStrip;
    std::vector<std::pair<std::wstring, SDL_Keycode>> menuKeys;
    int tailEntries = 0;  // what replaceTail put at the end of its menu, its separator included
};

// The whole bar of the converter screen, texts from "PARAM_MENUBAR": File = "选择文件",
// separator, "退出"; Help = "关于"; "3D 格式" = the layouts, `layout` marked. Null, or a
// control that is not `ok`, when a step failed: the screen then stays not ready.
std::shared_ptr<MenuControl> buildMainMenu(SDL_Window* window, SDL_Renderer* renderer, int layout = 0);

// The layouts menu's name: the document's, "3D 格式" when it gives none.
std::wstring layoutMenuName();
// Marks `layout` in the bar's "3D 格式" menu; false when it is no layout or the bar has no
// such menu.
bool markChosenLayout(MenuControl& menu, int layout);

// The subtitle group of the "3D 格式" menu for a source whose subtitle tracks are called
// `tracks` (subtitleTrackText): "字幕：关闭" and one item per track (at most
// kMaxSubtitleChoices), `chosen` marked (-1: off). A source without subtitles shows the
// group greyed out, off marked. False when the bar has no such menu.
bool showSubtitleChoices(MenuControl& menu, const std::vector<std::wstring>& tracks, int chosen);
// A track's item text: "字幕：" (the document's "subtitle_track"), its language (named in
// Chinese for the common ones, else its code) or "未标明语言",
// its title when it has one, and its number among the source's subtitle streams from 1.
std::wstring subtitleTrackText(int number, const std::wstring& language, const std::wstring& title);

// What the screen does for each command, whatever delivered it.
struct MenuCommandActions {
    std::function<void()> exit;          // CMD_EXIT
    std::function<void()> open;          // CMD_OPEN
    std::function<void()> about;         // CMD_ABOUT
    std::function<void(int)> layout;     // CMD_LAYOUT_FIRST.., with the layout's index
    std::function<void(int)> subtitles;  // CMD_SUBTITLE_OFF (-1) or CMD_SUBTITLE_FIRST.. (the track's number)
};
// Runs the action of `command`; false (and nothing runs) for any other identifier.
bool runMenuCommand(int command, const MenuCommandActions& actions);

// The exit command's action: asks the main loop to end as the window's close button does
// (the screen still refuses while a conversion runs).
void pushQuitEvent();
