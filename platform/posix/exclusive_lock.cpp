#include "platform/exclusive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kalo::platform {

ExclusiveLock::~ExclusiveLock() { release(); }

ExclusiveLock::Outcome ExclusiveLock::take(const std::string& path, std::string& reason) {
    release();
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return Outcome::Failed;
    }
    // flock, not fcntl's record locks: those are per process, so a second lock taken by the
    // same process (two jobs of one program) would succeed.
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool busy = errno == EWOULDBLOCK;
        reason = std::strerror(errno);
        close(descriptor);
        return busy ? Outcome::HeldElsewhere : Outcome::Failed;
    }
    handle_ = descriptor;
    return Outcome::Taken;
}

void ExclusiveLock::release() {
    if (handle_ == kNone) return;
    close(static_cast<int>(handle_));  // lets the lock go
    handle_ = kNone;
}

}  // namespace kalo::platform
