#include "AllInFocusExport.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>

#include "ProgressBar.h"
#include "analysis/DisparityMap.h"
#include "render/core/AllInFocus.h"

namespace {

// Pixels at least this sure of their disparity set the span of the focus;
// the others are held to it.
constexpr float kSpanConfidence = 0.25f;

int Fail(const std::string& message) {
    std::fprintf(stderr, "mirelo-render: %s\n", message.c_str());
    return 1;
}

// The disparities of the map's confident pixels, from the least to the
// largest; of all its pixels when none is confident (a flat view, where
// focus changes little).
FocusSpan SpanOfMap(const DisparityMap& map) {
    FocusSpan span{0.0, 0.0, 0.0};
    bool any = false;
    for (const bool confidentOnly : {true, false}) {
        for (std::size_t p = 0; p < map.disparity.size(); ++p) {
            if (confidentOnly && !(map.confidence[p] >= kSpanConfidence)) continue;
            const double d = map.disparity[p];
            span.from = any ? std::min(span.from, d) : d;
            span.to = any ? std::max(span.to, d) : d;
            any = true;
        }
        if (any) break;
    }
    return span;
}

// A frame whose row 0 is the bottom of the view, turned upside down.
RgbImage TopRowFirst(const AllInFocusRenderer::Frame& frame) {
    RgbImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.pixels.resize(std::size_t(frame.width) * std::size_t(frame.height));
    for (std::int32_t row = 0; row < frame.height; ++row) {
        const Rgb8* from = frame.pixels + std::size_t(frame.height - 1 - row) * std::size_t(frame.width);
        std::copy(from, from + frame.width, image.pixels.begin() + std::ptrdiff_t(row) * frame.width);
    }
    return image;
}

}  // namespace

int WriteAllInFocus(const CLightField& lightField, const std::string& input, const AllInFocusRequest& request,
                    const std::string& output, ImageFormat format) {
    const ViewSettings settings = SettingsAtPositions(request.positions);
    ProgressBar bar("mirelo-render");
    try {
        // The disparity of the view the render shows, at the light field's
        // own resolution.
        bar.Show(0.0, "disparity map");
        DisparityOptions options;
        options.translateX = settings.translateX;
        options.translateY = settings.translateY;
        options.threads = unsigned(request.threads);
        std::string why;
        const std::optional<DisparityMap> map = ComputeDisparityMap(lightField, options, why);
        if (!map) return Fail(input + ": no disparity map to focus by: " + why);

        // Each pixel's disparity through the renderer's own mapping, and the
        // stack over the span of the confident ones.
        const ViewDisparity view{map->disparity.data(), map->width, map->height, map->refU, map->refV};
        const std::vector<float> pixels = PixelDisparities(lightField, settings, request.width, request.height, view);
        FocusSpan span = SpanOfMap(*map);
        span.step = AllInFocusStep(lightField, settings, request.width, request.height);

        AllInFocusRenderer renderer(request.width, request.height, request.threads);
        const auto progress = [&](std::size_t done, std::size_t total) {
            bar.Show(double(done) / double(total),
                     "frame " + std::to_string(done + 1) + " of " + std::to_string(total));
        };
        if (!renderer.Render(lightField, settings, pixels, span, progress))
            return Fail("not enough memory to render a " + std::to_string(request.width) + "x" +
                        std::to_string(request.height) + " view of " + input + " in focus");
        const std::size_t frames = renderer.FramesRendered();
        bar.Show(1.0, "frame " + std::to_string(frames) + " of " + std::to_string(frames));
        bar.Finish();

        std::string error;
        if (!WriteImageFile(output, TopRowFirst(renderer.GetFrame()), format, error)) return Fail(error);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to render " + input + " in focus");
    }
    return 0;
}
