#include "converter/pipeline/resume_plan.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "converter/cli/help_text.h"
#include "converter/console/status_line.h"
#include "converter/pipeline/shot_starts.h"

namespace kalo::converter {
namespace fs = std::filesystem;

namespace {

constexpr const char* kWorkFolderExtension = ".kalo-work";

// Options that change what is printed or whether a file may be replaced, not the output.
const std::set<std::string>& optionsOutsideTheJob() {
    static const std::set<std::string> flags = {"-y",     "-n",       "-resume",    "-hide_banner",
                                                "-stats", "-nostats", "-benchmark", "-nostdin"};
    return flags;
}
const std::set<std::string>& optionsWithValueOutsideTheJob() {
    static const std::set<std::string> options = {"-loglevel", "-v"};
    return options;
}

std::string sourceIdentity(const std::string& input) {
    const std::string file = input.rfind("file:", 0) == 0 ? input.substr(5) : input;
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::u8path(file), ec);
    if (ec) path = fs::u8path(file);
    std::string identity = path.u8string();
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec) identity += "|" + std::to_string(size);
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (!ec) identity += "|" + std::to_string(written.time_since_epoch().count());
    return textDigest(identity);
}

std::string bytesOf(const std::uint8_t* data, int size) {
    return data && size > 0 ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)) : "";
}

}  // namespace

std::string workFolderFor(const std::string& destination) {
    // Beside the output, named after it; a name near the file system's limit of 255 bytes
    // is cut (never inside a character) and told apart from others cut alike by a digest.
    constexpr size_t kNameLimit = 255;
    const fs::path path = fs::u8path(destination);
    std::string name = path.filename().u8string();
    if (name.size() + std::strlen(kWorkFolderExtension) > kNameLimit) {
        const std::string digest = "." + textDigest(name);
        name.resize(kNameLimit - std::strlen(kWorkFolderExtension) - digest.size());
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0xC0) name.pop_back();
        name += digest;
    }
    name += kWorkFolderExtension;
    return (path.has_parent_path() ? path.parent_path() / fs::u8path(name) : fs::u8path(name)).u8string();
}

JobIdentity jobIdentity(const ConverterOptions& options, const AVCodecContext* video,
                        const std::vector<const AVCodecParameters*>& tracks) {
    JobIdentity identity;
    identity.version = textDigest(versionText());
    identity.source = sourceIdentity(options.inputPath);
    // A depth video of one's own is a source too: another one makes other pictures.
    if (!options.depthInputPath.empty()) identity.source += " " + sourceIdentity(options.depthInputPath);
    std::string arguments;
    const std::vector<std::string>& given = options.arguments;
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& argument = given[i];
        if (optionsOutsideTheJob().count(argument)) continue;
        if (optionsWithValueOutsideTheJob().count(argument)) {
            ++i;
            continue;
        }
        if (argument == "-i" && i + 1 < given.size()) {
            ++i;  // the source is its own line, by what the file is rather than how it is named
            continue;
        }
        if (argument == options.outputPath && i + 1 == given.size()) continue;  // the folder is the target's own
        arguments += argument;
        arguments += '\n';
    }
    identity.options = textDigest(arguments);
    std::string streams = std::string(avcodec_get_name(video->codec_id)) + " " + std::to_string(video->width) + "x" +
                          std::to_string(video->height) + " " + std::to_string(video->time_base.num) + "/" +
                          std::to_string(video->time_base.den) + " " + bytesOf(video->extradata, video->extradata_size);
    for (const AVCodecParameters* track : tracks)
        streams += std::string("|") + avcodec_get_name(track->codec_id) + " " + std::to_string(track->sample_rate) +
                   " " + std::to_string(track->ch_layout.nb_channels) + " " +
                   bytesOf(track->extradata, track->extradata_size);
    identity.streams = textDigest(streams);
    return identity;
}

