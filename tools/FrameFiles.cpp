/*
 * Names the frame files of an export and writes them all or nothing. ReadFrameNaming turns the
 * output argument into a FrameNaming: either a folder with generated names, or a printf pattern
 * holding one integer conversion. FramePath and SidePath then fill that naming in. FrameFileSet
 * keeps one SafeFileWriter per file, plus any folder it made. Commit places every file while
 * interrupts are held; until then, Discard (also run by the destructor) drops the temporary files
 * and removes the made folder.
 */
#include "FrameFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "ToolArguments.h"

namespace {

// The end of a printf conversion that starts at text[at] ('%'): flags,
// width and precision in digits, then an integer conversion letter. npos
// when it is anything else: a '*', a length, a '%%', a string, a float.
std::size_t IntegerConversionEnd(const std::string& text, std::size_t at) {
    // "%02d" and "%-3x" are accepted and end just after the letter. "%ld", "%*d", "%%", "%s", "%f"
    // and "%123d" give npos. The width and the precision are each limited to two digits.
    std::size_t i = at + 1;
    while (i < text.size() && std::strchr("-+ #0", text[i]) != nullptr) ++i;
    for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (++digits > 2) return std::string::npos;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (++digits > 2) return std::string::npos;
    }
    if (i < text.size() && std::strchr("diuxXo", text[i]) != nullptr) return i + 1;
    return std::string::npos;
}

std::string WithoutTrailingSeparators(std::string text) {
    while (!text.empty() && std::strchr("_-. ", text.back()) != nullptr) text.pop_back();
    return text;
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string FrameNaming::FramePath(std::size_t index) const {
    char number[64];
    // The conversion is one integer conversion, checked by ReadFrameNaming.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(number, sizeof number, conversion.c_str(), int(index));
#pragma GCC diagnostic pop
    return place + prefix + number + suffix;
}

std::string FrameNaming::SidePath(const std::string& extension) const { return place + stem + extension; }

FrameNaming ReadFrameNaming(const std::string& output, std::size_t frames, const std::string& stem) {
    FrameNaming naming;
    naming.stem = stem;
    const std::size_t percent = output.find('%');
    const std::optional<ImageFormat> format = ImageFormatOf(output);
    if (percent == std::string::npos) {
        if (format)
            throw UsageError("the output '" + output + "' has no frame number: give a pattern such as " + stem +
                             "_%02d.png, or a folder");
        // A folder: frames STEM_00.png on, as many digits as the last needs.
        naming.folder = output;
        // place must end in '/' because FramePath and SidePath append names to it directly.
        naming.place = output.back() == '/' ? output : output + "/";
        naming.isFolder = true;
        naming.prefix = stem + "_";
        // The width is set by the last index, with a minimum of two digits. For example, 150
        // frames end at 149 and give "%03d", while 10 frames end at 9 and give "%02d".
        const std::size_t digits = std::max<std::size_t>(2, std::to_string(frames == 0 ? 0 : frames - 1).size());
        naming.conversion = "%0" + std::to_string(digits) + "d";
        naming.suffix = ".png";
        return naming;
    }

    // A pattern: one integer conversion in the file name, nothing else for printf.
    const std::size_t slash = output.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // A '%' before the last '/' would put the number in a folder's name.
    if (percent < nameAt)
        throw UsageError("the output pattern '" + output +
                         "' has its frame number in a folder's name: " + "put it in the file name");
    const std::size_t end = IntegerConversionEnd(output, percent);
    // Exactly one '%' is allowed, and it must start a valid integer conversion.
    if (end == std::string::npos || output.find('%', end) != std::string::npos)
        throw UsageError("the output pattern '" + output + "' must hold exactly one integer conversion, such as " +
                         "%02d, and no other '%'");
    if (!format) throw UsageError("the output pattern must end in .png or .ppm, not '" + output + "'");
    naming.place = output.substr(0, nameAt);
    // A name with no slash gives "."; "/x_%d.png" gives "/"; "out/x_%d.png" gives "out".
    naming.folder = nameAt == 0 ? "." : nameAt == 1 ? "/" : output.substr(0, nameAt - 1);
    naming.prefix = output.substr(nameAt, percent - nameAt);
    naming.conversion = output.substr(percent, end - percent);
    naming.suffix = output.substr(end);
    naming.format = *format;
    const std::string named = WithoutTrailingSeparators(naming.prefix);
    // A prefix made only of separators keeps the stem given by the caller.
    if (!named.empty()) naming.stem = named;
    return naming;
}

FrameFileSet::~FrameFileSet() { Discard(); }

bool FrameFileSet::MakeFolder(const std::string& folder, std::string& error) {
    // A folder that already exists is used as it is and is never removed by this set.
    if (Exists(folder)) return true;
    // The slot is reserved before mkdir. Creating the folder and arming its removal both happen
    // while interrupts are held, so no signal can fall between them. errno is read immediately
    // after mkdir, before anything can change it.
    const std::size_t slot = ReserveTemporaryFolder(folder.c_str());
    int made = 0, cause = 0;
    {
        const InterruptsHeld held;
        made = ::mkdir(folder.c_str(), 0777);
        cause = errno;
        if (made == 0) ArmTemporaryFile(slot);
    }
    if (made != 0) {
        UnregisterTemporaryFile(slot);
        error = "cannot make the folder " + folder + ": " + std::strerror(cause);
        return false;
    }
    m_madeFolder = folder;
    m_folderSlot = slot;
    return true;
}

bool FrameFileSet::Add(const std::string& path, const std::string& bytes, std::string& error) {
    // The writer is stored before it opens, so a file that fails partway is still owned by the set
    // and discarded with it.
    m_files.push_back(std::make_unique<SafeFileWriter>());
    SafeFileWriter& file = *m_files.back();
    return file.Open(path, error) && file.Write(bytes.data(), bytes.size(), error) && file.Finish(error);
}

bool FrameFileSet::AddImage(const std::string& path, const RgbImage& image, ImageFormat format, std::string& error) {
    std::string bytes;
    // On an encoding failure, error is prefixed with the path.
    if (!EncodeImage(image, format, bytes, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return Add(path, bytes, error);
}

bool FrameFileSet::Commit(std::string& error) {
    // A signal now would leave some files placed and others not: it waits
    // until every one is.
    const InterruptsHeld held;
    // The loop returns at the first file that fails to commit. Writers not yet committed stay in
    // m_files for Discard.
    for (const std::unique_ptr<SafeFileWriter>& file : m_files)
        if (!file->Commit(error)) return false;
    m_files.clear();
    // Once every file is placed, the made folder is no longer temporary, so its slot is released
    // and Discard will leave it.
    UnregisterTemporaryFile(m_folderSlot);
    m_folderSlot = kNoTemporarySlot;
    m_madeFolder.clear();
    return true;
}

void FrameFileSet::Discard() {
    m_files.clear();  // removes every temporary file
    // rmdir is called only after the writers have removed their files. It removes the folder only
    // if it is empty.
    if (!m_madeFolder.empty()) ::rmdir(m_madeFolder.c_str());
    UnregisterTemporaryFile(m_folderSlot);
    m_folderSlot = kNoTemporarySlot;
    m_madeFolder.clear();
}
