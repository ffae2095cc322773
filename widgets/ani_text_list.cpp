/*
 * Keeps a stack of message lines anchored above the window's bottom edge, each with its own slide
 * at the same index. addText shifts every held slide up one lineStep and appends a line that
 * slides up from bottomOffset. The restart flag makes the next render replay every slide from its
 * shifted start, so the whole stack moves up together. render drops the oldest line after drawing
 * once more than maxLines are held, and relayout re-anchors the stack after a resize.
 */
#include "widgets/ani_text_list.h"

#include <cstdio>
#include <utility>

#include "widgets/font_cache.h"
#include "config/json_base.h"
#include "widgets/fill_rect.h"

namespace {

const SDL_Color kLineColor{255, 255, 255, 255};
const SDL_Color kBandColor{0, 0, 0, 64};

}  // namespace

AniTextList::AniTextList(SDL_Renderer* renderer_, SDL_Window* window_, const std::string& fontPath)
    : renderer(renderer_), window(window_) {
    // An empty `fontPath` falls back to the configured title bar font.
    const std::string path = fontPath.empty() ? otherText("KALO_TITLEBARTEXTFONT") : fontPath;
    // Without TTF initialised or a path, `font` stays null, and lines are still created with it.
    if (TTF_WasInit() && !path.empty()) {
        font = acquireFont(path.c_str(), fontPointSize);
        if (!font) std::printf("font not opened: %s (%s)\n", path.c_str(), TTF_GetError());
    }
    // Without a window, windowSize stays 0 x 0, so new lines start at y = -130 until relayout.
    if (window) SDL_GetWindowSize(window, &windowSize.x, &windowSize.y);
}

AniTextList::~AniTextList() {
    // Lines hold the font pointer: release them before closing it.
    lines.clear();
    slides.clear();
    if (font) releaseFont(font);
}

void AniTextList::addText(std::string message) {
    // For a window 600 high, a new line starts at y = 470 and slides to 450.
    const float y0 = static_cast<float>(windowSize.y - bottomOffset);
    // Only start and target move, not current; the restart triggered below puts every slide back
    // at its new start.
    for (auto& slide : slides) {
        slide->start.y -= lineStep;
        slide->target.y -= lineStep;
    }
    lines.push_back(
        TextBase::create(font, renderer, kLineColor, std::move(message), glm::ivec2(leftMargin, static_cast<int>(y0))));
    slides.push_back(AnimationFactory::create(renderer, glm::vec2(leftMargin, y0), glm::vec2(leftMargin, y0 - lineStep),
                                              slideSpeed));
    restart = true;
}

void AniTextList::render() {
    for (size_t i = 0; i < lines.size(); ++i) {
        // The replay happens on the first frame after addText, for every line at once.
        if (restart) slides[i]->restart();
        const glm::vec2 p = slides[i]->step();
        lines[i]->setPosition(glm::ivec2(static_cast<int>(p.x), static_cast<int>(p.y)));
        // The blend mode lets the band's alpha of 64 darken the background instead of covering it.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        fillRect(renderer, lines[i]->rect, kBandColor);
        lines[i]->draw();
    }
    // The oldest line is removed only after it has been drawn, and only one per frame.
    if (lines.size() > static_cast<size_t>(maxLines)) {
        lines.erase(lines.begin());
        slides.erase(slides.begin());
    }
    restart = false;
}

bool AniTextList::animating() const {
    // A pending restart counts as motion, so a caller that asks this before drawing still renders
    // the frame that replays the slides.
    if (restart && !lines.empty()) return true;
    for (const auto& slide : slides)
        if (slide->active) return true;
    return false;
}

void AniTextList::relayout(glm::ivec2 size) {
    windowSize = size;
    float y = static_cast<float>(size.y - bottomOffset);
    // The walk starts at the newest line (last) at the bottom and moves upward: for height 600 the
    // newest goes 470→450 and the next 450→430.
    for (size_t k = lines.size(); k-- > 0;) {
        AnimationFactory& slide = *slides[k];
        slide.start.y = y;
        y -= lineStep;
        slide.target.y = y;
        lines[k]->setPosition(glm::ivec2(static_cast<int>(slide.target.x), static_cast<int>(y)));
        slide.restart();
    }
}
