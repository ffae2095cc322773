#pragma once
// The container the output file's name asks for. MP4 and Matroska carry what players need
// to show the result as 3D (MP4's `st3d` box, Matroska's StereoMode) and keep the
// encoder's timing; a .jpg or .png name asks for one picture. Every other name is refused
// before anything is written.
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kalo::converter {

enum class OutputKind { Video, JpegPicture, PngPicture };

struct OutputContainer {
    const AVOutputFormat* format = nullptr;
    OutputKind kind = OutputKind::Video;

    bool picture() const { return kind != OutputKind::Video; }
    // MP4's family, where a stream's codec tag names how its codec setup is stored.
    bool isoMedia() const;
};

// Chooses the muxer for `file` (by its extension). Returns false with a one-line `error`.
bool chooseOutputContainer(const std::string& file, OutputContainer& chosen, std::string& error);

}  // namespace kalo::converter
