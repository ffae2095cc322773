// Every output layout of the depth filter through the real kalo-depth, into MP4 and
// Matroska: the picture's size (the fit sizing each eye as it does for side by side), and
// what tells players the layout: the H.264 frame-packing SEI, MP4's st3d/sv3d and
// Matroska's StereoMode/Projection as ffprobe reads them back.
#include <gtest/gtest.h>

#include <string>

#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

// The stream side data of one type, or null.
const nlohmann::json* sideData(const nlohmann::json& stream, const std::string& type) {
    if (!stream.contains("side_data_list")) return nullptr;
    for (const nlohmann::json& data : stream["side_data_list"])
        if (data.value("side_data_type", "") == type) return &data;
    return nullptr;
}

// The frame_packing_arrangement_type of the first frame-packing SEI (payload type 45) in the
// first picture, or 0 when there is none. x264 writes it as an SEI NAL unit of its own:
// payload size, then frame_packing_arrangement_id (ue(v), 0: one bit), the cancel flag and
// the 7-bit type.
int framePackingArrangement(const fs::path& file, const fs::path& work) {
    const fs::path stream = work / (file.filename().u8string() + ".h264");
    if (!runFfmpeg({"-i", file.u8string(), "-frames:v", "1", "-c:v", "copy", "-bsf:v", "h264_mp4toannexb", "-f", "h264",
                    stream.u8string()},
                   work))
        return -1;
    const std::string bytes = readFile(stream);
    const std::string start("\x00\x00\x01\x06\x2d", 5);
    const std::size_t at = bytes.find(start);
    if (at == std::string::npos || at + start.size() + 3 > bytes.size()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + start.size() + i]); };
    if ((byte(1) & 0xc0) != 0x80) return -1;  // id 0, not cancelled
    return ((byte(1) & 0x3f) << 1) | (byte(2) >> 7);
}

TEST(StereoLayouts, EachLayoutHasItsSizeAndTellsPlayersWhatItIs) {
    struct Case {
        const char* layout;
        int width, height;       // for eyes fitted to 160x90
        const char* stereo;      // ffprobe's Stereo 3D type; "" none
        bool inverted;           // the right view first
        bool stereoInMp4;        // MP4's st3d can say it
        const char* stereoMode;  // Matroska's StereoMode tag; "" none
        bool halfSphere;         // equirectangular, 180 of 360 degrees across
        int arrangement;         // H.264 frame-packing SEI; 0 none
    };
    const Case cases[] = {
        {"sbs", 160, 90, "side by side", false, true, "left_right", false, 3},
        {"sbs_full", 320, 90, "side by side", false, true, "left_right", false, 3},
        {"tb", 160, 90, "top and bottom", false, true, "top_bottom", false, 4},
        {"tb_full", 160, 180, "top and bottom", false, true, "top_bottom", false, 4},
        {"crosseye", 160, 90, "side by side", true, false, "right_left", false, 0},
        {"anaglyph", 160, 90, "", false, false, "", false, 0},
        {"vr180", 180, 90, "side by side", false, true, "left_right", true, 3},
        {"depth", 160, 90, "", false, false, "", false, 0},
    };
    ScratchFolder work;
    const fs::path source = work / "4x3.mp4";  // fitted with bars into each 16:9 eye
    ASSERT_TRUE(makeClip(source, "160x120", 0.4, work.path()));
    for (const Case& c : cases) {
        for (const char* container : {"mp4", "mkv"}) {
            SCOPED_TRACE(std::string(c.layout) + " in " + container);
            const bool mp4 = std::string(container) == "mp4";
            const fs::path output = work / (std::string(c.layout) + "." + container);
            const ProcessResult run = runProcess(
                {kaloDepth(), "-i", source.u8string(), "-vf",
                 std::string("depth=outputmode=") + c.layout + ":fit=160x90", "-b:v", "1M", "-y", output.u8string()},
                work.path());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err.find("st3d not written"), std::string::npos) << run.err;
            const nlohmann::json probed = probe(output, work.path());
            const nlohmann::json* video = streamOfType(probed, "video");
            ASSERT_NE(video, nullptr);
            EXPECT_EQ((*video)["width"], c.width);
            EXPECT_EQ((*video)["height"], c.height);

            const nlohmann::json* stereo = sideData(*video, "Stereo 3D");
            const bool stereoExpected = *c.stereo && (c.stereoInMp4 || !mp4);
            ASSERT_EQ(stereo != nullptr, stereoExpected) << video->dump();
            if (stereo) {
                EXPECT_EQ(stereo->value("type", ""), c.stereo);
                EXPECT_EQ(stereo->value("inverted", -1), c.inverted ? 1 : 0);
            }
            if (!mp4) {
                const std::string mode = video->contains("tags") ? (*video)["tags"].value("stereo_mode", "") : "";
                EXPECT_EQ(mode, c.stereoMode);
            }
            const nlohmann::json* sphere = sideData(*video, "Spherical Mapping");
            ASSERT_EQ(sphere != nullptr, c.halfSphere) << video->dump();
            if (sphere) {
                EXPECT_EQ(sphere->value("projection", ""), "tiled equirectangular");
                // The picture is the middle half of a full turn: the bounds cut away as much.
                EXPECT_EQ(sphere->value("bound_left", 0) + sphere->value("bound_right", 0), c.width);
                EXPECT_NEAR(sphere->value("bound_left", 0), c.width / 2.0, 1.0);
                EXPECT_EQ(sphere->value("bound_top", -1), 0);
                EXPECT_EQ(sphere->value("bound_bottom", -1), 0);
            }
            EXPECT_EQ(framePackingArrangement(output, work.path()), c.arrangement);
        }
    }
}

}  // namespace
}  // namespace kalo::test
