#pragma once
// The output of a job that can be continued: closed pieces in the work folder beside the
// target (one per `pieceSeconds` of the source by default a minute), each starting with a
// key frame the encoder was told to make (startsPiece), each flushed to the disk before
// the journal names it (work_journal.h). The kept streams (sound, subtitles, data) go with
// the video as the muxer would take them: a packet waits until the video has reached its
// time, so each piece holds what of every track belongs to its stretch and the join
// (piece_join.h) gives gapless, rising timestamps. A continued job's tracks each start
// after the last packet of theirs the kept pieces hold.
// Thread-safe: the encoder thread writes video and asks startsPiece, the reader thread
// queues the tracks' packets.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "converter/pipeline/packet_output.h"
#include "converter/pipeline/piece_file.h"
#include "converter/pipeline/shot_starts.h"
#include "converter/pipeline/work_journal.h"
#include "media/av_handles.h"

namespace kalo::converter {

// The stretch of a stopped job's last piece, which no journal names: the stopped file holds
// it, a continued job makes it again.
struct UnfinishedPiece {
    std::string path;
    PieceSeal seal;
};

class PieceWriter : public PacketOutput {
public:
    // `journal`: the job, its tracks' time bases and the pieces kept from an earlier run
    // (none for a fresh job); `pieceLength` in the journal's video time base. `shots`: where
    // the depth's state starts, noted by the synthesis thread (none without depth); each
    // piece records the one its last picture belongs to.
    PieceWriter(std::string folder, WorkJournal journal, std::int64_t pieceLength, ShotStarts* shots = nullptr);
    ~PieceWriter() override;

    // Asked for each picture before it is encoded: true when it starts a piece, so the
    // encoder makes it a key frame that nothing before it refers to.
    bool startsPiece(std::int64_t pts);

    bool writeVideo(AVPacket* packet, AVRational timeBase, std::string& error) override;
    bool queuePacket(size_t track, AVPacket* packet, AVRational timeBase, std::string& error) override;

    // Closes the open piece. `complete`: the input's end, every track's packets go in and the
    // journal says the job is complete; otherwise (stopped) those up to the video's end, and
    // the piece stays out of the journal (unfinished()).
    bool close(bool complete, std::string& error);
    // The open piece is removed; the journal keeps what it names.
    void abandon();

    const WorkJournal& journal() const { return journal_; }
    const std::optional<UnfinishedPiece>& unfinished() const { return unfinished_; }

    std::int64_t bytesWritten() const override { return bytesWritten_.load(); }
    std::int64_t videoPacketsWritten() const override { return videoPackets_.load(); }
    std::int64_t videoEndUs() const override { return videoEndUs_.load(); }

private:
    bool openPieceLocked(std::int64_t firstPts, std::string& error);
    bool closePieceLocked(std::int64_t endPts, std::string& error);
    bool writeTracksLocked(std::int64_t untilUs, std::string& error);

    std::mutex mutex_;
    std::string folder_;
    WorkJournal journal_;
    std::int64_t pieceLength_;
    ShotStarts* shots_;
    std::set<std::int64_t> pieceStarts_;           // pts of the pictures made key frames for a piece
    std::optional<std::int64_t> lastPictureSlot_;  // the slot (pts / pieceLength) of the last picture asked
    PieceFileWriter piece_;
    JournalPiece open_;                           // what the open piece covers so far
    std::vector<std::int64_t> trackLast_;         // per track: the last timestamp written (its journal time base)
    std::int64_t pieceEndPts_ = 0;                // the end of the open piece's latest picture
    std::vector<std::deque<PacketPtr>> pending_;  // per track, in its journal time base
    std::optional<UnfinishedPiece> unfinished_;
    std::atomic<std::int64_t> bytesWritten_{0};
    std::atomic<std::int64_t> videoPackets_{0};
    std::atomic<std::int64_t> videoEndUs_{-1};
};

}  // namespace kalo::converter
