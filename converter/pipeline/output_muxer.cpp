/*
 * Builds and feeds the output's muxer context. open puts the video stream at index 0 and the kept
 * streams after it in KeptStreams order, then opens the file and writes the header. Video packets
 * are written at once under the mutex and advance videoEndUs_. Each kept stream's packets are
 * cloned into their own queue and written only once the video has reached their time. close
 * flushes the queues, writes the trailer and frees the context; abandon frees it without a
 * trailer.
 */
#include "converter/pipeline/output_muxer.h"

#include <limits>

#include "converter/console/console_log.h"
#include "converter/pipeline/kept_streams.h"
#include "converter/pipeline/output_metadata.h"
#include "media/av_error_text.h"

namespace kalo::converter {

OutputMuxer::~OutputMuxer() { abandon(); }

bool OutputMuxer::open(const std::string& url, const AVOutputFormat* format, const AVCodecContext* video,
                       const StereoMarking& stereo, const MuxerSources& sources, const AVIOInterruptCB& interrupt,
                       std::string& error) {
    LibraryErrorCapture capture;
    // On any failure below, context_ stays allocated; abandon frees it, called at the latest by
    // the destructor.
    int ret = avformat_alloc_output_context2(&context_, format, nullptr, url.c_str());
    if (ret < 0 || !context_) {
        error = "Cannot set up the output container: " + failureText(ret, capture.lastError());
        return false;
    }
    // The MP4 muxer writes the stereo `st3d` and spherical `sv3d` boxes only at this strictness.
    context_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    const KeptStreams* kept = sources.streams;
    const size_t keptCount = kept ? kept->count() : 0;
    // FLAC in MP4 is still marked experimental in this FFmpeg, though players read it.
    for (size_t i = 0; i < keptCount; ++i)
        if (kept->outputCodec(i) == AV_CODEC_ID_FLAC) context_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;

    videoStream_ = avformat_new_stream(context_, nullptr);
    if (!videoStream_ || avcodec_parameters_from_context(videoStream_->codecpar, video) < 0) {
        error = "Cannot add the video stream to the output";
        return false;
    }
    videoStream_->time_base = video->time_base;
    videoStream_->avg_frame_rate = video->framerate;
    if (sources.video) copyStreamTags(sources.video, videoStream_, format);
    if (!addStereoSideData(videoStream_, stereo, format, error)) return false;
    for (size_t i = 0; i < keptCount; ++i) {
        AVStream* stream = avformat_new_stream(context_, nullptr);
        AVRational timeBase{1, 1};
        if (!stream || !kept->describeOutput(i, stream->codecpar, timeBase)) {
            error = "Cannot add stream #" + std::to_string(kept->source(i)->index) + " to the output";
            return false;
        }
        stream->time_base = timeBase;
        // A player that offers a choice of tracks shows their languages and titles.
        copyStreamTags(kept->source(i), stream, format);
        // keptStreams_[i] is kept stream i, the index that queuePacket's `track` uses.
        keptStreams_.push_back(stream);
    }
    pending_.resize(keptStreams_.size());
    if (sources.file) {
        copyFileTags(sources.file, context_);
        if (!copyChapters(sources.file, context_, sources.startUs, sources.durationUs)) {
            error = "Out of memory for the chapters";
            return false;
        }
    }

    // The callback is set before avio_open2 and passed to it, so a stop can also end a blocked
    // open.
    context_->interrupt_callback = interrupt;
    ret = avio_open2(&context_->pb, url.c_str(), AVIO_FLAG_WRITE, &context_->interrupt_callback, nullptr);
    if (ret < 0) {
        const std::string path = url.rfind("file:", 0) == 0 ? url.substr(5) : url;
        error = "Cannot create '" + path + "': " + avErrorText(ret);
        return false;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    ret = avformat_write_header(context_, &options);
    av_dict_free(&options);
    if (ret < 0) {
        error = "Cannot write the output header: " + failureText(ret, capture.lastError());
        return false;
    }
    headerWritten_ = true;
    return true;
}

bool OutputMuxer::writeLocked(AVPacket* packet, std::string& error) {
    const int ret = av_interleaved_write_frame(context_, packet);
    if (ret < 0) {
        error = "Cannot write the output file: " + avErrorText(ret);
        return false;
    }
    // avio_tell gives the current position, which can fall when the muxer seeks back to rewrite
    // earlier bytes. Taking the maximum keeps the reported size from going down.
    bytesWritten_ = std::max<std::int64_t>(bytesWritten_.load(), avio_tell(context_->pb));
    return true;
}

bool OutputMuxer::releaseLocked(std::int64_t untilUs, std::string& error) {
    for (size_t track = 0; track < pending_.size(); ++track) {
        std::deque<PacketPtr>& pending = pending_[track];
        while (!pending.empty()) {
            AVPacket* packet = pending.front().get();
            // Packets are queued in arrival order, so the first one not yet due ends this track's
            // pass. For example, in a 1/48000 time base a dts of 96000 is 2,000,000 µs, and it
            // waits while untilUs is 2,000,000. Packets with no timestamp go at once.
            const std::int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (stamp != AV_NOPTS_VALUE &&
                av_rescale_q(stamp, keptStreams_[track]->time_base, AV_TIME_BASE_Q) >= untilUs)
                break;
            if (!writeLocked(packet, error)) return false;
            pending.pop_front();
        }
    }
    return true;
}

bool OutputMuxer::writeVideo(AVPacket* packet, AVRational timeBase, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    av_packet_rescale_ts(packet, timeBase, videoStream_->time_base);
    packet->stream_index = videoStream_->index;
    // This is computed before writing, because av_interleaved_write_frame takes the packet's
    // contents and leaves it blank.
    const std::int64_t endUs = av_rescale_q(packet->pts + packet->duration, videoStream_->time_base, AV_TIME_BASE_Q);
    if (!writeLocked(packet, error)) return false;
    ++videoPackets_;
    // videoEndUs_ only grows, so a packet ending before an earlier one does not pull the release
    // point back.
    if (endUs > videoEndUs_.load()) videoEndUs_ = endUs;
    return releaseLocked(videoEndUs_.load(), error);
}

bool OutputMuxer::queuePacket(size_t track, AVPacket* packet, AVRational timeBase, std::string& error) {
    // The packet is cloned before taking the lock, which keeps the allocation out of the section
    // the encoder thread waits on. The caller's packet stays untouched.
    PacketPtr copy(av_packet_clone(packet));
    if (!copy) {
        error = "Out of memory while queuing a packet";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    AVStream* stream = keptStreams_[track];
    av_packet_rescale_ts(copy.get(), timeBase, stream->time_base);
    copy->stream_index = stream->index;
    pending_[track].push_back(std::move(copy));
    // Until the first video packet, videoEndUs_ is -1, so only packets with no timestamp or one
    // earlier than -1 µs pass.
    return releaseLocked(videoEndUs_.load(), error);
}

bool OutputMuxer::close(Ending ending, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // If the muxer is already closed, abandoned or never opened, this returns false and leaves
    // `error` untouched.
    if (!context_) return false;
    const std::int64_t until =
        ending == Ending::Complete ? std::numeric_limits<std::int64_t>::max() : videoEndUs_.load();
    bool ok = releaseLocked(until, error);
    pending_.clear();
    LibraryErrorCapture capture;
    const int ret = av_write_trailer(context_);
    // The trailer is still written and the file closed after a failed release; `error` keeps the
    // first failure.
    if (ret < 0 && ok) {
        error = "Cannot finish the output file: " + failureText(ret, capture.lastError());
        ok = false;
    }
    // The size is read before pb is closed, so it includes what the trailer wrote.
    if (context_->pb) bytesWritten_ = std::max<std::int64_t>(bytesWritten_.load(), avio_size(context_->pb));
    const int closed = avio_closep(&context_->pb);
    if (closed < 0 && ok) {
        error = "Cannot close the output file: " + avErrorText(closed);
        ok = false;
    }
    avformat_free_context(context_);
    context_ = nullptr;
    return ok;
}

void OutputMuxer::abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!context_) return;
    pending_.clear();
    // No trailer is written; the file is left unfinished for the caller to delete.
    if (context_->pb) avio_closep(&context_->pb);
    avformat_free_context(context_);
    context_ = nullptr;
}

}  // namespace kalo::converter
