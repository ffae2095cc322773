// A conversion written as closed pieces continues where an interrupted run stopped: killed,
// stopped, a disk that filled up, a power cut that cut the last piece. The joined result is
// the file one uninterrupted run gives; work of another job is never joined in.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media_fixtures.h"

namespace kalo::test {
namespace {
namespace fs = std::filesystem;

constexpr double kSourceSeconds = 6.0;
constexpr int kSourcePictures = 150;  // 6 s at 25 fps

double number(const nlohmann::json& value) {
    return value.is_string() ? std::atof(value.get<std::string>().c_str()) : value.get<double>();
}

long framesShown(const std::string& err) {
    const size_t at = err.rfind("frame=");
    return at == std::string::npos ? -1 : std::strtol(err.substr(at + 6, 5).c_str(), nullptr, 10);
}

// The application's command with one-second pieces, so a short clip has several joins. The
// status line changes every 50 ms: a small clip converts at well over a hundred pictures a
// second, and a run is interrupted when its status line shows a given picture, which the
// default period (0.4 s) may step over near the end.
std::vector<std::string> piecesCommand(const fs::path& source, const fs::path& output,
                                       const std::vector<std::string>& extra = {}) {
    std::vector<std::string> command = applicationCommand(source, output, "", "320:180");
    command.insert(command.end() - 2, {"-stats_period", "0.05", "-piece_seconds", "1"});
    command.insert(command.end() - 2, extra.begin(), extra.end());
    return command;
}

fs::path workFolderOf(const fs::path& output) { return fs::path(output.u8string() + ".kalo-work"); }

// Runs `command` until its status line shows at least `pictures`, then sends `signal`.
ProcessResult interrupt(const std::vector<std::string>& command, const fs::path& folder, long pictures, int signal) {
    ChildProcess child(command, folder);
    EXPECT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (framesShown(child.errorSoFar()) < pictures && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    child.sendSignal(signal);
    return child.wait(std::chrono::seconds(60));
}

struct Timeline {
    long pictures = 0;
    double videoSeconds = 0;
    double audioSeconds = 0;
    std::vector<std::string> audioStamps;  // every sound packet's pts, in order
    bool videoRises = true;                // every picture's pts after the one before
};

Timeline timelineOf(const fs::path& file, const fs::path& folder) {
    Timeline timeline;
    const nlohmann::json probed = probe(file, folder);
    if (probed.is_null()) return timeline;
    if (const nlohmann::json* video = streamOfType(probed, "video"))
        timeline.videoSeconds = number((*video)["duration"]);
    if (const nlohmann::json* audio = streamOfType(probed, "audio"))
        timeline.audioSeconds = number((*audio)["duration"]);
    const nlohmann::json video = probePackets(file, "v", folder);
    std::vector<long long> pts;
    if (video.contains("packets"))
        for (const auto& packet : video["packets"]) pts.push_back(static_cast<long long>(number(packet["pts"])));
    std::sort(pts.begin(), pts.end());
    timeline.pictures = static_cast<long>(pts.size());
    timeline.videoRises = std::adjacent_find(pts.begin(), pts.end()) == pts.end();
    const nlohmann::json audio = probePackets(file, "a", folder);
    if (audio.contains("packets"))
        for (const auto& packet : audio["packets"]) timeline.audioStamps.push_back(packet["pts"].dump());
    return timeline;
}

// What a continued run must give: the whole source, sound gapless and the same as an
// uninterrupted run's, every picture decodable.
void expectSameAsOneRun(const fs::path& result, const Timeline& oneRun, const fs::path& folder) {
    const Timeline joined = timelineOf(result, folder);
    EXPECT_EQ(joined.pictures, oneRun.pictures);
    EXPECT_TRUE(joined.videoRises);
    EXPECT_NEAR(joined.videoSeconds, oneRun.videoSeconds, 0.001);
    EXPECT_NEAR(joined.audioSeconds, oneRun.audioSeconds, 0.001);
    EXPECT_FALSE(joined.audioStamps.empty());
    EXPECT_EQ(joined.audioStamps, oneRun.audioStamps) << "the sound runs on across the joins";
    const ProcessResult decode = decodeAll(result, folder);
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_EQ(decode.err, "");
}

double meanDifference(const GreyPicture& a, const GreyPicture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return sum / static_cast<double>(a.pixels.size());
}

class Resume : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeClip(source, "320x180", kSourceSeconds, work.path()));
        const ProcessResult once = runProcess(piecesCommand(source, reference), work.path());
        ASSERT_EQ(once.exitCode, 0) << once.err;
        oneRun = timelineOf(reference, work.path());
        ASSERT_EQ(oneRun.pictures, kSourcePictures);
        EXPECT_FALSE(fs::exists(workFolderOf(reference))) << "a finished job leaves no work behind";
    }

