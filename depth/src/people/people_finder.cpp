#include "people/people_finder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/core/persistence.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "primitives/opencv_threads.h"
#include "primitives/unit_range.h"

namespace kalo::depth {
namespace {

// Faces are looked for on the luma at 288 rows with the LBP cascade (several times faster
// than the Haar ones, which matters more here than their few extra faces): its smallest
// face, 24 pixels, is a face a twelfth of the picture's height. Looking every
// twelfth picture keeps the cost to about a millisecond a picture; in between, each face
// found is followed by matching it against the next picture.
constexpr int kSearchRows = 288;
constexpr int kSmallestFace = 24;
constexpr int kSearchEvery = 12;
constexpr double kScaleStep = 1.2;
constexpr int kNeighbours = 3;
// One search is spread over four pictures, a band of face sizes each (in pixels of the
// searched picture), so that no picture pays for all of it: the smallest faces cost the
// most, since the model's window then visits the most places. The largest faces, which
// matter most to the picture's depth, come first. The sizes are those of the scale steps
// (24, 29, 35, 41, 50, ...), so each step falls in one band.
struct Band {
    int smallest, largest;  // largest 0: no limit
};
constexpr Band kBands[] = {{50, 0}, {35, 49}, {29, 34}, {24, 28}};
// Following a face between searches, in working samples: how far it is looked for around
// its last place (at least), the smallest face worth following, and how alike the best
// match must be.
constexpr int kLeastReach = 4;
constexpr int kSmallestTemplate = 4;
constexpr double kSameFace = 0.5;

// A person in units of its face box (the box runs from the brows to the chin).
// The head takes in the hair, which reaches well above the brows and often past the ears.
constexpr float kHeadHalfWidth = 0.8f;
constexpr float kHeadHalfHeight = 1.0f;
constexpr float kHeadLift = 0.2f;      // the head's centre lies above the box's
constexpr float kNeckTop = 0.45f;      // below the box's centre
constexpr float kShoulderDrop = 0.8f;  // from the neck to the full width of the shoulders
constexpr float kNeckHalfWidth = 0.3f;
constexpr float kShoulderHalfWidth = 1.5f;
constexpr float kBodyLength = 7.0f;
constexpr float kRounding = 0.08f;    // of the depth range: the body's middle against its outline
constexpr float kLeanIn = 0.15f;      // how far the outline alone lifts a region mostly outside it
constexpr float kCertainHead = 0.6f;  // of the rounding: the inner part of the head's ellipse

float overlap(const PeopleFinder::Face& a, const PeopleFinder::Face& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0) return 0.0f;
    const float common = w * h;
    return common / (a.width * a.height + b.width * b.height - common);
}

// The expected outline of a person around their face: 0 outside; inside, how far from the
// outline towards the middle the sample lies (0..1), for the rounding.
float personShape(const PeopleFinder::Face& face, float x, float y, bool& head) {
    const float cx = face.x + face.width * 0.5f;
    const float cy = face.y + face.height * 0.5f;
    const float hx = (x - cx) / (face.width * kHeadHalfWidth);
    const float hy = (y - (cy - kHeadLift * face.height)) / (face.height * kHeadHalfHeight);
    const float r = hx * hx + hy * hy;
    head = r <= 1.0f;
    if (head) return std::sqrt(1.0f - r);
    const float neck = cy + kNeckTop * face.height;
    if (y < neck || y > cy + kBodyLength * face.height) return 0.0f;
    const float t = clamp01((y - neck) / (kShoulderDrop * face.height));
    const float halfWidth = face.width * (kNeckHalfWidth + (kShoulderHalfWidth - kNeckHalfWidth) * t);
    const float across = std::fabs(x - cx) / halfWidth;
    return across <= 1.0f ? std::sqrt(1.0f - across * across) : 0.0f;
}

}  // namespace

struct PeopleFinder::Detector {
    cv::CascadeClassifier cascade;
    cv::Mat half, search;
    cv::Mat previous, current, match;  // working pictures, for following the faces
    std::vector<cv::Rect> found;
};

