#pragma once
// Where the encoded packets go: the output file's muxer (output_muxer.h), or the closed
// pieces of a job that can be continued (piece_writer.h), joined into the file at the end.
// The encoder thread writes video, the reader thread queues the packets of the kept
// streams (kept_streams.h) by their track number.
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/packet.h>
}

namespace kalo::converter {

class PacketOutput {
public:
    virtual ~PacketOutput() = default;

    virtual bool writeVideo(AVPacket* packet, AVRational timeBase, std::string& error) = 0;
    // A packet of kept stream `track` (its number in KeptStreams).
    virtual bool queuePacket(size_t track, AVPacket* packet, AVRational timeBase, std::string& error) = 0;

    // What the status line shows: bytes, pictures and the video's end so far (-1: nothing).
    virtual std::int64_t bytesWritten() const = 0;
    virtual std::int64_t videoPacketsWritten() const = 0;
    virtual std::int64_t videoEndUs() const = 0;
};

}  // namespace kalo::converter
