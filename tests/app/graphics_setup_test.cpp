#include <gtest/gtest.h>

#include "app/graphics_setup.h"
#include "app/renderer_choice.h"

namespace {

TEST(AudioDriverChoice, DirectSoundWinsThenWinmmElseSdlChooses) {
    using Names = std::vector<std::string>;
    const struct {
        Names available;
        std::optional<std::string> chosen;
    } cases[] = {
        {{"winmm", "directsound", "disk"}, "directsound"},
        {{"directsound", "winmm"}, "directsound"},
        {{"wasapi", "winmm"}, "winmm"},
        {{"pulseaudio", "alsa", "dummy"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseAudioDriver(c.available), c.chosen);
}

TEST(RendererReport, NamesFlagsInOrderAndTextureFormats) {
    SDL_RendererInfo info{};
    info.name = "opengl";
    info.flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;
    info.num_texture_formats = 2;
    info.texture_formats[0] = SDL_PIXELFORMAT_ARGB8888;
    info.texture_formats[1] = SDL_PIXELFORMAT_YV12;
    EXPECT_EQ(rendererReport(info),
              "Renderer dirver: opengl\n"
              "Renderer Mode: ACCELERATED, PRESENTVSYNC, TARGETTEXTURE\n"
              "SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_YV12\n");

    info.name = "software";
    info.flags = SDL_RENDERER_SOFTWARE;
    info.num_texture_formats = 0;
    EXPECT_EQ(rendererReport(info), "Renderer dirver: software\nRenderer Mode: SOFTWARE, ");
}

TEST(RendererChoice, SoftwareRasterizersAreToldFromGraphicsHardware) {
    const struct {
        const char* openGlRenderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"GDI Generic", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSoftwareRasterizer(c.openGlRenderer), c.software) << c.openGlRenderer;
}

}  // namespace
