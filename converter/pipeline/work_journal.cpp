/*
 * Keeps the record of a resumable job in a text file in its work folder. The file holds the job's
 * identity, the time bases, one line per finished piece (its timestamps, picture count, size and
 * checksum), and a closing line once the job is complete. journalText() writes the current format;
 * parseJournal() reads it back, also accepts the older format without shot starts, and refuses any
 * line that is out of order or unknown. readJournal() caps the file size before parsing.
 * writeJournal() writes a temporary file, flushes it, renames it over the journal and flushes the
 * folder.
 */
#include "converter/pipeline/work_journal.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/durable_file.h"

namespace kalo::converter {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFormatLine = "kalo-work-journal 3";
// The same, but without where each piece's shot starts: still read.
constexpr const char* kShotlessFormatLine = "kalo-work-journal 2";
// readJournal() refuses any larger file before reading it.
constexpr size_t kLongestJournal = 16 * 1024 * 1024;  // a week of one-minute pieces is far less

bool parseRational(const std::string& text, AVRational& value) {
    int num = 0;
    int den = 0;
    char slash = 0;
    std::istringstream in(text);
    // Needs "num/den" with den above zero and num not negative. Example: "1/90000" parses, while
    // "1/0" and "-1/2" do not. Anything after den is ignored.
    if (!(in >> num >> slash >> den) || slash != '/' || den <= 0 || num < 0) return false;
    value = AVRational{num, den};
    return true;
}

bool parseTimeBases(const std::string& text, std::vector<AVRational>& bases) {
    std::istringstream in(text);
    std::string one;
    while (in >> one) {
        AVRational base{0, 1};
        // Each base must be positive, and at most kMostPieceTracks are taken. An empty list is
        // accepted.
        if (!parseRational(one, base) || base.num <= 0 || bases.size() >= static_cast<size_t>(kMostPieceTracks))
            return false;
        bases.push_back(base);
    }
    return true;
}

bool parsePiece(const std::string& rest, size_t tracks, JournalPiece& piece) {
    std::istringstream in(rest);
    std::string first;
    std::string end;
    std::string pictures;
    std::string last;
    std::string bytes;
    std::string checksum;
    std::string checksumHex;
    // The line reads "index file first F end E pictures P last", then one timestamp per track,
    // then "bytes B checksum H", and optionally "shot S".
    if (!(in >> piece.index >> piece.file >> first >> piece.firstPts >> end >> piece.endPts >> pictures >>
          piece.pictures >> last))
        return false;
    piece.trackLast.resize(tracks);
    for (std::int64_t& stamp : piece.trackLast)
        if (!(in >> stamp)) return false;
    if (!(in >> bytes >> piece.seal.bytes >> checksum >> checksumHex)) return false;
    std::string shot;
    // The shot field is optional (the older format has none), but when present it must end the
    // line.
    if (in >> shot) {
        std::int64_t shotStartUs = 0;
        std::string more;
        if (shot != "shot" || !(in >> shotStartUs) || (in >> more)) return false;
        piece.shotStartUs = shotStartUs;
    }
    // The labels are checked only after everything has been read, and the checksum must be exactly
    // 16 characters.
    if (first != "first" || end != "end" || pictures != "pictures" || last != "last" || bytes != "bytes" ||
        checksum != "checksum" || checksumHex.size() != 16)
        return false;
    if (piece.file.find_first_of("/\\:") != std::string::npos || piece.file.empty() || piece.file[0] == '.')
        return false;  // only a file of the work folder itself
    char* stop = nullptr;
    // All 16 characters must be hex: stop has to land on the terminating null.
    piece.seal.checksum = std::strtoull(checksumHex.c_str(), &stop, 16);
    // A piece must hold at least one picture, a non-empty span (end after first) and at least one
    // byte.
    return stop && *stop == 0 && piece.pictures > 0 && piece.endPts > piece.firstPts && piece.seal.bytes > 0;
}

}  // namespace

const char* const kJournalName = "journal.txt";

// Returns the first difference found, checked in a fixed order, or an empty string when the
// identities match.
std::string JobIdentity::differenceFrom(const JobIdentity& other) const {
    if (version != other.version) return "another version of the converter";
    if (source != other.source) return "another source (or the source changed)";
    if (options != other.options) return "other options";
    if (streams != other.streams) return "another encoder setup";
    return "";
}

std::int64_t WorkJournal::pictures() const {
    std::int64_t total = 0;
    for (const JournalPiece& piece : pieces) total += piece.pictures;
    return total;
}

std::string textDigest(const std::string& text) {
    // Hashes the text one byte at a time: each byte is xored into the state, which is then
    // multiplied by the constant, wrapping at 64 bits. The result is 16 lowercase hex digits.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
    return hex;
}

std::string journalText(const WorkJournal& journal) {
    std::ostringstream out;
    out << kFormatLine << "\n";
    out << "version " << journal.job.version << "\n";
    out << "source " << journal.job.source << "\n";
    out << "options " << journal.job.options << "\n";
    out << "streams " << journal.job.streams << "\n";
    out << "video-time-base " << journal.videoTimeBase.num << "/" << journal.videoTimeBase.den << "\n";
    out << "track-time-bases";
    for (const AVRational& base : journal.trackTimeBases) out << " " << base.num << "/" << base.den;
    out << "\n";
    for (const JournalPiece& piece : journal.pieces) {
        char checksum[17];
        std::snprintf(checksum, sizeof checksum, "%016" PRIx64, piece.seal.checksum);
        out << "piece " << piece.index << " " << piece.file << " first " << piece.firstPts << " end " << piece.endPts
            << " pictures " << piece.pictures << " last";
        // Writes one stamp per entry in trackTimeBases. A piece with fewer stamps is padded with
        // AV_NOPTS_VALUE, so parsePiece() finds the count it expects.
        for (size_t track = 0; track < journal.trackTimeBases.size(); ++track)
            out << " " << (track < piece.trackLast.size() ? piece.trackLast[track] : AV_NOPTS_VALUE);
        out << " bytes " << piece.seal.bytes << " checksum " << checksum;
        // The field is written only for pieces with a known shot start.
        if (piece.shotStartUs) out << " shot " << *piece.shotStartUs;
        out << "\n";
    }
    if (journal.complete) out << "complete\n";
    return out.str();
}

