#pragma once
// The output's streams besides the converted video, as stream_selection.h planned them:
// sound tracks (copied or AAC), subtitles (copied or mov_text), data, attachments. One
// object on the reader thread handles them all: each packet of the input goes to every
// track that reads its stream, and what they make goes to the sink with the track's
// number, in the order of the output's streams after the video.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "converter/pipeline/stream_selection.h"
#include "media/av_handles.h"

namespace kalo::converter {

class KeptStreams {
public:
    // Receives a packet of track `track` with timestamps in `timeBase`; false to stop.
    using PacketSink = std::function<bool(size_t track, AVPacket* packet, AVRational timeBase)>;

    KeptStreams();
    ~KeptStreams();
    KeptStreams(const KeptStreams&) = delete;
    KeptStreams& operator=(const KeptStreams&) = delete;

    // `inputs`: the files the streams of `selection` come from, by their input number.
    bool open(const StreamSelection& selection, const std::vector<const AVFormatContext*>& inputs,
              const TimeWindow& window, std::int64_t startOffsetUs, std::string& error);

    size_t count() const;
    // The source stream of track `track`: its tags and flags go to the output stream.
    const AVStream* source(size_t track) const;
    // The codec the output carries.
    AVCodecID outputCodec(size_t track) const;
    bool describeOutput(size_t track, AVCodecParameters* parameters, AVRational& timeBase) const;
    // The stream indices of input `input` that any track reads (attachments read none).
    std::vector<int> streamsRead(int input) const;
    // Sound tracks: how many, and how many copied.
    int soundTracks() const;
    int soundTracksCopied() const;

    // One packet of input `input`. False (with `error`) on a failure that must end the job.
    bool handle(int input, const AVPacket* packet, const PacketSink& sink, std::string& error);
    // A continued job: encoded sound track `track` goes on on the earlier run's grid of AAC
    // frames after its packet at `lastStamp` (the track's output time base), so the packets
    // that follow it fit on without a gap. A copied track needs nothing: its packets are
    // the source's own.
    void continueAfter(size_t track, std::int64_t lastStamp);

    // The end of the input: the encoders drained.
    bool finish(const PacketSink& sink, std::string& error);
    // Every sound track has had a packet past the window's end (the sparse subtitles and
    // data do not hold the reading up).
    bool pastWindowEnd() const;

private:
    struct Track;
    std::vector<std::unique_ptr<Track>> tracks_;
};

}  // namespace kalo::converter
