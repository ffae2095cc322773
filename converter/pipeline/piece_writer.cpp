/*
 * Cuts a job's encoded output into piece files and keeps the work journal in step with them.
 * startsPiece decides, before each picture is encoded, whether it opens a new slot of pieceLength.
 * writeVideo closes the open piece at such a key frame, opens the next one and writes the picture,
 * while queuePacket holds each kept track's packets in pending_ until the video has reached their
 * time. Every writing step runs under mutex_, and the journal gains a piece only in
 * closePieceLocked, after that piece's file is flushed and closed.
 */
#include "converter/pipeline/piece_writer.h"

#include <cstdio>
#include <filesystem>
#include <limits>

namespace kalo::converter {
namespace fs = std::filesystem;

namespace {

// The timestamp a track packet is ordered by: dts, or pts when dts is unset; the result may still
// be AV_NOPTS_VALUE.
std::int64_t stampOf(const AVPacket* packet) { return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts; }

// Rounds toward minus infinity where / rounds toward zero: -1 / 60 gives 0 but floorDivide(-1, 60)
// gives -1, so pictures just before zero get a slot of their own. The constructor's clamp of
// pieceLength to at least 1 keeps divisor non-zero.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
}

std::string pieceFileName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "piece-%05d.kpiece", index);
    return name;
}

}  // namespace

PieceWriter::PieceWriter(std::string folder, WorkJournal journal, std::int64_t pieceLength, ShotStarts* shots)
    : folder_(std::move(folder)),
      journal_(std::move(journal)),
      pieceLength_(std::max<std::int64_t>(pieceLength, 1)),
      shots_(shots) {
    // Counters start from what the kept pieces already hold, so a continued job counts on from
    // where it stopped.
    std::int64_t bytes = 0;
    for (const JournalPiece& piece : journal_.pieces) bytes += piece.seal.bytes;
    bytesWritten_ = bytes;
    videoPackets_ = journal_.pictures();
    const size_t tracks = journal_.trackTimeBases.size();
    trackLast_.assign(tracks, AV_NOPTS_VALUE);
    pending_.resize(tracks);
    if (!journal_.pieces.empty()) {
        // Each track resumes after the last timestamp the last kept piece holds; resize covers a
        // piece that lists fewer tracks. videoEndUs_ starts at that piece's end, so queued packets
        // before it can go in once a piece opens.
        trackLast_ = journal_.pieces.back().trackLast;
        trackLast_.resize(tracks, AV_NOPTS_VALUE);
        pieceEndPts_ = journal_.pieces.back().endPts;
        videoEndUs_ = av_rescale_q(pieceEndPts_, journal_.videoTimeBase, AV_TIME_BASE_Q);
    }
}

PieceWriter::~PieceWriter() { abandon(); }

bool PieceWriter::startsPiece(std::int64_t pts) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Example with pieceLength 60: pts 0 starts a piece (nothing was asked yet), 30 and 59 do not,
    // 60 and 125 do. A picture in an earlier slot never starts one, because lastPictureSlot_ only
    // rises.
    const std::int64_t slot = floorDivide(pts, pieceLength_);
    const bool starts = !lastPictureSlot_ || slot > *lastPictureSlot_;
    if (!lastPictureSlot_ || slot > *lastPictureSlot_) lastPictureSlot_ = slot;
    if (starts) pieceStarts_.insert(pts);
    return starts;
}

bool PieceWriter::openPieceLocked(std::int64_t firstPts, std::string& error) {
    open_ = JournalPiece{};
    // 1-based, one past the pieces the journal names, so index 1 becomes piece-00001.kpiece.
    open_.index = static_cast<int>(journal_.pieces.size()) + 1;
    open_.file = pieceFileName(open_.index);
    open_.firstPts = firstPts;
    pieceEndPts_ = firstPts;
    return piece_.create((fs::u8path(folder_) / open_.file).u8string(), error);
}

bool PieceWriter::closePieceLocked(std::int64_t endPts, std::string& error) {
    // Track packets up to the next piece's first picture go in before the file is sealed, so each
    // piece holds the packets of its own stretch.
    if (!writeTracksLocked(av_rescale_q(endPts, journal_.videoTimeBase, AV_TIME_BASE_Q), error)) return false;
    PieceSeal seal;
    if (!piece_.close(seal, error)) return false;
    open_.endPts = endPts;
    open_.trackLast = trackLast_;
    open_.seal = seal;
    if (shots_) {
        // The shot of the piece's last picture: a start at the next piece's first picture
        // belongs to that piece.
        const std::int64_t lastUs = av_rescale_q(endPts, journal_.videoTimeBase, AV_TIME_BASE_Q) - ShotStarts::kSlackUs;
        open_.shotStartUs = shots_->latestAtOrBefore(lastUs);
        if (open_.shotStartUs) shots_->forgetBefore(*open_.shotStartUs);
    }
    journal_.pieces.push_back(open_);
    // Only now, with the piece on the disk, does the journal name it.
    return writeJournal(folder_, journal_, error);
}

