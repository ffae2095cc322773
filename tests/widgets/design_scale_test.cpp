// Growing with the window: scaled lengths, icon-sized widgets, image buttons, font and
// image variants, by window width.
#include <gtest/gtest.h>

#include "widget_test_support.h"
#include "widgets/design_scale.h"
#include "widgets/icon_font_variants.h"
#include "widgets/icon_text.h"

// fromConfig reads the shipped configuration and must yield these design values.
TEST(DesignScale, ShippedConfigurationGivesTheDesignCanvas) {
    const DesignScale scale = DesignScale::fromConfig();
    EXPECT_EQ(scale.defaultWindowSize, glm::ivec2(1152, 648));
    EXPECT_EQ(scale.designCanvasWidth, 1920);
}

TEST(DesignScale, RulesByWindowSize) {
    struct Case {
        glm::ivec2 window;
        glm::ivec2 imageButton;  // design 180 x 77
        glm::ivec2 iconWidget;   // point size 50
        bool largeImage;
        bool background1080;
        bool largeIconFont;
    };
    // The scale is window size over 1152x648, truncated: at 1280x720, 180 × 1280/1152 = 200 and 77
    // × 720/648 = 85.5, giving 85. The image button stays at design size until the width passes
    // 1152 and then scales both axes, so 1153x600 gives 71 high; icon widgets scale per axis even
    // below the design size, so 800x450 gives 34. Large images start above 1152 wide, the 1080
    // background above 1280, and the large icon font at 1920.
    const Case cases[] = {
        {{1152, 648}, {180, 77}, {50, 50}, false, false, false},
        {{1152, 600}, {180, 77}, {50, 46}, false, false, false},  // sx = 1: design size
        {{1153, 600}, {180, 71}, {50, 46}, true, false, false},   // sx > 1: scaled, both axes
        {{1280, 720}, {200, 85}, {55, 55}, true, false, false},
        {{1281, 720}, {200, 85}, {55, 55}, true, true, false},
        {{1919, 1080}, {299, 128}, {83, 83}, true, true, false},
        {{1920, 1080}, {300, 128}, {83, 83}, true, true, true},
        {{800, 450}, {180, 77}, {34, 34}, false, false, false},  // smaller: never shrinks
    };
    const DesignScale scale;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << " x " << c.window.y);
        EXPECT_EQ(scale.imageButtonSize({180, 77}, c.window), c.imageButton);
        EXPECT_EQ(scale.iconWidgetSize(50, c.window), c.iconWidget);
        EXPECT_EQ(scale.useLargeImage(c.window), c.largeImage);
        EXPECT_EQ(useBackground1080(c.window), c.background1080);
        EXPECT_EQ(scale.useLargeIconFont(c.window), c.largeIconFont);
    }
}

TEST(DesignScale, LargeFontPointSizeFollowsTheDisplayWidth) {
    const DesignScale scale;
    // 50 × 1920/1152 = 83.3, truncated to 83; at 1152 the size is unchanged.
    EXPECT_EQ(scale.largeFontPointSize(50, 1920), 83);
    EXPECT_EQ(scale.largeFontPointSize(50, 1152), 50);
    // 12 × 2560/1152 = 26.7, truncated to 26.
    EXPECT_EQ(scale.largeFontPointSize(12, 2560), 26);
    EXPECT_EQ(scaledLength(77, 1.0f), 77);
    // 77 × 0.99 = 76.23, so scaledLength truncates rather than rounds.
    EXPECT_EQ(scaledLength(77, 0.99f), 76);  // toward zero
}

TEST(IconFontVariants, NormalBelowTheCanvasWidthLargeFromIt) {
    const std::string path = textFontPath();
    if (path.empty()) GTEST_SKIP() << "no font installed";
    const DesignScale scale;
    IconFontVariants fonts;
    fonts.open(path, 20, scale, 1920);
    ASSERT_NE(fonts.normalFont, nullptr);
    ASSERT_NE(fonts.scaledFont, nullptr);
    // 20 × 1920/1152 = 33.3, truncated to 33.
    EXPECT_EQ(fonts.scaledPointSize, 33);
    EXPECT_EQ(fonts.fontFor({1919, 1080}, scale), fonts.normalFont);
    EXPECT_EQ(fonts.fontFor({1920, 1080}, scale), fonts.scaledFont);

    // The glyph is rebuilt with the chosen font and grows with it.
    SoftwareCanvas canvas(100, 100);
    auto glyph = iconText::create(fonts.fontFor({1152, 648}, scale), 'A', canvas.renderer, {0, 0, 0, 255}, {7, 9});
    const int normalHeight = glyph->rect.h;
    // setFont rebuilds the texture with the new font, so the height grows while the position set
    // at creation stays.
    glyph->setFont(fonts.fontFor({1920, 1080}, scale));
    EXPECT_GT(glyph->rect.h, normalHeight);
    EXPECT_EQ(glyph->rect.x, 7);
    EXPECT_EQ(glyph->rect.y, 9);
}

TEST(IconFontVariants, MissingFontFileLeavesGlyphsEmpty) {
    const DesignScale scale;
    IconFontVariants fonts;
    // The path does not exist, so both variants stay null and fontFor returns null.
    fonts.open("./font/no-such-font.ttf", 20, scale, 1920);
    EXPECT_EQ(fonts.fontFor({1920, 1080}, scale), nullptr);
    SoftwareCanvas canvas(10, 10);
    auto glyph = iconText::create(fonts.normalFont, 0xE809, canvas.renderer, {0, 0, 0, 255}, {1, 1});
    EXPECT_EQ(glyph->texture, nullptr);
    EXPECT_EQ(glyph->rect.w, 0);
    EXPECT_EQ(glyph->rect.h, 0);
    // draw runs on a glyph with no texture, to show that it can be drawn without one.
    glyph->draw();
}
