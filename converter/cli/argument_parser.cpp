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

}  // namespace

bool parseArguments(const std::vector<std::string>& arguments, ParsedCommandLine& parsed, std::string& error) {
    parsed = ParsedCommandLine{};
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
        if (argument == "-i" && state.inputSeen) {
            error = "Only one input file is supported (a second -i was given).";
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
    return checkEncoderOptions(options, error);
}

}  // namespace kalo::converter
