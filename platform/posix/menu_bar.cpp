// No native menu bar for SDL windows here: menus are records that the application's drawn
// strip reads back. Handles are checked against the records alive, so a stale or foreign
// handle fails like a bad HMENU instead of being dereferenced.
#include "platform/menu_bar.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace kalo::platform {
namespace {

struct MenuRecord;

// One row of a menu: a command item with its id, a separator, or, when submenu is set, a named
// entry that opens another menu; the id stays 0 for the last two.
struct MenuEntry {
    int id = 0;
    std::wstring text;
    bool separator = false;
    bool checked = false;
    bool enabled = true;
    MenuRecord* submenu = nullptr;  // owned by the entry's menu
};

struct MenuRecord {
    std::vector<MenuEntry> entries;
};

// Held in a function-local static, so the set exists on first use whatever the order of static
// construction.
std::set<MenuRecord*>& liveMenus() {
    static std::set<MenuRecord*> menus;
    return menus;
}

// Maps each window to the bar last set for it; destroying that bar leaves the window mapped to
// null rather than erasing the key.
std::map<SDL_Window*, MenuRecord*>& windowBars() {
    static std::map<SDL_Window*, MenuRecord*> bars;
    return bars;
}

MenuRecord* recordOf(MenuHandle handle) {
    auto* record = static_cast<MenuRecord*>(handle);
    return liveMenus().count(record) ? record : nullptr;
}

// Works depth first: submenus go before their parent, and each leaves the live set, so their
// handles turn invalid too.
void destroyRecord(MenuRecord* record) {
    for (MenuEntry& entry : record->entries)
        if (entry.submenu) destroyRecord(entry.submenu);
    liveMenus().erase(record);
    for (auto& bar : windowBars())
        if (bar.second == record) bar.second = nullptr;
    delete record;
}

int insertEntry(MenuHandle menu, unsigned position, MenuEntry entry) {
    MenuRecord* record = recordOf(menu);
    if (!record) return 0;
    // A position past the end appends: with 3 entries, position 7 inserts at index 3.
    const std::size_t at = std::min<std::size_t>(position, record->entries.size());
    record->entries.insert(record->entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return 1;
}

}  // namespace

MenuHandle createMenu() {
    auto* record = new MenuRecord();
    liveMenus().insert(record);
    return record;
}

int appendSubmenu(MenuHandle bar, MenuHandle submenu, const std::wstring& name) {
    MenuRecord* barRecord = recordOf(bar);
    MenuRecord* submenuRecord = recordOf(submenu);
    // A menu may not hold itself, and a submenu appended here is freed along with this bar.
    if (!barRecord || !submenuRecord || barRecord == submenuRecord) return 0;
    MenuEntry entry;
    entry.text = name;
    entry.submenu = submenuRecord;
    barRecord->entries.push_back(std::move(entry));
    return 1;
}

int insertMenuItem(MenuHandle menu, unsigned position, int id, const std::wstring& text) {
    MenuEntry entry;
    entry.id = id;
    entry.text = text;
    return insertEntry(menu, position, std::move(entry));
}

int insertMenuSeparator(MenuHandle menu, unsigned position) {
    MenuEntry entry;
    entry.separator = true;
    return insertEntry(menu, position, std::move(entry));
}

int deleteMenuAt(MenuHandle menu, unsigned position) {
    MenuRecord* record = recordOf(menu);
    if (!record || position >= record->entries.size()) return 0;
    // The submenu pointer is taken before the erase, and the record is destroyed only after its
    // entry is gone.
    MenuRecord* submenu = record->entries[position].submenu;
    record->entries.erase(record->entries.begin() + position);
    if (submenu) destroyRecord(submenu);
    return 1;
}

int checkMenuRadioItem(MenuHandle menu, int firstId, int lastId, int checkedId) {
    MenuRecord* record = recordOf(menu);
    if (!record) return 0;
    const auto found = std::find_if(record->entries.begin(), record->entries.end(), [&](const MenuEntry& entry) {
        return !entry.separator && !entry.submenu && entry.id == checkedId;
    });
    // The checked id must name a plain item of this menu, or nothing changes, and it is marked
    // even when outside the range. For ids 10 to 12 with 11 checked, items 10 and 12 are cleared
    // and 11 is set.
    if (found == record->entries.end()) return 0;
    for (MenuEntry& entry : record->entries) {
        if (!entry.separator && !entry.submenu && entry.id >= firstId && entry.id <= lastId) entry.checked = false;
    }
    found->checked = true;
    return 1;
}

int enableMenuItem(MenuHandle menu, int id, bool enabled) {
    MenuRecord* record = recordOf(menu);
    if (!record) return 0;
    for (MenuEntry& entry : record->entries) {
        // Only the first plain item with this id changes; separators and submenu entries never
        // match.
        if (entry.separator || entry.submenu || entry.id != id) continue;
        entry.enabled = enabled;
        return 1;
    }
    return 0;
}

int menuItemCount(MenuHandle menu) {
    const MenuRecord* record = recordOf(menu);
    // -1 tells an unknown handle apart from an empty menu, which gives 0.
    return record ? static_cast<int>(record->entries.size()) : -1;
}

void destroyMenu(MenuHandle menu) {
    if (MenuRecord* record = recordOf(menu)) destroyRecord(record);
}

int setWindowMenu(SDL_Window* window, MenuHandle bar) {
    if (!window) return 0;
    // A null bar detaches any bar from the window and always succeeds.
    if (!bar) {
        windowBars().erase(window);
        return 1;
    }
    MenuRecord* record = recordOf(bar);
    if (!record) return 0;
    windowBars()[window] = record;
    return 1;
}

// The strip is always drawn by the application, and no event ever carries a menu command.
bool systemDrawsMenuBar() { return false; }

bool menuCommandFromEvent(const SDL_Event& /*event*/, int& /*command*/) { return false; }

std::vector<MenuInfo> readMenuBar(MenuHandle bar) {
    std::vector<MenuInfo> menus;
    const MenuRecord* record = recordOf(bar);
    if (!record) return menus;
    for (const MenuEntry& entry : record->entries) {
        // Only submenu entries of the bar become menus; plain items placed directly on the bar are
        // not returned.
        if (!entry.submenu) continue;
        MenuInfo menu;
        menu.name = entry.text;
        for (const MenuEntry& item : entry.submenu->entries) {
            if (item.submenu) continue;  // nested menus are not used by the program
            menu.items.push_back({item.id, item.text, item.separator, item.checked, item.enabled});
        }
        menus.push_back(std::move(menu));
    }
    return menus;
}

}  // namespace kalo::platform
