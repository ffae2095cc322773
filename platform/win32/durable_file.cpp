/*
 * Opens files for writing by UTF-8 path and pushes written data through to the disk. Folders need
 * no separate flush here.
 */
#include "platform/durable_file.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/text_encoding.h"

namespace kalo::platform {

// The path is widened to UTF-16, so names outside the system code page still open. reason takes
// the C runtime's errno text.
std::FILE* createFileForWriting(const std::string& path, std::string& reason) {
    std::FILE* file = _wfopen(utf8ToWide(path).c_str(), L"wb");
    if (!file) reason = std::strerror(errno);
    return file;
}

bool flushFileToDisk(std::FILE* file, std::string& reason) {
    // The C runtime buffer must reach the OS first, since FlushFileBuffers only writes out what
    // the OS already holds.
    if (std::fflush(file) != 0) {
        reason = "cannot write the file";
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
        reason = "cannot store the file on the disk (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

// NTFS journals its folder entries itself; a folder cannot be flushed as a file can.
bool flushFolderToDisk(const std::string&, std::string&) { return true; }

}  // namespace kalo::platform
