#pragma once
// The files this process reads, however they were named: the converter checks its output
// against them, since the libraries may have opened the input through any protocol.
#include <vector>

#include "platform/file_identity.h"

namespace kalo::platform {

// Every regular file this process holds open for reading right now.
std::vector<FileIdentity> filesOpenForReading();

}  // namespace kalo::platform
