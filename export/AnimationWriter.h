#pragma once

#include <memory>
#include <string>

#include "export/AnimationFormat.h"
#include "lightfield/Rgb8.h"

// Writes an animation of RGB frames into a video or GIF file with FFmpeg's
// libraries, through the safe writer: the bytes go into a temporary file
// beside the target, which replaces the target only when Finish succeeds,
// and which an interrupt (once the program has installed the cleanup of
// lightfield/TemporaryFiles.h) or a failure removes.
//
// Every failure says what failed, names the file and gives FFmpeg's or the
// system's words: "cannot encode out.mp4: Invalid argument".

struct AnimationFile {
    std::string path;  // the file to write
    AnimationFormat format = AnimationFormat::Mp4;
    int width = 0;  // of every frame, in pixels
    int height = 0;
    int fps = 25;  // frames per second
    // Threads that map a GIF's frames onto its palette at the end (0: one
    // per core); any number writes the same file.
    int threads = 0;
};

class AnimationWriter {
public:
    virtual ~AnimationWriter() = default;  // without Finish: the file is abandoned

    // Adds the next frame: width x height samples, row 0 the top row.
    virtual bool AddFrame(const Rgb8* pixels, std::string& error) = 0;
    // Encodes what is still held back, completes the file and puts it in place.
    virtual bool Finish(std::string& error) = 0;
};

// Opens animation.path for writing; null with error when the format cannot
// be written at that size (AnimationFormatProblem), or the file not created.
std::unique_ptr<AnimationWriter> OpenAnimationWriter(const AnimationFile& animation, std::string& error);
