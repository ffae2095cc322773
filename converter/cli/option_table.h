#pragma once
// The converter's command-line options, each declared once: its names, where it may stand,
// what its value is and the range it may take, what a refusal says, its line in -h, and
// what it sets. The parser (argument_parser.h) reads values by their kind and hands them to
// the handler; the help (help_text.h) prints the rows' lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converter/cli/argument_parser.h"

namespace kalo::converter {

// Where an option may stand.
enum class OptionScope {
    General,  // anywhere before the output file
    Input,    // before -i
    Output,   // after -i
    Either,   // before -i for the input, after it for the output
};

// What an option's value is. The parser reads it so before the handler sees it, and refuses
// a value that does not read, or lies outside the row's range, with the row's `expected`.
enum class ValueKind {
    None,         // a flag: no value
    Text,         // any text: the handler checks it
    Choice,       // one of the row's `choices`
    WholeNumber,  // digits (kalo/depth/option_numbers.h)
    Decimal,      // a decimal number (kalo/depth/option_numbers.h)
    CountOrAuto,  // "auto" (0) or a whole number
    BitRate,      // "10M", "6000k" (option_values.h), in bits (per second)
    Duration,     // "[HH:]MM:SS[.xx]" or seconds (option_values.h), in microseconds
};

// Where the parse stands as it walks the command line.
struct ParseState {
    ParsedCommandLine& parsed;
    bool inputSeen = false;
    bool stop = false;  // -h or -version: nothing after it matters
    ConverterOptions& options() { return parsed.options; }
};

// A value as read for the handler.
struct OptionValue {
    const std::string& name;  // as written: "-b:v" or "-vb"
    const std::string& text;
    std::int64_t whole = 0;  // WholeNumber, CountOrAuto, BitRate, Duration
    double decimal = 0;      // Decimal
};

// Stores the value. False with `error` empty refuses it with the row's `expected`; false
// with `error` set refuses it with that line.
using OptionHandler = std::function<bool(ParseState& state, const OptionValue& value, std::string& error)>;

// A line of -h: `usage` in the left column, `text` beside it (lines separated by '\n').
struct OptionHelp {
    const char* usage;
    const char* text;
};

// What an option's value must be.
struct ValueRule {
    ValueKind kind = ValueKind::None;
    double lowest = 0;  // the range of a number, a count, a bit rate or a duration
    double highest = 0;
    std::vector<const char*> choices;  // Choice
    const char* expected = "";         // a refusal's "expected ..." words
};

struct CommandOption {
    std::vector<const char*> names;
    OptionScope scope = OptionScope::General;
    ValueRule value;
    // Its lines in -h: the one in its section, none when another option's line tells of it;
    // an Either option's second line is its line among the output options.
    std::vector<OptionHelp> help;
    OptionHandler handle;
};

// Every option, in the order -h lists them within each section.
const std::vector<CommandOption>& commandOptions();

// The row with `name` among its names, or null.
const CommandOption* findCommandOption(const std::string& name);

}  // namespace kalo::converter
