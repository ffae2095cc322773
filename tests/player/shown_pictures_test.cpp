// The hand-over of pictures from the engine's threads to the render step, without threads:
// which run may publish, the end of a run, and which filtered form and 3D view may stand
// for the picture shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/av_handles.h"
#include "player/shown_pictures.h"

namespace {

// A 16x16 planar YUV 4:2:0 picture whose luma says which it is.
kalo::FramePtr pictureOf(int luma) {
    kalo::FramePtr picture = kalo::makeFrame();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = 16;
    picture->height = 16;
    if (av_frame_get_buffer(picture.get(), 0) < 0) return nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane ? 8 : 16;
        for (int y = 0; y < rows; ++y) {
            std::fill_n(picture->data[plane] + y * picture->linesize[plane], plane ? 8 : 16,
                        static_cast<std::uint8_t>(plane ? 128 : luma));
        }
    }
    return picture;
}

int lumaOf(const AVFrame* picture) { return picture && picture->data[0] ? picture->data[0][0] : -1; }

class Handover : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pictures.prepare(16, 16, AV_PIX_FMT_YUV420P));
        pictures.beginRun();
    }

    // Publishes picture `luma` at `position`, with a filtered form `filteredLuma` (0: none)
    // made for `selection`, and a view `viewLuma` (0: none) made for `request`.
    bool publish(int luma, std::int64_t position, int filteredLuma = 0, std::uint64_t selection = 0, int viewLuma = 0,
                 const ViewRequest& request = {}) {
        kalo::FramePtr decoded = pictureOf(luma);
        kalo::FramePtr filtered = filteredLuma ? pictureOf(filteredLuma) : kalo::makeFrame();
        kalo::FramePtr view = viewLuma ? pictureOf(viewLuma) : kalo::makeFrame();
        ShownPictures::Handover handover;
        handover.decoded = decoded.get();
        handover.filtered = filtered.get();
        handover.filteredMade = filteredLuma != 0;
        handover.selection = selection;
        handover.filteredShown = true;
        handover.filteredShownNow = true;
        handover.view = view.get();
        handover.viewMade = viewLuma != 0;
        handover.request = request;
        handover.position = position;
        const bool published = pictures.publish(handover, flags);
        // Taken or released: nothing of the hand-over is left with the caller.
        EXPECT_EQ(decoded->data[0], nullptr);
        EXPECT_EQ(filtered->data[0], nullptr);
        EXPECT_EQ(view->data[0], nullptr);
        return published;
    }
    struct Shown {
        int decoded, filtered, view;
        std::int64_t position;
    };
    Shown shown() const {
        Shown now{};
        pictures.lookAt([&](const ShownPictures::Seen& seen) {
            now = Shown{lumaOf(seen.decoded), lumaOf(seen.filtered), lumaOf(seen.view), seen.position};
        });
        return now;
    }

    ShownPictures pictures;
    PlaybackFlags flags;
};

TEST_F(Handover, ASeekDropsThePicturesAndTheEndOfTheRunItLeftBehind) {
    ASSERT_TRUE(publish(10, 5));
    EXPECT_EQ(shown().decoded, 10);
    EXPECT_EQ(shown().position, 5);
    EXPECT_TRUE(flags.showedPicture);

    // A seek to frame 100: the running threads' pictures are late from now on.
    flags.seekRequested = true;
    pictures.seekTo(100, true);
    EXPECT_FALSE(publish(11, 6));
    EXPECT_EQ(shown().decoded, 10);
    EXPECT_EQ(shown().position, 100) << "the seek's position stands";
    EXPECT_TRUE(flags.seekRequested);
    EXPECT_FALSE(pictures.endRun(flags));
    EXPECT_FALSE(flags.ended) << "the old run's end is not the end of playback";

    // The threads restarted for the seek publish, and their first picture ends the seek.
    pictures.beginRun();
    ASSERT_TRUE(publish(12, 101));
    EXPECT_EQ(shown().decoded, 12);
    EXPECT_EQ(shown().position, 101);
    EXPECT_FALSE(flags.seekRequested);
    EXPECT_TRUE(pictures.endRun(flags));
    EXPECT_TRUE(flags.ended);

    // A seek without seek points keeps the run and moves only the position.
    pictures.seekTo(7, false);
    EXPECT_TRUE(publish(13, 8));
    EXPECT_EQ(shown().position, 8);
}