bool parseJournal(const std::string& text, WorkJournal& journal, std::string& reason) {
    journal = WorkJournal{};
    std::istringstream in(text);
    std::string line;
    // Both the current format line and the shotless one are accepted; anything else is refused.
    if (!std::getline(in, line) || (line != kFormatLine && line != kShotlessFormatLine)) {
        reason = "its journal is not one this converter writes";
        return false;
    }
    // Flags for version, source, options and streams. Each must appear at least once; a repeated
    // line overwrites the earlier value.
    bool seen[4] = {false, false, false, false};
    bool videoBase = false;
    bool trackBases = false;
    while (std::getline(in, line)) {
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        // Nothing may follow "complete", not even a blank line, since any further line reaches
        // this check.
        if (journal.complete) {
            reason = "its journal goes on after its end";
            return false;
        }
        if (key == "version") {
            journal.job.version = rest;
            seen[0] = true;
        } else if (key == "source") {
            journal.job.source = rest;
            seen[1] = true;
        } else if (key == "options") {
            journal.job.options = rest;
            seen[2] = true;
        } else if (key == "streams") {
            journal.job.streams = rest;
            seen[3] = true;
        } else if (key == "video-time-base") {
            videoBase = parseRational(rest, journal.videoTimeBase);
        } else if (key == "track-time-bases" && !trackBases && journal.pieces.empty()) {
            trackBases = parseTimeBases(rest, journal.trackTimeBases);
        } else if (key == "piece" && trackBases) {
            JournalPiece piece;
            // Pieces must be numbered 1, 2, 3 and so on, and each must start where the previous
            // one ended. Example: piece 2 with first 5000 follows piece 1 with end 5000.
            if (!parsePiece(rest, journal.trackTimeBases.size(), piece) ||
                piece.index != static_cast<int>(journal.pieces.size()) + 1 ||
                (!journal.pieces.empty() && piece.firstPts != journal.pieces.back().endPts)) {
                // Only the first 40 characters of the line are quoted, which keeps the reason to
                // one short line.
                reason = "its journal has a damaged line (" + line.substr(0, 40) + ")";
                return false;
            }
            journal.pieces.push_back(piece);
        } else if (key == "complete" && rest.empty()) {
            journal.complete = true;
        } else {
            reason = "its journal has a line this converter does not know (" + line.substr(0, 40) + ")";
            return false;
        }
    }
    // All four identity lines and both time-base lines must have been seen, and the video time
    // base must be positive.
    if (!seen[0] || !seen[1] || !seen[2] || !seen[3] || !videoBase || !trackBases || journal.videoTimeBase.num <= 0) {
        reason = "its journal is incomplete";
        return false;
    }
    // A journal marked complete must list at least one piece.
    if (journal.complete && journal.pieces.empty()) {
        reason = "its journal ends without a piece";
        return false;
    }
    return true;
}

bool readJournal(const std::string& folder, WorkJournal& journal, std::string& reason) {
    reason.clear();
    const fs::path path = fs::u8path(folder) / kJournalName;
    std::error_code ec;
    // No journal at all gives false with an empty reason, which the caller can tell apart from a
    // damaged journal.
    if (!fs::exists(path, ec)) return false;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A size that cannot be read, or one over kLongestJournal, is refused before anything is read.
    if (ec || size > kLongestJournal) {
        reason = "its journal cannot be read";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Reaching the end of the file is not a failure; any other stream error is.
    if (!in && !in.eof()) {
        reason = "its journal cannot be read";
        return false;
    }
    return parseJournal(text.str(), journal, reason);
}

bool writeJournal(const std::string& folder, const WorkJournal& journal, std::string& error) {
    const fs::path path = fs::u8path(folder) / kJournalName;
    // The new text goes to a separate file first, so the current journal stays whole until the
    // rename.
    const fs::path temporary = fs::u8path(folder) / (std::string(kJournalName) + ".new");
    std::string reason;
    std::FILE* file = platform::createFileForWriting(temporary.u8string(), reason);
    if (!file) {
        error = "Cannot write the journal in '" + folder + "': " + reason;
        return false;
    }
    const std::string text = journalText(journal);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is flushed to disk only when every byte was written; reason then holds the
    // platform's message.
    const bool stored = written && platform::flushFileToDisk(file, reason);
    // The file is closed even when writing or flushing failed.
    const bool closed = std::fclose(file) == 0;
    std::error_code ec;
    if (!written || !stored || !closed) {
        error = "Cannot write the journal in '" + folder + "': " + (reason.empty() ? "write failed" : reason);
        // The partial temporary file is removed and the old journal is left as it was.
        fs::remove(temporary, ec);
        return false;
    }
    // Replaces the old journal in a single rename instead of rewriting it in place.
    fs::rename(temporary, path, ec);
    if (ec) {
        error = "Cannot write the journal in '" + folder + "': " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    // Flushes the folder so that the rename itself is stored.
    if (!platform::flushFolderToDisk(folder, reason)) {
        error = "Cannot store the journal in '" + folder + "': " + reason;
        return false;
    }
    return true;
}

}  // namespace kalo::converter
