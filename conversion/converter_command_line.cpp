/*
 * Builds the converter's argument list from a job snapshot and renders it in two forms. values()
 * gives each argument's plain text; windowsCommandString() joins them into one Windows command
 * string, with quoted pieces in double quotes. An argument is a list of pieces, so one argument
 * can mix quoted and unquoted parts, as the -vf chain does with the LUT filter text. Table indices
 * go through row, which throws std::out_of_range, and the layout through at().
 * buildConverterCommandLine can therefore throw for an index outside its table.
 */
#include "conversion/converter_command_line.h"

#include <algorithm>
#include <stdexcept>

#include "config/option_tables.h"
#include "config/output_layouts.h"
#include "media/lut_filter_text.h"
#include "platform/text_encoding.h"

namespace {

ConverterArgument plain(std::wstring text) {
    ConverterArgument argument;
    argument.pieces.push_back({std::move(text), false});
    return argument;
}

ConverterArgument quoted(std::wstring text) {
    ConverterArgument argument;
    argument.pieces.push_back({std::move(text), true});
    return argument;
}

template <typename Table>
const typename Table::value_type& row(const Table& table, int index, const char* name) {
    // The negative case is tested before the size_t cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
        throw std::out_of_range(std::string(name) + " index " + std::to_string(index) + " outside its table");
    }
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

std::wstring ConverterArgument::value() const {
    std::wstring text;
    for (const Piece& piece : pieces) text += piece.text;
    return text;
}

// The quotes exist only in this form; value() gives the same text without them.
std::wstring ConverterArgument::windowsForm() const {
    std::wstring text;
    for (const Piece& piece : pieces) {
        if (piece.quoted) {
            text += L'"';
            text += piece.text;
            text += L'"';
        } else {
            text += piece.text;
        }
    }
    if (extraBlankAfter) text += L' ';
    return text;
}

std::vector<std::wstring> ConverterCommandLine::values() const {
    std::vector<std::wstring> list;
    list.reserve(arguments.size());
    for (const ConverterArgument& argument : arguments) list.push_back(argument.value());
    return list;
}

// A blank goes before each argument, so the string starts with one and can follow the program's
// path directly.
std::wstring ConverterCommandLine::windowsCommandString() const {
    std::wstring text;
    for (const ConverterArgument& argument : arguments) {
        text += L' ';
        text += argument.windowsForm();
    }
    return text;
}

ConverterCommandLine buildConverterCommandLine(const JobSnapshot& snapshot,
                                               const std::filesystem::path& programDirectory) {
    // Filter index 0, and the -1 that isValidJobSnapshot lets through, both mean no colour filter.
    const bool colourFilter = snapshot.filterIndex > 0;
    ConverterCommandLine line;
    auto& args = line.arguments;

    args.push_back(plain(L"-i"));
    args.push_back(quoted(snapshot.input));

    args.push_back(plain(L"-vf"));
    ConverterArgument chain;
    // The LUT filter comes first in the chain, separated by a comma, so the colour table is
    // applied before the depth filter.
    if (colourFilter) {
        const std::string& cube = row(filterTable, snapshot.filterIndex, "filter").first;
        chain.pieces.push_back({kalo::utf8ToWide(kalo::lutFilterTextInFolder(programDirectory, cube)), true});
        chain.pieces.push_back({L",", false});
    }
    // at() throws std::out_of_range for a bad layout index, as row does for the tables.
    const OutputLayout& layout = outputLayouts().at(static_cast<std::size_t>(snapshot.layoutIndex));
    std::wstring depth = L"depth=outputmode=" + layout.mode;
    // Mode 0 adds no mode option.
    if (snapshot.modeIndex > 0) depth += L":mode=" + row(modeKeys, snapshot.modeIndex, "mode");
    // Depth level -1 adds nothing. The table text is appended with no separator added here.
    if (snapshot.depthLevelIndex >= 0) {
        depth += row(depthLevelTable, snapshot.depthLevelIndex, "depth level");
    }
    // The source's chosen subtitle track, burnt into both views at its own depth: a player's
    // subtitles over a 3D picture land on one half, or behind what comes out of the screen.
    if (snapshot.subtitleStream >= 0) depth += L":subtitles=" + std::to_wstring(snapshot.subtitleStream);
    // Each eye is shown at the output row's size: the picture is fitted into that shape at
    // its display aspect (black bars), so that no source comes out stretched. The layout
    // decides how large the whole picture that carries both eyes is.
    const std::wstring size = row(resolutionTable, snapshot.resolutionIndex, "resolution");
    std::wstring fit = size;
    // For example, a resolution row of 1920:1080 gives fit=1920x1080. The scale size comes from
    // the layout instead.
    std::replace(fit.begin(), fit.end(), L':', L'x');
    depth += L":fit=" + fit + L",scale=" + layoutOutputSize(snapshot.layoutIndex, size);
    // The depth text is a single unquoted piece, so in the Windows string any blank in it would
    // split the argument.
    chain.pieces.push_back({depth, false});
    args.push_back(std::move(chain));

    for (const wchar_t* fixed : {L"-c:v", L"libx264", L"-profile:v", L"baseline", L"-b:v"}) {
        args.push_back(plain(fixed));
    }
    // The bitrate row's number gets the M suffix, giving for example 8M for a row of 8.
    args.push_back(plain(row(bitrateTable, snapshot.bitrateIndex, "bitrate") + L"M"));
    if (colourFilter) {
        args.push_back(plain(L"-pix_fmt"));
        args.push_back(plain(L"yuv420p"));
        // This puts two blanks before -y in the Windows string; values() is not affected.
        args.back().extraBlankAfter = true;
    }
    args.push_back(plain(L"-y"));
    args.push_back(quoted(snapshot.output));
    return line;
}
