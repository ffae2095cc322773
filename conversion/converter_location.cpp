/*
 * Finds the application's folder and the converter program. The converter path comes from the
 * first source that gives one: the KALO_CONVERTER environment variable, then the KALO_CONVERTER
 * key of the UI document, taken relative to the application folder, then kalo-depth beside the
 * application. The origin text names the source used.
 */
#include "conversion/converter_location.h"

#include <SDL.h>

#include <cstdlib>

#include "config/json_base.h"
#include "platform/process.h"
#include "platform/text_encoding.h"

const char* const converterEnvironmentVariable = "KALO_CONVERTER";
const char* const converterConfigurationKey = "KALO_CONVERTER";

std::filesystem::path applicationDirectory() {
    std::error_code error;
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path folder = kalo::pathFromUtf8(base);
        SDL_free(base);
        return folder;
    }
    // When SDL cannot give the base path, the working directory is used; on error this is an empty
    // path.
    return std::filesystem::current_path(error);
}

ConverterLocation findConverter() {
    std::error_code error;
    if (const char* fromEnvironment = std::getenv(converterEnvironmentVariable); fromEnvironment && *fromEnvironment) {
        return {std::filesystem::absolute(kalo::pathFromUtf8(fromEnvironment), error),
                std::string("environment variable ") + converterEnvironmentVariable};
    }
    const std::string configured =
        uiConfig ? uiConfig->getString("PARAM_OTHER", converterConfigurationKey) : std::string();
    if (!configured.empty()) {
        return {applicationDirectory() / kalo::pathFromUtf8(configured),
                std::string("UI document key ") + converterConfigurationKey};
    }
    return {applicationDirectory() / kalo::platform::executableFileName("kalo-depth"), "the application's folder"};
}