    ScratchFolder work;
    fs::path source = work / "source.mp4";
    fs::path reference = work / "one run.mp4";
    Timeline oneRun;
};

// The pieces joined are the file one run writes without them: the same pictures, sound and
// length, and at a join the same picture within the encoder's noise.
TEST_F(Resume, JoinedPiecesAreTheFileOfOneRun) {
    const fs::path direct = work / "direct.mp4";
    std::vector<std::string> command = piecesCommand(source, direct);
    command[command.size() - 3] = "0";  // -piece_seconds 0: written directly
    const ProcessResult result = runProcess(command, work.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    expectSameAsOneRun(direct, oneRun, work.path());
    for (const double join : {1.0, 2.0, 5.0}) {
        SCOPED_TRACE(join);
        EXPECT_LT(meanDifference(grabGrey(reference, join, work.path()), grabGrey(direct, join, work.path())), 3.0);
    }
}

struct Interruption {
    const char* name;
    int signal;
    long pictures;                   // shown on the status line before the signal
    std::vector<std::string> extra;  // options of both runs
};

// Interrupted at a picture, then the same command again: it continues after the last closed
// piece and the result is the uninterrupted one.
TEST_F(Resume, InterruptedRunContinues) {
    const std::vector<Interruption> cases = {
        {"killed inside the first piece", SIGKILL, 3, {}},
        {"killed mid-way", SIGKILL, 70, {}},
        {"killed inside the last piece", SIGKILL, 135, {}},
        {"stopped mid-way (the stop button)", SIGINT, 70, {}},
        // The sound encoded again, from MP3 frames (1152 samples) that do not line up with
        // AAC's (1024): the continued run's encoder must fall on the earlier run's frames.
        // Twelve seconds with a key frame each, so that the continued run reads again from a
        // point of its own.
        {"killed late, sound encoded to AAC", SIGKILL, 200, {"-c:a", "aac"}},
    };
    for (const Interruption& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline uninterrupted = oneRun;
        fs::path from = source;
        if (!c.extra.empty()) {
            from = work / "mp3 sound.mkv";
            ASSERT_TRUE(
                runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=12", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=48000:duration=12", "-c:v", "libx264", "-preset", "veryfast",
                           "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "libmp3lame", from.u8string()},
                          work.path()));
            const fs::path encoded = work / "one run encoded.mp4";
            const ProcessResult once = runProcess(piecesCommand(from, encoded, c.extra), work.path());
            ASSERT_EQ(once.exitCode, 0) << once.err;
            uninterrupted = timelineOf(encoded, work.path());
            ASSERT_EQ(uninterrupted.pictures, 300);
        }
        const fs::path output = work / "continued.mp4";
        fs::remove(output);
        const ProcessResult first = interrupt(piecesCommand(from, output, c.extra), work.path(), c.pictures, c.signal);
        if (c.signal == SIGKILL) {
            ASSERT_EQ(first.signal, SIGKILL) << first.err;
            EXPECT_FALSE(fs::exists(output));
        } else {
            ASSERT_EQ(first.exitCode, 255) << first.err;
            const Timeline stopped = timelineOf(output, work.path());
            EXPECT_GT(stopped.pictures, 0) << "a stopped run still leaves a playable file";
            EXPECT_LT(stopped.pictures, kSourcePictures);
        }
        ASSERT_TRUE(fs::exists(workFolderOf(output) / "journal.txt"));

        const ProcessResult next = runProcess(piecesCommand(from, output, c.extra), work.path());
        ASSERT_EQ(next.exitCode, 0) << next.err;
        // "Continuing", or "Finishing" when the kill came while the pieces were joined.
        if (c.pictures >= 25) {
            EXPECT_NE(next.err.find("the interrupted conversion"), std::string::npos) << next.err;
        }
        // The status line counts from where it continues, never from 0 again.
        const size_t firstStatus = next.err.find("frame=");
        ASSERT_NE(firstStatus, std::string::npos);
        if (c.pictures >= 50) {
            EXPECT_GE(std::strtol(next.err.substr(firstStatus + 6, 5).c_str(), nullptr, 10), 25);
        }
        expectSameAsOneRun(output, uninterrupted, work.path());
        EXPECT_FALSE(fs::exists(workFolderOf(output)));
        EXPECT_EQ(temporaryFilesIn(work.path()), 0);
    }
}

