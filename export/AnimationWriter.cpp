/*
 * Checks an AnimationFile and opens the writer its format needs: GIF goes to the GIF writer, MP4
 * and WebM to the video stream writer.
 */
#include "export/AnimationWriter.h"

#include <new>

#include "export/detail/Writers.h"

extern "C" {
#include <libavutil/log.h>
}

std::unique_ptr<AnimationWriter> OpenAnimationWriter(const AnimationFile& animation, std::string& error) {
    // Refused before any FFmpeg call, so a zero size or rate never reaches an encoder.
    if (animation.width <= 0 || animation.height <= 0 || animation.fps <= 0) {
        error = "cannot write " + animation.path + ": no frame size or rate";
        return nullptr;
    }
    if (const std::string problem = AnimationFormatProblem(animation.format, animation.width, animation.height);
        !problem.empty()) {
        error = "cannot write " + animation.path + ": " + problem;
        return nullptr;
    }
    // FFmpeg's chatter stays quiet; a failure comes back in error, in its words.
    av_log_set_level(AV_LOG_ERROR);
    // An allocation failure while opening becomes a null result with a message, like every other
    // failure here.
    try {
        return animation.format == AnimationFormat::Gif ? OpenGifWriter(animation, error)
                                                        : OpenVideoStreamWriter(animation, error);
    } catch (const std::bad_alloc&) {
        error = "cannot write " + animation.path + ": not enough memory";
        return nullptr;
    }
}
