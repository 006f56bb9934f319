#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lightfield/LightFieldHeader.h"
#include "lightfield/Rgb8.h"
#include "lightfield/SafeFileWriter.h"

// Writes a light field file whose samples are made piece by piece, in any
// order and on several threads, each piece at its place as soon as it is
// final; the header, which may depend on all of them, goes in last. So a
// program that makes the samples need not write the whole file after it.
// The guarantees are SafeFileWriter's: a regular target holds the new file
// only once Commit succeeds, and every failure leaves nothing behind.
//
//     ScatteredLightFieldWriter writer;
//     if (!writer.Open(path, sampleCount, error)) ...
//     on any thread, for each piece: if (!writer.WriteSamplesAt(first, piece, count, error)) ...
//     if (!writer.Commit(header, samples, error)) ...
//
// A target that takes bytes only in order (a FIFO, a device) takes no
// pieces: WriteSamplesAt then does nothing, and Commit writes the whole file
// from the samples it is given.
class ScatteredLightFieldWriter {
public:
    ScatteredLightFieldWriter() = default;
    ~ScatteredLightFieldWriter();  // discards the temporary file unless committed

    ScatteredLightFieldWriter(const ScatteredLightFieldWriter&) = delete;
    ScatteredLightFieldWriter& operator=(const ScatteredLightFieldWriter&) = delete;

    // Starts a file at path for sampleCount samples. Refuses more than
    // kMaxLightFieldSampleBytes sample bytes.
    bool Open(const std::string& path, std::size_t sampleCount, std::string& error);

    // Whether the open target takes pieces at their places: false for a
    // FIFO or a device, which needs the whole samples at Commit.
    bool TakesPieces() const { return m_pieces; }

    // Writes count samples at sample index first of the file order, when the
    // target takes pieces. Safe on several threads at once for pieces apart;
    // each sample goes in once. A failure (a full disk) says so in error and
    // keeps the file until Commit refuses it or Discard drops it, as other
    // threads may still be writing.
    bool WriteSamplesAt(std::size_t first, const Rgb8* samples, std::size_t count, std::string& error);

    // Completes the file with header, whose counts must make the sample count
    // given to Open: writes header, and for a target that took no pieces the
    // samples too (all of them, in file order); else every sample must have
    // come through WriteSamplesAt. The target holds the new file only once
    // this succeeds. Not while a WriteSamplesAt runs.
    bool Commit(const LightFieldHeader& header, const Rgb8* samples, std::string& error);

    // Abandons the file: the temporary file goes and the target stays as it
    // was. A direct target keeps what was already written to it.
    void Discard();

private:
    bool Refuse(const std::string& why, std::string& error);

    std::string m_path;  // the target as given, for messages
    SafeFileWriter m_file;
    bool m_pieces = false;                  // the target takes pieces at any offset
    std::size_t m_expected = 0;             // samples, as Open was told
    std::atomic<std::size_t> m_written{0};  // samples written at their places
    std::atomic<bool> m_failed{false};      // a piece could not be written
};
