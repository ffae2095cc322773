#pragma once
// A photo (JPEG, PNG, WebP) as the source. Image files say little about their colours: a
// JPEG names its matrix and range, a PNG nothing, and neither names primaries or a tone
// curve. Every viewer shows them as sRGB, which has BT.709's primaries and is shown as
// BT.709 video is; video's rule for untagged sources (small pictures are BT.601 material)
// would convert a photo's primaries and shift its colours.
#include "media/source_conditioning.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kalo::converter {

// True when `input` was opened by an image reader (image2, or one of its "_pipe" readers
// that recognise a picture by its bytes).
bool isPictureInput(const AVFormatContext* input);

// `signal` with untagged primaries and tone curve read as sRGB's, which need no conversion
// into BT.709; what the file does say (matrix, range) stays.
SourceSignal pictureSignal(SourceSignal signal);

}  // namespace kalo::converter
