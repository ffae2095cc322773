#include "scene/menu_control.h"

#include <algorithm>

#include "config/json_base.h"
#include "config/output_layouts.h"

namespace platform = kalo::platform;

MenuControl::MenuControl(SDL_Window* window_, std::wstring menuName_, std::wstring firstItemText_,
                         SDL_Renderer* renderer)
    : window(window_),
      menuName(menuName_.empty() ? L"文件" : std::move(menuName_)),
      firstItemText(firstItemText_.empty() ? L"退出" : std::move(firstItemText_)) {
    if (!platform::systemDrawsMenuBar() && window) {
        drawnStrip = std::make_unique<MenuStrip>(window, renderer ? renderer : SDL_GetRenderer(window));
    }
    menuBar = platform::createMenu();
    addMenu(menuName);
    ok = addItem(CMD_EXIT, firstItemText, menuName) == 1;
}

MenuControl::~MenuControl() {
    if (!menuBar) return;
    platform::deleteMenuAt(menuBar, 0);
    platform::setWindowMenu(window, nullptr);
    // No window shows the bar any more: free it with the menus still on it.
    platform::destroyMenu(menuBar);
}

int MenuControl::addMenu(const std::wstring& name) {
    platform::MenuHandle popup = platform::createMenu();
    const int appended = platform::appendSubmenu(menuBar, popup, name);
    if (appended != 1) {
        platform::destroyMenu(popup);
        return appended;
    }
    const int shown = platform::setWindowMenu(window, menuBar);
    if (shown == 1) menus.emplace_back(name, popup);
    refreshStrip();
    return shown;
}

int MenuControl::addItem(int id, const std::wstring& text, const std::wstring& menu) {
    platform::MenuHandle popup = findMenu(menu);
    if (!popup) return 0;
    const int inserted = platform::insertMenuItem(popup, 0, id, text);
    if (inserted != 1) return inserted;
    refreshStrip();
    return platform::setWindowMenu(window, menuBar);
}

int MenuControl::addSeparator(const std::wstring& menu, unsigned position) {
    platform::MenuHandle popup = findMenu(menu);
    if (!popup) return 0;
    const int inserted = platform::insertMenuSeparator(popup, position);
    refreshStrip();
    return inserted;
}

int MenuControl::replaceTail(const std::wstring& menu, const std::vector<std::pair<int, std::wstring>>& items,
                             bool enabled) {
    platform::MenuHandle popup = findMenu(menu);
    if (!popup) return 0;
    for (; tailEntries > 0; --tailEntries) {
        const int count = platform::menuItemCount(popup);
        if (count < 1 || platform::deleteMenuAt(popup, static_cast<unsigned>(count - 1)) != 1) return 0;
    }
    const auto end = [&] { return static_cast<unsigned>(std::max(platform::menuItemCount(popup), 0)); };
    if (platform::insertMenuSeparator(popup, end()) != 1) return 0;
    ++tailEntries;
    for (const auto& [id, text] : items) {
        if (platform::insertMenuItem(popup, end(), id, text) != 1) return 0;
        ++tailEntries;
        if (platform::enableMenuItem(popup, id, enabled) != 1) return 0;
    }
    refreshStrip();
    return platform::setWindowMenu(window, menuBar);
}

int MenuControl::checkRadioItem(const std::wstring& menu, int firstId, int lastId, int checkedId) {
    platform::MenuHandle popup = findMenu(menu);
    if (!popup) return 0;
    const int checked = platform::checkMenuRadioItem(popup, firstId, lastId, checkedId);
    refreshStrip();
    return checked;
}

platform::MenuHandle MenuControl::findMenu(const std::wstring& name) const {
    for (const auto& menu : menus)
        if (menu.first == name) return menu.second;
    return nullptr;
}

void MenuControl::setMenuKey(const std::wstring& menu, SDL_Keycode key) {
    menuKeys.emplace_back(menu, key);
    refreshStrip();
}

void MenuControl::refreshStrip() {
    if (!drawnStrip) return;
    drawnStrip->setMenus(platform::readMenuBar(menuBar));
    for (const auto& key : menuKeys)
        for (std::size_t i = 0; i < menus.size(); ++i)
            if (menus[i].first == key.first) {
                drawnStrip->setMenuKey(i, key.second);
                break;
            }
}

bool MenuControl::handleEvent(const SDL_Event& event, int& command) {
    command = 0;
    int delivered = 0;
    if (platform::menuCommandFromEvent(event, delivered)) {
        const bool layout = delivered >= CMD_LAYOUT_FIRST && delivered <= CMD_LAYOUT_LAST;
        const bool subtitles = delivered >= CMD_SUBTITLE_OFF && delivered <= CMD_SUBTITLE_LAST;
        if (delivered == CMD_EXIT || delivered == CMD_OPEN || delivered == CMD_ABOUT || layout || subtitles)
            command = delivered;
        return true;
    }
    return drawnStrip ? drawnStrip->handleEvent(event, command) : false;
}

void MenuControl::render() {
    if (drawnStrip) drawnStrip->render();
}

