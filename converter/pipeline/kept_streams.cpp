/*
 * Builds one track for each stream the selection keeps beside the converted video, and routes
 * input packets to those tracks. open gives each plan entry an audio, text or copy handler chosen
 * by its kind and action, or no handler for an attachment. handle matches a packet by input number
 * and stream index and passes it to that handler, with a sink that tags the output with the
 * track's position. finish drains the audio encoders at the end. Track positions follow the plan's
 * order with converted streams skipped.
 */
#include "converter/pipeline/kept_streams.h"

#include <algorithm>

#include "converter/pipeline/audio_track.h"
#include "converter/pipeline/stream_copy.h"
#include "converter/pipeline/subtitle_text_track.h"

namespace kalo::converter {

// One kept stream: where it comes from, and at most one of three handlers, chosen by open from the
// kind and action.
struct KeptStreams::Track {
    int input = 0;
    const AVStream* source = nullptr;
    StreamKind kind = StreamKind::Other;
    AVCodecID codec = AV_CODEC_ID_NONE;
    std::unique_ptr<AudioTrack> audio;        // sound, copied or encoded
    std::unique_ptr<SubtitleTextTrack> text;  // subtitles to mov_text
    std::unique_ptr<StreamCopy> copy;         // subtitles and data as they are
    // attachments: none of the three; they have no packets
};

KeptStreams::KeptStreams() = default;
KeptStreams::~KeptStreams() = default;

bool KeptStreams::open(const StreamSelection& selection, const std::vector<const AVFormatContext*>& inputs,
                       const TimeWindow& window, std::int64_t startOffsetUs, std::string& error) {
    // Clearing first makes a second open replace the tracks rather than add to them.
    tracks_.clear();
    for (const OutputStreamPlan& plan : selection.streams) {
        // Converted streams get no track, so track numbers count only the streams kept beside the
        // video.
        if (plan.action == StreamAction::Convert) continue;
        auto track = std::make_unique<Track>();
        track->input = plan.source.input;
        // inputs.at throws std::out_of_range when the plan names an input number not in inputs.
        track->source = inputs.at(static_cast<size_t>(plan.source.input))->streams[plan.source.index];
        track->kind = plan.source.kind;
        track->codec = plan.codec;
        if (plan.source.kind == StreamKind::Audio) {
            track->audio = std::make_unique<AudioTrack>();
            // A failed open returns at once; the tracks opened before it stay in tracks_.
            if (!track->audio->open(track->source, plan.action == StreamAction::Copy, window, startOffsetUs, error))
                return false;
        } else if (plan.source.kind == StreamKind::Subtitle && plan.action == StreamAction::Encode) {
            track->text = std::make_unique<SubtitleTextTrack>();
            if (!track->text->open(track->source, window, startOffsetUs, error)) return false;
        } else if (plan.source.kind != StreamKind::Attachment) {
            track->copy = std::make_unique<StreamCopy>();
            track->copy->open(track->source, window, startOffsetUs);
        }
        tracks_.push_back(std::move(track));
    }
    return true;
}

size_t KeptStreams::count() const { return tracks_.size(); }

const AVStream* KeptStreams::source(size_t track) const { return tracks_[track]->source; }

AVCodecID KeptStreams::outputCodec(size_t track) const { return tracks_[track]->codec; }

// With no handler the track is an attachment, and its parameters and time base come from the
// source stream as they are.
bool KeptStreams::describeOutput(size_t track, AVCodecParameters* parameters, AVRational& timeBase) const {
    const Track& t = *tracks_[track];
    if (t.audio) return t.audio->describeOutput(parameters, timeBase);
    if (t.text) return t.text->describeOutput(parameters, timeBase);
    if (t.copy) return t.copy->describeOutput(parameters, timeBase);
    // An attachment: its file is in the parameters' extradata.
    if (avcodec_parameters_copy(parameters, t.source->codecpar) < 0) return false;
    timeBase = t.source->time_base;
    return true;
}

// Attachments are left out because they carry no packets; the indices are the source streams' own,
// in the form MediaInput::readStreams takes.
std::vector<int> KeptStreams::streamsRead(int input) const {
    std::vector<int> indices;
    for (const auto& t : tracks_)
        if (t->input == input && t->kind != StreamKind::Attachment) indices.push_back(t->source->index);
    return indices;
}

int KeptStreams::soundTracks() const {
    return static_cast<int>(
        std::count_if(tracks_.begin(), tracks_.end(), [](const auto& t) { return t->audio != nullptr; }));
}

int KeptStreams::soundTracksCopied() const {
    return static_cast<int>(
        std::count_if(tracks_.begin(), tracks_.end(), [](const auto& t) { return t->audio && t->audio->copying(); }));
}

// Every track is checked rather than stopping at the first match, so each track reading the
// packet's stream gets it; a packet no track reads is ignored and the call returns true.
bool KeptStreams::handle(int input, const AVPacket* packet, const PacketSink& sink, std::string& error) {
    for (size_t i = 0; i < tracks_.size(); ++i) {
        Track& t = *tracks_[i];
        if (t.input != input || t.source->index != packet->stream_index) continue;
        const auto toSink = [&](AVPacket* out, AVRational timeBase) { return sink(i, out, timeBase); };
        bool ok = true;
        if (t.audio)
            ok = t.audio->handle(packet, toSink, error);
        else if (t.text)
            ok = t.text->handle(packet, toSink, error);
        else if (t.copy)
            ok = t.copy->handle(packet, toSink, error);
        if (!ok) return false;
    }
    return true;
}

// Only encoded sound tracks take the grid; copied sound, text and copy tracks ignore the call.
void KeptStreams::continueAfter(size_t track, std::int64_t lastStamp) {
    Track& t = *tracks_[track];
    if (t.audio && !t.audio->copying()) t.audio->continueAfter(lastStamp);
}

// Only sound tracks have anything to drain; the first failure returns at once, and later sound
// tracks are not drained.
bool KeptStreams::finish(const PacketSink& sink, std::string& error) {
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (!tracks_[i]->audio) continue;
        const auto toSink = [&](AVPacket* out, AVRational timeBase) { return sink(i, out, timeBase); };
        if (!tracks_[i]->audio->finish(toSink, error)) return false;
    }
    return true;
}

// Tracks without sound count as past the end, and with no tracks at all all_of gives true, so the
// kept streams never hold reading back.
bool KeptStreams::pastWindowEnd() const {
    return std::all_of(tracks_.begin(), tracks_.end(),
                       [](const auto& t) { return !t->audio || t->audio->pastWindowEnd(); });
}

}  // namespace kalo::converter
