/*
 * Turns the frame the view shows into a PNG file or a clipboard image. Both ways first flip the
 * frame to top row first with TopRowFirst and refuse an empty result. A save also refuses to write
 * over the light field's own file. It then encodes the PNG with the texts from SavedViewTexts,
 * naming the light field by its absolute path, and writes it through WriteFileSafely.
 */
#include "app/ViewSaving.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/SavedView.h"
#include "lightfield/SafeFileWriter.h"
#include "platform/Platform.h"

std::string AbsoluteLightFieldPath(const std::string& lightFieldPath) {
    if (lightFieldPath.empty()) return lightFieldPath;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(lightFieldPath, ec);
    // On any error the path comes back unchanged. Otherwise lexically_normal drops "." and ".."
    // parts, so "a/../b.lf" run from "/data" becomes "/data/b.lf".
    return ec ? lightFieldPath : absolute.lexically_normal().string();
}

bool SaveViewAsPng(const ShownView& view, const std::string& lightFieldPath, const std::string& path,
                   std::string& error) {
    // Writing the image over the light field would lose it.
    std::error_code ec;
    // When either path does not exist or cannot be compared, equivalent sets ec and returns false,
    // so the save goes on; a new file name is the usual case.
    if (!lightFieldPath.empty() && std::filesystem::equivalent(path, lightFieldPath, ec)) {
        error = "cannot write " + path + ": it is the light field shown; choose another name";
        return false;
    }
    const std::vector<unsigned char> image = TopRowFirst(view);
    if (image.empty()) {
        error = "cannot write " + path + ": the view shows no picture";
        return false;
    }
    std::string png;
    std::string reason;
    if (!EncodePng(image.data(), view.width, view.height,
                   SavedViewTexts(view, AbsoluteLightFieldPath(lightFieldPath), path), png, reason)) {
        error = "cannot write " + path + ": " + reason;
        return false;
    }
    return WriteFileSafely(path, png.data(), png.size(), error);
}

bool CopyViewToClipboard(const ShownView& view) {
    const std::vector<unsigned char> image = TopRowFirst(view);
    return !image.empty() && SetClipboardImage(image.data(), view.width, view.height);
}
