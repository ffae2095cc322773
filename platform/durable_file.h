#pragma once
// Making written data survive a power cut: what a program writes sits in the system's
// cache until the system decides to store it. Work that a later run relies on (the
// converter's finished pieces and their journal) is pushed to the disk first.
#include <cstdio>
#include <string>

namespace kalo::platform {

// Creates (or empties) the file at `path` (UTF-8) for writing bytes. Returns nullptr with
// the system's reason.
std::FILE* createFileForWriting(const std::string& path, std::string& reason);

// Flushes `file`'s buffer and waits until the system has stored its contents on the disk.
// Returns false with the system's reason.
bool flushFileToDisk(std::FILE* file, std::string& reason);

// Waits until the entries of `folder` (UTF-8; a file created or renamed in it) are stored
// on the disk. Returns false with the system's reason.
bool flushFolderToDisk(const std::string& folder, std::string& reason);

}  // namespace kalo::platform
