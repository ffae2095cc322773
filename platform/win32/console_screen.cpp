/*
 * Reads back what the Windows console buffer shows, with rows numbered as buffer rows and the
 * cursor row taken from the screen buffer info. Because the buffer scrolls, those numbers shift as
 * output grows. Writes are already in place when they return, so settleConsole has nothing to wait
 * for.
 */
#include "platform/console_screen.h"

#include <windows.h>

namespace kalo::platform {
namespace {

HANDLE consoleOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

}  // namespace

// Reads up to count cells from column 0 of the cursor row. On failure, ok stays false and
// errorCode holds the Windows error.
ConsoleRowRead readConsoleCursorRow(std::size_t count) {
    ConsoleRowRead result;
    const HANDLE output = consoleOutput();
    CONSOLE_SCREEN_BUFFER_INFO screenInfo;
    if (!GetConsoleScreenBufferInfo(output, &screenInfo)) {
        result.errorCode = static_cast<int>(GetLastError());
        return result;
    }
    COORD readPosition{0, screenInfo.dwCursorPosition.Y};
    std::wstring buffer(count, L'\0');
    DWORD charsRead = 0;
    if (!ReadConsoleOutputCharacterW(output, buffer.data(), static_cast<DWORD>(count), readPosition, &charsRead)) {
        result.errorCode = static_cast<int>(GetLastError());
        return result;
    }
    buffer.resize(charsRead);
    const auto end = buffer.find(L'\0');
    // The text ends at the first NUL cell, if there is one.
    if (end != std::wstring::npos) buffer.resize(end);
    result.text = std::move(buffer);
    result.ok = true;
    return result;
}

std::uint64_t consoleCursorRow() {
    CONSOLE_SCREEN_BUFFER_INFO screenInfo;
    if (!GetConsoleScreenBufferInfo(consoleOutput(), &screenInfo)) return 0;
    return static_cast<std::uint64_t>(screenInfo.dwCursorPosition.Y);
}

// Returns the rows from firstRow through the cursor row, at most the newest maxRows of them, with
// trailing spaces stripped.
std::vector<std::wstring> consoleRowsFrom(std::uint64_t firstRow, std::size_t maxRows) {
    std::vector<std::wstring> rows;
    const HANDLE output = consoleOutput();
    CONSOLE_SCREEN_BUFFER_INFO screenInfo;
    if (maxRows == 0 || !GetConsoleScreenBufferInfo(output, &screenInfo)) return rows;
    const std::uint64_t last = static_cast<std::uint64_t>(screenInfo.dwCursorPosition.Y);
    // The buffer scrolls when full, which moves rows up: a start past the cursor means the
    // mark scrolled away; read what is left.
    if (firstRow > last) firstRow = 0;
    // Example: cursor row 40, firstRow 10, maxRows 5 gives firstRow 36 and reads rows 36 to 40.
    if (last - firstRow >= maxRows) firstRow = last - maxRows + 1;
    const DWORD width = static_cast<DWORD>(screenInfo.dwSize.X);
    std::wstring buffer(width, L' ');
    for (std::uint64_t row = firstRow; row <= last; ++row) {
        DWORD charsRead = 0;
        COORD at{0, static_cast<SHORT>(row)};
        // A row that cannot be read is left out, so the result can hold fewer rows than the range.
        if (!ReadConsoleOutputCharacterW(output, buffer.data(), width, at, &charsRead)) continue;
        std::wstring text(buffer.data(), charsRead);
        const auto end = text.find_last_not_of(L' ');
        // A row of spaces only becomes empty.
        text.erase(end == std::wstring::npos ? 0 : end + 1);
        rows.push_back(std::move(text));
    }
    return rows;
}

void settleConsole(std::chrono::milliseconds) {
    // The console host has taken every write in before the writing call returned.
}

}  // namespace kalo::platform
