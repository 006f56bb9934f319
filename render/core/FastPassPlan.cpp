// The render thread's part of a fast pass: the aperture draws' start, or the
// pinhole tables. Scalar code with the straightforward code's arithmetic.

#include <new>

#include "lightfield/ApertureRandom.h"
#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "render/core/ApertureTable.h"
#include "render/core/FastPass.h"

namespace {

// This returns null instead of throwing when memory runs out, which lets FastPassStorage stay
// empty rather than fail.
template <typename T>
std::unique_ptr<T[]> Allocate(std::size_t n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// The lookup is split so that a pixel's lower-corner index is columnIndex[j] + rowIndex[i].
// Columns carry the s cell, and rows carry the t cell plus the fixed camera's u and v offsets.
void FillPinholeTables(const LookupGrid& grid, float u, float v, std::int32_t width, std::int32_t height,
                       const float* columnS, std::int32_t* columnIndex, double* columnWeight, std::int32_t* rowIndex,
                       double* rowWeight, PinholeTables& tables) {
    // The camera, with no aperture offset: (0 + u) + 0.5 as the ray forms it.
    const auto uCamera = static_cast<float>((static_cast<double>(0.0f) + static_cast<double>(u)) + 0.5);
    // The aperture offset is 0 here, kept in the expression so the rounding matches an aperture
    // ray exactly.
    const auto vCamera = static_cast<float>((static_cast<double>(0.0f) + static_cast<double>(v)) + 0.5);
    std::int32_t uLo = 0, vLo = 0;
    // v is turned round as 1 - v before the lookup, like t below. If either camera axis misses,
    // every row misses.
    const bool camera = FindAxisCell(grid, 2, uCamera, uLo, tables.wu) &&
                        FindAxisCell(grid, 3, 1.0 - static_cast<double>(vCamera), vLo, tables.wv);
    // One camera is read only when interpolating with both weights exactly 1, because then the
    // upper camera neighbours weigh 0. Without interpolation the count stays 4.
    tables.cameras = grid.interpolate && tables.wu == 1.0 && tables.wv == 1.0 ? 1 : 4;

    for (std::int32_t j = 0; j < width; ++j) {
        std::int32_t sLo = 0;
        // The weight is zeroed first because FindAxisCell leaves it untouched on a miss, so missed
        // columns still hold a defined value.
        columnWeight[j] = 0.0;
        columnIndex[j] = FindAxisCell(grid, 0, columnS[j], sLo, columnWeight[j]) ? sLo : -1;
    }
    const double rows = height;
    for (std::int32_t i = 0; i < height; ++i) {
        const auto t = static_cast<float>(i / rows);
        std::int32_t tLo = 0;
        rowWeight[i] = 0.0;
        const bool hit = FindAxisCell(grid, 1, 1.0 - static_cast<double>(t), tLo, rowWeight[i]) && camera;
        // Worked example: with sCount 10, tCount 8 and uCount 4, the steps are 1, 10 and 80 on the
        // s, t and u axes. Then tLo 2, uLo 1 and vLo 0 give 10 x 2 + 80 x 1 = 100.
        rowIndex[i] = hit ? grid.step[1] * tLo + grid.step[2] * uLo + grid.step[3] * vLo : -1;
    }
    tables.columnIndex = columnIndex;
    tables.columnWeight = columnWeight;
    tables.rowIndex = rowIndex;
    tables.rowWeight = rowWeight;
}

}  // namespace

// For a size of zero or less every pointer stays null. Row weights are allocated last, and only if
// the other four succeeded, so IsEmpty can check that one pointer for all five.
FastPassStorage::FastPassStorage(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    m_pColumnS = Allocate<float>(w);
    m_pColumnIndex = Allocate<std::int32_t>(w);
    m_pColumnWeight = Allocate<double>(w);
    m_pRowIndex = Allocate<std::int32_t>(h);
    if (m_pColumnS && m_pColumnIndex && m_pColumnWeight && m_pRowIndex) m_pRowWeight = Allocate<double>(h);
}

FastPassJob PlanFastPass(const CLightField& lightField, const ViewSettings& settings, const PassBuffers& buffers,
                         FastPassStorage& storage) {
    FastPassJob job;
    job.grid = MakeLookupGrid(lightField, settings.interpolationEnabled != 0);
    job.buffers = buffers;
    job.aperture = settings.depthOfFieldEnabled != 0;

    // Per-pass ray parameters, as the reference pass forms them.
    const float u = -settings.translateX;
    const float v = settings.translateY;
    const float aperture = settings.depthOfField * lightField.apertureScale;
    const float focus = FocusArgument(settings.focalDistance, lightField.focusScale);

    // s of each column.
    const double width = buffers.width;
    // Each column's s is j / width in double, narrowed to float. For example, column 320 of 640
    // gives 0.5.
    for (std::int32_t j = 0; j < buffers.width; ++j) storage.m_pColumnS[j] = static_cast<float>(j / width);
    job.columnS = storage.m_pColumnS.get();

    // A pinhole pass returns before touching ApertureRandom, so it leaves the generator's state
    // unchanged.
    if (!job.aperture) {
        FillPinholeTables(job.grid, u, v, buffers.width, buffers.height, job.columnS, storage.m_pColumnIndex.get(),
                          storage.m_pColumnWeight.get(), storage.m_pRowIndex.get(), storage.m_pRowWeight.get(),
                          job.pinhole);
        return job;
    }

    // Two draws per pixel, in pixel order: distance, then angle. The workers
    // draw them from this state; the generator moves on as if drawn here.
    const std::uint64_t pixels = std::uint64_t(buffers.width) * std::uint64_t(buffers.height);
    // The state is noted and then the generator skips every draw of the pass. For example, 640 x
    // 480 skips 614400 draws, so later draws on the render thread never reuse the workers' draws.
    job.drawState = ApertureRandom::State();
    ApertureRandom::Skip(2 * pixels);
    job.table = &TheApertureTable();

    const double apertureScale = lightField.apertureScale;
    // The radius is rounded to float before being stored as a double, to match the float radius of
    // the straightforward code.
    job.ray.radius = static_cast<float>((apertureScale / static_cast<double>(aperture)) * 0.5);
    job.ray.gain = RefocusGain(lightField.refocusNumerator, lightField.refocusDivisor, lightField.apertureScale, focus);
    job.ray.sDivisor = lightField.sShiftDivisor;
    job.ray.tDivisor = lightField.tShiftDivisor;
    job.ray.u = u;
    job.ray.v = v;
    return job;
}
