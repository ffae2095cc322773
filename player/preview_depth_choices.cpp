#include "player/preview_depth_choices.h"

#include <array>
#include <cstddef>

#include "config/option_tables.h"
#include "config/output_layouts.h"
#include "platform/text_encoding.h"

namespace {

template <typename Table>
bool within(int index, const Table& table) {
    return index >= 0 && static_cast<std::size_t>(index) < table.size();
}

bool carriesTwoViews(const std::string& layout) {
    constexpr std::array<const char*, 5> twoViewLayouts{"sbs", "sbs_full", "tb", "tb_full", "crosseye"};
    for (const char* name : twoViewLayouts)
        if (layout == name) return true;
    return false;
}

}  // namespace

PreviewDepthChoices depthChoicesOf(int modeIndex, int depthLevelIndex, int layoutIndex) {
    PreviewDepthChoices choices;
    // Mode 0 is the mixed default, which the command line leaves unnamed.
    if (modeIndex > 0 && within(modeIndex, modeKeys)) choices.scenePrior = kalo::wideToUtf8(modeKeys[modeIndex]);
    if (within(depthLevelIndex, depthLevelTable)) choices.strength = kalo::wideToUtf8(depthLevelTable[depthLevelIndex]);
    if (isOutputLayout(layoutIndex))
        choices.layout = kalo::wideToUtf8(outputLayouts()[static_cast<std::size_t>(layoutIndex)].mode);
    return choices;
}

std::string depthViewOptions(PreviewView view, const PreviewDepthChoices& choices) {
    std::string layout;
    switch (view) {
    case PreviewView::Flat:
        return "";
    case PreviewView::Anaglyph:
        layout = "anaglyph";
        break;
    case PreviewView::SideBySide:
        layout = carriesTwoViews(choices.layout) ? choices.layout : "sbs";
        break;
    case PreviewView::DepthMap:
        layout = "depth";
        break;
    }
    std::string options = "outputmode=" + layout;
    if (!choices.scenePrior.empty()) options += ":mode=" + choices.scenePrior;
    return options + choices.strength;
}
