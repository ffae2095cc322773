#include "platform/exclusive_lock.h"

#include <windows.h>

#include "platform/text_encoding.h"

namespace kalo::platform {

ExclusiveLock::~ExclusiveLock() { release(); }

ExclusiveLock::Outcome ExclusiveLock::take(const std::string& path, std::string& reason) {
    release();
    // Shared for reading, writing and deleting: the lock is the byte range below, so the
    // work folder can still be emptied and removed around the file.
    const HANDLE file = CreateFileW(utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = "cannot open the file (error " + std::to_string(GetLastError()) + ")";
        return Outcome::Failed;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        reason = "cannot lock the file (error " + std::to_string(error) + ")";
        return error == ERROR_LOCK_VIOLATION ? Outcome::HeldElsewhere : Outcome::Failed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return Outcome::Taken;
}

void ExclusiveLock::release() {
    if (handle_ == kNone) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));  // lets the lock go
    handle_ = kNone;
}

}  // namespace kalo::platform
