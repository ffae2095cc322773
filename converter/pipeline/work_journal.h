#pragma once
// The journal of a conversion's work folder: which job the pieces belong to and which
// pieces are closed and on the disk, with what each covers. A small text file whose first
// line names its format; it is replaced as a whole (a temporary file, flushed, renamed over
// the old one, the folder flushed), so a power cut leaves either the old or the new one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

#include "converter/pipeline/piece_file.h"

namespace kalo::converter {

// What makes two runs the same job: the converter, the source file, the options and the
// encoders' setup. Each a line of text without line breaks (digests where needed).
struct JobIdentity {
    std::string version;
    std::string source;
    std::string options;
    std::string streams;

    // Empty when equal; otherwise what differs, for the line that says why the work is not
    // continued ("another source", "other options" ...).
    std::string differenceFrom(const JobIdentity& other) const;
};

struct JournalPiece {
    int index = 0;
    std::string file;           // its name in the work folder
    std::int64_t firstPts = 0;  // its first picture, in the video time base
    std::int64_t endPts = 0;    // where the next piece starts (the end of its last picture)
    std::int64_t pictures = 0;  // pictures in it
    // Per kept stream: the last timestamp in it or an earlier piece (the track's time base);
    // AV_NOPTS_VALUE: none yet.
    std::vector<std::int64_t> trackLast;
    PieceSeal seal;
    // Where the depth's state at its end began (shot_starts.h), in microseconds relative to
    // the converted window; none without depth, or in a journal of an older converter.
    std::optional<std::int64_t> shotStartUs;
};

struct WorkJournal {
    JobIdentity job;
    AVRational videoTimeBase{0, 1};
    std::vector<AVRational> trackTimeBases;  // of each kept stream, by its number in KeptStreams
    std::vector<JournalPiece> pieces;
    bool complete = false;  // the last piece ends with the input

    std::int64_t pictures() const;
};

std::string journalText(const WorkJournal& journal);
// False with a one-line `reason` when `text` is not a journal this converter wrote.
bool parseJournal(const std::string& text, WorkJournal& journal, std::string& reason);

// The journal's name in a work folder.
extern const char* const kJournalName;

// Reads `folder`'s journal. False with `reason` (empty when there is none at all).
bool readJournal(const std::string& folder, WorkJournal& journal, std::string& reason);
// Replaces `folder`'s journal as a whole. False with a one-line `error`.
bool writeJournal(const std::string& folder, const WorkJournal& journal, std::string& error);

// A digest of `text` for the identity's lines: 16 hex digits.
std::string textDigest(const std::string& text);

}  // namespace kalo::converter
