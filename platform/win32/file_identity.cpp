#include "platform/file_identity.h"

#include <windows.h>

#include "platform/win32/handle_identity.h"

namespace kalo::platform {

std::optional<FileIdentity> identityOfFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::wstring wide = std::filesystem::u8path(path).wstring();
    // No access rights needed to read the identity; sharing everything so that a file
    // another program holds open is still found. Backup semantics also open folders.
    HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = identityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

bool namesSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    namespace fs = std::filesystem;
    const std::optional<FileIdentity> a = identityOfFile(first.u8string());
    const std::optional<FileIdentity> b = identityOfFile(second.u8string());
    if (a && b) return *a == *b;
    std::error_code error;
    const std::wstring left = fs::weakly_canonical(fs::absolute(first, error), error).native();
    const std::wstring right = fs::weakly_canonical(fs::absolute(second, error), error).native();
    // File names on Windows are compared without regard to letter case.
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace kalo::platform
