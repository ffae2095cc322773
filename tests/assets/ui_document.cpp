/*
 * Helpers the asset tests share: they load the UI JSON document from the source tree, gather every
 * string in it, pick out the image paths, map document-relative paths into the build directory and
 * decode UTF-8 into code points. KALO_SOURCE_DIR and KALO_BIN_DIR are compile-time macros, so the
 * tests read the checked-in document but the copied assets.
 */
#include "ui_document.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace kalo::test {

nlohmann::json loadUiDocument() {
    const std::string path = std::string(KALO_SOURCE_DIR) + "/config/resources/kalo_conv_UI.json";
    std::ifstream in(path, std::ios::binary);
    // Throws instead of returning an empty document, so a missing file fails the calling test
    // loudly.
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

namespace {
// Walks depth-first through object values and array elements in iteration order; keys, numbers,
// booleans and null add nothing.
void collect(const nlohmann::json& node, std::vector<std::string>& out) {
    if (node.is_string()) {
        out.push_back(node.get<std::string>());
    } else if (node.is_structured()) {
        for (const auto& child : node) collect(child, out);
    }
}
}  // namespace

std::vector<std::string> allStrings(const nlohmann::json& node) {
    std::vector<std::string> out;
    collect(node, out);
    return out;
}

std::vector<std::string> imagePaths(const nlohmann::json& document) {
    std::set<std::string> paths;
    for (const auto& s : allStrings(document)) {
        // rfind with position 0 is a prefix test; the set removes duplicates and sorts, so each
        // image is checked once, in a stable order.
        if (s.rfind("./image/", 0) == 0) paths.insert(s);
    }
    return {paths.begin(), paths.end()};
}

std::string binPath(const std::string& relative) {
    // Removes one leading "./" only: "./image/a.png" becomes KALO_BIN_DIR + "/image/a.png", and
    // "icon/x.bmp" is kept as it is.
    const std::string trimmed = relative.rfind("./", 0) == 0 ? relative.substr(2) : relative;
    return std::string(KALO_BIN_DIR) + "/" + trimmed;
}

std::vector<char32_t> codePoints(const std::string& utf8) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Length comes from the lead byte: 0xxxxxxx → 1, 110xxxxx → 2, 1110xxxx → 3, 11110xxx → 4;
        // a continuation byte or 0xF8 and above gives 0.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        // A bad lead byte, or a sequence cut off by the end of the string, becomes one U+FFFD and
        // moves on by a single byte.
        if (length == 0 || i + length > utf8.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. For C3
        // A9, 0xC3 & 0x1F = 3 and (3 << 6) | 0x29 = U+00E9.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(valid ? cp : U'\uFFFD');
        // When a continuation byte is wrong, only the lead is consumed, so the following bytes are
        // decoded again as possible leads.
        i += valid ? length : 1;
    }
    return out;
}

}  // namespace kalo::test
