/*
 * Implements the drawn menu strip. setMenus lays the titles out left to right from stripLeft and
 * pre-renders two textures per text, one in dark ink and one in highlight ink. Panel and item
 * rectangles are not stored: they are recomputed from the open menu on each query. handleEvent
 * keeps only events of the strip's window, and the mouse and key paths both move the shared
 * openMenu, highlighted and hoveredTitle state. choose() turns the highlighted item into a command
 * id and closes the menu, and render reads the same state on each frame.
 */
#include "scene/menu_strip.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "config/json_base.h"
#include "platform/text_encoding.h"

namespace {

const SDL_Color titleInk{51, 51, 51, 255};
const SDL_Color highlightInk{255, 255, 255, 255};
const SDL_Color openTitleFill{218, 218, 218, 255};
const SDL_Color hoverTitleFill{230, 230, 230, 255};
const SDL_Color panelFill{255, 255, 255, 255};
const SDL_Color panelBorder{191, 191, 191, 255};
const SDL_Color highlightFill{97, 131, 166, 255};
const SDL_Color separatorLine{210, 210, 210, 255};
const SDL_Color disabledInk{160, 160, 160, 255};
// Applied as a texture alpha mod, so a greyed item's text is drawn at 96 of 255 opacity.
constexpr Uint8 disabledAlpha = 96;

void fill(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color color) {
    // Rectangles with no area are skipped rather than handed to SDL.
    if (rect.w <= 0 || rect.h <= 0) return;
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(renderer, &rect);
}

// A filled round mark of radius 3 centred at (cx, cy), drawn one line at a time.
void radioMark(SDL_Renderer* renderer, int cx, int cy, SDL_Color ink) {
    // Row widths come out as 3, 5, 7, 7, 7, 5 and 3 pixels over the rows cy-3 to cy+3, which
    // approximates a disc of radius 3; row 0, for example, spans cx-1 to cx+1.
    static constexpr int halfWidths[] = {1, 2, 3, 3, 3, 2, 1};
    SDL_SetRenderDrawColor(renderer, ink.r, ink.g, ink.b, ink.a);
    for (int row = 0; row < 7; ++row) {
        const SDL_Rect line{cx - halfWidths[row], cy - 3 + row, 2 * halfWidths[row] + 1, 1};
        SDL_RenderFillRect(renderer, &line);
    }
}

// Menus that hold a radio group make room for its mark before every item's text.
bool hasRadioGroup(const kalo::platform::MenuInfo& menu) {
    // A menu counts as holding a radio group only while one of its items is checked, so a group
    // with nothing marked gets no gutter.
    for (const auto& item : menu.items)
        if (item.checked) return true;
    return false;
}

bool contains(const SDL_Rect& rect, int x, int y) {
    // The right and bottom edges are excluded, so a point on the shared edge of two adjacent
    // titles falls into only the right-hand one.
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

// Code points of a wide string (UTF-32 here, UTF-16 with surrogate pairs where wchar_t has
// 16 bits).
std::vector<char32_t> codePoints(const std::wstring& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = static_cast<char32_t>(text[i]);
        // A high surrogate followed by a low one becomes one code point; for example 0xD83D,
        // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate passes through
        // as its own value.
        if (sizeof(wchar_t) == 2 && unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size()) {
            const char32_t low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        points.push_back(unit);
    }
    return points;
}

}  // namespace

MenuStrip::MenuStrip(SDL_Window* window_, SDL_Renderer* renderer_) : window(window_), renderer(renderer_) {
    const std::string fontPath = otherText("KALO_TITLEBARTEXTFONT");
    font = TTF_OpenFont(fontPath.c_str(), fontSize);
    // The font stays null on failure, so every label comes out empty and zero-wide, each title is
    // only 2 * titlePadding wide, and missingGlyphs reports every character.
    if (!font) std::cout << "Cannot open the menu font " << fontPath << std::endl;
}

MenuStrip::~MenuStrip() {
    releaseLabels();
    if (font) TTF_CloseFont(font);
}

void MenuStrip::releaseLabels() {
    auto release = [](Label& label) {
        if (label.normal) SDL_DestroyTexture(label.normal);
        if (label.highlighted) SDL_DestroyTexture(label.highlighted);
        // Resetting to a default Label keeps a released texture from being destroyed a second
        // time.
        label = Label{};
    };
    for (Label& label : titleLabels) release(label);
    for (auto& labels : itemLabels)
        for (Label& label : labels) release(label);
    // Both vectors are emptied so they can be rebuilt in step with the new menus.
    titleLabels.clear();
    itemLabels.clear();
}

MenuStrip::Label MenuStrip::makeLabel(const std::wstring& text) {
    Label label;
    // No font, no renderer or an empty text gives a zero-size label with null textures; render
    // checks the texture before drawing.
    if (!font || !renderer || text.empty()) return label;
    const std::string utf8 = kalo::wideToUtf8(text);
    auto render = [&](SDL_Color ink) -> SDL_Texture* {
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, utf8.c_str(), ink);
        if (!surface) return nullptr;
        // Both inks render the same text, so the second call overwrites the size with the same
        // values.
        label.width = surface->w;
        label.height = surface->h;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        return texture;
    };
    label.normal = render(titleInk);
    label.highlighted = render(highlightInk);
    return label;
}

