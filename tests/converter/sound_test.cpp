// The sound of every source: copied where the output container holds it so that players
// open it, otherwise AAC with the same channels; the default track kept, the rest named.
#include <gtest/gtest.h>

#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

struct SoundCase {
    const char* encoder;  // ffmpeg's audio encoder for the source
    const char* output;   // output file name (its extension picks the container)
    const char* codec;    // what the output carries
    int channels;
};

TEST(Sound, CopiedWhereTheContainerHoldsItElseAacWithItsChannels) {
    ScratchFolder work;
    const std::vector<SoundCase> cases = {
        {"flac", "flac.mp4", "flac", 6},     // copied (the muxer calls it experimental)
        {"ac3", "ac3.mp4", "ac3", 6},        // copied
        {"dca", "dts.mp4", "aac", 6},        // few players read DTS in MP4: AAC 5.1
        {"pcm_s16le", "pcm.mp4", "aac", 6},  // PCM in MP4: AAC, 5.1 stays 5.1
        {"libvorbis", "vorbis.mp4", "aac", 6}, {"libvorbis", "vorbis.mkv", "vorbis", 6},  // Matroska holds it
        {"dca", "dts.mkv", "dts", 6},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(std::string(c.encoder) + " to " + c.output);
        const fs::path source = work / (std::string(c.encoder) + ".mkv");
        if (!fs::exists(source)) {
            ASSERT_TRUE(runFfmpeg({"-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=size=160x90:rate=25:duration=1",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=duration=1:sample_rate=48000",
                                   "-filter_complex",
                                   "[1:a]pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[a]",
                                   "-map",
                                   "0:v",
                                   "-map",
                                   "[a]",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-c:a",
                                   c.encoder,
                                   "-strict",
                                   "-2",
                                   "-y",
                                   source.u8string()},
                                  work.path()));
        }
        const fs::path output = work / c.output;
        const ProcessResult run = runProcess({kaloDepth(), "-hide_banner", "-nostats", "-i", source.u8string(), "-vf",
                                              "depth=outputmode=sbs", "-y", output.u8string()},
                                             work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json probed = probe(output, work.path());
        const nlohmann::json* audio = streamOfType(probed, "audio");
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->value("codec_name", ""), c.codec);
        EXPECT_EQ(audio->value("channels", 0), c.channels);
        const ProcessResult decode = decodeAll(output, work.path());
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_EQ(decode.err, "");
    }
}

TEST(Sound, TheDefaultTrackIsKeptAndWhatIsLeftOutIsNamed) {
    ScratchFolder work;
    const fs::path subtitles = work / "s.srt";
    writeBytes(subtitles, "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
    const fs::path source = work / "tracks.mkv";
    ASSERT_TRUE(runFfmpeg({"-f",
                           "lavfi",
                           "-i",
                           "testsrc2=size=160x90:rate=25:duration=1",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=duration=1:frequency=440",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=duration=1:frequency=880",
                           "-i",
                           subtitles.u8string(),
                           "-map",
                           "0",
                           "-map",
                           "1",
                           "-map",
                           "2",
                           "-map",
                           "3",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "ultrafast",
                           "-c:a",
                           "aac",
                           "-c:s",
                           "srt",
                           "-metadata:s:a:0",
                           "language=eng",
                           "-metadata:s:a:1",
                           "language=fra",
                           "-disposition:a:0",
                           "0",
                           "-disposition:a:1",
                           "default",
                           "-y",
                           source.u8string()},
                          work.path()));
    const fs::path output = work / "out.mp4";
    const ProcessResult run = runProcess({kaloDepth(), "-hide_banner", "-nostats", "-i", source.u8string(), "-vf",
                                          "depth=outputmode=sbs", "-y", output.u8string()},
                                         work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Sound: stream #2 (aac, fra, mono, default) kept"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Left out: other sound stream #1 (aac, eng, mono)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Left out: subtitles stream #3 (subrip)"), std::string::npos) << run.err;
    const nlohmann::json probed = probe(output, work.path());
    int streams = 0;
    for (const nlohmann::json& stream : probed["streams"]) {
        ++streams;
        if (stream.value("codec_type", "") == "audio") {
            EXPECT_EQ(stream["tags"].value("language", ""), "fra");
        }
    }
    EXPECT_EQ(streams, 2);
}

}  // namespace
}  // namespace kalo::test
