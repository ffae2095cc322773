#pragma once
// Which file a name is, whatever it is called. Protocol prefixes, "./", "../", links and
// hard links all reach the same identity (device and inode on POSIX, volume serial number
// and file index on Windows), so comparing identities tells whether two spellings are one
// file where comparing names cannot: a job must never write over its own source.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kalo::platform {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The file `path` (UTF-8) names, links followed; nothing when it does not exist.
std::optional<FileIdentity> identityOfFile(const std::string& path);

// True when both exist and are the same file, or when (at least one missing) both resolve
// to the same path: on POSIX byte for byte, on Windows ignoring letter case.
bool namesSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

}  // namespace kalo::platform