void MenuStrip::setMenus(std::vector<kalo::platform::MenuInfo> newMenus) {
    // Closing first matters because openMenu and highlighted index into the old menus, which are
    // about to be replaced.
    close();
    releaseLabels();
    menus = std::move(newMenus);
    titles.clear();
    // Example: a title whose label is 30 px wide gets a 50 px rectangle from x=4 to 54, and the
    // next title starts at 54; every title spans the full strip height from y=0.
    int x = stripLeft;
    for (const auto& menu : menus) {
        titleLabels.push_back(makeLabel(menu.name));
        const int width = titleLabels.back().width + 2 * titlePadding;
        titles.push_back({x, 0, width, stripHeight});
        x += width;
        std::vector<Label> labels;
        // itemLabels[m][i] runs parallel to menus[m].items[i]; separators take an empty Label so
        // that the indices stay aligned.
        for (const auto& item : menu.items) labels.push_back(item.separator ? Label{} : makeLabel(item.text));
        itemLabels.push_back(std::move(labels));
    }
}

// A later call for the same key replaces the earlier menu index. The index is not checked here,
// but open() ignores one that is out of range.
void MenuStrip::setMenuKey(std::size_t menu, SDL_Keycode key) { menuKeys[key] = menu; }

SDL_Rect MenuStrip::titleRect(std::size_t menu) const {
    return menu < titles.size() ? titles[menu] : SDL_Rect{0, 0, 0, 0};
}

const std::vector<kalo::platform::MenuItemInfo>& MenuStrip::openItems() const {
    static const std::vector<kalo::platform::MenuItemInfo> none;
    // With no menu open, menu 0 stands in. When there are no menus at all, an empty static list is
    // returned so callers can still iterate.
    const std::size_t menu = openMenu >= 0 ? std::size_t(openMenu) : 0;
    return menu < menus.size() ? menus[menu].items : none;
}

SDL_Rect MenuStrip::panelRect() const {
    const std::size_t menu = openMenu >= 0 ? std::size_t(openMenu) : 0;
    if (menu >= menus.size()) return {0, 0, 0, 0};
    // Width is the widest item label plus padding on both sides plus the radio gutter, never less
    // than 120. Height adds up the rows; for example, item, separator and item give 8 + 28 + 9 +
    // 28 = 73. The panel sits under its title, just below the strip.
    int width = minimumPanelWidth;
    int height = 2 * panelPadding;
    for (std::size_t i = 0; i < menus[menu].items.size(); ++i) {
        width = std::max(width,
                         itemLabels[menu][i].width + 2 * itemPadding + (hasRadioGroup(menus[menu]) ? radioGutter : 0));
        height += menus[menu].items[i].separator ? separatorHeight : itemHeight;
    }
    return {titles[menu].x, stripHeight, width, height};
}

SDL_Rect MenuStrip::itemRect(std::size_t item) const {
    const auto& items = openItems();
    if (item >= items.size()) return {0, 0, 0, 0};
    const SDL_Rect panel = panelRect();
    // Rows stack downward from the panel's top padding; for example, item 2 after an item and a
    // separator starts at 28 + 4 + 28 + 9 = 69.
    int y = panel.y + panelPadding;
    for (std::size_t i = 0; i < item; ++i) y += items[i].separator ? separatorHeight : itemHeight;
    // Each row is inset 1 px on both sides so a highlight fill stays inside the panel's 1 px
    // border.
    return {panel.x + 1, y, panel.w - 2, items[item].separator ? separatorHeight : itemHeight};
}

int MenuStrip::titleAt(int x, int y) const {
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (contains(titles[i], x, y)) return int(i);
    return -1;
}

int MenuStrip::itemAt(int x, int y) const {
    if (!isOpen()) return -1;
    const auto& items = openItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].separator && items[i].enabled && contains(itemRect(i), x, y)) return int(i);
    return -1;
}

void MenuStrip::open(int menu, bool highlightFirst) {
    // An index out of range is ignored, leaving the strip in its current state.
    if (menu < 0 || std::size_t(menu) >= menus.size()) return;
    openMenu = menu;
    highlighted = -1;
    if (highlightFirst) moveHighlight(+1);
}

