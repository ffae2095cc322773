#include "platform/files_open_for_reading.h"

#include <windows.h>
#include <io.h>
#include <stdlib.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>

#include "platform/win32/handle_identity.h"

namespace kalo::platform {
namespace {

// _get_osfhandle on a closed descriptor calls the runtime's invalid-parameter handler,
// which ends the process by default; here a closed descriptor is simply skipped.
void ignoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {}

}  // namespace

std::vector<FileIdentity> filesOpenForReading() {
    // FFmpeg's file protocol opens through the C runtime, so the runtime's descriptor
    // table holds every file it reads. Standard output and error are where we write.
    std::vector<FileIdentity> files;
    const int highest = _getmaxstdio();
#if defined(_MSC_VER) || defined(_UCRT)
    const _invalid_parameter_handler previous = _set_thread_local_invalid_parameter_handler(ignoreInvalidParameter);
#else
    // msvcrt.dll (mingw-w64's default C runtime) has no per-thread handler: a process-wide
    // one that ignores the call stays installed. Nothing in the converter relies on the
    // runtime ending the process for a bad parameter.
    static const bool ignoring = (_set_invalid_parameter_handler(ignoreInvalidParameter), true);
    (void)ignoring;
#endif
    for (int fd = 0; fd < highest; ++fd) {
        if (fd == 1 || fd == 2) continue;
        const intptr_t osHandle = _get_osfhandle(fd);
        if (osHandle == -1 || osHandle == -2) continue;
        HANDLE handle = reinterpret_cast<HANDLE>(osHandle);
        if (GetFileType(handle) != FILE_TYPE_DISK) continue;
        const std::optional<FileIdentity> identity = identityOfHandle(handle);
        if (identity && std::find(files.begin(), files.end(), *identity) == files.end()) files.push_back(*identity);
    }
#if defined(_MSC_VER) || defined(_UCRT)
    _set_thread_local_invalid_parameter_handler(previous);
#endif
    return files;
}

}  // namespace kalo::platform
