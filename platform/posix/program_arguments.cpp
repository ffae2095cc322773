/*
 * Copies the command-line arguments into strings, leaving out argv[0], the program's own name.
 */
#include "platform/program_arguments.h"

namespace kalo::platform {

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace kalo::platform