struct Mismatch {
    const char* name;
    std::vector<std::string> extra;  // options of the second run
    bool changeSource;
    bool damageJournal;
    const char* why;
};

// Work left by another job is never continued: one line says why and the run starts afresh.
TEST_F(Resume, WorkOfAnotherJobStartsAfresh) {
    const std::vector<Mismatch> cases = {
        {"a changed option", {"-g", "50"}, false, false, "was for other options"},
        {"a changed source", {}, true, false, "was for another source"},
        {"a damaged journal", {}, false, true, "cannot be continued"},
    };
    for (const Mismatch& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path changing = work / "changing.mp4";
        fs::copy_file(source, changing, fs::copy_options::overwrite_existing);
        const fs::path output = work / "afresh.mp4";
        fs::remove(output);
        const ProcessResult first = interrupt(piecesCommand(changing, output), work.path(), 80, SIGKILL);
        ASSERT_EQ(first.signal, SIGKILL) << first.err;
        if (c.changeSource) {
            ASSERT_TRUE(makeClip(changing, "320x180", kSourceSeconds, work.path(), false));
        }
        if (c.damageJournal) writeBytes(workFolderOf(output) / "journal.txt", "kalo-work-journal 1\npiece 1 x\n");

        const ProcessResult next = runProcess(piecesCommand(changing, output, c.extra), work.path());
        ASSERT_EQ(next.exitCode, 0) << next.err;
        EXPECT_NE(next.err.find(c.why), std::string::npos) << next.err;
        EXPECT_EQ(next.err.find("Continuing"), std::string::npos) << next.err;
        const Timeline result = timelineOf(output, work.path());
        EXPECT_EQ(result.pictures, kSourcePictures);
        EXPECT_EQ(result.audioStamps.empty(), c.changeSource) << "the new source has no sound\n" << next.err;
    }
}

// A power cut can leave the last piece the journal names shorter than recorded: that piece
// is made again, the ones before it are kept.
TEST_F(Resume, CutLastPieceIsMadeAgain) {
    const fs::path output = work / "cut.mp4";
    const ProcessResult first = interrupt(piecesCommand(source, output), work.path(), 110, SIGKILL);
    ASSERT_EQ(first.signal, SIGKILL) << first.err;
    const fs::path journal = workFolderOf(output) / "journal.txt";
    const std::string text = readFile(journal);
    const size_t last = text.rfind("\npiece ");
    ASSERT_NE(last, std::string::npos) << text;
    const std::string name = text.substr(text.find(' ', last + 7) + 1, 18);  // piece-0000N.kpiece
    const fs::path piece = workFolderOf(output) / name;
    ASSERT_TRUE(fs::exists(piece)) << name;
    fs::resize_file(piece, fs::file_size(piece) / 2);

    const ProcessResult next = runProcess(piecesCommand(source, output), work.path());
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.err.find("is damaged"), std::string::npos) << next.err;
    EXPECT_NE(next.err.find("Continuing the interrupted conversion"), std::string::npos) << next.err;
    expectSameAsOneRun(output, oneRun, work.path());
}

// The disk fills up mid-piece (a file size limit stands in for it): the run fails, the
// existing target stays as it was, and the next run continues from the last closed piece.
TEST_F(Resume, DiskFullThenContinues) {
    const fs::path output = work / "full.mp4";
    writeBytes(output, "an older file at the output path");
    // Small pieces first, then large ones: a limit between the two fails mid-piece.
    const fs::path mixed = work / "mixed.mp4";
    ASSERT_TRUE(runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=6,noise=alls=80:allf=t+u:enable='gte(t,3)'", "-f",
         "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6", "-c:v", "libx264", "-preset", "veryfast",
         "-pix_fmt", "yuv420p", "-c:a", "aac", mixed.u8string()},
        work.path()));
    std::vector<std::string> command = piecesCommand(mixed, output);
    const size_t rate = std::find(command.begin(), command.end(), "-b:v") - command.begin();
    command.erase(command.begin() + rate, command.begin() + rate + 2);
    command.insert(command.end() - 2, {"-crf", "18"});
    std::vector<std::string> limited = {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=400000 -- \"$@\"", "sh"};
    limited.insert(limited.end(), command.begin(), command.end());

    const ProcessResult full = runProcess(limited, work.path());
    ASSERT_EQ(full.exitCode, 1) << full.err;
    EXPECT_NE(lastLine(full.err).find("Cannot write"), std::string::npos) << full.err;
    EXPECT_EQ(readFile(output), "an older file at the output path");
    EXPECT_EQ(temporaryFilesIn(work.path()), 0);

    const ProcessResult next = runProcess(command, work.path());
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.err.find("Continuing the interrupted conversion"), std::string::npos) << next.err;
    const Timeline result = timelineOf(output, work.path());
    EXPECT_EQ(result.pictures, kSourcePictures);
    EXPECT_TRUE(result.videoRises);
    EXPECT_NEAR(result.audioSeconds, kSourceSeconds, 0.05);
    const ProcessResult decode = decodeAll(output, work.path());
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_EQ(decode.err, "");
}

