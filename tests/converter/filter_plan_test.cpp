// The filter chains a conversion runs, planned from the source's properties and the options:
// what stands before the depth filter and in which order, when a fit is added, what the
// depth filter gives, and what reaches the encoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/filters/filter_plan.h"
#include "kalo/depth/filter_options.h"

namespace kalo::converter {
namespace {

// The options of a -vf chain, as the command line makes them.
FilterOptions optionsFor(const std::string& chain, bool pictureOutput = false,
                         const EncoderPictureFormat& encoder = EncoderPictureFormat{}) {
    FilterOptions options;
    std::string error;
    EXPECT_TRUE(splitFilterChainAtDepth(chain, options.chain, error)) << chain << ": " << error;
    if (options.chain.hasDepth) {
        EXPECT_TRUE(depth::parseDepthFilterOptions(options.chain.depthOptions, options.depth, error)) << error;
    }
    options.pictureOutput = pictureOutput;
    options.encoderPicture = encoder;
    return options;
}

SourceSignal hdSignal() {
    SourceSignal signal;
    signal.width = 1920;
    signal.height = 1080;
    signal.pixelFormat = AV_PIX_FMT_YUV420P;
    signal.primaries = AVCOL_PRI_BT709;
    signal.transfer = AVCOL_TRC_BT709;
    signal.matrix = AVCOL_SPC_BT709;
    signal.range = AVCOL_RANGE_MPEG;
    signal.fieldOrder = AV_FIELD_PROGRESSIVE;
    return signal;
}

SourceSignal hdrInterlacedSignal() {
    SourceSignal signal = hdSignal();
    signal.pixelFormat = AV_PIX_FMT_YUV420P10LE;
    signal.primaries = AVCOL_PRI_BT2020;
    signal.transfer = AVCOL_TRC_SMPTE2084;
    signal.matrix = AVCOL_SPC_BT2020_NCL;
    signal.fieldOrder = AV_FIELD_TT;
    return signal;
}

VideoFormat format(int width, int height, int sarNum = 1, int sarDen = 1) {
    VideoFormat f;
    f.width = width;
    f.height = height;
    f.pixelFormat = AV_PIX_FMT_YUV420P;
    f.sampleAspect = {sarNum, sarDen};
    return f;
}

TEST(FilterPlan, BeforeDepthTheSourceIsConditionedThenTurnedUprightThenGivenTheUsersFilters) {
    const std::string conditioning = conditionSource(hdrInterlacedSignal()).filters;
    ASSERT_FALSE(conditioning.empty());
    struct Case {
        const char* name;
        SourceSignal signal;
        int rotation;
        const char* chain;
        std::string filters;
        bool noted;  // the conditioning is told in the log
    };
    const std::vector<Case> cases = {
        {"nothing to do", hdSignal(), 0, "depth=outputmode=sbs,scale=1920:1080", "", false},
        {"the user's look", hdSignal(), 0, "lut3d=a.cube,depth,scale=1920:1080", "lut3d=a.cube", false},
        {"a phone's turn", hdSignal(), 90, "depth", "transpose=clock", false},
        {"upside down, then the look", hdSignal(), 180, "lut3d=a.cube,depth", "hflip,vflip,lut3d=a.cube", false},
        {"turned the other way", hdSignal(), 270, "depth", "transpose=cclock", false},
        {"HDR fields first, before the turn and the look", hdrInterlacedSignal(), 270, "crop=100:100,depth",
         conditioning + ",transpose=cclock,crop=100:100", true},
        {"without depth the whole chain stands before it", hdrInterlacedSignal(), 0, "scale=640:360",
         conditioning + ",scale=640:360", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterStep step = sourceFilters({c.signal, c.rotation}, optionsFor(c.chain));
        EXPECT_EQ(step.filters, c.filters);
        EXPECT_EQ(!step.note.empty(), c.noted) << step.note;
    }
}

TEST(FilterPlan, AFitIsAddedOnlyWhereTheShapeIsNotTheEyes) {
    struct Case {
        const char* name;
        const char* chain;
        VideoFormat shaped;  // what the filters before depth give
        std::string added;   // after the source's filters; "" none
        std::string note;
    };
    const std::vector<Case> cases = {
        {"16:9 into 16:9", "depth=fit=1920x1080", format(1920, 1080), "", ""},
        {"anamorphic 16:9 is 16:9 on screen", "depth=fit=1920x1080", format(1440, 1080, 4, 3), "", ""},
        {"no fit asked", "depth=outputmode=sbs,scale=1920:1080", format(1080, 1920), "", ""},
        {"a phone's picture", "depth=outputmode=sbs:fit=1920x1080,scale=1920:1080", format(1080, 1920),
         ",scale=608:1080,setsar=1,pad=1920:1080:656:0:black",
         "Fitted 1080x1920 (SAR 1:1) at its display aspect into 1920x1080 with black bars"},
        {"a PAL 4:3 DVD", "depth=fit=1920x1080", format(720, 576, 16, 15),
         ",scale=768:576,setsar=1,pad=1024:576:128:0:black",
         "Fitted 720x576 (SAR 16:15) at its display aspect into 1024x576 with black bars"},
        {"an unknown sample aspect is square", "depth=fit=1920x1080", format(1080, 1920, 0, 1),
         ",scale=608:1080,setsar=1,pad=1920:1080:656:0:black",
         "Fitted 1080x1920 (SAR 1:1) at its display aspect into 1920x1080 with black bars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterStep source{"transpose=clock", ""};
        const FilterStep fitted = fittedFilters(source, c.shaped, optionsFor(c.chain));
        EXPECT_EQ(fitted.filters, source.filters + c.added);
        EXPECT_EQ(fitted.note, c.note);
    }
    // Nothing before it: the fit is the whole chain.
    EXPECT_EQ(fittedFilters({}, format(720, 576, 16, 15), optionsFor("depth=fit=1920x1080")).filters,
              "scale=768:576,setsar=1,pad=1024:576:128:0:black");
}

TEST(FilterPlan, TheDepthFilterGivesItsLayoutsSize) {
    struct Case {
        const char* chain;
        VideoFormat pictures;
        int width, height;
        AVRational sampleAspect;
    };
    const std::vector<Case> cases = {
        {"depth=outputmode=sbs", format(1920, 1080), 1920, 1080, {1, 1}},
        {"depth=outputmode=sbs_full", format(1920, 1080), 3840, 1080, {1, 1}},
        {"depth=outputmode=tb", format(640, 360, 4, 3), 640, 360, {4, 3}},
        {"depth=outputmode=tb_full", format(1920, 1080), 1920, 2160, {1, 1}},
        {"depth=outputmode=crosseye", format(1280, 720), 1280, 720, {1, 1}},
        {"depth=outputmode=anaglyph", format(1280, 720), 1280, 720, {1, 1}},
        // A map of the sphere has square pixels whatever the source's were.
        {"depth=outputmode=vr180", format(640, 360, 4, 3), 720, 360, {1, 1}},
        {"depth=outputmode=depth", format(1280, 720, 8, 9), 1280, 720, {8, 9}},
        {"scale=640:360", format(1280, 720, 8, 9), 1280, 720, {8, 9}},  // no depth filter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain);
        const VideoFormat out = depthOutputFormat(c.pictures, optionsFor(c.chain));
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        EXPECT_EQ(out.sampleAspect.num, c.sampleAspect.num);
        EXPECT_EQ(out.sampleAspect.den, c.sampleAspect.den);
        EXPECT_EQ(out.pixelFormat, c.pictures.pixelFormat);
    }
}

TEST(FilterPlan, TheEncoderGetsTheUsersFiltersSquarePixelsAnEvenSizeAndItsOwnFormat) {
    const EncoderPictureFormat eightBit = encoderPictureFormat("libx264", false);
    const EncoderPictureFormat tenBit = encoderPictureFormat("libx265", true);
    const EncoderPictureFormat png = encoderPictureFormat("png", false);
    ASSERT_FALSE(png.filters.empty());
    struct Case {
        const char* name;
        FilterOptions options;
        VideoFormat out;  // what the user's filters after depth give
        std::string filters;
        AVPixelFormat pixelFormat;
        std::string note;
    };
    const std::vector<Case> cases = {
        {"the application's chain", optionsFor("depth=outputmode=sbs:fit=1920x1080,scale=1920:1080"),
         format(1920, 1080), "scale=1920:1080,setsar=1", AV_PIX_FMT_YUV420P, ""},
        {"a fit without a scale", optionsFor("depth=fit=1280x720"), format(1280, 720), "setsar=1", AV_PIX_FMT_YUV420P,
         ""},
        {"no fit: the sample aspect is the user's", optionsFor("depth,scale=1920:1080"), format(1920, 1080),
         "scale=1920:1080", AV_PIX_FMT_YUV420P, ""},
        {"an odd size is trimmed", optionsFor("depth,scale=1279:719"), format(1279, 719),
         "scale=1279:719,crop=1278:718:0:0", AV_PIX_FMT_YUV420P,
         "The output pictures are 1279x719, but 4:2:0 video needs an even width and height: trimmed by one pixel "
         "to 1278x718."},
        {"trimmed, then 10 bits", optionsFor("depth=fit=1280x720,scale=1280:719", false, tenBit), format(1280, 719),
         "scale=1280:719,setsar=1,crop=1280:718:0:0", AV_PIX_FMT_YUV420P10LE,
         "The output pictures are 1280x719, but 4:2:0 video needs an even width and height: trimmed by one pixel "
         "to 1280x718."},
        {"too small to trim: the encoder says so", optionsFor("depth,scale=3:1"), format(3, 1), "scale=3:1",
         AV_PIX_FMT_YUV420P, ""},
        {"a picture keeps its odd size and gets its own format", optionsFor("depth,scale=1279:719", true, png),
         format(1279, 719), "scale=1279:719," + png.filters, AV_PIX_FMT_RGB24, ""},
        {"no depth filter, no filters after it", optionsFor("scale=640:360", false, eightBit), format(640, 360), "",
         AV_PIX_FMT_YUV420P, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string after = userFiltersAfterDepth(c.options);
        const EncoderChain chain = encoderFilters(after, c.out, c.options);
        EXPECT_EQ(chain.filters, c.filters);
        EXPECT_EQ(chain.pixelFormat, c.pixelFormat);
        EXPECT_EQ(chain.note, c.note);
    }
}

}  // namespace
}  // namespace kalo::converter
