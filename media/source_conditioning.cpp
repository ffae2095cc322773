#include "media/source_conditioning.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kalo {
namespace {

// What the conversion gives: 8 bits, dithered, with every chroma sample. zscale cannot
// subsample an odd-sized picture; the graph's own sink halves the chroma for the encoder
// afterwards, and the pipeline trims odd sizes where the encoder needs it.
const std::string kEightBitFormat = "yuv444p";

bool isHdrTransfer(AVColorTransferCharacteristic transfer) {
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

bool isInterlaced(AVFieldOrder order) {
    return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}

bool isStandardDefinition(const SourceSignal& s) { return s.width <= 1024 && s.height <= 576; }

bool fullRangeFormat(AVPixelFormat format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// The source's signal with the blanks filled in as a player would fill them.
SourceSignal assumed(const SourceSignal& s) {
    SourceSignal a = s;
    const bool sd = isStandardDefinition(s);
    if (a.matrix == AVCOL_SPC_UNSPECIFIED || a.matrix == AVCOL_SPC_RESERVED)
        a.matrix = isHdrTransfer(s.transfer) ? AVCOL_SPC_BT2020_NCL : sd ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
    if (a.primaries == AVCOL_PRI_UNSPECIFIED || a.primaries == AVCOL_PRI_RESERVED || a.primaries == AVCOL_PRI_RESERVED0)
        a.primaries = isHdrTransfer(s.transfer) ? AVCOL_PRI_BT2020 : sd ? AVCOL_PRI_SMPTE170M : AVCOL_PRI_BT709;
    if (a.transfer == AVCOL_TRC_UNSPECIFIED || a.transfer == AVCOL_TRC_RESERVED || a.transfer == AVCOL_TRC_RESERVED0)
        a.transfer = AVCOL_TRC_BT709;
    if (a.range == AVCOL_RANGE_UNSPECIFIED)
        a.range = fullRangeFormat(s.pixelFormat) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return a;
}

// zscale's names for the signals it reads (its option values); empty for one it lacks.
std::string zscaleMatrix(AVColorSpace m) {
    switch (m) {
    case AVCOL_SPC_BT709:
        return "709";
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return "170m";
    case AVCOL_SPC_SMPTE240M:
        return "170m";  // zscale has no 240M matrix; the nearest one
    case AVCOL_SPC_BT2020_NCL:
        return "2020_ncl";
    case AVCOL_SPC_BT2020_CL:
        return "2020_cl";
    case AVCOL_SPC_RGB:
        return "gbr";
    default:
        return {};
    }
}

std::string zscalePrimaries(AVColorPrimaries p) {
    switch (p) {
    case AVCOL_PRI_BT709:
        return "709";
    case AVCOL_PRI_BT470BG:  // PAL and NTSC primaries differ little; zimg names the NTSC ones
    case AVCOL_PRI_SMPTE170M:
        return "170m";
    case AVCOL_PRI_SMPTE240M:
        return "240m";
    case AVCOL_PRI_BT2020:
        return "2020";
    default:
        return {};
    }
}

std::string zscaleTransfer(AVColorTransferCharacteristic t) {
    switch (t) {
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M:
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12:
    case AVCOL_TRC_GAMMA22:
    case AVCOL_TRC_GAMMA28:
    case AVCOL_TRC_IEC61966_2_1:
        return "709";  // SDR curves: close enough to leave alone
    case AVCOL_TRC_SMPTE2084:
        return "smpte2084";
    case AVCOL_TRC_ARIB_STD_B67:
        return "arib-std-b67";
    case AVCOL_TRC_LINEAR:
        return "linear";
    default:
        return {};
    }
}

int bitsOf(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d ? d->comp[0].depth : 8;
}

// zimg converts subsampled pictures only when the chroma planes cover the picture exactly;
// an odd width or height of a subsampled source (a 321x241 photo, a cropped clip) gets its
// chroma brought to every pixel first, at the source's depth, with range and matrix kept.
std::string wholeChromaFor(const SourceSignal& s) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(s.pixelFormat);
    if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB)) return {};
    const bool oddWidth = d->log2_chroma_w > 0 && s.width % 2 != 0;
    const bool oddHeight = d->log2_chroma_h > 0 && s.height % 2 != 0;
    if (!oddWidth && !oddHeight) return {};
    return d->comp[0].depth > 8 ? "format=yuv444p16le," : "format=yuv444p,";
}

