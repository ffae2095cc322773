/*
 * Builds the video clips the player tests read, on demand and at most once per build folder, by
 * running ffmpeg as a child process. clip() looks a name up in a static table of recipes, has the
 * recipe write to a temporary name and renames the result into place, so later calls find the file
 * and return at once. Recipes synthesise pictures and sound from lavfi sources, copy an already
 * built clip with changed metadata, or damage a built clip's bytes. Those that start from another
 * clip call clip() for it, which builds that clip first when it is missing. Failures are reported
 * as non-fatal gtest failures, not exceptions.
 */
#include "clip_factory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <system_error>

#include "child_process.h"

namespace kalo::test {
namespace {

namespace fs = std::filesystem;

using Arguments = std::vector<std::string>;

// The left list is taken by value, so the caller's list is unchanged and argument lists can be
// chained with +.
Arguments operator+(Arguments first, const Arguments& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Shared H.264 settings: ultrafast keeps building quick, and yuv420p fixes the chroma layout,
// which white444.mp4 replaces with yuv444p.
const Arguments encoder = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

// The graph is a filter source read as if it were a file, so each call adds one input index.
Arguments lavfi(const std::string& graph) { return {"-f", "lavfi", "-i", graph}; }

// Renders a command for failure messages only: an empty argument, or one holding a space or
// shell-special character, is wrapped in single quotes, and the rest are joined bare; {"ffmpeg",
// "-filter_complex", "[0][1]vstack"} gives ffmpeg -filter_complex '[0][1]vstack'.
std::string commandText(const Arguments& command) {
    std::string text;
    for (const std::string& argument : command) {
        if (!text.empty()) text += ' ';
        const bool plain = !argument.empty() && argument.find_first_of(" \t'\"\\$`;&|<>()[]*?") == std::string::npos;
        text += plain ? argument : "'" + argument + "'";
    }
    return text;
}

// Copies the first `fraction` of `source` to `target`.
bool cutFile(const fs::path& source, const fs::path& target, double fraction) {
    const std::string bytes = readFile(source);
    if (bytes.empty()) return false;
    std::ofstream out(target, std::ios::binary);
    // An empty or unreadable source already returned false; the length is truncated toward zero,
    // so a 10000-byte file with fraction 0.6 keeps its first 6000 bytes.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() * fraction));
    return static_cast<bool>(out);
}

// Overwrites every 97th byte between 40% and 60% of the file with values from a generator seeded
// with 7, so the damage is identical on every run and the file's start and end stay intact; in a
// 10000-byte file the bytes at 4000, 4097, ... 5940 change, 21 in all. Files under 1000 bytes are
// refused.
bool scrambleFile(const fs::path& source, const fs::path& target) {
    std::string bytes = readFile(source);
    if (bytes.size() < 1000) return false;
    std::mt19937 random(7);
    for (std::size_t i = bytes.size() * 4 / 10; i < bytes.size() * 6 / 10; i += 97) {
        bytes[i] = static_cast<char>(random());
    }
    std::ofstream out(target, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Writes 50000 pseudo-random bytes from a fixed seed, the same on every run.
bool randomFile(const fs::path& target) {
    std::mt19937 random(11);
    std::ofstream out(target, std::ios::binary);
    for (int i = 0; i < 50000; ++i) out.put(static_cast<char>(random()));
    return static_cast<bool>(out);
}

// Every recipe runs ffmpeg with the clip folder as its working directory.
bool ffmpegInClipFolder(const Arguments& arguments) { return runFfmpeg(arguments, clipFolder()); }

// Each recipe writes the clip to the path it is given (a temporary name).
using Recipe = std::function<bool(const fs::path&)>;

// An upright 180x320 picture, red above blue, stored turned by `transpose` and given a
// display matrix that turns it back (written on a stream copy; the command-line tool's
// "rotate" is counter-clockwise).
bool phoneClip(const fs::path& out, const std::string& transpose, const std::string& rotate) {
    // The intermediate name extends the temporary output name, so it also carries the process id.
    const fs::path plain = fs::path(out).concat(".plain.mp4");
    // Two 180x160 colour inputs stacked vertically make the 180x320 picture, and the transpose
    // stores it as 320x180. The && chain stops at the first failing step, and success also
    // requires that the intermediate file was really removed.
    return ffmpegInClipFolder(lavfi("color=red:s=180x160:r=25") + lavfi("color=blue:s=180x160:r=25") +
                              Arguments{"-filter_complex", "[0][1]vstack,transpose=" + transpose, "-frames:v", "25"} +
                              encoder + Arguments{plain.string()}) &&
           ffmpegInClipFolder(
               {"-i", plain.string(), "-c", "copy", "-metadata:s:v", "rotate=" + rotate, "-f", "mp4", out.string()}) &&
           fs::remove(plain);
}

// A fast-start copy of count250.mp4, then changed by `change`.
bool fromFastStartCopy(const fs::path& out, const std::function<bool(const fs::path&, const fs::path&)>& change) {
    const fs::path whole = fs::path(out).concat(".whole.mp4");
    // clip() builds count250.mp4 first when it is missing; +faststart moves the moov box ahead of
    // the media data, so a later cut keeps it.
    return ffmpegInClipFolder(
               {"-i", clip("count250.mp4").string(), "-c", "copy", "-movflags", "+faststart", whole.string()}) &&
           change(whole, out) && fs::remove(whole);
}

// Built on the first call and kept for the process; each key is a file name whose extension
// selects the container unless -f names one.
const std::map<std::string, Recipe>& recipes() {
    static const std::map<std::string, Recipe> table = {
        {"count250.mp4",
         [](const fs::path& out) {
             // 250 frames at 25 fps make 10 seconds, with a keyframe every 30 frames (-g 30), that
             // is every 1.2 seconds.
             return ffmpegInClipFolder(lavfi("testsrc=size=160x120:rate=25") + Arguments{"-frames:v", "250"} + encoder +
                                       Arguments{"-g", "30", out.string()});
         }},
        {"numbered1000.mp4",
         [](const fs::path& out) {
             // Each frame's number N is written into its pixel values: luma holds N modulo 256 and
             // blue-difference holds 16 plus 16 per completed block of 256 frames, which
             // frameNumberOf reads back. -qp 0 is lossless so the values survive, and -keyint_min
             // 30 with -sc_threshold 0 keeps keyframes exactly every 30 frames.
             return ffmpegInClipFolder(lavfi("nullsrc=s=64x64:r=25,format=yuv420p,"
                                             "geq=lum='mod(N,256)':cb='16+16*floor(N/256)':cr=128") +
                                       Arguments{"-frames:v", "1000", "-c:v", "libx264", "-qp", "0", "-g", "30",
                                                 "-keyint_min", "30", "-sc_threshold", "0", "-pix_fmt", "yuv420p",
                                                 // Values, not colours: named BT.709, the pictures
                                                 // need no conditioning and are shown as decoded.
                                                 "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                                                 "bt709", out.string()});
         }},
        {"hd1080.mp4",
         [](const fs::path& out) {
             // 60 frames of full HD at 25 fps, 2.4 seconds.
             return ffmpegInClipFolder(lavfi("testsrc2=size=1920x1080:rate=25") + Arguments{"-frames:v", "60"} +
                                       encoder + Arguments{"-g", "30", out.string()});
         }},
        {"count250.mkv",
         [](const fs::path& out) {
             // The same pictures as count250.mp4, in Matroska chosen by the extension.
             return ffmpegInClipFolder(lavfi("testsrc=size=160x120:rate=25") + Arguments{"-frames:v", "250"} + encoder +
                                       Arguments{"-g", "30", out.string()});
         }},
        {"count250.ts",
         [](const fs::path& out) {
             // The same pictures again, as an MPEG transport stream named with -f.
             return ffmpegInClipFolder(lavfi("testsrc=size=160x120:rate=25") + Arguments{"-frames:v", "250"} + encoder +
                                       Arguments{"-g", "30", "-f", "mpegts", out.string()});
         }},
        {"odd.avi",
         [](const fs::path& out) {
             // 100 frames at 30000/1001 fps (about 29.97) in MPEG-4 Part 2 inside AVI.
             return ffmpegInClipFolder(lavfi("testsrc=size=160x120:rate=30000/1001") +
                                       Arguments{"-frames:v", "100", "-c:v", "mpeg4", "-f", "avi", out.string()});
         }},
        {"micro.mp4",
         [](const fs::path& out) {
             // 1000000/66667 is just under 15 fps; with a track timescale of 1000000 each frame
             // lasts 66667 ticks.
             return ffmpegInClipFolder(lavfi("testsrc=size=160x120:rate=1000000/66667") +
                                       Arguments{"-frames:v", "100"} + encoder +
                                       Arguments{"-video_track_timescale", "1000000", out.string()});
         }},
        // -90 counter-clockwise is a quarter turn clockwise.
        {"phone90.mp4", [](const fs::path& out) { return phoneClip(out, "2", "-90"); }},
        {"phone270.mp4", [](const fs::path& out) { return phoneClip(out, "1", "90"); }},
        // The command-line tool keeps a tag spelled other than "rotate" as a plain tag;
        // the demuxer's tags are matched without regard to case.
        {"tag90.mkv",
         [](const fs::path& out) {
             // Stream copy of count250.mkv, built first if missing, with an upper-case ROTATE tag
             // on the video stream.
             return ffmpegInClipFolder({"-i", clip("count250.mkv").string(), "-c", "copy", "-metadata:s:v", "ROTATE=90",
                                        "-f", "matroska", out.string()});
         }},
        {"tag270abc.mkv",
         [](const fs::path& out) {
             // The same copy with a tag value that is not a plain number.
             return ffmpegInClipFolder({"-i", clip("count250.mkv").string(), "-c", "copy", "-metadata:s:v",
                                        "ROTATE=270abc", "-f", "matroska", out.string()});
         }},
        {"white.mp4",
         [](const fs::path& out) {
             // One second (25 frames) of a single white picture.
             return ffmpegInClipFolder(lavfi("color=white:s=160x120:r=25") + Arguments{"-frames:v", "25"} + encoder +
                                       Arguments{out.string()});
         }},
        {"white444.mp4",
         [](const fs::path& out) {
             // The same white picture with full-resolution chroma (yuv444p) instead of the shared
             // encoder's 4:2:0.
             return ffmpegInClipFolder(lavfi("color=white:s=160x120:r=25") +
                                       Arguments{"-frames:v", "25", "-c:v", "libx264", "-preset", "ultrafast",
                                                 "-pix_fmt", "yuv444p", out.string()});
         }},
        {"audiofirst.mkv",
         [](const fs::path& out) {
             // Input 0 is the tone and input 1 the pictures; mapping audio first puts the audio
             // stream ahead of the video in the file, and -frames:v 250 caps the video at 10
             // seconds.
             return ffmpegInClipFolder(
                 lavfi("sine=frequency=440:duration=10") + lavfi("testsrc=size=160x120:rate=25:duration=10") +
                 Arguments{"-map", "0:a", "-map", "1:v", "-frames:v", "250", "-c:a", "libvorbis"} + encoder +
                 Arguments{"-g", "30", "-f", "matroska", out.string()});
         }},
        {"audioonly.m4a",
         [](const fs::path& out) {
             // One second of AAC tone with no video stream.
             return ffmpegInClipFolder(lavfi("sine=frequency=440:duration=1") +
                                       Arguments{"-c:a", "aac", "-f", "mp4", out.string()});
         }},
        {"unknowncodec.avi",
         [](const fs::path& out) {
             // Stream copy of odd.avi with its fourcc replaced by ZZZZ, so the packets stay the
             // same while the codec tag names nothing.
             return ffmpegInClipFolder({"-i", clip("odd.avi").string(), "-c", "copy", "-strict", "-2", "-vtag", "ZZZZ",
                                        "-f", "avi", out.string()});
         }},
        {"garbage.mp4", [](const fs::path& out) { return randomFile(out); }},
        {"nomoov.mp4", [](const fs::path& out) { return cutFile(clip("count250.mp4"), out, 0.5); }},
        {"cut.mp4",
         [](const fs::path& out) {
             // Cut from the fast-start copy, so the header survives and only the tail of the media
             // is lost.
             return fromFastStartCopy(
                 out, [](const fs::path& whole, const fs::path& target) { return cutFile(whole, target, 0.6); });
         }},
        {"cut.mkv", [](const fs::path& out) { return cutFile(clip("count250.mkv"), out, 0.6); }},
        {"scrambled.mp4", [](const fs::path& out) { return fromFastStartCopy(out, scrambleFile); }},
        {"slow.mp4",
         [](const fs::path& out) {
             // 10 frames at 1 fps: ten seconds with one picture a second.
             return ffmpegInClipFolder(lavfi("testsrc=size=160x120:rate=1") + Arguments{"-frames:v", "10"} + encoder +
                                       Arguments{out.string()});
         }},
    };
    return table;
}

}  // namespace

// -nostdin and -y keep ffmpeg from reading input or stopping at an existing output, and -loglevel
// error leaves only errors on standard error for the failure message. The work folder is created
// first with errors ignored; on failure a non-fatal gtest failure carries the result, the quoted
// command and standard error, and false is returned.
bool runFfmpeg(const std::vector<std::string>& arguments, const fs::path& workFolder) {
    const Arguments command = Arguments{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments;
    std::error_code ignored;
    fs::create_directories(workFolder, ignored);
    const ProcessResult result = runProcess(command, workFolder);
    if (result.succeeded()) return true;
    ADD_FAILURE() << "ffmpeg failed (" << result.describe() << "): " << commandText(command) << "\n" << result.err;
    return false;
}

bool makeClip(const fs::path& path, const std::string& size, double seconds, const fs::path& workFolder, bool tone) {
    // std::to_string prints six decimals, so 2.5 seconds becomes "2.500000".
    const std::string duration = std::to_string(seconds);
    Arguments arguments = lavfi("testsrc2=size=" + size + ":rate=25:duration=" + duration);
    // With a tone, the sine source is the second input, at 48 kHz and of the same duration as the
    // pictures.
    if (tone) arguments = arguments + lavfi("sine=frequency=440:sample_rate=48000:duration=" + duration);
    arguments = arguments + Arguments{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
    if (tone) arguments = arguments + Arguments{"-c:a", "aac"};
    return runFfmpeg(arguments + Arguments{"-movflags", "+faststart", path.u8string()}, workFolder);
}

// KALO_TEST_BIN_DIR is a macro from the build, so every test of one build shares these clips.
fs::path clipFolder() { return fs::path(KALO_TEST_BIN_DIR) / "player_clips"; }

fs::path clip(const std::string& name) {
    const fs::path target = clipFolder() / name;
    // An existing file is returned without checking its content, so a clip is built once per
    // folder and a changed recipe takes effect only after the file is deleted.
    if (fs::exists(target)) return target;
    fs::create_directories(clipFolder());
    const auto recipe = recipes().find(name);
    // An unknown name still returns the path, so the caller goes on with a file that does not
    // exist.
    if (recipe == recipes().end()) {
        ADD_FAILURE() << "no recipe for clip " << name;
        return target;
    }
    // A name of our own, keeping the extension that tells ffmpeg the container.
    const fs::path temporary = clipFolder() / ("tmp" + std::to_string(::getpid()) + "_" + name);
    // The process id keeps parallel test processes from writing the same temporary file, and a
    // partly written clip never appears under the final name; the rename stays within one folder.
    if (recipe->second(temporary)) {
        std::error_code error;
        fs::rename(temporary, target, error);
        if (error) ADD_FAILURE() << "cannot rename " << temporary << ": " << error.message();
    } else {
        ADD_FAILURE() << "cannot make clip " << name;
    }
    std::error_code ignored;
    // After a successful rename nothing is left here; after a failure this drops the partial file.
    fs::remove(temporary, ignored);
    return target;
}

// Inverts numbered1000.mp4's encoding. The +8 rounds blue-difference to the nearest block of 16,
// so small coding drift keeps the block: frame 300 has luma 44 and blue 32, (32 - 16 + 8) / 16 =
// 1, giving 44 + 256 = 300, and a blue of 39 still gives block 1.
int frameNumberOf(int luma, int blueDifference) { return luma + 256 * ((blueDifference - 16 + 8) / 16); }

}  // namespace kalo::test
