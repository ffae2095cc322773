#pragma once
// The layouts the depth library writes its stereo pairs in, one row each: the `depth`
// filter's option name, the picture's size, how players are told what it is, the
// application's output name and menu place, and the lines -h prints. The filter's options,
// the converter's help and stereo marking, the application's menu and output names and the
// preview all read this table, so a new layout is one row (and its picture work in src/).
#include <array>
#include <cstddef>
#include <string_view>

#include "kalo/depth/picture.h"

namespace kalo::depth {

enum class OutputMode {
    SideBySide,
    SideBySideFull,
    TopBottom,
    TopBottomFull,
    CrossEye,
    Anaglyph,
    Vr180,
    DepthMap,
    ColourAndDepth
};

// The output picture's size for pictures of W x H reaching the filter (with fit, the eye's
// shape): widthsOfW * W + widthsOfH * H across, heightsOfH * H down.
struct SizeRule {
    int widthsOfW;
    int widthsOfH;
    int heightsOfH;

    template <typename Number>
    constexpr Number width(Number w, Number h) const {
        return static_cast<Number>(widthsOfW) * w + static_cast<Number>(widthsOfH) * h;
    }
    template <typename Number>
    constexpr Number height(Number /*w*/, Number h) const {
        return static_cast<Number>(heightsOfH) * h;
    }
};

// Where the two views lie in the picture, as players are told (H.264 frame packing, MP4
// st3d, Matroska StereoMode). None: a mix of both views, or no views at all.
enum class ViewPacking { None, SideBySide, TopBottom };

// The eye views a layout's picture is made from, and how the stereo marking describes them.
struct LayoutViews {
    int count;            // 2, or 0 for the depth map
    ViewPacking packing;  // how they lie
    bool rightFirst;      // the right view in the left place (cross-eyed viewing)
    bool halfSphere;      // each eye an equirectangular half sphere (the VR180 projection)
};

constexpr int kNotInMenu = -1;

// Where the application offers a layout.
struct LayoutOffer {
    const char* nameSuffix;  // after the source's name in its output names
    int menuPosition;        // place in its "3D 格式" menu, from 0; kNotInMenu
};

// Depth as a picture of its own: the layouts that write the depth map itself.
enum class DepthPicture {
    None,
    Grey,          // the map alone; at 8 bits, or 16 (gray16le) where the output can hold them
    BesideColour,  // the picture on the left, its map on the right
};

struct OutputLayoutRow {
    OutputMode mode;
    const char* name;  // outputmode=NAME
    SizeRule size;
    LayoutViews views;
    LayoutOffer offer;
    DepthPicture depthPicture;
    const char* description;  // a few words for the console ("side by side", "depth map" ...)
    const char* help;         // -h's text beside the name, lines separated by '\n'
};

// In the order of OutputMode (checked below).
inline constexpr std::array<OutputLayoutRow, 9> kOutputLayouts{{
    {OutputMode::SideBySide,
     "sbs",
     {1, 0, 1},                                   // W x H
     {2, ViewPacking::SideBySide, false, false},  // views, packing, right first, half sphere
     {"_SBS", 0},                                 // output name suffix, menu place
     DepthPicture::None,
     "side by side",
     "both views side by side, each squeezed to half width: W x H\n"
     "(the default; follow with scale=W:H for the output size)"},
    {OutputMode::SideBySideFull,
     "sbs_full",
     {2, 0, 1},  // 2W x H
     {2, ViewPacking::SideBySide, false, false},
     {"_SBS_Full", 1},
     DepthPicture::None,
     "side by side, full width",
     "both views side by side at full size: 2W x H"},
    {OutputMode::TopBottom,
     "tb",
     {1, 0, 1},
     {2, ViewPacking::TopBottom, false, false},
     {"_TB", 2},
     DepthPicture::None,
     "top-bottom",
     "left view on top of the right, each squeezed to half height: W x H"},
    {OutputMode::TopBottomFull,
     "tb_full",
     {1, 0, 2},  // W x 2H
     {2, ViewPacking::TopBottom, false, false},
     {"_TB_Full", 3},
     DepthPicture::None,
     "top-bottom, full height",
     "left view on top of the right at full size: W x 2H"},
    {OutputMode::CrossEye,
     "crosseye",
     {1, 0, 1},
     {2, ViewPacking::SideBySide, true, false},
     {"_CrossEye", 4},
     DepthPicture::None,
     "cross-eyed (right view on the left)",
     "as sbs with the right view on the left, for cross-eyed viewing:\n"
     "W x H (marked in Matroska only: MP4 and H.264 cannot say that\n"
     "the right view comes first)"},
    {OutputMode::Anaglyph,
     "anaglyph",
     {1, 0, 1},
     {2, ViewPacking::None, false, false},
     {"_Anaglyph", 5},
     DepthPicture::None,
     "red-cyan anaglyph",
     "red-cyan for glasses (Dubois' matrices): W x H, not marked"},
    {OutputMode::Vr180,
     "vr180",
     {0, 2, 1},  // 2H x H: two square half spheres
     {2, ViewPacking::SideBySide, false, true},
     {"_VR180", 6},
     DepthPicture::None,
     "VR180 (half spheres side by side)",
     "each eye a half sphere (equirectangular, 180 x 180 degrees, H x H)\n"
     "showing the picture on a flat screen ahead, black around it; eyes\n"
     "side by side: 2H x H, also marked as VR180 (MP4 sv3d, Matroska\n"
     "Projection)"},
    {OutputMode::DepthMap,
     "depth",
     {1, 0, 1},
     {0, ViewPacking::None, false, false},
     {"", kNotInMenu},
     DepthPicture::Grey,
     "depth map",
     "the depth map as a grey picture, near bright and far dark, with\n"
     "the values the synthesis uses, so that it can be edited and given\n"
     "back as [1:v]: W x H, not marked; -pix_fmt gray16le writes 16\n"
     "bits (-c:v ffv1 into .mkv, or a .png)"},
    {OutputMode::ColourAndDepth,
     "rgbd",
     {2, 0, 1},  // 2W x H
     {0, ViewPacking::None, false, false},
     {"", kNotInMenu},
     DepthPicture::BesideColour,
     "colour and depth side by side",
     "the picture on the left and its depth map (as outputmode=depth)\n"
     "on the right: 2W x H, not marked; for glasses-free displays and\n"
     "for converting again"},
}};

constexpr const OutputLayoutRow& layoutOf(OutputMode mode) { return kOutputLayouts[static_cast<std::size_t>(mode)]; }

// The row named `name` (outputmode=NAME), or null.
constexpr const OutputLayoutRow* layoutNamed(std::string_view name) {
    for (const OutputLayoutRow& row : kOutputLayouts)
        if (name == row.name) return &row;
    return nullptr;
}

// The layouts the application offers, in its menu's order.
constexpr int kMenuLayoutCount = [] {
    int count = 0;
    for (const OutputLayoutRow& row : kOutputLayouts) count += row.offer.menuPosition != kNotInMenu ? 1 : 0;
    return count;
}();

// The row at `position` in the application's menu, or null.
constexpr const OutputLayoutRow* layoutAtMenuPosition(int position) {
    for (const OutputLayoutRow& row : kOutputLayouts)
        if (row.offer.menuPosition != kNotInMenu && row.offer.menuPosition == position) return &row;
    return nullptr;
}

// The size of the filter's output pictures for pictures of width x height reaching it.
constexpr PictureSize outputSizeOf(OutputMode mode, int width, int height) {
    const SizeRule& rule = layoutOf(mode).size;
    return {rule.width(width, height), rule.height(width, height)};
}

// True for a layout that writes the depth map itself, alone or beside the picture.
constexpr bool writesDepthPicture(OutputMode mode) { return layoutOf(mode).depthPicture != DepthPicture::None; }

// True for a layout that shows both views as they are, each in a place of its own (side by
// side or top-bottom, half or full size): not mixed, not projected, not the depth map.
constexpr bool showsBothViewsFlat(const OutputLayoutRow& row) {
    return row.views.count == 2 && row.views.packing != ViewPacking::None && !row.views.halfSphere;
}

// A few words for the console on what a layout gives ("side by side", "depth map" ...).
constexpr const char* outputModeDescription(OutputMode mode) { return layoutOf(mode).description; }

namespace layout_table_checks {
constexpr bool rowsFollowTheModes() {
    for (std::size_t i = 0; i < kOutputLayouts.size(); ++i)
        if (static_cast<std::size_t>(kOutputLayouts[i].mode) != i) return false;
    return true;
}
// A layout writes views or depth pictures: the views' count and the depth picture agree.
constexpr bool viewsOrDepthPicture() {
    for (const OutputLayoutRow& row : kOutputLayouts)
        if ((row.views.count == 0) != (row.depthPicture != DepthPicture::None)) return false;
    return true;
}
constexpr bool menuPlacesAreEachTakenOnce() {
    for (int position = 0; position < kMenuLayoutCount; ++position) {
        int rows = 0;
        for (const OutputLayoutRow& row : kOutputLayouts) rows += row.offer.menuPosition == position ? 1 : 0;
        if (rows != 1) return false;
    }
    return true;
}
}  // namespace layout_table_checks
static_assert(layout_table_checks::rowsFollowTheModes(), "kOutputLayouts: one row per OutputMode, in its order");
static_assert(layout_table_checks::viewsOrDepthPicture(), "kOutputLayouts: a layout without views writes depth");
static_assert(layout_table_checks::menuPlacesAreEachTakenOnce(), "kOutputLayouts: menu places 0..n-1, each once");

}  // namespace kalo::depth
