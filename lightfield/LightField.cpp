#include "lightfield/LightField.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lightfield/LightFieldHeader.h"
#include "lightfield/OpenRegularFile.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Records a problem, when someone asked for a report.
void Note(LightFieldLoadReport* report, LightFieldProblem problem, const std::string& message) {
    if (report) {
        report->problem = problem;
        report->message = message;
    }
}

std::string CannotRead(const std::string& path, int cause) {
    return "cannot read " + path + ": " + std::strerror(cause);
}

std::string NoSamples(const std::string& path, const std::string& why) {
    return path + " holds no light field samples: " + why;
}

// Reads wanted bytes, as one fread would, but in steps that count into
// progress and stop early once it is cancelled; gives the bytes read.
std::size_t ReadCounting(std::FILE* file, unsigned char* into, std::size_t wanted, LoadProgress* progress) {
    if (!progress) return std::fread(into, 1, wanted, file);
    constexpr std::size_t kStep = std::size_t(8) << 20;
    std::size_t got = 0;
    while (got < wanted && !progress->Cancelled()) {
        const std::size_t step = std::min(kStep, wanted - got);
        const std::size_t read = std::fread(into + got, 1, step, file);
        got += read;
        progress->done.store(static_cast<std::int64_t>(got), std::memory_order_relaxed);
        if (read != step) break;
    }
    return got;
}

// The bytes from the stream's position to its end, or as many as can be
// when the stream cannot seek. The position stays where it was.
std::size_t BytesLeft(std::FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return SIZE_MAX;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0) return SIZE_MAX;
    return end > here ? static_cast<std::size_t>(end - here) : 0;
}

// The light field, or null when the report names a problem that left it empty.
std::unique_ptr<CLightField> UnlessEmptied(std::unique_ptr<CLightField> lightField,
                                           const LightFieldLoadReport& report) {
    switch (report.problem) {
    case LightFieldProblem::None:
    case LightFieldProblem::ShortSamples: return lightField;
    case LightFieldProblem::CannotRead:
    case LightFieldProblem::ShortHeader:
    case LightFieldProblem::NegativeCount:
    case LightFieldProblem::TooLarge: break;
    }
    return nullptr;
}

}  // namespace

CLightField::CLightField(const std::string& path) { Load(path, nullptr); }

CLightField::CLightField(const std::string& path, LoadProgress& progress) { Load(path, nullptr, &progress); }

CLightField::CLightField(const std::string& path, LoadProgress& progress, LightFieldLoadReport& report) {
    Load(path, &report, &progress);
}

CLightField::CLightField(const std::string& path, LightFieldLoadReport& report) { Load(path, &report); }

CLightField::CLightField(std::FILE* file, const std::string& name, LightFieldLoadReport& report) {
    MakeEmpty();
    Read(file, name, &report, nullptr);
}

CLightField::~CLightField() = default;

LightFieldHeader CLightField::Header() const {
    LightFieldHeader header;
    header.sCount = sCount;
    header.tCount = tCount;
    header.uCount = uCount;
    header.vCount = vCount;
    header.refocusDivisor = refocusDivisor;
    header.refocusNumerator = refocusNumerator;
    header.focusScale = focusScale;
    header.apertureScale = apertureScale;
    header.sShiftDivisor = sShiftDivisor;
    header.tShiftDivisor = tShiftDivisor;
    return header;
}

CLightField::CLightField(const LightFieldHeader& header, const Rgb8* samples, std::size_t count) {
    MakeEmpty();
    if (CheckLightFieldCounts(header) != LightFieldCountsCheck::Valid) return;
    const std::int32_t expected = LightFieldSampleCount(header);
    if (count != static_cast<std::size_t>(expected)) return;
    SampleArray array = AllocateSamples(count, count * sizeof(Rgb8));
    if (count > 0) std::memcpy(array.get(), samples, count * sizeof(Rgb8));
    Assign(header, std::move(array));
}

void CLightField::Assign(const LightFieldHeader& h, SampleArray array) {
    sCount = h.sCount;
    tCount = h.tCount;
    uCount = h.uCount;
    vCount = h.vCount;
    refocusDivisor = h.refocusDivisor;
    refocusNumerator = h.refocusNumerator;
    focusScale = h.focusScale;
    apertureScale = h.apertureScale;
    sShiftDivisor = h.sShiftDivisor;
    tShiftDivisor = h.tShiftDivisor;
    sampleCount = array ? LightFieldSampleCount(h) : 0;
    samples = std::move(array);
}