bool PieceWriter::writeTracksLocked(std::int64_t untilUs, std::string& error) {
    if (!piece_.isOpen()) return true;  // what comes before the first picture waits for its piece
    // Tracks are drained one after another, each front to back, up to its first packet at or past
    // untilUs; a packet without a timestamp never stops the drain, and the int64 maximum lets
    // everything through.
    for (size_t track = 0; track < pending_.size(); ++track) {
        std::deque<PacketPtr>& pending = pending_[track];
        while (!pending.empty()) {
            AVPacket* packet = pending.front().get();
            const std::int64_t stamp = stampOf(packet);
            if (untilUs != std::numeric_limits<std::int64_t>::max() && stamp != AV_NOPTS_VALUE &&
                av_rescale_q(stamp, journal_.trackTimeBases[track], AV_TIME_BASE_Q) >= untilUs)
                break;
            const std::int64_t before = piece_.bytes();
            if (!piece_.write(static_cast<PieceTrack>(track), packet, error)) return false;
            bytesWritten_ += piece_.bytes() - before;
            if (stamp != AV_NOPTS_VALUE) trackLast_[track] = stamp;
            pending.pop_front();
        }
    }
    return true;
}

bool PieceWriter::writeVideo(AVPacket* packet, AVRational timeBase, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (av_cmp_q(timeBase, journal_.videoTimeBase) != 0) av_packet_rescale_ts(packet, timeBase, journal_.videoTimeBase);
    // A piece closes only at a key frame that startsPiece marked, and only once it already holds a
    // picture, so the first picture opens a piece instead of closing an empty one.
    const bool startsNext = piece_.isOpen() && (packet->flags & AV_PKT_FLAG_KEY) && open_.pictures > 0 &&
                            pieceStarts_.count(packet->pts) > 0;
    if (startsNext && !closePieceLocked(packet->pts, error)) return false;
    if (!piece_.isOpen()) {
        // A continued job's first piece starts where the last kept piece ended, so the pieces
        // cover adjacent stretches.
        const std::int64_t first = journal_.pieces.empty() ? packet->pts : journal_.pieces.back().endPts;
        if (!openPieceLocked(first, error)) return false;
    }
    // Drops every marked start up to and including this pts, so a marked picture that did not come
    // out as a key frame cannot close a piece later.
    pieceStarts_.erase(pieceStarts_.begin(), pieceStarts_.upper_bound(packet->pts));
    const std::int64_t before = piece_.bytes();
    if (!piece_.write(kPieceVideo, packet, error)) return false;
    bytesWritten_ += piece_.bytes() - before;
    ++open_.pictures;
    ++videoPackets_;
    // The end only grows, even though packets come in decoding order with pts that can fall back;
    // videoEndUs_ likewise only rises.
    pieceEndPts_ = std::max(pieceEndPts_, packet->pts + packet->duration);
    const std::int64_t endUs = av_rescale_q(pieceEndPts_, journal_.videoTimeBase, AV_TIME_BASE_Q);
    if (endUs > videoEndUs_.load()) videoEndUs_ = endUs;
    return writeTracksLocked(videoEndUs_.load(), error);
}

bool PieceWriter::queuePacket(size_t track, AVPacket* packet, AVRational timeBase, std::string& error) {
    if (track >= pending_.size()) {
        error = "A packet of a stream the work journal does not list";
        return false;
    }
    // Cloned before the lock is taken, so the allocation does not hold up the encoder thread.
    PacketPtr copy(av_packet_clone(packet));
    if (!copy) {
        error = "Out of memory while queuing a packet";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const AVRational journalBase = journal_.trackTimeBases[track];
    if (av_cmp_q(timeBase, journalBase) != 0) av_packet_rescale_ts(copy.get(), timeBase, journalBase);
    // A continued job reads the source again from before where it stopped: what of this
    // track the kept pieces hold is left out.
    const std::int64_t stamp = stampOf(copy.get());
    // Returning true drops a packet the kept pieces already hold without failing the job; a packet
    // with no timestamp is always kept.
    if (trackLast_[track] != AV_NOPTS_VALUE && stamp != AV_NOPTS_VALUE && stamp <= trackLast_[track]) return true;
    pending_[track].push_back(std::move(copy));
    return writeTracksLocked(videoEndUs_.load(), error);
}

bool PieceWriter::close(bool complete, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (complete) {
        if (piece_.isOpen() && (!writeTracksLocked(std::numeric_limits<std::int64_t>::max(), error) ||
                                !closePieceLocked(pieceEndPts_, error)))
            return false;
        // Only non-empty when no piece was ever open; those packets are dropped.
        for (std::deque<PacketPtr>& pending : pending_) pending.clear();
        journal_.complete = true;
        return writeJournal(folder_, journal_, error);
    }
    if (!piece_.isOpen()) {
        for (std::deque<PacketPtr>& pending : pending_) pending.clear();
        return true;
    }
    // A stopped job keeps the track packets up to the video's end and drops the rest; the sealed
    // piece goes only into unfinished_, never into the journal.
    const bool written = writeTracksLocked(videoEndUs_.load(), error);
    for (std::deque<PacketPtr>& pending : pending_) pending.clear();
    if (!written) return false;
    PieceSeal seal;
    const std::string path = piece_.path();
    if (!piece_.close(seal, error)) return false;
    unfinished_ = UnfinishedPiece{path, seal};
    return true;
}

// Only the open piece is closed and deleted; closed pieces and the journal stay. After close
// nothing is open, so the destructor's call does nothing.
void PieceWriter::abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!piece_.isOpen()) return;
    const std::string path = piece_.path();
    piece_.abandon();
    std::error_code ec;
    fs::remove(fs::u8path(path), ec);
}

}  // namespace kalo::converter
