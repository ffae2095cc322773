#include "converter/pipeline/depth_stages.h"

#include <exception>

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
        DepthFrame item;
        for (;;) {
            const PopResult popped = queues_.withDepth.pop(item);
            if (popped == PopResult::Aborted) return;
            if (popped == PopResult::End) break;
            FramePtr out = pool_.take();
            if (!out || av_frame_copy_props(out.get(), item.picture.get()) < 0) {
                control_.fail("Out of memory for the stereo pictures");
                queues_.abortAll();
                return;
            }
            if (sampleAspect_.num > 0) out->sample_aspect_ratio = sampleAspect_;  // a VR180 map's own
            const double before = platform::threadCpuSeconds();
            if (out->format == AV_PIX_FMT_GRAY16LE) {
                // Grey samples of their own: no colour signal to speak of.
                out->color_range = AVCOL_RANGE_JPEG;
                out->colorspace = AVCOL_SPC_UNSPECIFIED;
                out->color_primaries = AVCOL_PRI_UNSPECIFIED;
                out->color_trc = AVCOL_TRC_UNSPECIFIED;
                depth::Gray16Target target{reinterpret_cast<std::uint16_t*>(out->data[0]), out->linesize[0], out->width,
                                           out->height};
                depth::renderDepthMap16(*item.depth, target);
            } else if (synthesizer_) {
                depth::Yuv420Target target = targetOf(out.get());
                synthesizer_->synthesize(viewOf(item.picture.get()), *item.depth, target);
            } else {
                depth::Yuv420Target target = targetOf(out.get());
                depth::renderDepthMap(*item.depth, target);
            }
            addTo(counters_.synthesisCpuSeconds, platform::threadCpuSeconds() - before);
            ++counters_.synthesisFrames;
            item = DepthFrame{};
            if (!queues_.toEncode.push(std::move(out))) return;
        }
        queues_.toEncode.finish();
    } catch (const std::exception& e) {
        control_.fail(std::string("Stereo synthesis failed: ") + e.what());
        queues_.abortAll();
    }
}

}  // namespace kalo::converter
