/*
 * Opens the two icon font variants, each through acquireFont and each freed through releaseFont in
 * close. open always closes first, so reopening releases the fonts held before.
 */
#include "widgets/icon_font_variants.h"

#include "widgets/font_cache.h"
#include <cstdio>

namespace {

TTF_Font* openFont(const std::string& path, int pointSize) {
    // Invalid input, or TTF not initialised, yields null without a log line.
    if (path.empty() || pointSize <= 0 || !TTF_WasInit()) return nullptr;
    TTF_Font* font = acquireFont(path.c_str(), pointSize);
    if (!font) std::printf("font not opened: %s (%s)\n", path.c_str(), TTF_GetError());
    return font;
}

}  // namespace

IconFontVariants::~IconFontVariants() { close(); }

void IconFontVariants::close() {
    if (normalFont) releaseFont(normalFont);
    if (scaledFont) releaseFont(scaledFont);
    normalFont = nullptr;
    // Nulling after release means the destructor's close does nothing after an explicit reopen
    // that failed.
    scaledFont = nullptr;
}

void IconFontVariants::open(const std::string& path, int pointSize_, const DesignScale& scale, int displayWidth) {
    close();
    pointSize = pointSize_;
    // A zero or negative width means the primary display is queried now.
    if (displayWidth <= 0) displayWidth = primaryDisplayWidth();
    // For 16 points, a display 1920 wide and a default width of 1280, the large variant is 24
    // points.
    scaledPointSize = displayWidth > 0 ? scale.largeFontPointSize(pointSize, displayWidth) : pointSize;
    normalFont = openFont(path, pointSize);
    scaledFont = openFont(path, scaledPointSize);
}

TTF_Font* IconFontVariants::fontFor(glm::ivec2 windowSize, const DesignScale& scale) const {
    return scale.useLargeIconFont(windowSize) ? scaledFont : normalFont;
}
