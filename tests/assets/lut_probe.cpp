/*
 * Runs a list of RGB colours through FFmpeg's lut3d filter, using a given .cube file, and returns
 * the filtered colours or an error text naming the step that failed. It builds a graph of three
 * filters, buffer → lut3d → buffersink, with rgb24 fixed at both ends. It packs the colours into
 * one frame, one pixel per colour, pushes the frame, signals end of stream and pulls one frame
 * back. The graph and the frames are held by unique_ptrs with custom deleters, so every early
 * return frees them. Only the first output row is read back.
 */
#include "lut_probe.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <memory>

namespace kalo::test {

namespace {

// avfilter_graph_free takes the pointer's address and also frees every filter context created in
// the graph, so source, sink and lut need no freeing of their own.
struct GraphDeleter {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Turns a negative FFmpeg error code into "step: message", so a failure tells which stage of graph
// building or frame passing broke.
std::string describe(const char* step, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(step) + ": " + text;
}

}  // namespace

LutResult applyLut(const std::string& cubePath, const std::vector<Rgb>& colors) {
    LutResult result;
    // Each colour becomes one pixel column, and both rows carry the same colours; for example,
    // three colours give a 3x2 frame.
    const int width = static_cast<int>(colors.size()), height = 2;
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph(avfilter_graph_alloc());
    if (!graph) return {{}, "no graph"};

    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    // These buffer source parameters must match the frame pushed later in size and pixel format;
    // with three colours the string begins "video_size=3x2:pix_fmt=rgb24".
    const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                             ":pix_fmt=rgb24:time_base=1/25:pixel_aspect=1/1";
    int rc =
        avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr, graph.get());
    if (rc < 0) return {{}, describe("buffer", rc)};
    rc = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph.get());
    if (rc < 0) return {{}, describe("buffersink", rc)};
    // The list ends with AV_PIX_FMT_NONE, the terminator av_opt_set_int_list looks for; limiting
    // the sink to rgb24 makes graph configuration convert lut3d's output back, so the pixels can
    // be read as packed RGB.
    const AVPixelFormat formats[] = {AV_PIX_FMT_RGB24, AV_PIX_FMT_NONE};
    rc = av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (rc < 0) return {{}, describe("pix_fmts", rc)};

    // The file name goes in as an option value, so no filter-string escaping is involved.
    AVFilterContext* lut = avfilter_graph_alloc_filter(graph.get(), avfilter_get_by_name("lut3d"), "lut");
    if (!lut) return {{}, "no lut3d filter"};
    rc = av_opt_set(lut, "file", cubePath.c_str(), AV_OPT_SEARCH_CHILDREN);
    if (rc < 0) return {{}, describe("file option", rc)};
    // Initialising with no option string uses the file option set above; lut3d reads the cube file
    // here, so an unreadable or malformed file surfaces as a "lut3d: ..." error.
    rc = avfilter_init_str(lut, nullptr);
    if (rc < 0) return {{}, describe("lut3d", rc)};

    // The || short-circuits, so rc keeps the code of whichever link failed first and the second
    // link is not attempted.
    if ((rc = avfilter_link(source, 0, lut, 0)) < 0 || (rc = avfilter_link(lut, 0, sink, 0)) < 0)
        return {{}, describe("link", rc)};
    // Configuration negotiates formats over the links just made, so it must come after both links
    // and before any frame is pushed.
    if ((rc = avfilter_graph_config(graph.get(), nullptr)) < 0) return {{}, describe("config", rc)};

    std::unique_ptr<AVFrame, FrameDeleter> in(av_frame_alloc());
    in->format = AV_PIX_FMT_RGB24;
    in->width = width;
    in->height = height;
    // An alignment of 0 lets FFmpeg choose its own, so a row may be longer than 3 * width; that is
    // why each row is reached through linesize rather than by width.
    if ((rc = av_frame_get_buffer(in.get(), 0)) < 0) return {{}, describe("frame", rc)};
    for (int y = 0; y < height; ++y) {
        uint8_t* row = in->data[0] + y * in->linesize[0];
        for (int x = 0; x < width; ++x) {
            row[3 * x] = colors[x].r;
            row[3 * x + 1] = colors[x].g;
            row[3 * x + 2] = colors[x].b;
        }
    }
    if ((rc = av_buffersrc_add_frame(source, in.get())) < 0) return {{}, describe("push", rc)};
    // A null frame marks end of stream, so the filter hands over its output without waiting for
    // further input before the pull below.
    if ((rc = av_buffersrc_add_frame(source, nullptr)) < 0) return {{}, describe("flush", rc)};

    std::unique_ptr<AVFrame, FrameDeleter> out(av_frame_alloc());
    if ((rc = av_buffersink_get_frame(sink, out.get())) < 0) return {{}, describe("pull", rc)};
    // Only format and width are checked, because only row 0 is read; pixel x of that row is the
    // filtered colors[x].
    if (out->format != AV_PIX_FMT_RGB24 || out->width != width) return {{}, "unexpected output"};
    const uint8_t* row = out->data[0];
    for (int x = 0; x < width; ++x) result.colors.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    return result;
}

}  // namespace kalo::test
