/*
 * Places light field samples in a SafeFileWriter's file at kLightFieldHeaderSize plus sizeof(Rgb8)
 * times their index. WriteSamplesAt writes them at once on the calling thread. HandSamplesAt
 * queues them under m_mutex, and whichever handing thread finds no writer active writes the queue
 * in turn. m_written counts placed samples; m_failed and m_handedFailed record failures. Commit
 * checks the header's counts against Open's, writes the header at offset 0 last and renames. A
 * target that cannot take pieces gets header and samples in order at Commit.
 */
#include "lightfield/ScatteredLightFieldWriter.h"

#include <exception>
#include <new>
#include <utility>

namespace {

// Bytes handed over and not written yet past which HandSamplesAt waits: a
// few large views, enough to keep the thread writing busy.
constexpr std::size_t kMaxQueuedBytes = std::size_t(32) << 20;

}  // namespace

ScatteredLightFieldWriter::~ScatteredLightFieldWriter() { Discard(); }

bool ScatteredLightFieldWriter::Open(const std::string& path, std::size_t sampleCount, std::string& error) {
    Discard();
    m_path = path;
    m_written = 0;
    m_failed = false;
    m_handedFailed = false;
    m_handedOutOfMemory = false;
    m_handedError.clear();
    // Dividing the limit, rather than multiplying the count, keeps this check from overflowing.
    if (sampleCount > std::size_t(kMaxLightFieldSampleBytes / 3))
        return Refuse(std::to_string(sampleCount) + " samples make more than " +
                          std::to_string(kMaxLightFieldSampleBytes) + " sample bytes",
                      error);
    m_expected = sampleCount;
    if (!m_file.Open(path, error)) return false;
    // Decides for the whole file whether pieces are placed now or everything waits for Commit.
    m_pieces = m_file.CanWriteAt();
    return true;
}

bool ScatteredLightFieldWriter::WriteSamplesAt(std::size_t first, const Rgb8* samples, std::size_t count,
                                               std::string& error) {
    // A direct target skips even the bounds check; Commit writes all samples from its own array.
    if (!m_pieces) return true;  // Commit writes them all
    if (!Fits(first, count, error)) return false;
    // For example, first = 10 lands at kLightFieldHeaderSize + 10 * sizeof(Rgb8).
    const auto offset = std::int64_t(kLightFieldHeaderSize + sizeof(Rgb8) * first);
    const auto bytes = std::int64_t(sizeof(Rgb8) * count);
    if (!m_file.WriteAt(samples, std::size_t(bytes), offset, error)) {
        m_failed = true;
        return false;
    }
    m_file.StartWriteback(offset, bytes);
    m_written += count;
    return true;
}

bool ScatteredLightFieldWriter::HandSamplesAt(std::size_t first, std::vector<Rgb8>& piece, std::string& error) {
    if (!m_pieces) return true;  // Commit writes them all
    if (!Fits(first, piece.size(), error)) return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::size_t bytes = sizeof(Rgb8) * piece.size();
    // An empty queue always admits a piece, even one larger than kMaxQueuedBytes, so no hand waits
    // forever. With 20 MiB queued, a 16 MiB piece waits, because 36 MiB is past 32 MiB.
    m_changed.wait(lock,
                   [&] { return m_queuedBytes == 0 || m_queuedBytes + bytes <= kMaxQueuedBytes || m_handedFailed; });
    if (m_handedFailed) return HandedFailure(error);
    m_queue.push_back(Piece{first, std::move(piece)});
    m_queuedBytes += bytes;
    // The moved-from vector is reset so the caller gets either an empty buffer or a written spare.
    piece = std::vector<Rgb8>();
    if (!m_spare.empty()) {
        piece = std::move(m_spare.back());
        m_spare.pop_back();
    }
    // The active writer loops until the queue is empty, so it is certain to take this piece.
    if (m_writing) return true;  // the thread writing takes it in turn

    // This thread writes the queue until it is empty, its own piece and those
    // the others hand over meanwhile.
    m_writing = true;
    try {
        WriteQueue(lock);
    } catch (...) {
        // Out of memory: the file is lost, and every hand after this says so.
        if (!lock.owns_lock()) lock.lock();
        m_writing = false;
        m_handedFailed = true;
        m_handedOutOfMemory = true;
        m_changed.notify_all();
        throw;
    }
    m_writing = false;
    m_changed.notify_all();
    // Reports a failure of any queued piece, including other threads' pieces, not only this one.
    return !m_handedFailed || HandedFailure(error);
}

