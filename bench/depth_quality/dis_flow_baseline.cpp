#include "bench/depth_quality/dis_flow_baseline.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

namespace kalo::bench {

struct DisFlowBaseline::State {
    cv::Ptr<cv::DISOpticalFlow> flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_FAST);
    cv::Mat previous;
};

DisFlowBaseline::DisFlowBaseline() : state_(std::make_unique<State>()) {}

DisFlowBaseline::~DisFlowBaseline() = default;

std::vector<double> DisFlowBaseline::nearnessOnGrid(const OwnedPicture& picture, int columns, int rows) {
    const cv::Mat luma(picture.height, picture.width, CV_8UC1, const_cast<std::uint8_t*>(picture.y.data()));
    const cv::Mat current = luma.clone();
    if (state_->previous.empty() || state_->previous.size() != current.size()) {
        state_->previous = current;
        return {};
    }
    cv::Mat flow;
    state_->flow->calc(state_->previous, current, flow);
    state_->previous = current;
    std::vector<double> sum(static_cast<std::size_t>(columns) * rows, 0.0);
    std::vector<int> count(sum.size(), 0);
    for (int y = 0; y < flow.rows; ++y) {
        const int row = std::min(rows - 1, y * rows / flow.rows);
        const auto* motion = flow.ptr<cv::Point2f>(y);
        for (int x = 0; x < flow.cols; ++x) {
            const int column = std::min(columns - 1, x * columns / flow.cols);
            const std::size_t cell = static_cast<std::size_t>(row) * columns + column;
            sum[cell] += std::hypot(motion[x].x, motion[x].y);
            ++count[cell];
        }
    }
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] /= std::max(1, count[i]);
    return sum;
}

}  // namespace kalo::bench
