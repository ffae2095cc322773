/*
 * Recognises sources opened by FFmpeg's image readers, and gives their untagged colour signal
 * sRGB's primaries and curve.
 */
#include "converter/pipeline/picture_input.h"

#include <string>

namespace kalo::converter {

bool isPictureInput(const AVFormatContext* input) {
    if (!input || !input->iformat || !input->iformat->name) return false;
    const std::string name = input->iformat->name;
    const std::string pipe = "_pipe";
    // The suffix test needs a longer name, so "png_pipe" matches but a bare "_pipe" does not.
    return name == "image2" ||
           (name.size() > pipe.size() && name.compare(name.size() - pipe.size(), pipe.size(), pipe) == 0);
}

SourceSignal pictureSignal(SourceSignal signal) {
    if (signal.primaries == AVCOL_PRI_UNSPECIFIED || signal.primaries == AVCOL_PRI_RESERVED ||
        signal.primaries == AVCOL_PRI_RESERVED0)
        signal.primaries = AVCOL_PRI_BT709;
    if (signal.transfer == AVCOL_TRC_UNSPECIFIED || signal.transfer == AVCOL_TRC_RESERVED ||
        signal.transfer == AVCOL_TRC_RESERVED0 || signal.transfer == AVCOL_TRC_IEC61966_2_1)
        signal.transfer = AVCOL_TRC_BT709;
    return signal;
}

}  // namespace kalo::converter
