#include "converter/cli/stream_map.h"

#include <cctype>
#include <vector>

namespace kalo::converter {
namespace {

bool allDigits(const std::string& text) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::vector<std::string> splitAtColons(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return parts;
        start = colon + 1;
    }
}

bool kindOf(const std::string& part, MappedKind& kind) {
    static const struct {
        const char* letter;
        MappedKind kind;
    } kinds[] = {{"v", MappedKind::Video}, {"V", MappedKind::VideoNoPictures},
                 {"a", MappedKind::Audio}, {"s", MappedKind::Subtitle},
                 {"d", MappedKind::Data},  {"t", MappedKind::Attachment}};
    for (const auto& k : kinds)
        if (part == k.letter) {
            kind = k.kind;
            return true;
        }
    return false;
}

}  // namespace

bool parseStreamMap(const std::string& text, StreamMap& map, std::string& error) {
    map = StreamMap{};
    map.text = text;
    std::string rest = text;
    const auto refuse = [&](const std::string& why) {
        error = "Invalid -map '" + text + "': " + why + ".";
        return false;
    };
    if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']') {
        map.filterOutput = rest.substr(1, rest.size() - 2);
        map.kind = MappedKind::Video;
        return true;
    }
    if (!rest.empty() && rest.front() == '-') {
        map.negative = true;
        rest.erase(0, 1);
    }
    if (!rest.empty() && rest.back() == '?') {
        map.optional = true;
        rest.pop_back();
    }
    const std::vector<std::string> parts = splitAtColons(rest);
    if (!allDigits(parts[0])) return refuse("it starts with the input's number, such as 0 or 0:a");
    map.input = std::stoi(parts[0]);
    size_t i = 1;
    if (i < parts.size() && kindOf(parts[i], map.kind)) ++i;
    if (i < parts.size() && parts[i] == "m") {
        if (i + 1 >= parts.size() || parts[i + 1].empty()) return refuse("m: needs a tag name, as in m:language:fra");
        map.tagKey = parts[i + 1];
        i += 2;
        if (i < parts.size()) map.tagValue = parts[i++];
    }
    if (i < parts.size() && allDigits(parts[i])) map.index = std::stoi(parts[i++]);
    if (i < parts.size())
        return refuse("'" + parts[i] +
                      "' is not a stream: name it by number (0:1), kind (v, V, a, s, d, t, with a number: "
                      "0:a:1) or tag (m:language:fra)");
    return true;
}

}  // namespace kalo::converter