void CLightField::MakeEmpty() { Assign(LightFieldHeader(), nullptr); }

void CLightField::Load(const std::string& path, LightFieldLoadReport* report, LoadProgress* progress) {
    MakeEmpty();

    // Open; the file closes on every way out, the allocation failure included.
    if (path.empty()) return Note(report, LightFieldProblem::CannotRead, "no light field file given (an empty path)");
    // Only files: reading a FIFO would wait for a writer for ever, and a
    // device may never end.
    std::string why;
    FilePtr file(OpenRegularStream(path, why));
    if (!file) return Note(report, LightFieldProblem::CannotRead, "cannot read " + path + ": " + why);
    Read(file.get(), path, report, progress);
}

void CLightField::Read(std::FILE* file, const std::string& path, LightFieldLoadReport* report, LoadProgress* progress) {
    Note(report, LightFieldProblem::None, std::string());

    // Header.
    unsigned char bytes[kLightFieldHeaderSize];
    const std::size_t headerRead = std::fread(bytes, 1, sizeof bytes, file);
    if (headerRead != sizeof bytes) {
        if (std::ferror(file))  // a folder opens, but does not read
            return Note(report, LightFieldProblem::CannotRead, CannotRead(path, errno));
        return Note(report, LightFieldProblem::ShortHeader,
                    NoSamples(path, "it is " + std::to_string(headerRead) + " bytes long, shorter than the " +
                                        std::to_string(kLightFieldHeaderSize) + "-byte header"));
    }
    const LightFieldHeader h = DecodeLightFieldHeader(bytes);

    // Counts: none negative, and every byte offset of a sample fits an int32.
    switch (CheckLightFieldCounts(h)) {
    case LightFieldCountsCheck::Valid: break;
    case LightFieldCountsCheck::Negative:
        return Note(report, LightFieldProblem::NegativeCount, NoSamples(path, DescribeLightFieldCountsProblem(h)));
    case LightFieldCountsCheck::TooLarge:
        return Note(report, LightFieldProblem::TooLarge, NoSamples(path, DescribeLightFieldCountsProblem(h)));
    }
    const std::int32_t count = LightFieldSampleCount(h);

    // Samples. Fresh memory gives zero (black) samples wherever the file ends
    // early; the allocator hears how much the file will fill, so that the
    // rest costs nothing until it is read.
    const std::size_t wanted = sizeof(Rgb8) * static_cast<std::size_t>(count);
    SampleArray array = AllocateSamples(static_cast<std::size_t>(count), std::min(wanted, BytesLeft(file)));
    // One request (in steps, when someone counts), counted in bytes so that a
    // sample cut short by the end of the file keeps the bytes it has. Only the
    // report looks at the count.
    if (progress) progress->total.store(static_cast<std::int64_t>(wanted), std::memory_order_relaxed);
    const std::size_t got =
        count > 0 ? ReadCounting(file, reinterpret_cast<unsigned char*>(array.get()), wanted, progress) : 0;
    if (progress && progress->Cancelled()) return;  // the samples go with array
    if (report && got != wanted) {
        const std::string cause = std::ferror(file) ? std::string(": ") + std::strerror(errno) : std::string();
        Note(report, LightFieldProblem::ShortSamples,
             path + " ends inside its samples" + cause + ": it holds " + std::to_string(got) + " of the " +
                 std::to_string(wanted) + " sample bytes its counts call for; the rest are black");
    }

    Assign(h, std::move(array));
}

std::unique_ptr<CLightField> TryLoadLightField(const std::string& path, LightFieldLoadReport& report) {
    std::unique_ptr<CLightField> lightField(new CLightField(path, report));
    return UnlessEmptied(std::move(lightField), report);
}

std::unique_ptr<CLightField> TryReadLightField(std::FILE* file, const std::string& name, LightFieldLoadReport& report) {
    std::unique_ptr<CLightField> lightField(new CLightField(file, name, report));
    return UnlessEmptied(std::move(lightField), report);
}