TEST_F(Handover, AFilteredFormOfAnEarlierLookDoesNotStandForThePicture) {
    kalo::FramePtr retaken = kalo::makeFrame();
    ShownPictures::Stamp stamp;
    const std::uint64_t before = pictures.selection();
    ASSERT_TRUE(publish(20, 1, 30, before));
    EXPECT_EQ(shown().filtered, 30);
    EXPECT_FALSE(pictures.takeForRefilter(retaken.get(), stamp)) << "filtered for its look already";

    // Another look is chosen while the next picture is being filtered with the old one.
    pictures.lookChanged(false);
    EXPECT_EQ(shown().filtered, -1) << "a source shown as decoded drops the old look at once";
    ASSERT_TRUE(publish(21, 2, 31, before));
    EXPECT_EQ(shown().filtered, -1);
    ASSERT_TRUE(pictures.takeForRefilter(retaken.get(), stamp)) << "the picture is due for the new look";
    EXPECT_EQ(lumaOf(retaken.get()), 21);

    // The decoder's next picture comes with the new look before the render step's run of
    // the old picture is done: that run is not kept.
    ASSERT_TRUE(publish(22, 3, 33, pictures.selection()));
    EXPECT_EQ(shown().filtered, 33);
    kalo::FramePtr late = pictureOf(32);
    pictures.storeRefiltered(late.get(), stamp);
    EXPECT_EQ(shown().filtered, 33);
    EXPECT_FALSE(pictures.takeForRefilter(retaken.get(), stamp));

    // A conditioned source keeps its filtered picture until the new look's comes: the
    // decoded one would flash the source's raw colours.
    pictures.lookChanged(true);
    EXPECT_EQ(shown().filtered, 33);
    ASSERT_TRUE(pictures.takeForRefilter(retaken.get(), stamp));
    kalo::FramePtr refiltered = pictureOf(34);
    pictures.storeRefiltered(refiltered.get(), stamp);
    EXPECT_EQ(shown().filtered, 34);
}

TEST_F(Handover, AViewMadeForAnEarlierChoiceOrPictureIsNotShown) {
    pictures.setViewOptions("outputmode=anaglyph", false);
    const ViewRequest anaglyph = pictures.viewRequest();
    pictures.setViewOptions("outputmode=depth", false);  // chosen while that view was made
    ASSERT_TRUE(publish(40, 1, 0, 0, 50, anaglyph));
    EXPECT_EQ(shown().view, -1);
    const ViewRequest depth = pictures.viewRequest();
    ASSERT_TRUE(publish(41, 2, 0, 0, 51, depth));
    EXPECT_EQ(shown().view, 51);

    // A paused picture gets its view made elsewhere once its view is out of date; the view
    // is kept only while that picture is still the one shown.
    kalo::FramePtr source = kalo::makeFrame();
    ViewRequest request;
    ShownPictures::Stamp stamp;
    EXPECT_FALSE(pictures.takeForView(false, source.get(), request, stamp)) << "its view is current";
    pictures.setViewOptions("outputmode=sbs_full", false);
    ASSERT_TRUE(pictures.takeForView(false, source.get(), request, stamp));
    EXPECT_EQ(lumaOf(source.get()), 41);
    EXPECT_EQ(request.options, "outputmode=sbs_full");
    ASSERT_TRUE(publish(42, 3));  // the next picture, no view asked with it
    kalo::FramePtr late = pictureOf(52);
    pictures.storeView(late.get(), true, stamp, request.serial);
    EXPECT_NE(shown().view, 52);

    av_frame_unref(source.get());
    ASSERT_TRUE(pictures.takeForView(false, source.get(), request, stamp));
    EXPECT_EQ(lumaOf(source.get()), 42);
    kalo::FramePtr made = pictureOf(53);
    pictures.storeView(made.get(), true, stamp, request.serial);
    EXPECT_EQ(shown().view, 53);
    EXPECT_FALSE(pictures.takeForView(false, source.get(), request, stamp));

    // Back in 2D the view goes: an old place's view must not stand in later.
    pictures.setViewOptions("", true);
    EXPECT_EQ(shown().view, -1);
}

}  // namespace