PeopleFinder::PeopleFinder(const std::filesystem::path& model) : detector_(std::make_unique<Detector>()) {
    keepOpenCvOnTheCallingThread();
    // Read here rather than by OpenCV from the path: its narrow file names cannot spell every
    // folder on Windows.
    std::ifstream in(model, std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        cv::FileStorage storage(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
        if (storage.isOpened()) detector_->cascade.read(storage.getFirstTopLevelNode());
    } catch (const cv::Exception&) {
        detector_->cascade = cv::CascadeClassifier();  // a damaged model: no people
    }
}

PeopleFinder::~PeopleFinder() = default;

bool PeopleFinder::ready() const { return !detector_->cascade.empty(); }

bool faceModelLoads(const std::filesystem::path& model) { return PeopleFinder(model).ready(); }

std::filesystem::path faceModelIn(const std::filesystem::path& programFolder) {
    return programFolder / "model" / "face.xml";
}

int PeopleFinder::picturesPerSearch() { return static_cast<int>(std::size(kBands)); }

void PeopleFinder::find(const BytePlane& halfLuma, int factor, const WorkRect& rect, bool restart) {
    if (restart) {
        faces_.clear();
        sinceSearch_ = 0;
    }
    const int phase = sinceSearch_++ % kSearchEvery;
    if (!ready() || phase >= static_cast<int>(std::size(kBands))) return;

    Detector& d = *detector_;
    // The part inside the bars, in half-size samples.
    const int x0 = std::min(rect.left * factor, halfLuma.width);
    const int y0 = std::min(rect.top * factor, halfLuma.height);
    const int x1 = std::min(rect.right * factor, halfLuma.width);
    const int y1 = std::min(rect.bottom * factor, halfLuma.height);
    d.found.clear();
    float toWork = 1.0f;
    if (x1 - x0 >= kSmallestFace && y1 - y0 >= kSmallestFace) {
        const cv::Mat whole(halfLuma.height, halfLuma.width, CV_8UC1,
                            const_cast<unsigned char*>(halfLuma.values.data()));
        const cv::Mat content = whole(cv::Rect(x0, y0, x1 - x0, y1 - y0));
        const float shrink = std::min(1.0f, static_cast<float>(kSearchRows) / static_cast<float>(y1 - y0));
        if (shrink < 1.0f) {
            cv::resize(content, d.half, cv::Size(), shrink, shrink, cv::INTER_AREA);
        } else {
            content.copyTo(d.half);
        }
        cv::equalizeHist(d.half, d.search);
        const Band band = kBands[phase];
        try {
            d.cascade.detectMultiScale(d.search, d.found, kScaleStep, kNeighbours, cv::CASCADE_SCALE_IMAGE,
                                       cv::Size(band.smallest, band.smallest), cv::Size(band.largest, band.largest));
        } catch (const cv::Exception&) {
            d.found.clear();  // a picture OpenCV refuses has no faces
        }
        toWork = 1.0f / (shrink * static_cast<float>(factor));
    }
    for (const cv::Rect& r : d.found) {
        const Face found{static_cast<float>(r.x) * toWork + static_cast<float>(x0) / static_cast<float>(factor),
                         static_cast<float>(r.y) * toWork + static_cast<float>(y0) / static_cast<float>(factor),
                         static_cast<float>(r.width) * toWork, static_cast<float>(r.height) * toWork};
        const auto known =
            std::find_if(faces_.begin(), faces_.end(), [&](const Face& f) { return overlap(f, found) > 0.3f; });
        if (known != faces_.end()) {
            *known = found;
        } else {
            faces_.push_back(found);
        }
    }
    if (phase + 1 < static_cast<int>(std::size(kBands))) return;
    // The round is complete: a face not seen in it is kept through one more round.
    std::vector<Face> kept;
    for (Face& face : faces_) {
        if (face.seen) {
            face.missed = 0;
        } else if (++face.missed > 1) {
            continue;
        }
        face.seen = false;
        kept.push_back(face);
    }
    faces_ = std::move(kept);
}

void PeopleFinder::follow(const FloatPlane& workLuma) {
    Detector& d = *detector_;
    // Rounded and saturated to 8 bits for the matching.
    cv::Mat(workLuma.height, workLuma.width, CV_32FC1, const_cast<float*>(workLuma.values.data()))
        .convertTo(d.current, CV_8U);
    if (d.previous.size() == d.current.size()) {
        const cv::Rect picture(0, 0, d.current.cols, d.current.rows);
        for (Face& face : faces_) {
            const cv::Rect box =
                cv::Rect(cvRound(face.x), cvRound(face.y), cvRound(face.width), cvRound(face.height)) & picture;
            if (box.width < kSmallestTemplate || box.height < kSmallestTemplate) continue;
            const int reach = std::max(kLeastReach, box.width / 2);
            const cv::Rect around =
                cv::Rect(box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach) & picture;
            try {
                cv::matchTemplate(d.current(around), d.previous(box), d.match, cv::TM_CCOEFF_NORMED);
            } catch (const cv::Exception&) {
                continue;  // stays where it was
            }
            double best = 0;
            cv::Point at;
            cv::minMaxLoc(d.match, nullptr, &best, nullptr, &at);
            if (best < kSameFace) continue;
            face.x += static_cast<float>(around.x + at.x - box.x);
            face.y += static_cast<float>(around.y + at.y - box.y);
        }
    }
    cv::swap(d.previous, d.current);
}

void PeopleFinder::place(const RegionMap& regions, const WorkRect& rect, FloatPlane& depth) {
    if (faces_.empty() || regions.width() != depth.width || regions.height() != depth.height) return;
    const int w = depth.width;
    const int h = depth.height;
    if (alpha_.width != w || alpha_.height != h) {
        alpha_.resize(w, h);
        level_.resize(w, h);
    }
    std::fill(alpha_.values.begin(), alpha_.values.end(), 0.0f);
    const float rectHeight = static_cast<float>(std::max(1, rect.bottom - rect.top));

    for (const Face& face : faces_) {
        // How much of each region lies inside the expected outline of the body.
        inside_.assign(static_cast<std::size_t>(regions.count()), 0);
        area_.assign(static_cast<std::size_t>(regions.count()), 0);
        float headSum = 0;
        int headCount = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            const int* label = regions.row(y);
            const float* d = depth.row(y);
            for (int x = rect.left; x < rect.right; ++x) {
                if (label[x] < 0) continue;
                bool head = false;
                const float shape = personShape(face, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, head);
                ++area_[static_cast<std::size_t>(label[x])];
                if (shape > 0.0f) ++inside_[static_cast<std::size_t>(label[x])];
                if (head) {
                    headSum += d[x];
                    ++headCount;
                }
            }
        }
        // A person is a near subject, the nearer the larger the face; already nearer stays.
        const float size = clamp01(face.height / (0.35f * rectHeight));
        const float level =
            std::max(headCount > 0 ? headSum / static_cast<float>(headCount) : 0.0f, 0.7f + 0.3f * size);
        for (int y = rect.top; y < rect.bottom; ++y) {
            const int* label = regions.row(y);
            float* a = alpha_.row(y);
            float* l = level_.row(y);
            for (int x = rect.left; x < rect.right; ++x) {
                bool head = false;
                const float shape = personShape(face, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, head);
                // The middle of the head is certain: the face was found there. Elsewhere a
                // region mostly inside the outline is part of the person, all of it; the
                // outline alone, over a region that is mostly elsewhere, only leans in.
                float weight = 0.0f;
                if (head && shape >= kCertainHead) {
                    weight = 1.0f;
                } else if (label[x] >= 0) {
                    const auto i = static_cast<std::size_t>(label[x]);
                    if (2 * inside_[i] >= area_[i]) {
                        weight = 1.0f;
                    } else if (shape > 0.0f) {
                        weight = kLeanIn;
                    }
                }
                if (weight <= a[x]) continue;
                a[x] = weight;
                l[x] = std::min(1.0f, level - kRounding * (1.0f - shape));
            }
        }
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        const float* a = alpha_.row(y);
        const float* l = level_.row(y);
        float* d = depth.row(y);
        for (int x = rect.left; x < rect.right; ++x) d[x] += (l[x] - d[x]) * a[x];
    }
}

}  // namespace kalo::depth
