// The layouts the application offers, read from the depth library's table: the menu's order,
// each item's text in the UI document, the names the outputs get, and the size that holds
// both eyes.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "config/json_base.h"
#include "config/output_layouts.h"

namespace {

TEST(LayoutMenu, OffersTheLayoutsInItsOrderWithTheirTextsAndNames) {
    struct Row {
        const char* textKey;
        const wchar_t* mode;
        const wchar_t* suffix;
        const char* menuText;  // in the embedded UI document
    };
    const std::vector<Row> expected = {
        {"layout_sbs", L"sbs", L"_SBS", "左右 3D（半宽）"},
        {"layout_sbs_full", L"sbs_full", L"_SBS_Full", "左右 3D（全宽）"},
        {"layout_tb", L"tb", L"_TB", "上下 3D（半高）"},
        {"layout_tb_full", L"tb_full", L"_TB_Full", "上下 3D（全高）"},
        {"layout_crosseye", L"crosseye", L"_CrossEye", "交叉眼 3D"},
        {"layout_anaglyph", L"anaglyph", L"_Anaglyph", "红蓝 3D"},
        {"layout_vr180", L"vr180", L"_VR180", "VR180"},
    };
    JSONBase document;
    document.loadEmbedded();
    const auto& layouts = outputLayouts();
    ASSERT_EQ(layouts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].textKey);
        EXPECT_EQ(layouts[i].textKey, expected[i].textKey);
        EXPECT_EQ(layouts[i].mode, expected[i].mode);
        EXPECT_EQ(layouts[i].nameSuffix, expected[i].suffix);
        EXPECT_EQ(document.document["PARAM_MENUBAR"].value(layouts[i].textKey, ""), expected[i].menuText);
    }
    EXPECT_TRUE(isOutputLayout(0));
    EXPECT_TRUE(isOutputLayout(6));
    EXPECT_FALSE(isOutputLayout(7));  // the depth map is no output the application offers
    EXPECT_FALSE(isOutputLayout(-1));
}

TEST(LayoutMenu, TheOutputSizeHoldsBothEyes) {
    struct Case {
        int layout;
        const wchar_t* eye;
        const wchar_t* output;
    };
    const std::vector<Case> cases = {
        {0, L"1920:1080", L"1920:1080"}, {1, L"1920:1080", L"3840:1080"}, {2, L"1920:1080", L"1920:1080"},
        {3, L"1920:1080", L"1920:2160"}, {4, L"1280:720", L"1280:720"},   {5, L"1280:720", L"1280:720"},
        {6, L"1920:1080", L"2160:1080"},  // two square half spheres as high as the eye
        {7, L"1920:1080", L"1920:1080"},  // no layout: as given
        {1, L"1920x1080", L"1920x1080"},  // not a size: as given
        {1, L"wide:tall", L"wide:tall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << std::string(c.eye, c.eye + std::wcslen(c.eye)));
        EXPECT_EQ(layoutOutputSize(c.layout, c.eye), c.output);
    }
}

}  // namespace
