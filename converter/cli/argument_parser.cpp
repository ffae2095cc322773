#include "converter/cli/argument_parser.h"

#include <algorithm>

#include "converter/cli/encoder_option_rules.h"
#include "converter/cli/option_table.h"
#include "converter/cli/option_values.h"
#include "kalo/depth/option_numbers.h"

namespace kalo::converter {
namespace {

std::string badValue(const std::string& name, const std::string& value, const std::string& expected) {
    return "Invalid value '" + value + "' for option '" + name + "': expected " + expected + ".";
}

bool within(double number, const ValueRule& rule) { return number >= rule.lowest && number <= rule.highest; }

int wholeBound(double bound) { return static_cast<int>(std::clamp<double>(bound, 0, 1e9)); }

// Reads `value` as `rule` says, within its range. False when it is not such a value.
bool readValue(const ValueRule& rule, OptionValue& value) {
    const std::string& text = value.text;
    int whole = 0;
    switch (rule.kind) {
    case ValueKind::None:
    case ValueKind::Text:
        return true;
    case ValueKind::Choice:
        return std::any_of(rule.choices.begin(), rule.choices.end(), [&](const char* c) { return text == c; });
    case ValueKind::CountOrAuto:
        if (text == "auto") return true;  // 0: the libraries choose
        [[fallthrough]];
    case ValueKind::WholeNumber:
        if (!depth::parseWholeNumber(text, wholeBound(rule.lowest), wholeBound(rule.highest), whole)) return false;
        value.whole = whole;
        return true;
    case ValueKind::Decimal:
        return depth::parseDecimalNumber(text, rule.lowest, rule.highest, value.decimal);
    case ValueKind::BitRate:
        return parseBitRate(text, value.whole) && within(static_cast<double>(value.whole), rule);
    case ValueKind::Duration:
        return parseDuration(text, value.whole) && within(static_cast<double>(value.whole), rule);
    }
    return false;
}

bool looksLikeOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// A second input is a depth video, read by `depth` and only by it.
bool checkDepthInput(const ConverterOptions& options, std::string& error) {
    if (options.depthFromSecondInput && options.depthInputPath.empty()) {
        error = "-filter_complex reads [1:v], but only one input was given: add -i DEPTH_VIDEO.";
        return false;
    }
    if (!options.depthInputPath.empty() && !options.depthFromSecondInput) {
        error = "The second input '" + options.depthInputPath +
                "' is used by no filter: write -filter_complex \"[0:v][1:v]depth=...\" to take depth from it.";
        return false;
    }
    if (options.depth.invertDepth && !options.depthFromSecondInput) {
        error = "depth: invert applies to a depth video of your own ([1:v]), not to the estimate.";
        return false;
    }
    return true;
}

// A map of a filter graph's output must name the one -filter_complex gives; the depth video
// (input 1) is read by the depth filter and has nothing to write.
bool checkStreamMaps(const ConverterOptions& options, std::string& error) {
    for (const StreamMap& map : options.streamMaps) {
        if (!map.filterOutput.empty() && map.filterOutput != options.filterOutputLabel) {
            error = "Invalid -map '" + map.text + "': no filter graph gives an output of that name" +
                    (options.filterOutputLabel.empty() ? std::string(" (-filter_complex \"...[v]\" names one)")
                                                       : " (its output is [" + options.filterOutputLabel + "])") +
                    ".";
            return false;
        }
        if (map.filterOutput.empty() && map.input == 1 && !options.depthInputPath.empty()) {
            error = "-map " + map.text + ": the depth video (input 1) is read by the depth filter, not written.";
            return false;
        }
    }
    return true;
}

}  // namespace

bool parseArguments(const std::vector<std::string>& arguments, ParsedCommandLine& parsed, std::string& error) {
    parsed = ParsedCommandLine{};
    parsed.options.arguments = arguments;
    ParseState state{parsed};
    bool outputSeen = false;
    for (size_t i = 0; i < arguments.size() && !state.stop; ++i) {
        const std::string& argument = arguments[i];
        if (!looksLikeOption(argument)) {
            if (argument.empty()) {
                error = "Empty argument where an option or the output file was expected.";
                return false;
            }
            if (!state.inputSeen) {
                error = "Unexpected '" + argument + "' before -i; the output file comes last.";
                return false;
            }
            if (outputSeen) {
                error = "Only one output file is supported; unexpected '" + argument + "'.";
                return false;
            }
            parsed.options.outputPath = argument;
            outputSeen = true;
            continue;
        }
        const CommandOption* option = findCommandOption(argument);
        if (option == nullptr) {
            error = "Unrecognized option '" + argument + "'. Use -h to list the options.";
            return false;
        }
        if (outputSeen) {
            error = "Option '" + argument + "' after the output file has no effect; put it before '" +
                    parsed.options.outputPath + "'.";
            return false;
        }
        if (option->scope == OptionScope::Output && !state.inputSeen) {
            error = "Option '" + argument + "' applies to the output; put it after -i.";
            return false;
        }
        std::string text;
        if (option->value.kind != ValueKind::None) {
            if (i + 1 >= arguments.size()) {
                error = "Missing argument for option '" + argument + "'.";
                return false;
            }
            text = arguments[++i];
        }
        OptionValue value{argument, text};
        std::string refusal;
        if (!readValue(option->value, value) || !option->handle(state, value, refusal)) {
            error = refusal.empty() ? badValue(argument, text, option->value.expected) : refusal;
            return false;
        }
    }
    if (parsed.action != CommandAction::Convert) return true;

    ConverterOptions& options = parsed.options;
    if (!state.inputSeen) {
        error = "No input file given: use -i FILE (-h lists the options).";
        return false;
    }
    if (!outputSeen) {
        error = "No output file given: name it after the other options.";
        return false;
    }
    if (options.overwrite && options.neverOverwrite) {
        error = "Options -y and -n contradict each other.";
        return false;
    }
    if (options.videoFilterText.empty()) options.filters = FilterChainSplit{};
    if (!checkDepthInput(options, error) || !checkStreamMaps(options, error)) return false;
    return checkEncoderOptions(options, error);
}

}  // namespace kalo::converter