ResumePlan planResume(const std::string& folder, const JobIdentity& identity, AVRational videoTimeBase,
                      const std::vector<AVRational>& trackTimeBases, bool asked, const std::string& shownOutput) {
    ResumePlan plan;
    plan.journal.job = identity;
    plan.journal.videoTimeBase = videoTimeBase;
    plan.journal.trackTimeBases = trackTimeBases;
    const std::string fromStart = ": converting from the start.";
    WorkJournal found;
    std::string reason;
    if (!readJournal(folder, found, reason)) {
        if (!reason.empty())
            plan.line = "The work left for '" + shownOutput + "' cannot be continued (" + reason + ")" + fromStart;
        else if (asked)
            plan.line = "There is no interrupted conversion to '" + shownOutput + "' to continue" + fromStart;
        return plan;
    }
    std::string difference = identity.differenceFrom(found.job);
    if (difference.empty() && av_cmp_q(found.videoTimeBase, videoTimeBase) != 0) difference = "another picture timing";
    const bool sameTrackTiming = found.trackTimeBases.size() == trackTimeBases.size() &&
                                 std::equal(trackTimeBases.begin(), trackTimeBases.end(), found.trackTimeBases.begin(),
                                            [](AVRational a, AVRational b) { return av_cmp_q(a, b) == 0; });
    if (difference.empty() && !sameTrackTiming) difference = "other streams beside the video";
    if (!difference.empty()) {
        plan.line = "The work left for '" + shownOutput + "' was for " + difference + fromStart;
        return plan;
    }
    // Every piece as recorded: the size of each, and the whole of the last, which a power
    // cut is the likeliest to have cut.
    size_t kept = 0;
    for (; kept < found.pieces.size(); ++kept) {
        const JournalPiece& piece = found.pieces[kept];
        const std::string path = (fs::u8path(folder) / piece.file).u8string();
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(fs::u8path(path), ec);
        bool whole = !ec && static_cast<std::int64_t>(size) == piece.seal.bytes;
        reason = ec ? "missing" : std::to_string(size) + " of its " + std::to_string(piece.seal.bytes) + " bytes";
        if (whole && kept + 1 == found.pieces.size()) whole = pieceFileMatches(path, piece.seal, reason);
        if (!whole) {
            plan.line = "Piece " + std::to_string(piece.index) + " of the work left for '" + shownOutput +
                        "' is damaged (" + reason + "): making it again. ";
            break;
        }
    }
    const bool allKept = kept == found.pieces.size();
    found.pieces.resize(kept);
    found.complete = found.complete && allKept;
    plan.journal = found;
    if (plan.journal.pieces.empty()) {
        plan.line += "Converting from the start.";
        return plan;
    }
    const double doneSeconds = static_cast<double>(plan.resumePts()) * av_q2d(videoTimeBase);
    plan.line += std::string(plan.journal.complete ? "Finishing" : "Continuing") + " the interrupted conversion to '" +
                 shownOutput + "' from " + formatClockTime(doneSeconds) + " (" +
                 std::to_string(plan.journal.pictures()) + " pictures done)";
    if (!plan.journal.complete && plan.journal.pieces.back().shotStartUs)
        plan.line += "; the depth picks up its shot from " +
                     formatClockTime(static_cast<double>(plan.warmUpStartUs()) / AV_TIME_BASE);
    plan.line += ".";
    return plan;
}

std::int64_t ResumePlan::warmUpStartUs() const {
    if (journal.pieces.empty()) return 0;
    const JournalPiece& last = journal.pieces.back();
    const std::int64_t resumeUs = av_rescale_q(last.endPts, journal.videoTimeBase, AV_TIME_BASE_Q);
    // From the picture the shot starts with, not the one before it.
    const std::int64_t from = last.shotStartUs ? *last.shotStartUs - ShotStarts::kSlackUs : resumeUs - kWarmUpUs;
    return std::max<std::int64_t>({0, from, resumeUs - kLongestWarmUpUs});
}

namespace {

constexpr const char* kLockName = "lock";

}  // namespace

bool lockWorkFolder(const std::string& folder, platform::ExclusiveLock& lock, const std::string& shownOutput,
                    std::string& error) {
    std::error_code ec;
    fs::create_directories(fs::u8path(folder), ec);
    std::string reason;
    switch (lock.take((fs::u8path(folder) / kLockName).u8string(), reason)) {
    case platform::ExclusiveLock::Outcome::Taken:
        return true;
    case platform::ExclusiveLock::Outcome::HeldElsewhere:
        error = "Another conversion to '" + shownOutput + "' is running (its work folder '" + folder +
                "' is in use); wait for it to end or stop it first";
        return false;
    case platform::ExclusiveLock::Outcome::Failed:
        break;
    }
    error = "Cannot use the work folder '" + folder + "' beside the output: " + reason;
    return false;
}

bool prepareWorkFolder(const std::string& folder, const ResumePlan& plan, std::string& error) {
    const fs::path path = fs::u8path(folder);
    std::error_code ec;
    if (!plan.continuing() && fs::exists(path, ec)) {
        for (fs::directory_iterator entry(path, ec), end; !ec && entry != end; entry.increment(ec))
            if (entry->path().filename() != kLockName) fs::remove_all(entry->path(), ec);
    }
    fs::create_directories(path, ec);
    if (!fs::is_directory(path, ec)) {
        error = "Cannot create the work folder '" + folder + "' beside the output";
        return false;
    }
    return writeJournal(folder, plan.journal, error);
}

void removeWorkFolder(const std::string& folder, platform::ExclusiveLock& lock) {
    const fs::path path = fs::u8path(folder);
    std::error_code ec;
    // The work first, under the lock; then the lock, whose file some systems keep while it
    // is open.
    for (fs::directory_iterator entry(path, ec), end; !ec && entry != end; entry.increment(ec))
        if (entry->path().filename() != kLockName) fs::remove_all(entry->path(), ec);
    lock.release();
    fs::remove_all(path, ec);
}

}  // namespace kalo::converter
