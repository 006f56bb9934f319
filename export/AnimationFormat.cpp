/*
 * Maps a file name's extension to an animation format, names each format for messages, and decides
 * whether the linked FFmpeg libraries can write a format at a given frame size.
 * AnimationFormatProblem runs its checks in a fixed order, encoder first and size limits after,
 * and returns the first problem as a sentence, or an empty string when there is none.
 */
#include "export/AnimationFormat.h"

#include <cctype>
#include <climits>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "export/detail/EncoderNames.h"

namespace {

// Only the text side is lowered, so tail must be given in lower case; for example "Clip.MP4" ends
// with ".mp4", but a tail of ".MP4" would match nothing.
bool EndsWith(const std::string& text, const char* tail) {
    const std::string end(tail);
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
    return true;
}

}  // namespace

std::optional<AnimationFormat> AnimationFormatOf(const std::string& path) {
    if (EndsWith(path, ".mp4")) return AnimationFormat::Mp4;
    if (EndsWith(path, ".webm")) return AnimationFormat::WebM;
    if (EndsWith(path, ".gif")) return AnimationFormat::Gif;
    return std::nullopt;
}

const char* AnimationFormatName(AnimationFormat format) {
    switch (format) {
    case AnimationFormat::Mp4: return "MP4 (H.264)";
    case AnimationFormat::WebM: return "WebM (VP9)";
    case AnimationFormat::Gif: return "GIF";
    }
    // Reached only for a value outside the three enumerators, such as one made by a cast.
    return "?";
}

std::string AnimationFormatProblem(AnimationFormat format, int width, int height) {
    const char* encoder = EncoderName(format);
    // Checked before the size, so a missing encoder is reported whatever the size.
    if (!avcodec_find_encoder_by_name(encoder))
        return std::string("the FFmpeg libraries here have no ") + encoder + " encoder for " +
               AnimationFormatName(format);
    // FFmpeg's bound on a frame, as av_image_check_size tests it (which
    // would also log its own message).
    if ((std::uint64_t(width) + 128) * (std::uint64_t(height) + 128) >= std::uint64_t(INT_MAX / 8))
        return std::to_string(width) + "x" + std::to_string(height) +
               " is more than FFmpeg's frames hold (with 128 added to each side, fewer than 268435455 pixels)";
    // H.264 in 4:2:0, the form players take, pairs the rows and columns.
    if (format == AnimationFormat::Mp4 && (width % 2 != 0 || height % 2 != 0))
        return std::string(AnimationFormatName(format)) + " needs an even width and height, not " +
               std::to_string(width) + "x" + std::to_string(height);
    // A GIF's width and height are 16-bit numbers.
    if (format == AnimationFormat::Gif && (width > 65535 || height > 65535))
        return "a GIF is at most 65535 pixels wide and high";
    // Empty means writable; callers test it with empty().
    return {};
}
