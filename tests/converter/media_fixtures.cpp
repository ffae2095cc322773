#include "media_fixtures.h"

#include <algorithm>
#include <fstream>

namespace kalo::test {
namespace fs = std::filesystem;

std::string kaloDepth() { return std::string(KALO_BIN_DIR) + "/kalo-depth"; }

std::vector<std::string> applicationCommand(const fs::path& input, const fs::path& output,
                                            const std::string& filtersBeforeDepth, const std::string& scale) {
    std::string fit = scale;
    std::replace(fit.begin(), fit.end(), ':', 'x');
    std::string chain = "depth=outputmode=sbs:dl=25:fit=" + fit + ",scale=" + scale;
    if (!filtersBeforeDepth.empty()) chain = filtersBeforeDepth + "," + chain;
    std::vector<std::string> command = {kaloDepth(), "-i",         input.u8string(), "-vf",  chain, "-c:v",
                                        "libx264",   "-profile:v", "baseline",       "-b:v", "10M"};
    if (!filtersBeforeDepth.empty()) {
        command.push_back("-pix_fmt");
        command.push_back("yuv420p");
    }
    command.push_back("-y");
    command.push_back(output.u8string());
    return command;
}

bool makeFilm(const fs::path& path, const fs::path& workFolder) {
    const fs::path subtitles = workFolder / "film.srt";
    writeBytes(subtitles, "1\n00:00:00,500 --> 00:00:01,500\nBonjour\n");
    const fs::path chapters = workFolder / "film.ffmeta";
    writeBytes(chapters,
               ";FFMETADATA1\ntitle=Le film\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Début\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Fin\n");
    return runFfmpeg({"-f",
                      "lavfi",
                      "-i",
                      "testsrc2=size=160x90:rate=25:duration=2",
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=duration=2:frequency=440",
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=duration=2:frequency=880",
                      "-i",
                      subtitles.u8string(),
                      "-i",
                      chapters.u8string(),
                      "-map",
                      "0",
                      "-map",
                      "1",
                      "-map",
                      "2",
                      "-map",
                      "3",
                      "-map_metadata",
                      "4",
                      "-map_chapters",
                      "4",
                      "-c:v",
                      "libx264",
                      "-preset",
                      "ultrafast",
                      "-c:a:0",
                      "aac",
                      "-c:a:1",
                      "libvorbis",
                      "-c:s",
                      "srt",
                      "-metadata:s:a:0",
                      "language=eng",
                      "-metadata:s:a:0",
                      "title=Main",
                      "-metadata:s:a:1",
                      "language=fra",
                      "-metadata:s:a:1",
                      "title=Commentary",
                      "-metadata:s:s:0",
                      "language=fra",
                      "-disposition:a:0",
                      "default",
                      "-disposition:a:1",
                      "0",
                      "-y",
                      path.u8string()},
                     workFolder);
}

nlohmann::json probeWithChapters(const fs::path& path, const fs::path& workFolder) {
    const ProcessResult result = runProcess(
        {"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", "-show_chapters", path.u8string()},
        workFolder);
    if (!result.exited || result.exitCode != 0) return nullptr;
    return nlohmann::json::parse(result.out, nullptr, false);
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string lastLine(const std::string& err) {
    std::string text = err;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t start = text.find_last_of("\n\r");
    return start == std::string::npos ? text : text.substr(start + 1);
}

int temporaryFilesIn(const fs::path& folder) {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().u8string().find(".kalo-part") != std::string::npos) ++count;
    return count;
}

}  // namespace kalo::test
