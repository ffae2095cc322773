#include "conversion/interrupted_conversion.h"

#include <filesystem>
#include <stdexcept>

#include "platform/text_encoding.h"

bool hasInterruptedConversion(const std::wstring& output) {
    if (output.empty()) return false;
    try {
        // The work folder's name and its journal's, as the converter makes them.
        const std::filesystem::path journal =
            kalo::pathFromUtf8(kalo::wideToUtf8(output) + ".kalo-work") / "journal.txt";
        std::error_code ec;
        return std::filesystem::is_regular_file(journal, ec);
    } catch (const std::range_error&) {
        return false;  // a name that is no text names no work either
    }
}

std::string continuingLine(const std::string& output) {
    return "Continuing the interrupted conversion to " + output + " where it stopped";
}
