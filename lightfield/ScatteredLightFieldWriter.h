#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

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
//         or, from a buffer of its own: if (!writer.HandSamplesAt(first, pieceVector, error)) ...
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

    // Hands the samples of piece, at sample index first of the file order,
    // over to be written, and gives piece back as a buffer to fill next (one
    // written before, or empty). The file system takes one write to a file
    // at a time, and threads that wait for it there spin: the pieces handed
    // over queue, and the one thread that finds none being written writes
    // them in turn, while the others go on making theirs. Safe on several
    // threads at once for pieces apart; waits while many bytes are queued.
    // A failure, of this piece's place or of a piece handed before, says so
    // in error; out of memory for a piece's write, this throws it.
    // Commit and Discard need all hands done.
    bool HandSamplesAt(std::size_t first, std::vector<Rgb8>& piece, std::string& error);

    // Completes the file with header, whose counts must make the sample count
    // given to Open: writes header, and for a target that took no pieces the
    // samples too (all of them, in file order); else every sample must have
    // come through WriteSamplesAt. The target holds the new file only once
    // this succeeds, once every piece handed over is written; a piece that
    // failed there fails the file with its words. Not while a
    // WriteSamplesAt or HandSamplesAt runs.
    bool Commit(const LightFieldHeader& header, const Rgb8* samples, std::string& error);

    // Abandons the file: the temporary file goes and the target stays as it
    // was. A direct target keeps what was already written to it.
    void Discard();

private:
    bool Refuse(const std::string& why, std::string& error);
    // Whether first and count lie within the file; else says so in error.
    bool Fits(std::size_t first, std::size_t count, std::string& error);
    // Writes the queue's pieces in turn until it is empty, taking lock (held
    // on entry and exit) off while each is written.
    void WriteQueue(std::unique_lock<std::mutex>& lock);
    // Says in error how a handed piece failed, or throws std::bad_alloc.
    bool HandedFailure(std::string& error) const;
    // Forgets the pieces handed over and their buffers.
    void DropHanded();

    struct Piece {
        std::size_t first = 0;
        std::vector<Rgb8> samples;
    };

    std::string m_path;  // the target as given, for messages
    SafeFileWriter m_file;
    bool m_pieces = false;                  // the target takes pieces at any offset
    std::size_t m_expected = 0;             // samples, as Open was told
    std::atomic<std::size_t> m_written{0};  // samples written at their places
    std::atomic<bool> m_failed{false};      // a piece could not be written

    // The pieces handed over, guarded by m_mutex.
    bool m_writing = false;                  // a thread is writing the queue
    std::deque<Piece> m_queue;               // handed over, to write in turn
    std::size_t m_queuedBytes = 0;           // of m_queue
    std::vector<std::vector<Rgb8>> m_spare;  // written, for the next pieces
    bool m_handedFailed = false;             // a piece handed over could not be written
    bool m_handedOutOfMemory = false;        // for want of memory
    std::string m_handedError;               // else in the system's words
    std::mutex m_mutex;
    std::condition_variable m_changed;  // a piece was written, or the writing failed
};
