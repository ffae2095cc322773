/*
 * Reads the default window size and the design canvas width from the PARAM_OTHER section. Missing,
 * zero or negative entries, or a missing configuration, keep the built-in defaults. Scale factors
 * are window size over default window size per axis. The helpers choose button sizes, icon font
 * variants, the 1080 background and the display width from them.
 */
#include "widgets/design_scale.h"

#include "config/json_base.h"

namespace {

constexpr int kBackground1080MinWidth = 1281;

// Zero or negative configuration values keep the fallback, so the divisions below never divide by
// a configured zero.
int positiveOr(int value, int fallback) { return value > 0 ? value : fallback; }

}  // namespace

DesignScale DesignScale::fromConfig() {
    DesignScale scale;
    if (!uiConfig) return scale;
    scale.defaultWindowSize.x =
        positiveOr(uiConfig->getInt("PARAM_OTHER", "defaultWindowSizeX"), scale.defaultWindowSize.x);
    scale.defaultWindowSize.y =
        positiveOr(uiConfig->getInt("PARAM_OTHER", "defaultWindowSizeY"), scale.defaultWindowSize.y);
    scale.designCanvasWidth = positiveOr(uiConfig->getInt("PARAM_OTHER", "photoshopSizeX"), scale.designCanvasWidth);
    return scale;
}

// Truncates toward zero: 33 × 1.5 = 49.5 gives 49.
int scaledLength(int designLength, float factor) { return static_cast<int>(static_cast<float>(designLength) * factor); }

glm::vec2 DesignScale::factors(glm::ivec2 windowSize) const {
    return {static_cast<float>(windowSize.x) / static_cast<float>(defaultWindowSize.x),
            static_cast<float>(windowSize.y) / static_cast<float>(defaultWindowSize.y)};
}

glm::ivec2 DesignScale::iconWidgetSize(int pointSize, glm::ivec2 windowSize) const {
    const glm::vec2 s = factors(windowSize);
    return {scaledLength(pointSize, s.x), scaledLength(pointSize, s.y)};
}

glm::ivec2 DesignScale::imageButtonSize(glm::ivec2 designSize, glm::ivec2 windowSize) const {
    const glm::vec2 s = factors(windowSize);
    // Only the x factor decides: with a default width of 1280 and a window of 1920 (1.5), a 200 ×
    // 60 design grows to 300 wide, and its height takes the y factor even if that is below 1.
    if (!(s.x > 1.0f)) return designSize;
    return {scaledLength(designSize.x, s.x), scaledLength(designSize.y, s.y)};
}

// This compares against the canvas width directly, not a factor.
bool DesignScale::useLargeIconFont(glm::ivec2 windowSize) const { return windowSize.x >= designCanvasWidth; }

bool DesignScale::useLargeImage(glm::ivec2 windowSize) const { return factors(windowSize).x > 1.0f; }

// For 16 points, a display 1920 wide and a default width of 1280, this gives 24.
int DesignScale::largeFontPointSize(int pointSize, int displayWidth) const {
    return static_cast<int>(static_cast<float>(pointSize) * static_cast<float>(displayWidth) /
                            static_cast<float>(defaultWindowSize.x));
}

// The threshold of 1281 means "wider than 1280".
bool useBackground1080(glm::ivec2 windowSize) { return windowSize.x >= kBackground1080MinWidth; }

int primaryDisplayWidth() {
    SDL_Rect bounds{0, 0, 0, 0};
    // Returns 0 when video is not initialised or the query fails; callers read 0 as unknown.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayBounds(0, &bounds) != 0) return 0;
    return bounds.w;
}
