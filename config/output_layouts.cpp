#include "config/output_layouts.h"

#include <exception>
#include <string>

#include "kalo/depth/output_layouts.h"
#include "platform/text_encoding.h"

namespace {

const kalo::depth::OutputLayoutRow& rowAt(int index) { return *kalo::depth::layoutAtMenuPosition(index); }

}  // namespace

const std::vector<OutputLayout>& outputLayouts() {
    static const std::vector<OutputLayout> layouts = [] {
        std::vector<OutputLayout> list;
        for (int position = 0; position < kalo::depth::kMenuLayoutCount; ++position) {
            const kalo::depth::OutputLayoutRow& row = rowAt(position);
            list.push_back({std::string("layout_") + row.name, kalo::utf8ToWide(row.name),
                            kalo::utf8ToWide(row.offer.nameSuffix)});
        }
        return list;
    }();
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
    const kalo::depth::SizeRule& rule = rowAt(layout).size;
    return std::to_wstring(rule.width(width, height)) + L":" + std::to_wstring(rule.height(width, height));
}
