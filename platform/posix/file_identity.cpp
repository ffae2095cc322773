/*
 * Decides whether two paths name one file by the device and inode that stat reports for each. Only
 * when either path cannot be read does namesSameFile fall back to comparing the absolute, weakly
 * canonical path strings.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace kalo::platform {

std::optional<FileIdentity> identityOfFile(const std::string& path) {
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool namesSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    namespace fs = std::filesystem;
    const std::optional<FileIdentity> a = identityOfFile(first.u8string());
    const std::optional<FileIdentity> b = identityOfFile(second.u8string());
    if (a && b) return *a == *b;
    std::error_code error;
    // In the fallback, a path that does not exist yet still equals another spelling of itself,
    // such as dir/../out and out.
    const fs::path left = fs::weakly_canonical(fs::absolute(first, error), error);
    const fs::path right = fs::weakly_canonical(fs::absolute(second, error), error);
    return left.native() == right.native();
}

}  // namespace kalo::platform