// One stream of the output as a player meets it: its kind, language and default flag, and
// every packet's timestamp in order.
struct OutputTrack {
    std::string kind;
    std::string language;
    int isDefault = 0;
    std::vector<std::string> stamps;
};

std::vector<OutputTrack> tracksOf(const fs::path& file, const fs::path& folder) {
    std::vector<OutputTrack> tracks;
    const nlohmann::json probed = probe(file, folder);
    if (probed.is_null() || !probed.contains("streams")) return tracks;
    for (const nlohmann::json& stream : probed["streams"]) {
        OutputTrack track;
        track.kind = stream.value("codec_type", "");
        if (stream.contains("tags")) track.language = stream["tags"].value("language", "");
        if (stream.contains("disposition")) track.isDefault = stream["disposition"].value("default", 0);
        const nlohmann::json packets = probePackets(file, std::to_string(stream.value("index", -1)), folder);
        if (packets.contains("packets"))
            for (const auto& packet : packets["packets"]) track.stamps.push_back(packet["pts"].dump());
        tracks.push_back(std::move(track));
    }
    return tracks;
}

// Two conversions to one output at once would write into one work folder and join each
// other's pieces: the second is refused while the first runs (held still here, so that it
// cannot end first), and the first finishes as if alone.
TEST_F(Resume, SecondConversionToTheSameOutputIsRefusedWhileTheFirstRuns) {
    const fs::path output = work / "busy.mp4";
    ChildProcess first(piecesCommand(source, output), work.path());
    ASSERT_TRUE(first.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (framesShown(first.errorSoFar()) < 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    first.sendSignal(SIGSTOP);
    const ProcessResult second = runProcess(piecesCommand(source, output), work.path());
    first.sendSignal(SIGCONT);
    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_NE(second.err.find("Another conversion to"), std::string::npos) << second.err;
    const ProcessResult firstEnded = first.wait(std::chrono::seconds(60));
    ASSERT_EQ(firstEnded.exitCode, 0) << firstEnded.err;
    expectSameAsOneRun(output, oneRun, work.path());
    EXPECT_FALSE(fs::exists(workFolderOf(output)));
}

// A picture's depth depends on every picture of its shot before it, so a continued run
// warms up from the start of the shot it continues in: the pictures after the join are the
// ones a run that was never stopped makes. A twelve-second shot fading in (its depth and
// strength keep changing), killed well after five seconds.
TEST_F(Resume, DepthGoesOnAcrossTheJoinWithinALongShot) {
    const fs::path shot = work / "long shot.mp4";
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=12,fade=in:st=0:d=8", "-c:v",
                           "libx264", "-preset", "veryfast", "-g", "25", "-pix_fmt", "yuv420p", shot.u8string()},
                          work.path()));
    const fs::path once = work / "long shot once.mp4";
    const ProcessResult direct = runProcess(piecesCommand(shot, once), work.path());
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    const fs::path output = work / "long shot continued.mp4";
    const ProcessResult first = interrupt(piecesCommand(shot, output), work.path(), 175, SIGKILL);
    ASSERT_EQ(first.signal, SIGKILL) << first.err;
    const ProcessResult next = runProcess(piecesCommand(shot, output), work.path());
    ASSERT_EQ(next.exitCode, 0) << next.err;
    const size_t from = next.err.find("Continuing the interrupted conversion");
    ASSERT_NE(from, std::string::npos) << next.err;
    const std::string line = next.err.substr(from, next.err.find('\n', from) - from);
    EXPECT_NE(line.find("the depth picks up its shot from 00:00:00.00"), std::string::npos) << line;
    const double resumedAt = std::atof(line.substr(line.find(" from 00:00:") + 12, 5).c_str());
    ASSERT_GE(resumedAt, 6.0) << line;
    for (double at = resumedAt; at < 11.9; at += 0.2) {
        SCOPED_TRACE(at);
        EXPECT_LT(meanDifference(grabGrey(once, at, work.path()), grabGrey(output, at, work.path())), 0.25);
    }
}

