/*
 * Global setup for the widget tests, plus two helpers. A gtest global environment starts SDL_ttf
 * and SDL_image before any test and shuts them and SDL down after the last one. textFontPath
 * returns the first existing file among fixed candidates, or an empty string. writeSolidPng writes
 * a one-colour PNG under the test build folder and returns its path.
 */
#include "widget_test_support.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// SDL_ttf and SDL_image for every test of the binary; video only where a display exists.
class WidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        IMG_Init(IMG_INIT_PNG);
    }
    void TearDown() override {
        IMG_Quit();
        TTF_Quit();
        SDL_Quit();
    }
};

// Registering from a namespace-scope initializer makes the environment apply to every test binary
// that links this file, with no change to main; gtest takes ownership of the object.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

}  // namespace

std::string textFontPath() {
    const std::string candidates[] = {
        std::string(KALO_BIN_DIR) + "/font/NotoSansCJKtc-Regular.otf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    for (const auto& path : candidates)
        if (std::filesystem::exists(path)) return path;
    return {};
}

std::string writeSolidPng(const std::string& name, int width, int height, SDL_Color color) {
    const auto folder = std::filesystem::path(KALO_TEST_BIN_DIR) / "widget-images";
    std::filesystem::create_directories(folder);
    // Files are placed by name alone, so a second call with the same name writes over the first
    // image.
    const std::string path = (folder / name).string();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a));
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return path;
}
