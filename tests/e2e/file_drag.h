#pragma once
// Files dragged from a file manager and dropped on a window, carried as a desktop carries
// them: the X drag-and-drop protocol (XDND). The drag source is a window of a client of its
// own; it offers the files as a text/uri-list, tells the target XdndEnter and XdndPosition,
// drops once the target answered XdndStatus with "accepted", hands the list over through the
// XdndSelection when the target asks for it, and ends when the target says XdndFinished.
// Every wait is bounded.
#include <filesystem>
#include <string>
#include <vector>

#include "screen_layout.h"

namespace kalo::e2e {

struct DropReport {
    bool finished = false;  // the target took the list and said it was done with the drop
    std::string problem;    // what went wrong otherwise
};

// Drops `files` on `window` with the pointer at `point` (window coordinates).
DropReport dragAndDropFiles(unsigned long window, Point point, const std::vector<std::filesystem::path>& files,
                            double seconds);

// A file's URI as file managers write it: "file://" and the absolute path, every byte other
// than a letter, a digit, "-._~" and "/" written as %XX.
std::string fileUri(const std::filesystem::path& file);

}  // namespace kalo::e2e
