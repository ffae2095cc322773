// What a conversion keeps besides the picture, read back with ffprobe: every sound track,
// the subtitles (as they are into Matroska, as mov_text into MP4 on request), chapters, the
// title and the languages; -map, -an and -sn as FFmpeg users write them, a map that names
// nothing refused before anything is written; never the source's rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "media_fixtures.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

ProcessResult convert(const fs::path& source, const std::vector<std::string>& options, const fs::path& output,
                      const fs::path& work) {
    std::vector<std::string> command = {kaloDepth(), "-hide_banner",        "-nostats", "-i", source.u8string(),
                                        "-vf",       "depth=outputmode=sbs"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("-y");
    command.push_back(output.u8string());
    return runProcess(command, work);
}

// "video h264, audio aac eng, ..." in the file's order. Left out: MP4's chapter track (a
// data stream the muxer adds for the chapters) and its "und" for no language.
std::string streamsOf(const nlohmann::json& probed) {
    std::string text;
    for (const nlohmann::json& stream : probed["streams"]) {
        if (stream.value("codec_type", "") == "data") continue;
        if (!text.empty()) text += ", ";
        text += stream.value("codec_type", "") + " " + stream.value("codec_name", "");
        const std::string language = stream.contains("tags") ? stream["tags"].value("language", "") : "";
        if (!language.empty() && language != "und") text += " " + language;
    }
    return text;
}

// The first subtitle stream's first cue as "START +LENGTH TEXT", in seconds, read from its
// packets as they are stored (MP4's empty samples between cues skipped).
std::string firstCue(const fs::path& file, const fs::path& work) {
    const ProcessResult run =
        runProcess({"ffprobe", "-v", "error", "-of", "json", "-select_streams", "s:0", "-show_entries",
                    "packet=pts_time,duration_time,size,data", "-show_data", file.u8string()},
                   work);
    const nlohmann::json probed = nlohmann::json::parse(run.out, nullptr, false);
    if (probed.is_discarded() || !probed.contains("packets")) return "no cue";
    const auto text = std::find_if(probed["packets"].begin(), probed["packets"].end(),
                                   [](const nlohmann::json& p) { return std::stoi(p.value("size", "0")) > 2; });
    if (text == probed["packets"].end()) return "no cue";
    const nlohmann::json& cue = *text;
    const std::string data = cue.value("data", "");
    char line[96];
    std::snprintf(line, sizeof line, "%.3f +%.3f %s", std::stod(cue.value("pts_time", "-1")),
                  std::stod(cue.value("duration_time", "-1")),
                  data.find("Bonjour") != std::string::npos ? "Bonjour" : data.c_str());
    return line;
}

TEST(Streams, MatroskaKeepsEverySoundTrackSubtitlesChaptersAndTitle) {
    ScratchFolder work;
    const fs::path source = work / "film.mkv";
    ASSERT_TRUE(makeFilm(source, work.path()));
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-c:s", "copy"}}) {
        SCOPED_TRACE(options.empty() ? "by default" : "-c:s copy");
        const fs::path output = work / "out.mkv";
        const ProcessResult run = convert(source, options, output, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("Subtitles: stream #0:3 (subrip, fra) copied"), std::string::npos) << run.err;

        const nlohmann::json probed = probeWithChapters(output, work.path());
        ASSERT_FALSE(probed.is_null());
        EXPECT_EQ(streamsOf(probed), "video h264, audio aac eng, audio vorbis fra, subtitle subrip fra");
        const nlohmann::json& streams = probed["streams"];
        EXPECT_EQ(streams[1]["tags"].value("title", ""), "Main");
        EXPECT_EQ(streams[1]["disposition"].value("default", -1), 1);
        EXPECT_EQ(streams[2]["tags"].value("title", ""), "Commentary");
        EXPECT_EQ(streams[2]["disposition"].value("default", -1), 0);
        EXPECT_EQ(probed["format"]["tags"].value("title", ""), "Le film");
        ASSERT_EQ(probed["chapters"].size(), 2u) << probed.dump();
        EXPECT_EQ(probed["chapters"][0]["tags"].value("title", ""), "Début");
        EXPECT_EQ(probed["chapters"][1]["tags"].value("title", ""), "Fin");
        EXPECT_NEAR(std::stod(probed["chapters"][1].value("start_time", "0")), 1.0, 0.01);

        // The cue keeps its text and its time (ffmpeg wrote it a little after 0.5 s, behind
        // the sound's start).
        EXPECT_EQ(firstCue(output, work.path()), firstCue(source, work.path()));
        EXPECT_EQ(firstCue(output, work.path()).substr(0, 3), "0.5");
        for (const char* sound : {"0:a:0", "0:a:1"}) {
            const ProcessResult decode = runProcess(
                {"ffmpeg", "-nostdin", "-v", "error", "-i", output.u8string(), "-map", sound, "-f", "null", "-"},
                work.path());
            EXPECT_EQ(decode.exitCode, 0) << sound;
            EXPECT_EQ(decode.err, "") << sound;
        }
    }
}

