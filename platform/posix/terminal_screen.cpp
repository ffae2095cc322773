/*
 * Keeps an in-memory copy of what a terminal would show for a byte stream, so its rows can be read
 * back. write is the entry point: a state machine over Parse that handles control bytes and skips
 * escape sequences, passing printable bytes to decodeByte. decodeByte assembles UTF-8 into
 * characters and hands each to put, which stores it at the cursor column of the current row.
 * lineFeed moves down a row and drops the oldest rows beyond keptRows, raising firstRowIndex so
 * row numbers stay absolute. The only sequence that changes the text is CSI K, erase in line.
 */
#include "platform/posix/terminal_screen.h"

namespace kalo::platform {
namespace {
// U+FFFD stands in the row for any byte run that does not form a valid character.
constexpr wchar_t replacementCharacter = 0xFFFD;
}

// keptRows is raised to at least 1, so lineFeed's trimming always leaves the cursor's row in the
// deque.
TerminalScreen::TerminalScreen(std::size_t keptRows, std::size_t rowWidth)
    : keptRows(keptRows < 1 ? 1 : keptRows), rowWidth(rowWidth) {
    rows.emplace_back();
}

// Rows are addressed by absolute number. A row already dropped or not yet reached reads as empty.
// Example: with keptRows 3 and five line feeds from the start, rows 3 to 5 remain and row(1) is
// empty.
std::wstring TerminalScreen::row(std::uint64_t index) const {
    // The first test comes before the subtraction, so the unsigned difference cannot wrap.
    if (index < firstRowIndex || index - firstRowIndex >= rows.size()) return std::wstring();
    return rows[static_cast<std::size_t>(index - firstRowIndex)];
}

std::wstring& TerminalScreen::currentRow() { return rows[static_cast<std::size_t>(cursorRowIndex - firstRowIndex)]; }

// Columns at or past rowWidth are counted but not stored, so a later '\r' or '\b' can still land
// inside the row. A gap before the column is filled with spaces: putting 'x' at column 4 of "ab"
// gives "ab  x".
void TerminalScreen::put(wchar_t c) {
    if (column < rowWidth) {
        std::wstring& text = currentRow();
        if (text.size() <= column) text.resize(column, L' ');
        if (text.size() == column) {
            text.push_back(c);
        } else {
            text[column] = c;
        }
    }
    // The column advances even past rowWidth, just as a cursor would.
    ++column;
}

void TerminalScreen::lineFeed() {
    ++cursorRowIndex;
    column = 0;
    if (cursorRowIndex - firstRowIndex >= rows.size()) rows.emplace_back();
    // Oldest rows go first. With keptRows 2 and a third row just added, one row is popped and
    // firstRowIndex rises by one.
    while (rows.size() > keptRows) {
        rows.pop_front();
        ++firstRowIndex;
    }
}

// Works on the parameter text collected by write. Any other parameter leaves the row unchanged.
void TerminalScreen::eraseInLine() {
    std::wstring& text = currentRow();
    // Parameter 0 (or none): from the cursor to the end; 1: from the start to the cursor;
    // 2: the whole row.
    if (csiParameters.empty() || csiParameters == "0") {
        // Cells past the end of the string do not exist, so cutting the string erases them.
        if (text.size() > column) text.resize(column);
    } else if (csiParameters == "1") {
        // The cursor cell itself is blanked too (i <= column): column 2 on "abcdef" gives "
        // def".
        for (std::size_t i = 0; i <= column && i < text.size(); ++i) text[i] = L' ';
    } else if (csiParameters == "2") {
        text.clear();
    }
}

// Builds one code point from a lead byte and its continuation bytes. minimumCodePoint rejects
// overlong forms (C0 80 decodes to 0, below 0x80, and gives the replacement). Surrogates and
// values above 0x10FFFF are rejected as well.
void TerminalScreen::decodeByte(unsigned char byte) {
    if (pendingContinuations > 0) {
        if ((byte & 0xC0) == 0x80) {
            // Each continuation byte adds 6 bits. For E2 82 AC the value goes 0x2, then 0x82, then
            // 0x20AC.
            pendingCodePoint = (pendingCodePoint << 6) | (byte & 0x3F);
            if (--pendingContinuations == 0) {
                const bool valid = pendingCodePoint >= minimumCodePoint && pendingCodePoint <= 0x10FFFF &&
                                   (pendingCodePoint < 0xD800 || pendingCodePoint > 0xDFFF);
                put(valid ? static_cast<wchar_t>(pendingCodePoint) : replacementCharacter);
            }
            return;
        }
        // A sequence cut short: mark it and read this byte afresh.
        pendingContinuations = 0;
        // The missing bytes become one replacement character, and the current byte then falls
        // through to be read as a new lead byte.
        put(replacementCharacter);
    }
    if (byte < 0x80) {
        put(static_cast<wchar_t>(byte));
    } else if ((byte & 0xE0) == 0xC0) {
        pendingCodePoint = byte & 0x1F;
        pendingContinuations = 1;
        minimumCodePoint = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
        pendingCodePoint = byte & 0x0F;
        pendingContinuations = 2;
        minimumCodePoint = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
        pendingCodePoint = byte & 0x07;
        pendingContinuations = 3;
        minimumCodePoint = 0x10000;
    } else {
        // A stray continuation byte (0x80 to 0xBF with nothing pending) or a byte from F8 to FF
        // cannot start a character.
        put(replacementCharacter);
    }
}

// parse and the pending UTF-8 state are members, so an escape sequence or character split across
// two calls carries on in the next call.
void TerminalScreen::write(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        switch (parse) {
        case Parse::Text:
            // Controls below 0x20 never reach decodeByte, so a character they cut short is marked
            // here. Other bytes let decodeByte notice the cut itself.
            if (pendingContinuations > 0 && (byte & 0xC0) != 0x80 && byte < 0x20) {
                pendingContinuations = 0;  // a character cut short by a control
                put(replacementCharacter);
            }
            if (byte == 0x1B) {
                parse = Parse::Escape;
            } else if (byte == '\r') {
                // A carriage return only moves the column, so the next text overwrites the row in
                // place.
                column = 0;
            } else if (byte == '\n') {
                lineFeed();
            } else if (byte == '\b') {
                // Backspace moves the cursor back without erasing anything.
                if (column > 0) --column;
            } else if (byte == '\t') {
                // Tab stops fall every 8 columns (column 3 goes to 8, column 8 goes to 16).
                // Nothing is written, so the cells skipped stay as they were.
                column = (column / 8 + 1) * 8;
            } else if (byte < 0x20 || byte == 0x7F) {
                // Other control characters do not print.
            } else {
                decodeByte(byte);
            }
            break;
        case Parse::Escape:
            if (byte == '[') {
                parse = Parse::Csi;
                csiParameters.clear();
            } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
                parse = Parse::String;  // OSC, DCS, ...: skipped up to BEL or ESC '\'
            } else if (byte >= 0x20 && byte <= 0x2F) {
                parse = Parse::EscapeIntermediate;
            } else {
                // Any other byte is the final byte of a two-byte escape and is consumed.
                parse = Parse::Text;
            }
            break;
        case Parse::EscapeIntermediate:
            if (byte < 0x20 || byte > 0x2F) parse = Parse::Text;
            break;
        case Parse::Csi:
            // Final bytes end the sequence. For example, ESC [ 2 K clears the whole row, and every
            // other final byte does nothing.
            if (byte >= 0x40 && byte <= 0x7E) {
                if (byte == 'K') eraseInLine();
                parse = Parse::Text;
            } else if (byte >= 0x20 && byte <= 0x3F) {
                // Parameter and intermediate bytes are kept up to 32 characters, so an endless
                // sequence cannot grow the string without limit.
                if (csiParameters.size() < 32) csiParameters += static_cast<char>(byte);
            } else if (byte == 0x1B) {
                // An ESC inside a CSI abandons it and starts a new escape. Other control bytes are
                // ignored.
                parse = Parse::Escape;
            }
            break;
        case Parse::String:
            if (byte == 0x07) {
                parse = Parse::Text;
            } else if (byte == 0x1B) {
                parse = Parse::StringEscape;
            }
            break;
        case Parse::StringEscape:
            // ESC followed by '\' ends the string. ESC followed by anything else returns to
            // skipping, and both bytes are dropped.
            parse = (byte == '\\') ? Parse::Text : Parse::String;
            break;
        }
    }
}

}  // namespace kalo::platform
