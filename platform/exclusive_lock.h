#pragma once
// A lock one process at a time holds on a file, without waiting: the system lets it go when
// the holder ends, however it ends (killed, a power cut), so it never outlives a run. Two
// conversions to the same output would otherwise write pieces and a journal into the same
// work folder and join each other's work.
#include <cstdint>
#include <string>

namespace kalo::platform {

class ExclusiveLock {
public:
    enum class Outcome { Taken, HeldElsewhere, Failed };

    ExclusiveLock() = default;
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    // Takes the lock on the file at `path` (UTF-8; made when missing). Failed: `reason` says
    // why (the system's words).
    Outcome take(const std::string& path, std::string& reason);
    void release();
    bool held() const { return handle_ != kNone; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

}  // namespace kalo::platform
