/*
 * Builds the small filter graphs the palette steps need: single-threaded graphs, filters added by
 * name, buffer sources described by size, format and rate, and frames filled from Rgb8 pixels. A
 * frame must be allocated by AllocatePaletteInput before PutPaletteInput writes into it.
 */
#include "export/detail/FilterGraph.h"

#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

AVFilterGraph* AllocateSerialGraph() {
    AVFilterGraph* graph = avfilter_graph_alloc();
    if (graph) graph->nb_threads = 1;
    return graph;
}

int AddFilter(AVFilterGraph* graph, const char* filter, const char* name, const char* arguments,
              AVFilterContext*& context) {
    const AVFilter* kind = avfilter_get_by_name(filter);
    if (!kind) return AVERROR_FILTER_NOT_FOUND;
    return avfilter_graph_create_filter(&context, kind, name, arguments, nullptr, graph);
}

int AddFrameSource(AVFilterGraph* graph, const char* name, int width, int height, int format, int fps,
                   AVFilterContext*& context) {
    // For 320 x 240 at 25 fps this gives video_size=320x240:pix_fmt=<format
    // number>:time_base=1/25:pixel_aspect=1/1, so each pts counts one frame.
    const std::string arguments = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                  ":pix_fmt=" + std::to_string(format) + ":time_base=1/" + std::to_string(fps) +
                                  ":pixel_aspect=1/1";
    return AddFilter(graph, "buffer", name, arguments.c_str(), context);
}

int AllocatePaletteInput(AVFrame* frame, int width, int height) {
    frame->format = kPaletteInputFormat;
    frame->width = width;
    frame->height = height;
    return av_frame_get_buffer(frame, 0);
}

void PutPaletteInput(const Rgb8* pixels, AVFrame* frame) {
    // Whole words in the machine's byte order, as AV_PIX_FMT_RGB32 has them.
    for (int y = 0; y < frame->height; ++y) {
        // Destination rows step by linesize, which may exceed width times four; source rows are
        // packed, width pixels apart.
        auto* row = reinterpret_cast<std::uint32_t*>(frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0]);
        const Rgb8* from = pixels + std::ptrdiff_t(y) * frame->width;
        for (int x = 0; x < frame->width; ++x)
            row[x] = 0xff000000u | std::uint32_t(from[x].r) << 16 | std::uint32_t(from[x].g) << 8 | from[x].b;
    }
}
