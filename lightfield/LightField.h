#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "lightfield/LightFieldHeader.h"
#include "lightfield/LoadProgress.h"
#include "lightfield/Rgb8.h"
#include "lightfield/SampleMemory.h"

// What a load found wrong with a light field file.
enum class LightFieldProblem {
    None,           // loaded as its header says
    CannotRead,     // no path, or the file cannot be opened or read: empty
    ShortHeader,    // shorter than the 40-byte header: empty
    NegativeCount,  // a count below zero: empty
    TooLarge,       // more than kMaxLightFieldSampleBytes sample bytes: empty
    ShortSamples,   // loaded, but the file ends inside its samples: the rest are zero
};

struct LightFieldLoadReport {
    LightFieldProblem problem = LightFieldProblem::None;
    std::string message;  // the problem in words, naming the path; empty for None
};

// A loaded four-dimensional light field: the header values and every colour
// sample in one contiguous array, in file order (s fastest, v slowest).
//
// It is immutable once constructed, so any number of threads may look it up
// at once. A file that cannot be read gives an empty light field (all fields
// zero, no samples), on which every lookup misses.
//
// Sections: loading (LightField.cpp), sample lookup and interpolation
// (LightFieldLookup.cpp), aperture rays (LightFieldRay.cpp).
class CLightField {
public:
    // Loads the file at path. Only running out of memory for the samples
    // leaves the constructor (as std::bad_alloc); every other failure gives
    // an empty light field.
    explicit CLightField(const std::string& path);
    // Loads as above, counting the sample bytes read in progress (total is
    // set once the header is read). A load stopped by progress.cancel gives
    // an empty light field, its samples already released.
    CLightField(const std::string& path, LoadProgress& progress);
    // The same, saying in report what was wrong with the file.
    CLightField(const std::string& path, LoadProgress& progress, LightFieldLoadReport& report);
    // A light field made in memory (an import): the header and its samples
    // in file order, copied. Counts the loader would refuse, or a sample count
    // that does not match them, give an empty light field; running out of
    // memory throws std::bad_alloc, as loading does.
    CLightField(const LightFieldHeader& header, const Rgb8* samples, std::size_t count);
    virtual ~CLightField();

    CLightField(const CLightField&) = delete;
    CLightField& operator=(const CLightField&) = delete;

    // The counts and floats as a file's header holds them.
    LightFieldHeader Header() const;

    // Sample lookup by integer indices, with a bounds test. False (out
    // unchanged) when any index lies outside its axis.
    bool GetSample(std::int32_t s, std::int32_t t, std::int32_t u, std::int32_t v, Rgb8& out) const;

    // Blends four colours with the weights a (of the lower first index) and b
    // (of the lower second index). Corners: (lower, lower), (lower, upper),
    // (upper, lower), (upper, upper). Channels are truncated toward zero.
    static void Bilerp(const Rgb8 (&corners)[4], float a, float b, Rgb8& out);

    // Lookup by continuous coordinates normalised to [0, 1]; t and v are
    // reversed. With interpolation non-zero, a quadrilinear blend of the 16
    // corners of the grid cell, else the cell's lower corner. False on a miss.
    bool Interpolate(float s, float t, float u, float v, int interpolation, Rgb8& out) const;

    // Maps two uniforms (distance, angle) to a point on the disc of radius.
    static void SampleDisk(const float (&uniforms)[2], float radius, float& du, float& dv);

    // The colour one pixel sees from camera position (u, v), an offset from
    // the centre of the camera plane: a pinhole ray, or with depthOfField
    // non-zero a ray through a random point of the focused aperture.
    bool TraceRay(float s, float t, float u, float v, float aperture, float focus, int interpolation, int depthOfField,
                  Rgb8& out) const;

    // Header fields, as read.
    std::int32_t sCount = 0;
    std::int32_t tCount = 0;
    std::int32_t uCount = 0;
    std::int32_t vCount = 0;
    float refocusDivisor = 0.0f;
    float refocusNumerator = 0.0f;
    float focusScale = 0.0f;
    float apertureScale = 0.0f;
    float sShiftDivisor = 0.0f;
    float tShiftDivisor = 0.0f;

    std::int32_t sampleCount = 0;  // product of the four counts

    SampleArray samples;  // sampleCount samples; none when empty

private:
    friend std::unique_ptr<CLightField> TryLoadLightField(const std::string& path, LightFieldLoadReport& report);
    friend std::unique_ptr<CLightField> TryReadLightField(std::FILE* file, const std::string& name,
                                                          LightFieldLoadReport& report);

    CLightField(const std::string& path, LightFieldLoadReport& report);
    CLightField(std::FILE* file, const std::string& name, LightFieldLoadReport& report);

    // Loads path; with a report, also says what was wrong with the file;
    // with progress, counts and may stop.
    void Load(const std::string& path, LightFieldLoadReport* report, LoadProgress* progress = nullptr);
    // Reads the header and samples from an open file, as Load does once it
    // has opened path; path names the file in messages.
    void Read(std::FILE* file, const std::string& path, LightFieldLoadReport* report, LoadProgress* progress);
    // Takes the header's fields and the samples (null for none).
    void Assign(const LightFieldHeader& header, SampleArray array);
    void MakeEmpty();
};

// Loads path exactly as CLightField(path) does, for callers that say why a
// file gave no samples. Null when the load gave an empty light field for a
// problem of the file (CannotRead, ShortHeader, NegativeCount, TooLarge);
// otherwise the light field, with ShortSamples in report when the file ended
// inside its samples. Running out of memory throws std::bad_alloc, as there.
std::unique_ptr<CLightField> TryLoadLightField(const std::string& path, LightFieldLoadReport& report);

// Reads a light field from file, a stream open for reading at the first byte
// of the header, as TryLoadLightField reads the file it opens (it reads
// through this function): the same light field or null, the same report.
// name stands for the file in the messages. The stream stays open.
std::unique_ptr<CLightField> TryReadLightField(std::FILE* file, const std::string& name, LightFieldLoadReport& report);
