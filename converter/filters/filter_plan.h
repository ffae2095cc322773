#pragma once
// The filter chains of a conversion, as text: what the pictures go through from the decoder
// to the encoder, planned from the source's properties and the options alone.
//   before depth  fields and colour (media/source_conditioning.h), upright (the turn players
//                 give it), the user's filters before `depth`, then the fit into the eye's
//                 shape (display_fit.h)
//   depth         the pictures of the layout (kalo/depth/output_layouts.h)
//   after depth   the user's filters after `depth` (the scale to the output size), square
//                 pixels for a fitted picture, an even size for 4:2:0 video, the encoder's
//                 own picture format (encoder_picture_format.h)
// Pure: no graph is built here. What only a configured graph knows, the shape the user's
// filters give, comes in as an argument: the job configures one step's text and hands the
// graph's output to the next step.
#include <string>

#include "converter/filters/encoder_picture_format.h"
#include "converter/filters/filter_chain_split.h"
#include "kalo/depth/filter_options.h"
#include "media/source_conditioning.h"
#include "media/video_format.h"

namespace kalo::converter {

struct SourceProperties {
    SourceSignal signal;  // fields, range and colour signal (a photo's as picture_input.h reads it)
    int rotation = 0;     // clockwise degrees players turn the picture by
};

struct FilterOptions {
    FilterChainSplit chain;           // the user's -vf, cut at `depth`
    depth::DepthFilterOptions depth;  // the depth filter's, when chain.hasDepth
    bool pictureOutput = false;       // one picture (.jpg, .png): any size goes
    EncoderPictureFormat encoderPicture;
};

// A chain of filters and what the log says about its last step.
struct FilterStep {
    std::string filters;  // FFmpeg filter text, the whole chain so far; may be empty
    std::string note;     // one line for the log; empty when there is nothing to tell
};

// Up to the depth filter as far as the source decides: fields and colour, upright, the
// user's filters. The note says what the conditioning does.
FilterStep sourceFilters(const SourceProperties& source, const FilterOptions& options);

// `source` and the fit of `shaped`, what its chain gives, into the eye's shape (fit=WxH),
// unless the shape is the eye's already. The note says how it was fitted.
FilterStep fittedFilters(const FilterStep& source, const VideoFormat& shaped, const FilterOptions& options);

// What the depth filter gives for `pictures`: the layout's size; a half sphere is a map of
// the sphere, square pixels whatever the source's were; a depth map for a 16-bit output is
// gray16le. `pictures` without the depth filter.
VideoFormat depthOutputFormat(const VideoFormat& pictures, const FilterOptions& options);

// After the depth filter as the user asked: their filters, then square pixels for a fitted
// picture (its eyes are packed side by side, which no sample aspect describes: a player
// reading one would stretch each eye again).
std::string userFiltersAfterDepth(const FilterOptions& options);

struct EncoderChain {
    std::string filters;
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;  // what the chain's sink gives
    std::string note;                                // the trim, when there was one
};

// What reaches the encoder: `after` (userFiltersAfterDepth), whose pictures are `out`,
// trimmed to an even size for video (libx264 and libx265 take 4:2:0 of even sizes only),
// then brought to the encoder's own picture format.
EncoderChain encoderFilters(const std::string& after, const VideoFormat& out, const FilterOptions& options);

}  // namespace kalo::converter
