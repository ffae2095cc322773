#pragma once
// One closed piece of a conversion's output: the encoded packets of a stretch of the
// source, the video and every kept stream (sound, subtitles, data), in the order the muxer
// is to take them, with their timestamps as the encoders gave them. A file of our own
// rather than a container, so that the timestamps come back exactly (Matroska would round
// them to milliseconds) and a damaged or cut file is told by its size and checksum. The
// journal (work_journal.h) names a piece only once it is closed and on the disk.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "media/av_handles.h"

namespace kalo::converter {

// Which stream a packet belongs to: the converted video, or kept stream N (its number in
// KeptStreams, whose time base the journal records).
using PieceTrack = int;
constexpr PieceTrack kPieceVideo = -1;
constexpr PieceTrack kMostPieceTracks = 4096;  // far beyond any real file

// What a closed piece file is: the journal records it and a later run checks it.
struct PieceSeal {
    std::int64_t bytes = 0;
    std::uint64_t checksum = 0;  // FNV-1a over every byte of the file
};

class PieceFileWriter {
public:
    ~PieceFileWriter();

    // Creates the file at `path`. Returns false with a one-line `error`.
    bool create(const std::string& path, std::string& error);
    bool write(PieceTrack track, const AVPacket* packet, std::string& error);
    // Flushes the file to the disk (durable_file.h) and closes it.
    bool close(PieceSeal& seal, std::string& error);
    // Closes the file without flushing; the caller removes it.
    void abandon();

    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }
    std::int64_t bytes() const { return seal_.bytes; }

private:
    bool put(const void* data, size_t size, std::string& error);

    std::FILE* file_ = nullptr;
    std::string path_;
    PieceSeal seal_;
};

// Reads the piece at `path`, handing each packet to `take` in the order written. False with
// a one-line `error` when the file cannot be read, is cut short or does not match `seal`.
using PieceTaker = std::function<bool(PieceTrack track, AVPacket* packet, std::string& error)>;
bool readPieceFile(const std::string& path, const PieceSeal& seal, const PieceTaker& take, std::string& error);

// Checks size and checksum only.
bool pieceFileMatches(const std::string& path, const PieceSeal& seal, std::string& reason);

}  // namespace kalo::converter
