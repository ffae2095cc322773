#pragma once
// Whether a conversion continues the work an interrupted run left in the work folder beside
// the target, or starts afresh: the journal must be one this converter wrote, for the same
// job (the same converter, source, options and encoder setup), and its pieces must be on
// the disk as the journal recorded them. A piece that is not (a power cut lost its end) is
// made again with everything after it. Pieces of two different jobs are never joined.
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "converter/cli/converter_options.h"
#include "converter/pipeline/work_journal.h"
#include "platform/exclusive_lock.h"

namespace kalo::converter {

struct ResumePlan {
    WorkJournal journal;  // the job, with the pieces kept (none: from the start)
    std::string line;     // what to tell the user; empty: nothing worth a line
    bool continuing() const { return !journal.pieces.empty(); }
    // The first picture still to make, in the video time base (valid when continuing).
    std::int64_t resumePts() const { return journal.pieces.empty() ? 0 : journal.pieces.back().endPts; }
    // Where a continued job reads again from, in microseconds relative to the converted
    // window: the start of the shot the kept pieces end in, so that the depth has the state
    // the earlier run had at the continue point, at most kLongestWarmUpUs before it; where
    // the journal does not say, kWarmUpUs before it.
    std::int64_t warmUpStartUs() const;

    static constexpr std::int64_t kWarmUpUs = 5 * AV_TIME_BASE;
    static constexpr std::int64_t kLongestWarmUpUs = 120 * AV_TIME_BASE;
};

// The work folder of the output file `destination` (links followed): beside it.
std::string workFolderFor(const std::string& destination);

// The job a run is: the converter, the source file as it is now, the options that shape the
// output (not -y, -loglevel and the like), the encoders' setup and the kept streams as the
// output carries them (`tracks`, by their number in KeptStreams).
JobIdentity jobIdentity(const ConverterOptions& options, const AVCodecContext* video,
                        const std::vector<const AVCodecParameters*>& tracks);

// Reads and checks the work folder. `trackTimeBases`: the kept streams' as the output takes
// them. `shownOutput` names the output in the line.
ResumePlan planResume(const std::string& folder, const JobIdentity& identity, AVRational videoTimeBase,
                      const std::vector<AVRational>& trackTimeBases, bool asked, const std::string& shownOutput);

// Creates the work folder and takes the lock in it that the run holds to its end, so that a
// second conversion to the same output at the same time is refused rather than mixing its
// work with this one's. False with a one-line `error`.
bool lockWorkFolder(const std::string& folder, platform::ExclusiveLock& lock, const std::string& shownOutput,
                    std::string& error);

// Makes the folder ready for `plan`: created, and emptied (but for the lock) when nothing is
// kept.
bool prepareWorkFolder(const std::string& folder, const ResumePlan& plan, std::string& error);

// Removes the folder with the pieces (once the finished file is in place), letting `lock`
// go.
void removeWorkFolder(const std::string& folder, platform::ExclusiveLock& lock);

}  // namespace kalo::converter
