#include "converter/pipeline/depth_stages.h"

#include <exception>
#include <vector>

#include "platform/cpu_clock.h"

namespace kalo::converter {
namespace {

void addTo(std::atomic<double>& total, double value) {
    double current = total.load();
    while (!total.compare_exchange_weak(current, current + value)) {}
}

}  // namespace

void DepthEstimationStage::run() {
    try {
        FramePtr picture;
        for (;;) {
            const PopResult popped = queues_.decoded.pop(picture);
            if (popped == PopResult::Aborted) return;
            if (popped == PopResult::End) break;
            auto map = std::make_shared<depth::DepthMap>();
            const double before = platform::threadCpuSeconds();
            estimator_->estimate(viewOf(picture.get()), *map);
            addTo(counters_.depthCpuSeconds, platform::threadCpuSeconds() - before);
            ++counters_.depthFrames;
            if (!queues_.withDepth.push(DepthFrame{std::move(picture), std::move(map)})) return;
        }
        queues_.withDepth.finish();
    } catch (const std::exception& e) {
        control_.fail(std::string("Depth estimation failed: ") + e.what());
        queues_.abortAll();
    }
}

void SynthesisStage::run() {
    try {
        // Without subtitles one picture is held at a time; with them, their look-ahead.
        std::deque<DepthFrame> held;
        bool inputEnded = false;
        for (;;) {
            while (!inputEnded && (held.empty() || !lookAheadFull(held))) {
                DepthFrame item;
                const PopResult popped = queues_.withDepth.pop(item);
                if (popped == PopResult::Aborted) return;
                if (popped == PopResult::End)
                    inputEnded = true;
                else
                    held.push_back(std::move(item));
            }
            if (held.empty()) break;
            if (!synthesizeFirst(held)) return;
        }
        queues_.toEncode.finish();
    } catch (const std::exception& e) {
        control_.fail(std::string("Stereo synthesis failed: ") + e.what());
        queues_.abortAll();
    }
}

bool SynthesisStage::lookAheadFull(const std::deque<DepthFrame>& held) const {
    if (static_cast<int>(held.size()) >= lookAheadPictures_) return true;
    return timeOf(held.back()) - timeOf(held.front()) >= SubtitleDepth::kLookAheadUs;
}

std::int64_t SynthesisStage::timeOf(const DepthFrame& item) const {
    const std::int64_t pts = item.picture->pts;
    return pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, timeBase_, AV_TIME_BASE_Q);
}

// Synthesizes the first held picture, hands it on and lets it go.
bool SynthesisStage::synthesizeFirst(std::deque<DepthFrame>& held) {
    const DepthFrame& item = held.front();
    if (shots_ && (!started_ || item.depth->sceneCut)) shots_->note(timeOf(item));
    started_ = true;
    FramePtr out = pool_.take();
    if (!out || av_frame_copy_props(out.get(), item.picture.get()) < 0) {
        control_.fail("Out of memory for the stereo pictures");
        queues_.abortAll();
        return false;
    }
    if (sampleAspect_.num > 0) out->sample_aspect_ratio = sampleAspect_;  // a VR180 map's own
    const double before = platform::threadCpuSeconds();
    if (out->format == AV_PIX_FMT_GRAY16LE) {
        // Grey samples of their own: no colour signal to speak of.
        out->color_range = AVCOL_RANGE_JPEG;
        out->colorspace = AVCOL_SPC_UNSPECIFIED;
        out->color_primaries = AVCOL_PRI_UNSPECIFIED;
        out->color_trc = AVCOL_TRC_UNSPECIFIED;
        depth::Gray16Target grey{reinterpret_cast<std::uint16_t*>(out->data[0]), out->linesize[0], out->width,
                                 out->height};
        depth::renderDepthMap16(*item.depth, grey);
        return handOn(held, std::move(out), before);
    }
    depth::Yuv420Target target = targetOf(out.get());
    const std::vector<depth::StereoOverlay>* overlays = nullptr;
    if (subtitles_ && synthesizer_) {
        std::vector<TimedDepth> upcoming;
        upcoming.reserve(held.size());
        for (const DepthFrame& each : held) upcoming.push_back({timeOf(each), each.depth.get()});
        overlays = &subtitles_->overlaysFor(upcoming);
    }
    if (overlays && !overlays->empty())
        synthesizer_->synthesizeWithOverlays(viewOf(item.picture.get()), *item.depth, *overlays, target);
    else if (synthesizer_)
        synthesizer_->synthesize(viewOf(item.picture.get()), *item.depth, target);
    else
        depth::renderDepthMap(*item.depth, target);
    return handOn(held, std::move(out), before);
}

bool SynthesisStage::handOn(std::deque<DepthFrame>& held, FramePtr out, double cpuBefore) {
    addTo(counters_.synthesisCpuSeconds, platform::threadCpuSeconds() - cpuBefore);
    ++counters_.synthesisFrames;
    held.pop_front();
    return queues_.toEncode.push(std::move(out));
}

}  // namespace kalo::converter
