/*
 * Writes through stdio and makes the data durable with fsync. The file is synced after fflush has
 * emptied stdio's buffer. Its folder is synced separately, since only that stores the entry a
 * created or renamed file got.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kalo::platform {

std::FILE* createFileForWriting(const std::string& path, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) reason = std::strerror(errno);
    return file;
}

bool flushFileToDisk(std::FILE* file, std::string& reason) {
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool flushFolderToDisk(const std::string& folder, std::string& reason) {
    // An empty folder means the current one, and O_DIRECTORY makes a path that is not a folder
    // fail.
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const bool ok = fsync(descriptor) == 0;
    if (!ok) reason = std::strerror(errno);
    close(descriptor);
    return ok;
}

}  // namespace kalo::platform
