#include "lightfield/LightField.h"

#include <cstdio>
#include <new>

#include "lightfield/LightFieldHeader.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

CLightField::CLightField(const std::string& path)
{
    Load(path);
}

CLightField::~CLightField() = default;

void CLightField::MakeEmpty()
{
    const LightFieldHeader zero;
    sCount = zero.sCount;
    tCount = zero.tCount;
    uCount = zero.uCount;
    vCount = zero.vCount;
    refocusDivisor = zero.refocusDivisor;
    refocusNumerator = zero.refocusNumerator;
    focusScale = zero.focusScale;
    apertureScale = zero.apertureScale;
    sShiftDivisor = zero.sShiftDivisor;
    tShiftDivisor = zero.tShiftDivisor;
    sampleCount = 0;
    samples.reset();
}

void CLightField::Load(const std::string& path)
{
    MakeEmpty();

    // Open; the file closes on every way out, the allocation failure included.
    if (path.empty())
        return;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return;

    // Header.
    unsigned char bytes[kLightFieldHeaderSize];
    if (std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes)
        return;
    const LightFieldHeader h = DecodeLightFieldHeader(bytes);

    // Counts: none negative, and every byte offset of a sample fits an int32.
    if (CheckLightFieldCounts(h) != LightFieldCountsCheck::Valid)
        return;
    const std::int32_t count = LightFieldSampleCount(h);

    // Samples. calloc gives zero (black) samples wherever the file ends early,
    // and leaves untouched pages to the system until they are read into.
    std::unique_ptr<Rgb8[], FreeDeleter> array(
        static_cast<Rgb8*>(std::calloc(count > 0 ? static_cast<std::size_t>(count) : 1, sizeof(Rgb8))));
    if (!array)
        throw std::bad_alloc();
    // One request, counted in bytes so that a sample cut short by the end of
    // the file keeps the bytes it has.
    if (count > 0)
        std::fread(array.get(), 1, sizeof(Rgb8) * static_cast<std::size_t>(count), file.get());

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
    sampleCount = count;
    samples = std::move(array);
}
