#pragma once
// The MP4 or Matroska file being written: the converted video first, then the streams kept
// beside it (kept_streams.h: sound tracks, subtitles, data, attachments), the source's
// tags and chapters (output_metadata.h). Video packets are written as they come; the other
// streams' packets wait until the video has reached their time, so a stopped job ends
// with every stream as long as the video, and all go through av_interleaved_write_frame.
// The moov atom goes to the front (faststart), and stereo output carries its layout
// (stereo_marking.h: MP4's `st3d` and `sv3d` boxes, written by the MP4 muxer only at
// "unofficial" strictness, Matroska's StereoMode and Projection).
// Thread-safe: the encoder thread writes video, the reader thread queues the rest.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "converter/pipeline/packet_output.h"
#include "converter/pipeline/stereo_marking.h"
#include "media/av_handles.h"

namespace kalo::converter {

class KeptStreams;

// What the output takes from the source besides the converted pictures.
struct MuxerSources {
    const AVFormatContext* file = nullptr;   // its tags and chapters; null: none
    const AVStream* video = nullptr;         // its tags go to the converted video; null: none
    const KeptStreams* streams = nullptr;    // the streams after the video; null: none
    std::int64_t startUs = 0;                // where the output starts, in the source's timestamps
    std::optional<std::int64_t> durationUs;  // how much of the source it holds; none: the rest
};

class OutputMuxer : public PacketOutput {
public:
    enum class Ending { Complete, Stopped };

    ~OutputMuxer() override;

    // `url` is what FFmpeg opens ("file:" and the path); `interrupt` ends blocking writes.
    bool open(const std::string& url, const AVOutputFormat* format, const AVCodecContext* video,
              const StereoMarking& stereo, const MuxerSources& sources, const AVIOInterruptCB& interrupt,
              std::string& error);

    bool writeVideo(AVPacket* packet, AVRational timeBase, std::string& error) override;
    // A packet of kept stream `track` (its number in KeptStreams).
    bool queuePacket(size_t track, AVPacket* packet, AVRational timeBase, std::string& error) override;

    // Writes the remaining packets of the kept streams (all of them, or up to the video's
    // end when stopped) and the trailer, and closes the file.
    bool close(Ending ending, std::string& error);

    // Closes the file without finishing it (the caller deletes it).
    void abandon();

    std::int64_t bytesWritten() const override { return bytesWritten_.load(); }
    std::int64_t videoPacketsWritten() const override { return videoPackets_.load(); }
    std::int64_t videoEndUs() const override { return videoEndUs_.load(); }  // -1: nothing yet

private:
    bool writeLocked(AVPacket* packet, std::string& error);
    bool releaseLocked(std::int64_t untilUs, std::string& error);

    std::mutex mutex_;
    AVFormatContext* context_ = nullptr;
    AVStream* videoStream_ = nullptr;
    std::vector<AVStream*> keptStreams_;
    std::vector<std::deque<PacketPtr>> pending_;  // per kept stream, in its time base
    std::atomic<std::int64_t> bytesWritten_{0};
    std::atomic<std::int64_t> videoPackets_{0};
    std::atomic<std::int64_t> videoEndUs_{-1};
    bool headerWritten_ = false;
};

}  // namespace kalo::converter