void MenuStrip::close() {
    openMenu = -1;
    highlighted = -1;
}

void MenuStrip::moveHighlight(int direction) {
    const auto& items = openItems();
    const int count = int(items.size());
    if (count == 0) return;
    int next = highlighted;
    // The tries are bounded by count, so in a menu with nothing selectable the highlight stays as
    // it was instead of looping forever.
    for (int tries = 0; tries < count; ++tries) {
        // Moving from no highlight starts at the first item (down) or the last (up); otherwise the
        // step wraps, so with 3 items, going up from 0 gives (0 - 1 + 3) % 3 = 2.
        next = next < 0 ? (direction > 0 ? 0 : count - 1) : (next + direction + count) % count;
        if (!items[std::size_t(next)].separator && items[std::size_t(next)].enabled) {
            highlighted = next;
            return;
        }
    }
}

int MenuStrip::choose() {
    const auto& items = openItems();
    int command = 0;
    // With no highlight the command is 0, which means nothing was chosen, but the menu still
    // closes.
    if (highlighted >= 0 && std::size_t(highlighted) < items.size()) command = items[std::size_t(highlighted)].id;
    close();
    return command;
}

bool MenuStrip::ownsWindowEvent(const SDL_Event& event) const {
    // Without a window, every event counts as the strip's own.
    if (!window) return true;
    Uint32 id = 0;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        id = event.motion.windowID;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        id = event.button.windowID;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        id = event.key.windowID;
        break;
    case SDL_TEXTINPUT:
        id = event.text.windowID;
        break;
    case SDL_WINDOWEVENT:
        id = event.window.windowID;
        break;
    default:
        // Event kinds that carry no window id are never taken by the strip.
        return false;
    }
    return id == SDL_GetWindowID(window);
}

bool MenuStrip::handleEvent(const SDL_Event& event, int& command) {
    // Reset first so that a false return never carries a stale id.
    command = 0;
    if (!ownsWindowEvent(event)) return false;
    switch (event.type) {
    case SDL_MOUSEMOTION: {
        const int x = event.motion.x, y = event.motion.y;
        // Hover is tracked even while closed so that render can shade the title under the pointer.
        hoveredTitle = titleAt(x, y);
        if (!isOpen()) return false;
        if (hoveredTitle >= 0 && hoveredTitle != openMenu) open(hoveredTitle, false);
        const int item = itemAt(x, y);
        // Over a separator, a disabled item or a blank part of the panel, the highlight is kept;
        // outside the panel it clears to -1.
        if (item >= 0 || !contains(panelRect(), x, y)) highlighted = item;
        return true;
    }
    case SDL_MOUSEBUTTONDOWN: {
        const int x = event.button.x, y = event.button.y;
        const int title = titleAt(x, y);
        if (isOpen()) {
            // A press on the open menu's title closes it, on another title switches to
            // it, inside the panel waits for the release, anywhere else closes the menu.
            if (title == openMenu)
                close();
            else if (title >= 0)
                open(title, false);
            else if (!contains(panelRect(), x, y))
                close();
            // Marking the press taken means its release is also taken, even when this press closed
            // the menu.
            pressTaken = true;
            return true;
        }
        // With the strip closed, a press away from every title goes on to the screen.
        if (title < 0) return false;
        open(title, false);
        pressTaken = true;
        return true;
    }
    case SDL_MOUSEBUTTONUP: {
        // Worked out before choose(), which closes the menu, so the release that chose an item is
        // still reported as taken.
        const bool taken = pressTaken || isOpen();
        pressTaken = false;
        if (isOpen()) {
            const int item = itemAt(event.button.x, event.button.y);
            if (item >= 0) {
                highlighted = item;
                command = choose();
            }
        }
        return taken;
    }
    case SDL_KEYDOWN:
        return handleKey(event, command);
    case SDL_KEYUP:
        // A key whose press the strip took also gets its release swallowed, even when the menu has
        // since closed, for example the Enter that chose an item.
        if (keysTaken.erase(event.key.keysym.scancode) > 0) return true;
        return isOpen();
    case SDL_TEXTINPUT:
        return isOpen();
    case SDL_WINDOWEVENT:
        // Losing focus closes the menu, yet the event is left for the screen as well.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) close();
        return false;
    default:
        return false;
    }
}

