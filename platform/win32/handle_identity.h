#pragma once
// The identity of a file the process holds open, for the Windows halves of file identity.
#include <windows.h>

#include <optional>

#include "platform/file_identity.h"

namespace kalo::platform {

inline std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace kalo::platform