// Every kept stream goes through the pieces, not only one sound track: a ten-second film
// with two sound tracks and subtitles into Matroska, killed mid-way and continued, holds every
// track with the packets a direct run writes. Copied tracks must not repeat what the kept
// pieces hold; encoded ones (MP3 frames of 1152 samples to AAC's 1024) must fall on the
// earlier run's frames.
TEST_F(Resume, EveryKeptStreamContinues) {
    const fs::path subtitles = work / "film.srt";
    writeBytes(subtitles,
               "1\n00:00:00,500 --> 00:00:01,200\nUn\n\n2\n00:00:02,100 --> 00:00:02,900\nDeux\n\n"
               "3\n00:00:03,300 --> 00:00:04,000\nTrois\n\n4\n00:00:06,500 --> 00:00:07,100\nQuatre\n\n"
               "5\n00:00:08,200 --> 00:00:09,000\nCinq\n");
    const fs::path film = work / "film.mkv";
    ASSERT_TRUE(runFfmpeg({"-f",
                           "lavfi",
                           "-i",
                           "testsrc2=size=320x180:rate=25:duration=10",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=440:sample_rate=48000:duration=10",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=880:sample_rate=44100:duration=10",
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
                           "veryfast",
                           "-pix_fmt",
                           "yuv420p",
                           "-g",
                           "25",
                           "-c:a:0",
                           "aac",
                           "-c:a:1",
                           "libmp3lame",
                           "-c:s",
                           "srt",
                           "-metadata:s:a:0",
                           "language=eng",
                           "-metadata:s:a:1",
                           "language=fra",
                           "-metadata:s:s:0",
                           "language=fra",
                           "-disposition:a:1",
                           "0",
                           film.u8string()},
                          work.path()));
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"every track copied", {}},
        {"both sound tracks encoded to AAC", {"-c:a", "aac"}},
    };
    for (const auto& [name, extra] : cases) {
        SCOPED_TRACE(name);
        const fs::path direct = work / "film direct.mkv";
        std::vector<std::string> directCommand = piecesCommand(film, direct, extra);
        const auto pieceSeconds = std::find(directCommand.begin(), directCommand.end(), "-piece_seconds");
        ASSERT_NE(pieceSeconds, directCommand.end());
        *(pieceSeconds + 1) = "0";  // written directly, without pieces
        const ProcessResult once = runProcess(directCommand, work.path());
        ASSERT_EQ(once.exitCode, 0) << once.err;
        const std::vector<OutputTrack> expected = tracksOf(direct, work.path());
        ASSERT_EQ(expected.size(), 4u) << once.err;
        EXPECT_EQ(expected[0].kind, "video");
        EXPECT_EQ(expected[1].kind, "audio");
        EXPECT_EQ(expected[2].kind, "audio");
        EXPECT_EQ(expected[3].kind, "subtitle");
        EXPECT_EQ(expected[3].stamps.size(), 5u);

        const fs::path output = work / "film continued.mkv";
        fs::remove(output);
        // Killed at 7.6 s: the continued run reads again from 2 s on (the depth estimate's
        // warm-up), so its sound encoder starts off the earlier run's frames.
        const ProcessResult first = interrupt(piecesCommand(film, output, extra), work.path(), 190, SIGKILL);
        ASSERT_EQ(first.signal, SIGKILL) << first.err;
        ASSERT_TRUE(fs::exists(workFolderOf(output) / "journal.txt"));
        const ProcessResult next = runProcess(piecesCommand(film, output, extra), work.path());
        ASSERT_EQ(next.exitCode, 0) << next.err;
        EXPECT_NE(next.err.find("Continuing the interrupted conversion"), std::string::npos) << next.err;

        const std::vector<OutputTrack> joined = tracksOf(output, work.path());
        ASSERT_EQ(joined.size(), expected.size());
        for (size_t i = 0; i < joined.size(); ++i) {
            SCOPED_TRACE("stream " + std::to_string(i));
            EXPECT_EQ(joined[i].kind, expected[i].kind);
            EXPECT_EQ(joined[i].language, expected[i].language);
            EXPECT_EQ(joined[i].isDefault, expected[i].isDefault);
            EXPECT_FALSE(joined[i].stamps.empty());
            EXPECT_EQ(joined[i].stamps, expected[i].stamps);
        }
        const ProcessResult decode = decodeAll(output, work.path());
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_FALSE(fs::exists(workFolderOf(output)));
    }
}

}  // namespace
}  // namespace kalo::test
