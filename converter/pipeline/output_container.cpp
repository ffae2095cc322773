#include "converter/pipeline/output_container.h"

namespace kalo::converter {

bool OutputContainer::isoMedia() const {
    if (!format || !format->name) return false;
    const std::string name = format->name;
    return name == "mp4" || name == "mov";
}

bool chooseOutputContainer(const std::string& file, OutputContainer& chosen, std::string& error) {
    chosen = OutputContainer{};
    // A picture goes through image2's pipe flavour, which writes into the one file the
    // muxer opens (our temporary file beside the target); image2 itself would open the
    // name again on its own.
    const bool jpeg = av_match_ext(file.c_str(), "jpg,jpeg") != 0;
    if (jpeg || av_match_ext(file.c_str(), "png") != 0) {
        chosen.format = av_guess_format("image2pipe", nullptr, nullptr);
        chosen.kind = jpeg ? OutputKind::JpegPicture : OutputKind::PngPicture;
        if (chosen.format) return true;
        error = "Cannot write '" + file + "': these FFmpeg libraries have no picture writer (image2pipe).";
        return false;
    }
    if (const AVOutputFormat* container = av_guess_format(nullptr, file.c_str(), nullptr);
        container && container->name) {
        const std::string name = container->name;
        if (name == "mp4" || name == "matroska") {
            chosen.format = container;
            return true;
        }
    }
    error = "Cannot write '" + file +
            "': the output must be an MP4 (.mp4) or Matroska (.mkv) file, or a JPEG (.jpg) or PNG (.png) picture.";
    return false;
}

}  // namespace kalo::converter
