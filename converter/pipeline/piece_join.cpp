#include "converter/pipeline/piece_join.h"

#include <filesystem>

namespace kalo::converter {

JoinResult joinPieces(const std::string& folder, const WorkJournal& journal,
                      const std::optional<UnfinishedPiece>& unfinished, PacketOutput& muxer) {
    JoinResult result;
    std::int64_t lastDts = AV_NOPTS_VALUE;
    const PieceTaker take = [&](PieceTrack track, AVPacket* packet, std::string& error) {
        if (track != kPieceVideo) {
            if (track < 0 || static_cast<size_t>(track) >= journal.trackTimeBases.size()) {
                error = "A piece holds a stream the work journal does not list";
                return false;
            }
            return muxer.queuePacket(static_cast<size_t>(track), packet,
                                     journal.trackTimeBases[static_cast<size_t>(track)], error);
        }
        // Each run's encoder starts its decoding times from its first picture; with delayed
        // pictures (B-frames) at a changing frame rate, a continued run's first one could
        // fall on the last one of the run before. A decoding time only has to rise and stay
        // at or before the picture's own time.
        if (lastDts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && packet->dts <= lastDts &&
            (packet->pts == AV_NOPTS_VALUE || lastDts + 1 <= packet->pts))
            packet->dts = lastDts + 1;
        if (packet->dts != AV_NOPTS_VALUE) lastDts = packet->dts;
        return muxer.writeVideo(packet, journal.videoTimeBase, error);
    };
    for (const JournalPiece& piece : journal.pieces) {
        const std::string path = (std::filesystem::u8path(folder) / piece.file).u8string();
        bool outputFailed = false;
        const PieceTaker checked = [&](PieceTrack track, AVPacket* packet, std::string& error) {
            const bool written = take(track, packet, error);
            outputFailed = !written;
            return written;
        };
        if (!readPieceFile(path, piece.seal, checked, result.error)) {
            if (!outputFailed) result.damagedPiece = piece.index;
            return result;
        }
    }
    if (unfinished && !readPieceFile(unfinished->path, unfinished->seal, take, result.error)) return result;
    result.ok = true;
    return result;
}

}  // namespace kalo::converter
