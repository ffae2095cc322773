#pragma once
// What the converter's end-to-end tests share beyond the test-support library: the path of
// kalo-depth, the command line the application writes, reading its last error line, and
// the temporary files a conversion may leave behind.
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "clip_factory.h"
#include "media_probe.h"
#include "scratch_folder.h"

namespace kalo::test {

std::string kaloDepth();

// The command line the application writes (POSIX argument list), with optional extra
// filters before depth and a chosen output size.
std::vector<std::string> applicationCommand(const std::filesystem::path& input, const std::filesystem::path& output,
                                            const std::string& filtersBeforeDepth = "",
                                            const std::string& scale = "1920:1080");

// A short film as a player would find it, in Matroska: 160x90 video, 2 s; two sound
// tracks, #1 AAC "eng" titled "Main" (default), #2 Vorbis "fra" titled "Commentary" (not
// default); #3 French SRT subtitles ("Bonjour" from 0.5 s to 1.5 s); two chapters
// ("Début" 0-1 s, "Fin" 1-2 s); the title "Le film". False (with a test failure) when
// ffmpeg cannot make it.
bool makeFilm(const std::filesystem::path& path, const std::filesystem::path& workFolder);

// ffprobe's streams, format and chapters of a file as JSON (null on failure).
nlohmann::json probeWithChapters(const std::filesystem::path& path, const std::filesystem::path& workFolder);

// Replaces the file's contents with `bytes`.
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// The last line of standard error that is not the status row.
std::string lastLine(const std::string& err);

// Files a conversion may leave behind by mistake (temporary outputs) in `folder`.
int temporaryFilesIn(const std::filesystem::path& folder);

}  // namespace kalo::test