bool MenuStrip::handleKey(const SDL_Event& event, int& command) {
    const SDL_Keysym key = event.key.keysym;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    bool taken = true;
    // F10 toggles the menu only without Alt; Alt+F10 is treated as a possible menu key.
    if (key.sym == SDLK_F10 && !alt) {
        if (isOpen())
            close();
        else
            open(0, true);
    } else if (alt && menuKeys.count(key.sym)) {
        // Alt plus a menu's key opens that menu, whether or not another is open, with its first
        // selectable item highlighted.
        open(int(menuKeys.at(key.sym)), true);
    } else if (!isOpen()) {
        // With the strip closed and no opening key, the key is left to the screen.
        taken = false;
    } else {
        const int count = int(menus.size());
        switch (key.sym) {
        case SDLK_ESCAPE:
            close();
            break;
        case SDLK_UP:
            moveHighlight(-1);
            break;
        case SDLK_DOWN:
            moveHighlight(+1);
            break;
        case SDLK_LEFT:
            // Left and Right wrap around; with 3 menus, Left from menu 0 opens (0 + 3 - 1) % 3 =
            // 2. count is not zero here because a menu is open.
            open((openMenu + count - 1) % count, true);
            break;
        case SDLK_RIGHT:
            open((openMenu + 1) % count, true);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            // With nothing highlighted, the menu just closes and the command stays 0.
            command = choose();
            break;
        default:
            break;  // a menu is modal: other keys do nothing meanwhile
        }
    }
    // The scancode is recorded so that the matching KEYUP is swallowed too.
    if (taken) keysTaken.insert(key.scancode);
    return taken;
}

void MenuStrip::render() {
    if (!renderer) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const bool opened = int(i) == openMenu;
        // An open title is shaded darker than a hovered one, and the open state wins.
        if (opened)
            fill(renderer, titles[i], openTitleFill);
        else if (int(i) == hoveredTitle)
            fill(renderer, titles[i], hoverTitleFill);
        const Label& label = titleLabels[i];
        if (label.normal) {
            // The label is centred vertically; a 20 px label in the 28 px strip starts 4 px down.
            const SDL_Rect at{titles[i].x + titlePadding, titles[i].y + (titles[i].h - label.height) / 2, label.width,
                              label.height};
            SDL_RenderCopy(renderer, label.normal, nullptr, &at);
        }
    }
    if (!isOpen()) return;

    const SDL_Rect panel = panelRect();
    fill(renderer, panel, panelBorder);
    // Filling the whole panel with the border colour and then an inner rectangle 1 px smaller on
    // each side leaves a 1 px frame.
    fill(renderer, {panel.x + 1, panel.y + 1, panel.w - 2, panel.h - 2}, panelFill);
    const auto& items = openItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SDL_Rect row = itemRect(i);
        if (items[i].separator) {
            // A 1 px line at mid-height, inset 8 px on each side; with separatorHeight 9 it lies 4
            // px below the row's top.
            fill(renderer, {row.x + 8, row.y + row.h / 2, row.w - 16, 1}, separatorLine);
            continue;
        }
        const bool lit = int(i) == highlighted;
        if (lit) fill(renderer, row, highlightFill);
        const Label& label = itemLabels[std::size_t(openMenu)][i];
        SDL_Texture* texture = lit ? label.highlighted : label.normal;
        // Every item of a menu with a radio group gets the gutter, so texts line up whether or not
        // they are marked.
        const int gutter = hasRadioGroup(menus[std::size_t(openMenu)]) ? radioGutter : 0;
        // A greyed item (nothing to choose from) shows faint.
        const SDL_Color ink = items[i].enabled ? (lit ? highlightInk : titleInk) : disabledInk;
        // The mark's centre sits 3 px right of itemPadding, so its radius-3 disc covers row.x+16
        // to row.x+22, inside the 14 px gutter that the text is shifted by.
        if (items[i].checked) radioMark(renderer, row.x + itemPadding + 3, row.y + row.h / 2, ink);
        if (texture) {
            const SDL_Rect at{row.x + itemPadding - 1 + gutter, row.y + (row.h - label.height) / 2, label.width,
                              label.height};
            SDL_SetTextureAlphaMod(texture, items[i].enabled ? 255 : disabledAlpha);
            SDL_RenderCopy(renderer, texture, nullptr, &at);
            // The alpha is restored because the same textures are drawn again on later frames and
            // when highlighted.
            SDL_SetTextureAlphaMod(texture, 255);
        }
    }
}

std::vector<char32_t> MenuStrip::missingGlyphs() const {
    std::vector<char32_t> missing;
    auto check = [&](const std::wstring& text) {
        for (char32_t point : codePoints(text))
            if (!font || !TTF_GlyphIsProvided32(font, point)) missing.push_back(point);
    };
    for (const auto& menu : menus) {
        check(menu.name);
        for (const auto& item : menu.items) check(item.text);
    }
    return missing;
}
