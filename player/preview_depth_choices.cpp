#include "player/preview_depth_choices.h"

#include <cstddef>

#include "config/option_tables.h"
#include "kalo/depth/output_layouts.h"
#include "platform/text_encoding.h"

namespace {

namespace depth = kalo::depth;

template <typename Table>
bool within(int index, const Table& table) {
    return index >= 0 && static_cast<std::size_t>(index) < table.size();
}

// The side-by-side view shows the job's own layout when that shows both views as they are.
std::string sideBySideViewOf(const std::string& jobLayout) {
    const depth::OutputLayoutRow* layout = depth::layoutNamed(jobLayout);
    if (layout && depth::showsBothViewsFlat(*layout)) return jobLayout;
    return depth::layoutOf(depth::OutputMode::SideBySide).name;
}

}  // namespace

PreviewDepthChoices depthChoicesOf(int modeIndex, int depthLevelIndex, int layoutIndex) {
    PreviewDepthChoices choices;
    // Mode 0 is the mixed default, which the command line leaves unnamed.
    if (modeIndex > 0 && within(modeIndex, modeKeys)) choices.scenePrior = kalo::wideToUtf8(modeKeys[modeIndex]);
    if (within(depthLevelIndex, depthLevelTable)) choices.strength = kalo::wideToUtf8(depthLevelTable[depthLevelIndex]);
    if (const depth::OutputLayoutRow* layout = depth::layoutAtMenuPosition(layoutIndex)) choices.layout = layout->name;
    return choices;
}

std::string depthViewOptions(PreviewView view, const PreviewDepthChoices& choices) {
    std::string layout;
    switch (view) {
    case PreviewView::Flat:
        return "";
    case PreviewView::Anaglyph:
        layout = depth::layoutOf(depth::OutputMode::Anaglyph).name;
        break;
    case PreviewView::SideBySide:
        layout = sideBySideViewOf(choices.layout);
        break;
    case PreviewView::DepthMap:
        layout = depth::layoutOf(depth::OutputMode::DepthMap).name;
        break;
    }
    std::string options = "outputmode=" + layout;
    if (!choices.scenePrior.empty()) options += ":mode=" + choices.scenePrior;
    return options + choices.strength;
}
