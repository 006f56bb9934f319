#include "export/AnimationWriter.h"

#include <new>

#include "export/detail/Writers.h"

extern "C" {
#include <libavutil/log.h>
}

std::unique_ptr<AnimationWriter> OpenAnimationWriter(const AnimationSpec& spec, std::string& error) {
    if (spec.width <= 0 || spec.height <= 0 || spec.fps <= 0) {
        error = "cannot write " + spec.path + ": no frame size or rate";
        return nullptr;
    }
    if (const std::string problem = AnimationFormatProblem(spec.format, spec.width, spec.height); !problem.empty()) {
        error = "cannot write " + spec.path + ": " + problem;
        return nullptr;
    }
    // FFmpeg's chatter stays quiet; a failure comes back in error, in its words.
    av_log_set_level(AV_LOG_ERROR);
    try {
        return spec.format == AnimationFormat::Gif ? OpenGifWriter(spec, error) : OpenVideoStreamWriter(spec, error);
    } catch (const std::bad_alloc&) {
        error = "cannot write " + spec.path + ": not enough memory";
        return nullptr;
    }
}