void ScatteredLightFieldWriter::WriteQueue(std::unique_lock<std::mutex>& lock) {
    while (!m_queue.empty()) {
        Piece piece = std::move(m_queue.front());
        m_queue.pop_front();
        // Read under the lock, so every piece after a failure is skipped rather than written.
        const bool failed = m_handedFailed;
        lock.unlock();

        // Once a piece failed, the file is lost: the rest need not go in.
        std::string error;
        const auto offset = std::int64_t(kLightFieldHeaderSize + sizeof(Rgb8) * piece.first);
        const auto bytes = std::int64_t(sizeof(Rgb8) * piece.samples.size());
        const bool written = !failed && m_file.WriteAt(piece.samples.data(), std::size_t(bytes), offset, error);
        if (written) {
            m_file.StartWriteback(offset, bytes);
            m_written += piece.samples.size();
        }

        lock.lock();
        if (!failed && !written) {
            m_handedFailed = true;
            // The swap moves the system's words in while the lock is held.
            std::swap(m_handedError, error);
        }
        m_queuedBytes -= std::size_t(bytes);
        try {
            // Keeping a spare is optional: if there is no memory for it, the buffer is simply
            // freed.
            m_spare.push_back(std::move(piece.samples));
        } catch (const std::bad_alloc&) {
        }
        m_changed.notify_all();
    }
}

bool ScatteredLightFieldWriter::HandedFailure(std::string& error) const {
    // Once memory ran out, every later hand and Commit throws again rather than report a message.
    if (m_handedOutOfMemory) throw std::bad_alloc();
    error = m_handedError;
    return false;
}

void ScatteredLightFieldWriter::DropHanded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_queuedBytes = 0;
    m_spare.clear();
}

bool ScatteredLightFieldWriter::Commit(const LightFieldHeader& header, const Rgb8* samples, std::string& error) {
    // Commit requires every hand to be done, so any queue left is only stale buffers.
    DropHanded();
    if (!m_file.IsOpen()) return Refuse("no file is open", error);
    if (m_handedFailed) {
        error = m_handedOutOfMemory ? "not enough memory to write " + m_path : m_handedError;
        Discard();
        return false;
    }
    if (CheckLightFieldCounts(header) != LightFieldCountsCheck::Valid)
        return Refuse(DescribeLightFieldCountsProblem(header), error);
    if (std::size_t(LightFieldSampleCount(header)) != m_expected)
        return Refuse("the header's counts make " + std::to_string(LightFieldSampleCount(header)) +
                          " samples, not the " + std::to_string(m_expected) + " written",
                      error);
    unsigned char bytes[kLightFieldHeaderSize];
    EncodeLightFieldHeader(header, bytes);
    // With m_expected 0, samples may be null and are never read.
    if (!m_pieces)
        return m_file.Write(bytes, sizeof bytes, error) &&
               (m_expected == 0 || m_file.Write(samples, sizeof(Rgb8) * m_expected, error)) && m_file.Commit(error);
    // m_failed is set by a failed WriteAt or by a Fits refusal.
    if (m_failed) return Refuse("a piece of it could not be written", error);
    if (m_written != m_expected)
        return Refuse(
            "only " + std::to_string(m_written) + " of its " + std::to_string(m_expected) + " samples were written",
            error);
    // The header goes in only after every sample is in place. A failure here discards the
    // temporary file.
    if (!m_file.WriteAt(bytes, sizeof bytes, 0, error)) {
        Discard();
        return false;
    }
    return m_file.Commit(error);
}

void ScatteredLightFieldWriter::Discard() {
    DropHanded();
    m_file.Discard();
    m_pieces = false;
}

bool ScatteredLightFieldWriter::Refuse(const std::string& why, std::string& error) {
    error = "cannot write " + m_path + ": " + why;
    Discard();
    return false;
}

bool ScatteredLightFieldWriter::Fits(std::size_t first, std::size_t count, std::string& error) {
    // Subtracting avoids overflow in first + count. With m_expected 100, first 90 and count 10
    // fit; count 11 does not.
    if (first <= m_expected && count <= m_expected - first) return true;
    m_failed = true;
    error = "cannot write " + m_path + ": samples " + std::to_string(first) + " to " + std::to_string(first + count) +
            " lie beyond the " + std::to_string(m_expected) + " of the file";
    return false;
}