std::shared_ptr<MenuControl> buildMainMenu(SDL_Window* window, SDL_Renderer* renderer, int layout) {
    const std::wstring helpName = menuText("help_name");
    auto menu = std::make_shared<MenuControl>(window, menuText("main_name"), menuText("main_exit"), renderer);
    if (!menu->ok) return menu;
    if (menu->addItem(CMD_OPEN, menuText("main_open"), menu->menuName) != 1) return nullptr;
    if (menu->addSeparator(menu->menuName, 1) != 1) return nullptr;
    if (menu->addMenu(helpName) != 1) return nullptr;
    if (menu->addItem(CMD_ABOUT, menuText("help_about"), helpName) != 1) return nullptr;
    // Items go in at the top, so the layouts are added last to first. The menu is found by
    // its name, so it needs one even when the document gives none.
    const std::wstring layoutName = layoutMenuName();
    if (menu->addMenu(layoutName) != 1) return nullptr;
    const auto& layouts = outputLayouts();
    for (std::size_t i = layouts.size(); i-- > 0;) {
        if (menu->addItem(CMD_LAYOUT_FIRST + int(i), menuText(layouts[i].textKey), layoutName) != 1) return nullptr;
    }
    if (!markChosenLayout(*menu, isOutputLayout(layout) ? layout : 0)) return nullptr;
    if (!showSubtitleChoices(*menu, {}, -1)) return nullptr;  // no source yet
    menu->setMenuKey(menu->menuName, SDLK_f);
    menu->setMenuKey(helpName, SDLK_h);
    menu->setMenuKey(layoutName, SDLK_d);
    return menu;
}

std::wstring layoutMenuName() {
    const std::wstring name = menuText("layout_name");
    return name.empty() ? L"3D 格式" : name;
}

bool markChosenLayout(MenuControl& menu, int layout) {
    if (!isOutputLayout(layout)) return false;
    return menu.checkRadioItem(layoutMenuName(), CMD_LAYOUT_FIRST, CMD_LAYOUT_LAST, CMD_LAYOUT_FIRST + layout) == 1;
}

bool showSubtitleChoices(MenuControl& menu, const std::vector<std::wstring>& tracks, int chosen) {
    const std::wstring off = menuText("subtitle_off");
    std::vector<std::pair<int, std::wstring>> items = {{CMD_SUBTITLE_OFF, off.empty() ? L"字幕：关闭" : off}};
    for (std::size_t i = 0; i < tracks.size() && i < std::size_t(kMaxSubtitleChoices); ++i)
        items.emplace_back(CMD_SUBTITLE_FIRST + int(i), tracks[i]);
    const std::wstring name = layoutMenuName();
    if (menu.replaceTail(name, items, !tracks.empty()) != 1) return false;
    const bool known = chosen >= 0 && std::size_t(chosen) + 1 < items.size();
    return menu.checkRadioItem(name, CMD_SUBTITLE_OFF, CMD_SUBTITLE_LAST,
                               known ? CMD_SUBTITLE_FIRST + chosen : CMD_SUBTITLE_OFF) == 1;
}

std::wstring subtitleTrackText(int number, const std::wstring& language, const std::wstring& title) {
    // The languages films most often carry, by their ISO 639-2 codes (both forms where there
    // are two); any other code is shown as it is.
    static const std::pair<const wchar_t*, const wchar_t*> languageNames[] = {
        {L"chi", L"中文"}, {L"zho", L"中文"},     {L"eng", L"英语"},     {L"jpn", L"日语"}, {L"kor", L"韩语"},
        {L"fre", L"法语"}, {L"fra", L"法语"},     {L"ger", L"德语"},     {L"deu", L"德语"}, {L"spa", L"西班牙语"},
        {L"rus", L"俄语"}, {L"ita", L"意大利语"}, {L"por", L"葡萄牙语"},
    };
    std::wstring shown = language.empty() ? L"未标明语言" : language;
    for (const auto& [code, name] : languageNames)
        if (language == code) shown = name;
    const std::wstring prefix = menuText("subtitle_track");
    std::wstring text = (prefix.empty() ? L"字幕：" : prefix) + shown;
    if (!title.empty()) text += L"（" + title + L"）";
    return text + L" #" + std::to_wstring(number + 1);
}

bool runMenuCommand(int command, const MenuCommandActions& actions) {
    if (command == CMD_SUBTITLE_OFF || (command >= CMD_SUBTITLE_FIRST && command <= CMD_SUBTITLE_LAST)) {
        if (actions.subtitles) actions.subtitles(command == CMD_SUBTITLE_OFF ? -1 : command - CMD_SUBTITLE_FIRST);
        return true;
    }
    if (command >= CMD_LAYOUT_FIRST && command <= CMD_LAYOUT_LAST) {
        if (!isOutputLayout(command - CMD_LAYOUT_FIRST)) return false;
        if (actions.layout) actions.layout(command - CMD_LAYOUT_FIRST);
        return true;
    }
    const std::function<void()>* action = nullptr;
    switch (command) {
    case CMD_EXIT:
        action = &actions.exit;
        break;
    case CMD_OPEN:
        action = &actions.open;
        break;
    case CMD_ABOUT:
        action = &actions.about;
        break;
    default:
        return false;
    }
    if (*action) (*action)();
    return true;
}

void pushQuitEvent() {
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}
