// The sound of every source: copied where the output container holds it so that players
// open it, otherwise AAC with the same channels; every track kept, in order, with its
// language, title and flags.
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

// The application's own command (an MP4) gets every sound track: the AAC one copied, the
// Vorbis one (which MP4 players do not read) encoded to AAC, each with its language, title
// and default flag, and each one plays.
TEST(Sound, EveryTrackIsKeptInOrderWithItsLanguageTitleAndFlags) {
    ScratchFolder work;
    const fs::path source = work / "film.mkv";
    ASSERT_TRUE(makeFilm(source, work.path()));
    const fs::path output = work / "film_SBS.mp4";
    const ProcessResult run = runProcess(applicationCommand(source, output, "", "640:360"), work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Sound: stream #0:1 (aac, eng, \"Main\", mono, default) copied"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Sound: stream #0:2 (vorbis, fra, \"Commentary\", mono) encoded to AAC"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Left out: subtitles stream #0:3 (subrip, fra) (MP4 holds subtitles as mov_text only"),
              std::string::npos)
        << run.err;

    const nlohmann::json probed = probeWithChapters(output, work.path());
    ASSERT_FALSE(probed.is_null());
    std::vector<const nlohmann::json*> sound;
    for (const nlohmann::json& stream : probed["streams"])
        if (stream.value("codec_type", "") == "audio") sound.push_back(&stream);
    ASSERT_EQ(sound.size(), 2u) << probed.dump();
    const struct {
        const char* language;
        const char* title;
        int isDefault;
    } expected[] = {{"eng", "Main", 1}, {"fra", "Commentary", 0}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].language);
        const nlohmann::json& stream = *sound[i];
        EXPECT_EQ(stream.value("codec_name", ""), "aac");
        EXPECT_EQ(stream["tags"].value("language", ""), expected[i].language);
        EXPECT_EQ(stream["tags"].value("handler_name", ""), expected[i].title);  // where MP4 players look
        EXPECT_EQ(stream["disposition"].value("default", -1), expected[i].isDefault);
        const ProcessResult decode = runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", output.u8string(), "-map",
                                                 "0:a:" + std::to_string(i), "-f", "null", "-"},
                                                work.path());
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_EQ(decode.err, "");
    }
    EXPECT_EQ(probed["format"]["tags"].value("title", ""), "Le film");
    EXPECT_EQ(probed["chapters"].size(), 2u) << probed.dump();
}

}  // namespace
}  // namespace kalo::test
