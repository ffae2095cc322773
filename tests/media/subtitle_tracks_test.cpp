// The subtitle tracks the application offers and which one a conversion burns in by default:
// read from a real Matroska file made by ffmpeg, and chosen from the profile's word and the
// tracks' own marks.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "clip_factory.h"
#include "media/subtitle_tracks.h"
#include "scratch_folder.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

// Builds a track with only the fields the choice looks at. The title stays at its default.
SubtitleTrackInfo track(int number, const char* language, bool isDefault = false, bool forced = false) {
    SubtitleTrackInfo info;
    info.number = number;
    info.language = language;
    info.isDefault = isDefault;
    info.forced = forced;
    return info;
}

// The film has one video stream and two subtitle streams made from the same SRT file. The first
// subtitle stream is stripped of every disposition, and the second is marked default and given a
// title.
TEST(SubtitleTracks, ReadsEachTrackWithItsLanguageTitleAndMarks) {
    ScratchFolder work;
    const fs::path srt = work / "a.srt";
    { std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:00,500\nHi\n"; }
    const fs::path film = work / "film.mkv";
    ASSERT_TRUE(runFfmpeg({"-f",
                           "lavfi",
                           "-i",
                           "testsrc2=size=64x48:rate=10:duration=1",
                           "-i",
                           srt.u8string(),
                           "-i",
                           srt.u8string(),
                           "-map",
                           "0:v",
                           "-map",
                           "1",
                           "-map",
                           "2",
                           "-c:v",
                           "libx264",
                           "-c:s",
                           "srt",
                           "-metadata:s:s:0",
                           "language=eng",
                           "-metadata:s:s:1",
                           "language=chi",
                           "-metadata:s:s:1",
                           "title=简体",
                           "-disposition:s:0",
                           "0",
                           "-disposition:s:1",
                           "default",
                           film.u8string()},
                          work.path()));
    // Track numbers count subtitle tracks only: the first subtitle is number 0 even though the
    // video is stream 0 of the file.
    const std::vector<SubtitleTrackInfo> tracks = readSubtitleTracks(film.u8string());
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].number, 0);
    EXPECT_EQ(tracks[0].language, "eng");
    EXPECT_FALSE(tracks[0].isDefault);
    EXPECT_EQ(tracks[1].number, 1);
    EXPECT_EQ(tracks[1].language, "chi");
    EXPECT_EQ(tracks[1].title, "简体");
    EXPECT_TRUE(tracks[1].isDefault);
    EXPECT_EQ(chooseSubtitleTrack(tracks, ""), 1) << "the default track by default";

    const fs::path plain = work / "plain.mp4";
    // A file without subtitle streams and a missing file both give an empty list instead of an
    // error.
    ASSERT_TRUE(makeClip(plain, "64x48", 0.5, work.path(), false));
    EXPECT_TRUE(readSubtitleTracks(plain.u8string()).empty());
    EXPECT_TRUE(readSubtitleTracks((work / "absent.mkv").u8string()).empty());
}

// In "marked", chi is the default track and jpn is forced. In "unmarked", track 1 has no language,
// which the word "und" matches.
TEST(SubtitleTracks, TheKeptLanguageThenTheSourcesMarksChoose) {
    const std::vector<SubtitleTrackInfo> marked = {track(0, "eng"), track(1, "chi", true),
                                                   track(2, "jpn", false, true)};
    const std::vector<SubtitleTrackInfo> unmarked = {track(0, "eng"), track(1, "")};
    struct Case {
        const std::vector<SubtitleTrackInfo>* tracks;
        const char* kept;
        int chosen;
    } cases[] = {
        {&marked, "", 2},       // forced before default
        {&marked, "eng", 0},    // the kept language wins
        {&marked, "off", -1},   // kept off stays off
        {&marked, "fre", 2},    // a language the source lacks: its marks
        {&unmarked, "", -1},    // nothing marked: not burnt in unasked
        {&unmarked, "und", 1},  // a track without language, chosen before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        EXPECT_EQ(chooseSubtitleTrack(*c.tracks, c.kept), c.chosen);
    }
    // With no tracks there is nothing to burn in, whatever the word.
    EXPECT_EQ(chooseSubtitleTrack({}, "eng"), -1);
    // subtitleChoiceWord gives back the word for a choice: a track's language, "und" for an empty
    // language, and "off" for -1.
    EXPECT_EQ(subtitleChoiceWord(marked, 1), "chi");
    EXPECT_EQ(subtitleChoiceWord(unmarked, 1), "und");
    EXPECT_EQ(subtitleChoiceWord(marked, -1), "off");
}

}  // namespace
}  // namespace kalo::test
