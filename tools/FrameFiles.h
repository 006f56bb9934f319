#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "import/ImageEncoding.h"
#include "lightfield/RgbImage.h"
#include "lightfield/SafeFileWriter.h"

// The image files of an export's frames, and the files that go with them.

// How the frames are named, from what -o says:
// - a pattern, a file name with exactly one integer conversion of printf
//   ("stack_%02d.png", "%d.ppm") and nothing else that printf would read,
//   which the frame's index (from 0) fills in; its folder must exist;
// - anything else that does not end in .png or .ppm, a folder (made when
//   it is missing, in a folder that exists) of PNG files STEM_00.png ...,
//   with as many digits as the last index needs, two at the least.
struct FrameNaming {
    std::string folder;      // the frames' folder, "." for a bare name
    std::string place;       // what goes before a file's name: the folder and a '/', or nothing
    bool isFolder = false;   // -o named the folder
    std::string prefix;      // the file name up to the conversion
    std::string conversion;  // the conversion, such as "%02d"
    std::string suffix;      // the rest of the file name
    ImageFormat format = ImageFormat::Png;
    std::string stem;  // the pattern's name without number and extension, or the default

    std::string FramePath(std::size_t index) const;
    // A file beside the frames: the stem with extension, such as "stack.txt".
    std::string SidePath(const std::string& extension) const;
};

// Reads -o for frames frames; stem names them in a folder and names the
// files beside them when the pattern leaves nothing to name them by. A
// UsageError says what is wrong with a pattern.
FrameNaming ReadFrameNaming(const std::string& output, std::size_t frames, const std::string& stem);

// A set of files written all at once or not at all: each is written
// complete beside its target as it comes (holding no open file), and Commit
// places them all, with interrupts held back, so that a failure or a signal
// before it leaves none of them, nor the folder that the set made.
class FrameFileSet {
public:
    FrameFileSet() = default;
    ~FrameFileSet();  // discards what was not committed
    FrameFileSet(const FrameFileSet&) = delete;
    FrameFileSet& operator=(const FrameFileSet&) = delete;

    // Makes folder when it does not exist yet; its parent must. A signal
    // removes it, while it is still empty, until Commit.
    bool MakeFolder(const std::string& folder, std::string& error);
    bool Add(const std::string& path, const std::string& bytes, std::string& error);
    bool AddImage(const std::string& path, const RgbImage& image, ImageFormat format, std::string& error);
    bool Commit(std::string& error);
    void Discard();

private:
    std::vector<std::unique_ptr<SafeFileWriter>> m_files;
    std::string m_madeFolder;                     // empty unless this set made it
    std::size_t m_folderSlot = kNoTemporarySlot;  // its entry in the signal registry
};