TEST(Streams, MapsAnSnAndMovTextChooseWhatComesOut) {
    ScratchFolder work;
    const fs::path source = work / "film.mkv";
    ASSERT_TRUE(makeFilm(source, work.path()));
    const struct {
        std::vector<std::string> options;
        const char* output;
        const char* streams;
    } cases[] = {
        {{"-map", "0"}, "all.mkv", "video h264, audio aac eng, audio vorbis fra, subtitle subrip fra"},
        {{"-map", "0:a:1"}, "second.mp4", "video h264, audio aac fra"},
        {{"-map", "0", "-map", "-0:s"}, "nosubs.mkv", "video h264, audio aac eng, audio vorbis fra"},
        {{"-an"}, "silent.mkv", "video h264, subtitle subrip fra"},
        {{"-sn"}, "sound.mkv", "video h264, audio aac eng, audio vorbis fra"},
        {{"-c:s", "mov_text"}, "text.mp4", "video h264, audio aac eng, audio aac fra, subtitle mov_text fra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const fs::path output = work / c.output;
        const ProcessResult run = convert(source, c.options, output, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(streamsOf(probe(output, work.path())), c.streams);
    }
    // The converted cue is in MP4 at its time.
    EXPECT_EQ(firstCue(work / "text.mp4", work.path()), firstCue(source, work.path()));
}

TEST(Streams, AMapThatNamesNothingIsRefusedBeforeAnythingIsWritten) {
    ScratchFolder work;
    const fs::path film = work / "film.mkv";
    ASSERT_TRUE(makeFilm(film, work.path()));
    const fs::path clip = work / "clip.mp4";
    ASSERT_TRUE(makeClip(clip, "160x90", 1.0, work.path()));
    const struct {
        fs::path source;
        std::vector<std::string> options;
        const char* output;
        const char* says;
    } cases[] = {
        {clip,
         {"-map", "0:a:5"},
         "a.mp4",
         "Stream map '0:a:5' matches no streams; a trailing '?' lets it match nothing."},
        {clip, {"-map", "3"}, "b.mp4", "Invalid input index 3 in -map '3': there is one input, #0."},
        {film, {"-map", "0:s"}, "c.mp4", "Cannot keep subtitles stream #0:3 (subrip, fra): MP4 holds subtitles as"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const fs::path output = work / c.output;
        const ProcessResult run = convert(c.source, c.options, output, work.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(lastLine(run.err).rfind(c.says, 0), 0u) << run.err;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(temporaryFilesIn(work.path()), 0);
    }
    // With '?' the same map lets the conversion go on.
    const fs::path output = work / "optional.mp4";
    const ProcessResult run = convert(clip, {"-map", "0:a:5?"}, output, work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(streamsOf(probe(output, work.path())), "video h264");
}

// The picture is written upright, so a player must not turn it again: neither a phone's
// display matrix nor Matroska's rotate tag comes through.
TEST(Streams, TheSourcesRotationIsNotCopied) {
    ScratchFolder work;
    for (const char* name : {"phone90.mp4", "tag90.mkv"}) {
        SCOPED_TRACE(name);
        const fs::path output = work / (std::string("upright_") + name);
        const ProcessResult run = convert(clip(name), {}, output, work.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json probed = probe(output, work.path());
        const nlohmann::json* video = streamOfType(probed, "video");
        ASSERT_NE(video, nullptr);
        EXPECT_LT(video->value("width", 0), video->value("height", 0)) << "an upright portrait picture";
        EXPECT_FALSE(video->contains("tags") && (*video)["tags"].contains("rotate")) << video->dump();
        if (video->contains("side_data_list")) {
            for (const nlohmann::json& data : (*video)["side_data_list"]) {
                EXPECT_NE(data.value("side_data_type", ""), "Display Matrix") << video->dump();
            }
        }
    }
}

}  // namespace
}  // namespace kalo::test
