/*
 * Implements --focal-stack. It reads the stack options, spreads Focal Distance positions over the
 * frames, and refuses any output that is the input or a folder holding it. Each frame is rendered
 * with only focalDistance changed from base. The images and the listing all go into one
 * FrameFileSet and are committed together only after every frame and the listing have been added.
 * On any earlier return, the set's destructor discards its temporary files and any folder it made.
 */
#include "FocalStack.h"

#include <charconv>
#include <cstdio>
#include <new>

#include "SameFile.h"
#include "ToolArguments.h"
#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"

namespace {

// std::to_chars without a precision gives the shortest text that reads back the same: 0.5 becomes
// "0.5" and 2.0 becomes "2".
std::string Number(double value) {
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// Only '/' counts as a separator here.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "mirelo-render: %s\n", message.c_str());
    return 1;
}

}  // namespace

bool ReadFocalStackOption(const std::string& name, ArgumentReader& args, FocalStackRequest& request) {
    if (name == "--focal-stack") {
        request.frames = std::int32_t(ParseInteger(name, args.Value(), 1, kMaxFocalStackFrames));
        return true;
    }
    if (name != "--focus-range") return false;
    const std::string text = args.Value();
    // The text splits at the first colon, so "2:8" gives 2 to 8. A range may run downwards, such
    // as "8:2", and the frames then follow it in that order.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw UsageError(name + " must be A:B, two Focal Distance positions from 0 to 10, not '" + text + "'");
    request.from = ParseReal(name, text.substr(0, colon), 0.0, 10.0);
    request.to = ParseReal(name, text.substr(colon + 1), 0.0, 10.0);
    request.rangeGiven = true;
    return true;
}

std::vector<double> FocalStackPositions(const CLightField& lightField, const FocalStackRequest& request) {
    double from = request.from, to = request.to;
    if (!request.rangeGiven) {
        // Positive disparities are near points: the stack starts where
        // focus falls on the larger one.
        const FocusTerms terms = FocusTermsOf(lightField);
        // The model is asked for the disparity at both slider ends, and the end with the larger
        // (nearer) disparity becomes the start.
        const bool nearAtMax =
            InFocusDisparityAtPosition(terms, kFocusPositionMax) > InFocusDisparityAtPosition(terms, kFocusPositionMin);
        from = nearAtMax ? kFocusPositionMax : kFocusPositionMin;
        to = nearAtMax ? kFocusPositionMin : kFocusPositionMax;
    }
    const std::int32_t n = request.frames;
    std::vector<double> positions(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        positions[std::size_t(i)] = i == 0 ? from : i == n - 1 ? to : from + (to - from) * double(i) / double(n - 1);
    return positions;
}

std::string FocalStackListing(const CLightField& lightField, const FrameNaming& naming,
                              const std::vector<double>& positions) {
    const FocusTerms terms = FocusTermsOf(lightField);
    std::string text = "# frame focus disparity\n";
    for (std::size_t i = 0; i < positions.size(); ++i)
        text += FileName(naming.FramePath(i)) + " " + Number(positions[i]) + " " +
                Number(InFocusDisparityAtPosition(terms, positions[i])) + "\n";
    return text;
}

int WriteFocalStack(const CLightField& lightField, const std::string& input, const FrameNaming& naming,
                    const FocalStackRequest& request, const ControlPositions& base, const FrameRendering& rendering) {
    const std::vector<double> positions = FocalStackPositions(lightField, request);
    const std::string listingPath = naming.SidePath(".txt");

    // Nothing the run reads is written over, nor the folder that holds it.
    if (naming.isFolder && FolderHoldsFile(naming.folder, input))
        return Fail(naming.folder + " holds the light field being rendered; choose another folder");
    // The extra iteration, i == positions.size(), checks the listing path as well as the frame
    // paths.
    for (std::size_t i = 0; i <= positions.size(); ++i) {
        const std::string path = i < positions.size() ? naming.FramePath(i) : listingPath;
        if (IsSameFile(input, path)) return Fail(path + " is the light field being rendered; choose another output");
    }

    std::string error;
    FrameFileSet files;
    try {
        // The folder is made through the set so that a later failure removes it again.
        if (naming.isFolder && !files.MakeFolder(naming.folder, error)) return Fail(error);
        std::vector<ControlPositions> frames(positions.size(), base);
        for (std::size_t i = 0; i < positions.size(); ++i) frames[i].focalDistance = positions[i];
        const FrameSink sink = [&](std::size_t index, const RgbImage& frame, std::string& why) {
            return files.AddImage(naming.FramePath(index), frame, naming.format, why);
        };
        // Short-circuiting keeps the order: the listing is added only after every frame, and
        // Commit runs only when all of them are added.
        if (!RenderFrames(lightField, frames, rendering, sink, error) ||
            !files.Add(listingPath, FocalStackListing(lightField, naming, positions), error) || !files.Commit(error))
            return Fail(error);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the focal stack of " + input);
    }
    return 0;
}
