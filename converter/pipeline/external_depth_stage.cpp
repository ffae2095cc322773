/*
 * Pairs each decoded source picture with a depth picture from the user's depth video, on this
 * thread, and passes the pair on to the withDepth queue. Each picture's pts becomes microseconds
 * from the source's first picture before the reader is asked, and the reader needs those times
 * never to go back. A stop, a depth video that ends first, or a read failure aborts every queue so
 * the other stages end too. The end of the decoded queue finishes withDepth.
 */
#include "converter/pipeline/external_depth_stage.h"

#include <exception>

#include "converter/console/status_line.h"

namespace kalo::converter {

void ExternalDepthStage::run() {
    try {
        FramePtr picture;
        for (;;) {
            const PopResult popped = queues_.decoded.pop(picture);
            if (popped == PopResult::Aborted) return;
            if (popped == PopResult::End) break;
            // Example: pts 3003 in a 1/30000 time base is 100100 µs, and with sourceStartUs
            // 2000000 the depth picture covering 2100100 µs is asked for.
            const std::int64_t timeUs = av_rescale_q(picture->pts, timeBase_, AV_TIME_BASE_Q) + sourceStartUs_;
            std::shared_ptr<const depth::DepthMap> depth;
            std::string error;
            switch (reader_.depthAt(timeUs, depth, error)) {
            case DepthVideoReader::Take::Depth:
                break;
            case DepthVideoReader::Take::Stopped:
                // A stop ended a read of the depth video: the pictures still on their way have
                // no depth to go with, so the stop takes effect here, whatever the policy.
                control_.requestStop();
                queues_.abortAll();
                return;
            case DepthVideoReader::Take::Ended:
                control_.fail("The depth video '" + reader_.path() + "' has no picture for the source's picture at " +
                              formatClockTime(timeUs / 1e6) + ": it is shorter than the source");
                queues_.abortAll();
                return;
            case DepthVideoReader::Take::Failed:
                control_.fail(error);
                queues_.abortAll();
                return;
            }
            ++counters_.depthFrames;
            // A false push means the queues were aborted elsewhere, so the stage just returns.
            if (!queues_.withDepth.push(DepthFrame{std::move(picture), std::move(depth)})) return;
        }
        queues_.withDepth.finish();
    } catch (const std::exception& e) {
        control_.fail(std::string("Reading the depth video failed: ") + e.what());
        queues_.abortAll();
    }
}

}  // namespace kalo::converter
