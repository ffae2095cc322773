// What -h prints comes from the option table: every option the help names is one the parser
// takes, every option the parser takes is in the help, and every layout and depth option
// has its line.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "converter/cli/help_text.h"
#include "converter/cli/option_table.h"
#include "kalo/depth/filter_options.h"

namespace kalo::converter {
namespace {

// The option names in the help's left column ("  -nostats / -stats     hide ...").
std::vector<std::string> namesInTheLeftColumn(const std::string& help) {
    std::vector<std::string> names;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream words(line.substr(0, line.find("  ", 2)));
        for (std::string word; words >> word;) {
            if (!word.empty() && word.back() == ',') word.pop_back();
            if (word.size() > 1 && word[0] == '-') names.push_back(word);
        }
    }
    return names;
}

// True when `name` stands in `help` as a whole word ("-g" in "-g N", not in "-geometry").
bool mentions(const std::string& help, const std::string& name) {
    const auto partOfAName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; };
    for (std::size_t at = help.find(name); at != std::string::npos; at = help.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !partOfAName(help[at - 1])) && (end == help.size() || !partOfAName(help[end]))) return true;
    }
    return false;
}

TEST(HelpText, ListsExactlyTheOptionsTheParserTakes) {
    // The option sections only: the examples further down name options too.
    const std::string all = helpText();
    const std::size_t from = all.find("General options:");
    const std::size_t to = all.find("\nThe depth filter:");
    ASSERT_LT(from, to);
    const std::string help = all.substr(from, to - from);
    const std::vector<std::string> listed = namesInTheLeftColumn(help);
    EXPECT_GT(listed.size(), 25u);
    for (const std::string& name : listed) EXPECT_NE(findCommandOption(name), nullptr) << name << " is in -h";
    for (const CommandOption& option : commandOptions()) {
        const std::string name = option.names.front();
        // Accepted for scripts written for FFmpeg; it changes nothing here.
        if (name == "-nostdin") continue;
        EXPECT_TRUE(mentions(help, name)) << name << " is missing from -h";
    }
}

TEST(HelpText, EveryLayoutAndDepthOptionHasItsLine) {
    const std::string help = helpText();
    const auto firstLine = [](const char* text) { return std::string(text).substr(0, std::string(text).find('\n')); };
    for (const depth::OutputLayoutRow& layout : depth::kOutputLayouts) {
        const std::string name = std::string("\n    ") + layout.name;
        const std::string line = name + std::string(25 - name.size(), ' ') + firstLine(layout.help) + "\n";
        EXPECT_NE(help.find(line), std::string::npos) << layout.name;
    }
    for (const depth::DepthOptionRow& option : depth::depthOptionRows()) {
        const std::string usage = std::string("\n  ") + option.usage;
        const std::string line = usage + std::string(25 - usage.size(), ' ') + firstLine(option.help) + "\n";
        EXPECT_NE(help.find(line), std::string::npos) << option.key;
    }
}

}  // namespace
}  // namespace kalo::converter
