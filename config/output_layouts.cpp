#include "config/output_layouts.h"

#include <exception>
#include <string>

const std::vector<OutputLayout>& outputLayouts() {
    static const std::vector<OutputLayout> layouts = {
        {"layout_sbs", L"sbs", L"_SBS"},
        {"layout_sbs_full", L"sbs_full", L"_SBS_Full"},
        {"layout_tb", L"tb", L"_TB"},
        {"layout_tb_full", L"tb_full", L"_TB_Full"},
        {"layout_crosseye", L"crosseye", L"_CrossEye"},
        {"layout_anaglyph", L"anaglyph", L"_Anaglyph"},
        {"layout_vr180", L"vr180", L"_VR180"},
    };
    return layouts;
}

bool isOutputLayout(int index) { return index >= 0 && static_cast<std::size_t>(index) < outputLayouts().size(); }

std::wstring layoutOutputSize(int layout, const std::wstring& eyeSize) {
    const std::size_t colon = eyeSize.find(L':');
    if (!isOutputLayout(layout) || colon == std::wstring::npos) return eyeSize;
    long width = 0;
    long height = 0;
    try {
        width = std::stol(eyeSize.substr(0, colon));
        height = std::stol(eyeSize.substr(colon + 1));
    } catch (const std::exception&) {
        return eyeSize;  // not a size: the scale filter reports it as it is
    }
    const std::wstring& mode = outputLayouts()[static_cast<std::size_t>(layout)].mode;
    long outWidth = width;
    long outHeight = height;
    if (mode == L"sbs_full") outWidth = 2 * width;
    if (mode == L"tb_full") outHeight = 2 * height;
    if (mode == L"vr180") outWidth = 2 * height;
    return std::to_wstring(outWidth) + L":" + std::to_wstring(outHeight);
}