bool is420(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->log2_chroma_w == 1 && d->log2_chroma_h == 1;
}

}  // namespace

SourceSignal signalOf(const AVCodecParameters& p) {
    SourceSignal s;
    s.width = p.width;
    s.height = p.height;
    s.pixelFormat = static_cast<AVPixelFormat>(p.format);
    s.primaries = p.color_primaries;
    s.transfer = p.color_trc;
    s.matrix = p.color_space;
    s.range = p.color_range;
    s.fieldOrder = p.field_order;
    return s;
}

SourceConditioning conditionSource(const SourceSignal& source) {
    SourceConditioning result;
    std::string what;
    const auto add = [&result](const std::string& filter) {
        if (!result.filters.empty()) result.filters += ",";
        result.filters += filter;
    };
    // Fields first: every later step works on whole frames (bwdif gives one per frame).
    if (isInterlaced(source.fieldOrder)) {
        add("bwdif=mode=send_frame:parity=auto:deint=all");
        what = "deinterlaced";
    }

    const SourceSignal s = assumed(source);
    const bool rgb = s.matrix == AVCOL_SPC_RGB;
    const bool matrixOk = s.matrix == AVCOL_SPC_BT709;
    const bool signalOk = matrixOk && s.primaries == AVCOL_PRI_BT709 && zscaleTransfer(s.transfer) == "709" &&
                          s.range == AVCOL_RANGE_MPEG;
    const bool formatOk = bitsOf(s.pixelFormat) == 8 && is420(s.pixelFormat);
    const std::string matrixIn = zscaleMatrix(s.matrix);
    const std::string primariesIn = zscalePrimaries(s.primaries);
    const std::string transferIn = zscaleTransfer(s.transfer);
    const std::string rangeIn = s.range == AVCOL_RANGE_JPEG ? "pc" : "tv";
    const std::string input = "min=" + (matrixIn.empty() ? std::string("709") : matrixIn) +
                              ":pin=" + (primariesIn.empty() ? std::string("709") : primariesIn) +
                              ":tin=" + (transferIn.empty() ? std::string("709") : transferIn) + ":rin=" + rangeIn;
    const auto join = [](std::string& text, const std::string& part) { text += text.empty() ? part : ", " + part; };

    if (isHdrTransfer(s.transfer)) {
        // To light (SDR white at 100 nits), keep what SDR could show as it is up to 80 % of
        // its white and fold brighter light softly into the rest, keep the hues (no
        // desaturation of bright colours), and back to BT.709 video.
        // Every output property named: zscale takes an unnamed one from the frame, and an
        // untagged source's frames name none.
        add(wholeChromaFor(s) + "zscale=" + input +
            ":t=linear:npl=100:p=" + (primariesIn.empty() ? std::string("709") : primariesIn) +
            ":m=gbr:r=pc,format=gbrpf32le,zscale=p=709,tonemap=tonemap=mobius:param=0.8:desat=0,"
            "zscale=t=709:m=709:r=tv:d=error_diffusion,format=" +
            kEightBitFormat);
        join(what, std::string(s.transfer == AVCOL_TRC_SMPTE2084 ? "PQ" : "HLG") + " tone-mapped to SDR BT.709");
    } else if (!signalOk || !formatOk) {
        // One conversion does matrix, range, primaries, bit depth (dithered) and chroma.
        add(wholeChromaFor(s) + "zscale=" + input +
            ":m=709:p=709:t=709:r=tv:d=error_diffusion,format=" + kEightBitFormat);
        std::string from = rgb ? "RGB" : matrixIn.empty() ? "its matrix" : "matrix " + matrixIn;
        if (s.range == AVCOL_RANGE_JPEG) from += ", full range";
        if (!formatOk) {
            const char* name = av_get_pix_fmt_name(s.pixelFormat);
            from += std::string(", ") + (name ? name : "its format");
        }
        join(what, "converted from " + from + " to 8-bit 4:2:0 BT.709 TV range");
    }
    if (!what.empty()) result.description = "Source " + what;
    return result;
}

}  // namespace kalo
